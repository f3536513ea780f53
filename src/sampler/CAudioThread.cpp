/*
 * Drives the sampler engine from the sound output's periods and watches a run's timing from a
 * thread of its own. open takes the output's scheduling delay, and startSignal resets the run's
 * counters and places song zero with the output. Each period, renderAudio puts the engine on the
 * song frame (or the idle frame) and marks the stream ready. Every watch interval the watcher
 * compares the player's time with the engine's and calls the run stopper at most once per run, and
 * endRun lets the queued commands finish.
 */
#include "sampler/CAudioThread.h"

#include <algorithm>

#include "sampler/WavFormat.h"

namespace davuvi {
namespace {

std::int64_t NanosecondsOf(std::chrono::steady_clock::time_point moment) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(moment.time_since_epoch()).count();
}

}  // namespace

CAudioThread::CAudioThread(SamplerEngine& engine, AudioOutput& output, Options options)
    : engine_(engine), output_(output), options_(options) {
  // The watcher lives from construction to destruction. While no run plays, watch returns at once.
  watcher_ = std::thread([this] { watchLoop(); });
}

CAudioThread::~CAudioThread() {
  {
    // quit_ is set under the mutex so the loop cannot miss it between its check and its wait. The
    // join comes before close, so watch no longer reads the output.
    std::lock_guard lock(watchMutex_);
    quit_ = true;
  }
  watchWake_.notify_all();
  watcher_.join();
  close();
}

std::string CAudioThread::open() {
  // Cleared first, so waitUntilReady waits for a period of the new stream.
  ready_.store(false);
  std::string error = output_.open(*this);
  if (!error.empty()) return error;
  const AudioStreamInfo info = output_.info();
  // For example, 480 frames at 48000 Hz gives a 10 ms delay. A zero rate counts as no delay.
  scheduleMs_.store(info.deviceRate > 0 ? 1000.0 * info.scheduleFrames / info.deviceRate : 0.0);
  return {};
}

void CAudioThread::close() {
  output_.close();
  ready_.store(false);
}

void CAudioThread::setRunStopper(RunStopper stopper) {
  std::lock_guard lock(watchMutex_);
  stopper_ = std::move(stopper);
}

bool CAudioThread::waitUntilReady(std::chrono::milliseconds patience) const {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!ready_.load() && output_.isOpen() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return ready_.load();
}

void CAudioThread::startSignal(std::chrono::steady_clock::time_point songZero) {
  runPlaced_.store(false);
  runStopped_.store(false);
  songZeroNs_.store(NanosecondsOf(songZero));
  signalNs_.store(NanosecondsOf(std::chrono::steady_clock::now()));
  lagMs_.store(0.0);
  mostVoices_.store(0);
  longestPeriodNs_.store(0);
  output_.beginRun(songZero);
  // inRun_ is set last, so the watchdog and the callback see the run only once its times and
  // counters are reset.
  inRun_.store(true);
}

void CAudioThread::endRun(std::int64_t lastFrame, std::chrono::milliseconds patience) {
  // A second endRun, or one without a start signal, returns at once.
  if (!inRun_.exchange(false)) return;
  // Commands stamped up to the run's end still wait in the queue for their frame.
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // The wait ends early when the output is closed or lost, since the engine's frame would not
  // advance then.
  while (output_.isOpen() && output_.lostReason().empty() && engine_.frame() <= lastFrame &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  output_.endRun();
}

void CAudioThread::renderAudio(std::span<std::int16_t> out, std::int64_t songFrame) noexcept {
  const auto began = std::chrono::steady_clock::now();
  if (songFrame == kFreeRunning) {
    engine_.setFrame(kIdleFrame);
  } else {
    // setFrame runs only when the song frame jumps. runPlaced_ tells watch that the engine's frame
    // now counts in song time.
    if (songFrame != engine_.frame()) engine_.setFrame(songFrame);
    if (inRun_.load(std::memory_order_relaxed)) runPlaced_.store(true, std::memory_order_relaxed);
  }
  engine_.render(out);
  // Set after the first mixed period; waitUntilReady polls for it.
  ready_.store(true, std::memory_order_release);
  const std::int64_t took =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - began)
          .count();
  if (took > longestPeriodNs_.load(std::memory_order_relaxed))
    longestPeriodNs_.store(took, std::memory_order_relaxed);
}

void CAudioThread::watchLoop() {
  std::unique_lock lock(watchMutex_);
  while (!quit_) {
    watchWake_.wait_for(lock, options_.watchInterval);
    if (quit_) break;
    // The lock is released while watching because stopRun takes the same mutex.
    lock.unlock();
    watch();
    lock.lock();
  }
}

void CAudioThread::watch() {
  if (!inRun_.load() || runStopped_.load()) return;
  if (!output_.isOpen()) return;
  // Sampled only at each look, so peaks between looks are not counted.
  mostVoices_.store(std::max(mostVoices_.load(), engine_.playingVoices()));
  if (const std::string lost = output_.lostReason(); !lost.empty()) {
    stopRun("The Virtual Sampler's sound output went away: " + lost);
    return;
  }
  const std::int64_t now = NanosecondsOf(std::chrono::steady_clock::now());
  double behindMs = 0.0;
  if (runPlaced_.load()) {
    const double playerMs = static_cast<double>(now - songZeroNs_.load()) / 1e6;
    const double engineMs = static_cast<double>(engine_.frame()) * 1000.0 / kSampleRate;
    // With 2000 ms since song zero, the engine at 1700 ms and a 10 ms delay, the mixer is 290 ms
    // behind, above the 250 ms default, so the run stops.
    behindMs = playerMs - engineMs - scheduleMs_.load();
  } else {
    // No period of the run mixed yet: the mixer stands where the run began.
    behindMs = static_cast<double>(now - signalNs_.load()) / 1e6 - scheduleMs_.load();
  }
  lagMs_.store(behindMs, std::memory_order_relaxed);
  if (behindMs > options_.outOfSyncMs) stopRun(kOutOfSync);
}

void CAudioThread::stopRun(std::string_view message) {
  // Only the first stop of a run reaches the stopper; startSignal clears the flag. The stopper is
  // copied under the lock and called outside it.
  if (runStopped_.exchange(true)) return;
  RunStopper stopper;
  {
    std::lock_guard lock(watchMutex_);
    stopper = stopper_;
  }
  if (stopper) stopper(message);
}

}  // namespace davuvi
