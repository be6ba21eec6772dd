// Worker threads with large stacks, and the in-memory texture store.
#include "desktop/src/app/host.hpp"

#include <pthread.h>

#include <cstdint>

namespace orvane::desktop {

namespace {
void* run_body(void* arg) {
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(arg));
  (*body)();
  return nullptr;
}
}  // namespace

bool start_detached_thread(std::function<void()> body, std::size_t stack_bytes) {
  // std::thread cannot choose its stack size; the engine's deep recursions need 64 MiB.
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  bool ok = pthread_attr_setstacksize(&attr, stack_bytes) == 0 &&
            pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) == 0;
  if (ok) {
    auto* owned = new std::function<void()>(std::move(body));
    pthread_t thread;
    ok = pthread_create(&thread, &attr, run_body, owned) == 0;
    if (!ok) delete owned;
  }
  pthread_attr_destroy(&attr);
  return ok;
}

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
