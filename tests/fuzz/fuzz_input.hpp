// Reading a fuzzer's bytes as the pieces a target needs: fixed-size numbers, short texts and the
// rest of the input, without ever reading past its end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace orvane::fuzz {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool empty() const { return pos_ >= size_; }
  uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  template <class T>
  T number() {
    T value{};
    unsigned char bytes[sizeof(T)] = {};
    for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = byte();
    std::memcpy(&value, bytes, sizeof(T));
    return value;
  }
  // A text of at most `most` bytes, its length read first.
  std::string_view text(size_t most) {
    size_t n = byte() % (most + 1);
    if (n > size_ - pos_) n = size_ - pos_;
    std::string_view t(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return t;
  }
  std::string_view rest() {
    std::string_view t(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_);
    pos_ = size_;
    return t;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Stops the run: a property the target checks does not hold.
[[noreturn]] inline void broken() { __builtin_trap(); }

}  // namespace orvane::fuzz
