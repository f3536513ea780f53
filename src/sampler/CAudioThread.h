#pragma once
// The streaming side of the Virtual Sampler: the sound output's periods drive the engine, and a
// run's song time is placed on the output's frame clock. It lives as long as the sound output is
// open (so notes played outside a run sound too), not only for one run.
//
// - Ready flag: set by the output's first period after it was opened; a run waits for it before
//   the music starts, so its first notes are not lost to a stream still starting.
// - Start signal: the player starts its song clock; the output places song time 0 a fixed delay
//   after that moment (AudioOutput::beginRun), and from its next period on the engine runs in the
//   run's song frames. Outside a run the engine's clock stands far before any song frame, so that
//   only commands sent at once apply and a run's stamped commands wait for their frame.
// - Watchdog: while a run plays, a thread of its own compares the player's song time with the
//   engine's. When the mixer falls behind by more than the threshold below, beyond the output's
//   own scheduling delay, the run is stopped with "Out of sync"; when the output went away (a
//   server that shut down) the run is stopped with a message saying so. Either way the program
//   goes on.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "playback/AudioOutput.h"
#include "sampler/SamplerEngine.h"

namespace davuvi {

inline constexpr std::string_view kOutOfSync = "Out of sync";

class CAudioThread final : public AudioRenderer {
 public:
  // How far the mixer may fall behind the player, beyond the output's scheduling delay, before
  // the run stops: 250 ms is more than forty periods of 256 frames (and 25 of PulseAudio's 10 ms),
  // so only a mixer that stalls or is starved reaches it, while notes that late are already
  // plainly apart from the MIDI device playing beside them.
  static constexpr int kOutOfSyncMs = 250;
  // The engine's clock outside a run.
  static constexpr std::int64_t kIdleFrame = -(std::int64_t{1} << 60);

  struct Options {
    int outOfSyncMs = kOutOfSyncMs;
    std::chrono::milliseconds watchInterval{20};
  };
  // Stops the run that plays and shows the message; called from the watchdog's thread.
  using RunStopper = std::function<void(std::string_view message)>;

  CAudioThread(SamplerEngine& engine, AudioOutput& output, Options options);
  CAudioThread(SamplerEngine& engine, AudioOutput& output)
      : CAudioThread(engine, output, Options{}) {}
  ~CAudioThread();
  CAudioThread(const CAudioThread&) = delete;
  CAudioThread& operator=(const CAudioThread&) = delete;

  // Opens the sound output: empty, or why there is no sampler sound (the program goes on).
  std::string open();
  // Closes it; when it returns the engine is no longer rendered.
  void close();
  bool isOpen() const { return output_.isOpen(); }
  AudioOutput& output() { return output_; }
  SamplerEngine& engine() { return engine_; }

  void setRunStopper(RunStopper stopper);

  bool ready() const { return ready_.load(); }
  bool waitUntilReady(std::chrono::milliseconds patience) const;

  // The start signal of a run whose song time 0 lies at songZero.
  void startSignal(std::chrono::steady_clock::time_point songZero);
  // The run has ended, its last command stamped for lastFrame: waits (patience at most) until
  // the engine has mixed past it, then the engine runs free again.
  void endRun(std::int64_t lastFrame, std::chrono::milliseconds patience);
  bool inRun() const { return inRun_.load(); }

  // How far the mixer was behind the player at the watchdog's last look, beyond the output's
  // scheduling delay, in ms (negative: ahead); for the views.
  double lagMs() const { return lagMs_.load(std::memory_order_relaxed); }
  // The most voices the watchdog saw sounding at once since the last start signal.
  int mostVoices() const { return mostVoices_.load(std::memory_order_relaxed); }
  // The longest the engine took to mix one period since the last start signal, in microseconds.
  double longestPeriodUs() const {
    return static_cast<double>(longestPeriodNs_.load(std::memory_order_relaxed)) / 1e3;
  }

  void renderAudio(std::span<std::int16_t> out, std::int64_t songFrame) noexcept override;

 private:
  void watchLoop();
  void watch();
  void stopRun(std::string_view message);

  SamplerEngine& engine_;
  AudioOutput& output_;
  Options options_;
  RunStopper stopper_;

  std::atomic<bool> ready_{false};
  std::atomic<bool> inRun_{false};
  std::atomic<bool> runPlaced_{false};  // the callback has mixed a period of the run
  std::atomic<bool> runStopped_{false};
  std::atomic<std::int64_t> songZeroNs_{0};
  std::atomic<std::int64_t> signalNs_{0};
  std::atomic<double> scheduleMs_{0.0};
  std::atomic<double> lagMs_{0.0};
  std::atomic<int> mostVoices_{0};
  std::atomic<std::int64_t> longestPeriodNs_{0};

  std::mutex watchMutex_;
  std::condition_variable watchWake_;
  bool quit_ = false;
  std::thread watcher_;
};

}  // namespace davuvi
