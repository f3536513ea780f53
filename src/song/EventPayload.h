#pragma once
// What a text, Sysex or WaveOn Event owns: its bytes, and for a WaveOn the stretch factor. One
// pointer in the Event record, deep-copied with it; nothing is allocated for Events without
// bytes, which keeps the record at 32 bytes.

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>

namespace davuvi {

class EventPayload {
 public:
  static constexpr double kDefaultNumber = 1.0;

  EventPayload() = default;
  EventPayload(const EventPayload& other) { copyFrom(other); }
  EventPayload(EventPayload&& other) noexcept = default;
  EventPayload& operator=(const EventPayload& other) {
    if (this != &other) copyFrom(other);
    return *this;
  }
  EventPayload& operator=(EventPayload&& other) noexcept = default;

  std::string_view view() const {
    return block_ ? std::string_view(bytesOf(block_.get()), header().size) : std::string_view{};
  }
  std::span<const std::uint8_t> bytes() const {
    const std::string_view v = view();
    return {reinterpret_cast<const std::uint8_t*>(v.data()), v.size()};
  }
  std::uint32_t size() const { return block_ ? header().size : 0; }
  bool empty() const { return size() == 0; }
  // The stretch factor of a WaveOn; 1.0 for every other Event.
  double number() const { return block_ ? header().number : kDefaultNumber; }

  void assign(std::string_view bytes) { rebuild(bytes, number()); }
  void setNumber(double value) { rebuild(view(), value); }
  // Writable bytes, for the few places that patch a byte in place (the closing F7 of a Sysex).
  char* data() { return block_ ? bytesOf(block_.get()) : nullptr; }

  friend bool operator==(const EventPayload& a, const EventPayload& b) {
    return a.view() == b.view() && a.number() == b.number();
  }

 private:
  struct Header {
    double number;
    std::uint32_t size;
  };
  static char* bytesOf(std::byte* block) { return reinterpret_cast<char*>(block + sizeof(Header)); }
  static const char* bytesOf(const std::byte* block) {
    return reinterpret_cast<const char*>(block + sizeof(Header));
  }
  const Header& header() const { return *reinterpret_cast<const Header*>(block_.get()); }

  void rebuild(std::string_view bytes, double value) {
    if (bytes.empty() && value == kDefaultNumber) {
      block_.reset();
      return;
    }
    auto block = std::make_unique_for_overwrite<std::byte[]>(sizeof(Header) + bytes.size());
    const Header header{value, static_cast<std::uint32_t>(bytes.size())};
    std::memcpy(block.get(), &header, sizeof header);
    if (!bytes.empty()) std::memcpy(bytesOf(block.get()), bytes.data(), bytes.size());
    block_ = std::move(block);
  }
  void copyFrom(const EventPayload& other) { rebuild(other.view(), other.number()); }

  std::unique_ptr<std::byte[]> block_;
};

}  // namespace davuvi
