#pragma once
// How a long wave operation tells how far it is: the desktop program shows a "Working..." window
// with a progress bar and Cancel, the command-line tool a line on a terminal, tests count calls.

#include <cstdint>
#include <string_view>

namespace davuvi {

class WaveProgress {
 public:
  virtual ~WaveProgress() = default;
  // The operation's status text, such as " Changing volume ...".
  virtual void begin(std::string_view text) = 0;
  // After each block: done of total bytes. False when the user pressed Cancel; the operation then
  // gives the file back as it was.
  virtual bool advance(std::uint64_t done, std::uint64_t total) = 0;
  virtual void end() = 0;
};

// Progress nobody watches; never cancels.
class SilentProgress final : public WaveProgress {
 public:
  void begin(std::string_view) override {}
  bool advance(std::uint64_t, std::uint64_t) override { return true; }
  void end() override {}
};

}  // namespace davuvi
