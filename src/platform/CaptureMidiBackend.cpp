/*
 * Records sent messages under one mutex. send appends a copy with its song time, messages returns
 * a copy of the list, and text formats it. writeFile writes that text through
 * ReplaceFileAtomically.
 */
#include "platform/CaptureMidiBackend.h"

#include <cstdio>

namespace davuvi {

void CaptureMidiBackend::send(std::span<const std::uint8_t> bytes, double songMs) {
  const std::lock_guard lock(mutex_);
  // With kSendNow, lastMs_ is kept: a send at 10.5 followed by a kSendNow send records both at
  // 10.5.
  if (songMs != kSendNow) lastMs_ = songMs;
  messages_.push_back(Message{lastMs_, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
}

std::vector<CaptureMidiBackend::Message> CaptureMidiBackend::messages() const {
  const std::lock_guard lock(mutex_);
  return messages_;
}

std::string CaptureMidiBackend::text() const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::lock_guard lock(mutex_);
  std::string out;
  for (const Message& message : messages_) {
    char time[48];
    std::snprintf(time, sizeof time, "%.3f", message.songMs);
    out += time;
    for (const std::uint8_t byte : message.bytes) {
      out += ' ';
      // High nibble first, then low: the byte 0x9C gives "9C".
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
    out += '\n';
  }
  return out;
}

FileWriteResult CaptureMidiBackend::writeFile(const std::filesystem::path& path) const {
  const std::string content = text();
  return ReplaceFileAtomically(
      path, std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
}

}  // namespace davuvi
