#pragma once
// An owned, deep-copied byte block: the payload of a text, Sysex or WaveOn Event. One pointer and
// a size, so the Event record stays small; empty blocks allocate nothing.

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>

namespace davuvi {

class OwnedBytes {
 public:
  OwnedBytes() = default;
  explicit OwnedBytes(std::string_view bytes) { assign(bytes); }
  OwnedBytes(const OwnedBytes& other) { assign(other.view()); }
  OwnedBytes(OwnedBytes&& other) noexcept = default;
  OwnedBytes& operator=(const OwnedBytes& other) {
    if (this != &other) assign(other.view());
    return *this;
  }
  OwnedBytes& operator=(OwnedBytes&& other) noexcept = default;

  void assign(std::string_view bytes) {
    if (bytes.empty()) {
      data_.reset();
      size_ = 0;
      return;
    }
    data_ = std::make_unique_for_overwrite<char[]>(bytes.size());
    std::memcpy(data_.get(), bytes.data(), bytes.size());
    size_ = static_cast<std::uint32_t>(bytes.size());
  }
  void clear() { assign({}); }

  std::string_view view() const { return {data_.get(), size_}; }
  std::span<const std::uint8_t> bytes() const {
    return {reinterpret_cast<const std::uint8_t*>(data_.get()), size_};
  }
  std::uint32_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Writable access, for the few places that patch a byte in place (the closing F7 of a Sysex).
  char* data() { return data_.get(); }

  friend bool operator==(const OwnedBytes& a, const OwnedBytes& b) { return a.view() == b.view(); }

 private:
  std::unique_ptr<char[]> data_;
  std::uint32_t size_ = 0;
};

}  // namespace davuvi
