// The in-memory texture store of tests and benchmarks.
#include "desktop/src/app/host.hpp"

#include <cstdint>

namespace orvane::desktop {

ImTextureID MemoryTextures::upload(std::string_view name, int width, int height, const unsigned char*) {
  uploads_.push_back({std::string(name), width, height, false});
  // Ids start at 1: ImGui treats a null texture id as "no texture".
  return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(uploads_.size()));
}

void MemoryTextures::release(ImTextureID texture) {
  const auto index = reinterpret_cast<std::uintptr_t>(texture);
  if (index >= 1 && index <= uploads_.size()) uploads_[index - 1].released = true;
}

std::size_t MemoryTextures::live() const {
  std::size_t n = 0;
  for (const Upload& u : uploads_) n += u.released ? 0 : 1;
  return n;
}

}  // namespace orvane::desktop
