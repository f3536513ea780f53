/*
 * Puts back the status byte that running status leaves out, keeping the last channel status
 * between calls and clearing it on system-exclusive and system-common bytes. Each result is built
 * in a three-byte buffer.
 */
#include "platform/MidiStatusRestorer.h"

#include <algorithm>

namespace davuvi {

// Channel messages are sorted by their high nibble; only when that gives nothing is the whole byte
// compared against the system-common statuses.
int MidiDataByteCount(std::uint8_t status) {
  switch (status & 0xF0) {
    case 0x80:
    case 0x90:
    case 0xA0:
    case 0xB0:
    case 0xE0:
      return 2;
    case 0xC0:
    case 0xD0:
      return 1;
    default:
      break;
  }
  switch (status) {
    case 0xF1:  // time code quarter frame
    case 0xF3:  // song select
      return 1;
    case 0xF2:  // song position
      return 2;
    default:
      return 0;
  }
}

std::span<const std::uint8_t> MidiStatusRestorer::restore(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {};
  const std::uint8_t first = bytes.front();
  if (first == 0xF0) {
    lastStatus_ = -1;
    return bytes;
  }

  std::uint8_t status = first;
  std::span<const std::uint8_t> data = bytes.subspan(1);
  // A leading data byte reuses the remembered status, and the whole input counts as data.
  if (first < 0x80) {
    if (lastStatus_ < 0) return {};
    status = static_cast<std::uint8_t>(lastStatus_);
    data = bytes;
  } else if (first < 0xF0) {
    lastStatus_ = first;
  } else if (first < 0xF8) {
    // System common messages end running status; real-time messages leave it alone.
    lastStatus_ = -1;
  }

  // Bytes beyond the count are dropped. With 0x90 remembered, {0x3C, 0x40} gives {0x90, 0x3C,
  // 0x40}; 0xF8 gives just itself.
  const auto count = static_cast<std::size_t>(MidiDataByteCount(status));
  if (data.size() < count) return {};
  message_[0] = status;
  std::copy_n(data.begin(), count, message_.begin() + 1);
  return std::span<const std::uint8_t>(message_.data(), count + 1);
}

}  // namespace davuvi
