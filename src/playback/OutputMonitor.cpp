/*
 * Builds monitor lines under a mutex and passes each new or extended line, with its index, to the
 * listener. The listener therefore sees a line a second time when the running-status mark is
 * appended.
 */
#include "playback/OutputMonitor.h"

#include <cstdio>

#include "song/Song.h"

namespace davuvi {

void OutputMonitor::setListener(LineListener listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

void OutputMonitor::addLine(std::int64_t tick, std::string_view text) {
  // This check comes before the lock, so a closed monitor costs nothing. The position text is also
  // built outside the lock.
  if (!isOpen()) return;
  std::string line;
  if (tick >= 0 && song_ != nullptr) {
    line = MonitorPosition(*song_, static_cast<std::uint32_t>(tick));
    line += "   ";
  }
  line += text;
  std::lock_guard lock(mutex_);
  lines_.push_back(std::move(line));
  // The listener runs while the mutex is held, so it must not call lines() or any other locked
  // method of this monitor.
  if (listener_) listener_(lines_.size() - 1, lines_.back());
}

void OutputMonitor::appendToLast(std::string_view text) {
  if (!isOpen()) return;
  std::lock_guard lock(mutex_);
  if (lines_.empty()) return;
  lines_.back() += text;
  if (listener_) listener_(lines_.size() - 1, lines_.back());
}

void OutputMonitor::clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

std::vector<std::string> OutputMonitor::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::string MonitorPosition(const Song& song, std::uint32_t tick) {
  return MbtText(song.TickToMbt(tick), 3);
}

// A shift and a mask pick each nibble's digit; for example, 0x9C gives "9C ". Every byte, the last
// one included, is followed by a blank.
std::string MonitorBytes(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 3);
  for (std::uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
    text += ' ';
  }
  return text;
}

}  // namespace davuvi
