#pragma once
// The waits of the output path (the chase's pauses, the resets' pauses), behind an interface so
// that tests and the virtual clock can run them without waiting.

namespace davuvi {

class Sleeper {
 public:
  virtual ~Sleeper() = default;
  virtual void sleepMs(int milliseconds) = 0;
};

// Sleeps for real.
class ThreadSleeper final : public Sleeper {
 public:
  void sleepMs(int milliseconds) override;
};

}  // namespace davuvi
