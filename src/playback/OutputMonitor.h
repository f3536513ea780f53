#pragma once
// The MIDI output monitor as a model: the lines it shows, built only while it is open. A window
// shows them later; davuvi-cli prints them as they come.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace davuvi {

class Song;

inline constexpr std::string_view kMonitorLegend = "* Running status eliminated status byte";

class OutputMonitor {
 public:
  // Called for every line once it is complete; a running-status mark arrives as a second call
  // with the same line index.
  using LineListener = std::function<void(std::size_t index, const std::string& line)>;

  bool isOpen() const { return open_.load(std::memory_order_relaxed); }
  void setOpen(bool open) { open_.store(open, std::memory_order_relaxed); }
  void setListener(LineListener listener);

  // The song whose measures and beats the position of a line is shown in; none shows no
  // positions.
  void setSong(const Song* song) { song_ = song; }

  // A line with the position of tick (none when tick is negative), then three blanks, then text.
  void addLine(std::int64_t tick, std::string_view text);
  // A line of text alone.
  void addLine(std::string_view text) { addLine(-1, text); }
  // Appends to the last line: the running-status mark " *".
  void appendToLast(std::string_view text);

  void clear();
  std::vector<std::string> lines() const;

 private:
  std::atomic<bool> open_{false};
  const Song* song_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  LineListener listener_;
};

// "001:01:000": measure and beat 1-based, tick within the beat 0-based, zero-padded.
std::string MonitorPosition(const Song& song, std::uint32_t tick);

// "90 3C 64 ": two upper-case hex digits and a blank per byte.
std::string MonitorBytes(std::span<const std::uint8_t> bytes);

}  // namespace davuvi
