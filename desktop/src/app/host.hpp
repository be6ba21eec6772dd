// What the application needs from where it runs: a place to upload textures, a way to start worker
// threads, and a way to wake the window when a worker has sent a result. The window provides the
// real ones; tests and benchmarks provide fakes (a texture list in memory, threads that run at once).
#pragma once
#include <imgui.h>

#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "desktop/src/compute.hpp"
#include "desktop/src/search.hpp"

namespace orvane::desktop {

// Runs f on a thread of its own; when no thread can start, when its result is first asked for
// instead. Work started beside other work never stops the program for want of a thread.
template <class F>
auto start_beside(F f) -> std::future<decltype(f())> {
  try {
    return std::async(std::launch::async, f);
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, std::move(f));
  }
}

class TextureUploader {
 public:
  virtual ~TextureUploader() = default;
  // Uploads straight-alpha RGBA pixels (width * height * 4 bytes) with linear filtering, clamped
  // edges and no mipmaps; the name only labels the texture.
  virtual ImTextureID upload(std::string_view name, int width, int height, const unsigned char* rgba) = 0;
  virtual void release(ImTextureID texture) = 0;
};

// An uploaded texture, freed when the handle is dropped.
class Texture {
 public:
  Texture(std::shared_ptr<TextureUploader> owner, ImTextureID id, int width, int height)
      : owner_(std::move(owner)), id_(id), width_(width), height_(height) {}
  ~Texture() {
    if (owner_) owner_->release(id_);
  }
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  ImTextureID id() const { return id_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  std::shared_ptr<TextureUploader> owner_;
  ImTextureID id_;
  int width_;
  int height_;
};

// Starts `body` on a new worker thread (detached, 64 MiB of stack); false when no thread could be
// started (the body is then dropped without running).
using ThreadLauncher = std::function<bool(std::function<void()> body)>;

// Reads a question in words (the question reader through its bridge).
using QuestionReader = std::function<AskResult(std::string_view question)>;

struct Host {
  std::shared_ptr<TextureUploader> textures;
  ThreadLauncher launch = spawn_worker;
  // Thread-safe: asks the window for a new frame.
  std::function<void()> wake = [] {};
  QuestionReader ask = [](std::string_view question) { return read_question(question); };
};

// Textures kept in memory, for tests and benchmarks: records what was uploaded and released.
class MemoryTextures : public TextureUploader {
 public:
  struct Upload {
    std::string name;
    int width;
    int height;
    bool released;
  };
  ImTextureID upload(std::string_view name, int width, int height, const unsigned char* rgba) override;
  void release(ImTextureID texture) override;
  const std::vector<Upload>& uploads() const { return uploads_; }
  // The upload a texture id names, or nullptr.
  const Upload* find(ImTextureID texture) const;
  std::size_t live() const;

 private:
  std::vector<Upload> uploads_;
};

}  // namespace orvane::desktop
