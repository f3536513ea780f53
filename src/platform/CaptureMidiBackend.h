#pragma once
// An output device that records every message with its song time instead of playing it. Tests
// read what the program sent; `davuvi-cli play --capture FILE` writes it as text.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "core/AtomicFile.h"
#include "playback/MidiPort.h"

namespace davuvi {

class CaptureMidiBackend final : public MidiOutputPort {
 public:
  struct Message {
    double songMs = 0;
    std::vector<std::uint8_t> bytes;  // exactly as sent: under running status no status byte
  };

  // A message sent with kSendNow is recorded at the song time of the message before it (0 at
  // first), so the record stays in time order.
  void send(std::span<const std::uint8_t> bytes, double songMs) override;
  std::string name() const override { return "Capture"; }

  std::vector<Message> messages() const;

  // One line per message: "MS HEX", the song time in milliseconds with three decimals, a blank,
  // and the bytes in upper-case hex with one blank between them.
  std::string text() const;
  FileWriteResult writeFile(const std::filesystem::path& path) const;

 private:
  mutable std::mutex mutex_;
  std::vector<Message> messages_;
  double lastMs_ = 0;
};

}  // namespace davuvi
