#pragma once
// The three-party output flag every sender takes before it sends: MIDI input, the player and
// everyone else. A party raises its flag and backs off while another flag is up, a few times,
// then sends anyway, so no sender can stall the others for long.

#include <array>
#include <atomic>
#include <chrono>

namespace davuvi {

// Waits, so that tests can run the waits on a virtual clock.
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

enum class OutputParty { MidiInput = 0, Player = 1, Other = 2 };

class OutputGate {
 public:
  static constexpr int kBackOffMs = 50;
  static constexpr int kMaxBackOffs = 5;

  explicit OutputGate(Sleeper& sleeper) : sleeper_(sleeper) {}

  // Holds the party's flag for its lifetime.
  class Hold {
   public:
    Hold(OutputGate& gate, OutputParty party);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    OutputGate& gate_;
    int party_;
  };

  bool isRaised(OutputParty party) const { return flags_[static_cast<int>(party)].load(); }

 private:
  bool otherRaised(int party) const;

  Sleeper& sleeper_;
  std::array<std::atomic<bool>, 3> flags_{};
};

}  // namespace davuvi
