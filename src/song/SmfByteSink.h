#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace davuvi {

// What four bytes of delta time can hold.
inline constexpr std::uint32_t kMaxDelta = 0x0FFFFFFF;

// The file image under construction: writes go straight into the buffer, with one size check per
// call instead of one per byte. The buffer is opened up a block at a time, so what is zeroed is
// written over while it is still in the cache.
class ByteSink {
 public:
  explicit ByteSink(std::vector<std::uint8_t>& out) : out_(out) {}
  ~ByteSink() { out_.resize(size_); }

  void byte(std::uint8_t b) {
    *room(1) = b;
    size_ += 1;
  }
  void bytes(std::initializer_list<std::uint8_t> list) {
    std::uint8_t* out = room(list.size());
    for (std::uint8_t b : list) *out++ = b;
    size_ += list.size();
  }
  void text(std::string_view s) {
    std::uint8_t* out = room(s.size());
    if (!s.empty()) std::memcpy(out, s.data(), s.size());
    size_ += s.size();
  }
  // A delta time and a message of two or three bytes, with one size check.
  void vlqAndBytes(std::uint32_t value, std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                   bool threeBytes) {
    std::uint8_t* out = Vlq(room(7), value);
    out[0] = status;
    out[1] = data1;
    out[2] = data2;  // harmless past a two-byte message: the next write covers it
    size_ = static_cast<std::size_t>(out - out_.data()) + (threeBytes ? 3 : 2);
  }
  void vlq(std::uint32_t value) {
    size_ = static_cast<std::size_t>(Vlq(room(4), value) - out_.data());
  }
  void bigEndian32(std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
      out_[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
  }
  void littleEndian(std::uint64_t value, int count) {
    std::uint8_t* out = room(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
    size_ += static_cast<std::size_t>(count);
  }
  std::size_t size() const { return size_; }

 private:
  // Where the next bytes go, with room for count of them. Bytes are written through a local
  // pointer: stores through a byte pointer could alias any member, which would make the compiler
  // reload them after every byte.
  std::uint8_t* room(std::size_t count) {
    constexpr std::size_t kBlock = 64 * 1024;
    if (size_ + count > out_.size()) out_.resize(size_ + count + kBlock);
    return out_.data() + size_;
  }
  // A variable-length quantity of one to four bytes; returns the byte after it.
  static std::uint8_t* Vlq(std::uint8_t* out, std::uint32_t value) {
    value = std::min(value, kMaxDelta);
    if (value >= 1u << 21) *out++ = static_cast<std::uint8_t>(0x80 | (value >> 21));
    if (value >= 1u << 14) *out++ = static_cast<std::uint8_t>(0x80 | ((value >> 14) & 0x7F));
    if (value >= 1u << 7) *out++ = static_cast<std::uint8_t>(0x80 | ((value >> 7) & 0x7F));
    *out++ = static_cast<std::uint8_t>(value & 0x7F);
    return out;
  }

  std::vector<std::uint8_t>& out_;
  std::size_t size_ = 0;
};

}  // namespace davuvi
