// The in-memory texture store of tests and benchmarks.
#include "desktop/src/app/host.hpp"

#include <cstdint>

namespace orvane::desktop {

namespace {

// Ids are counted from here: never null, which ImGui reads as "no texture", and apart from the font
// atlas' id of headless frames, so that a draw command's texture tells an image from text.
constexpr std::uintptr_t kFirstId = 0x1000;

// The place of a texture in the list of `count` uploads, or `count` when it names none.
std::size_t slot(ImTextureID texture, std::size_t count) {
  const auto id = reinterpret_cast<std::uintptr_t>(texture);
  return id >= kFirstId && id - kFirstId < count ? id - kFirstId : count;
}

}  // namespace

ImTextureID MemoryTextures::upload(std::string_view name, int width, int height, const unsigned char*) {
  uploads_.push_back({std::string(name), width, height, false});
  return reinterpret_cast<ImTextureID>(kFirstId + uploads_.size() - 1);
}

void MemoryTextures::release(ImTextureID texture) {
  const std::size_t i = slot(texture, uploads_.size());
  if (i < uploads_.size()) uploads_[i].released = true;
}

const MemoryTextures::Upload* MemoryTextures::find(ImTextureID texture) const {
  const std::size_t i = slot(texture, uploads_.size());
  return i < uploads_.size() ? &uploads_[i] : nullptr;
}

std::size_t MemoryTextures::live() const {
  std::size_t n = 0;
  for (const Upload& u : uploads_) n += u.released ? 0 : 1;
  return n;
}

}  // namespace orvane::desktop
