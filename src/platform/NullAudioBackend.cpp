#include "platform/NullAudioBackend.h"

namespace davuvi {

NullAudioBackend::~NullAudioBackend() {
  close();
}

std::string NullAudioBackend::open(AudioRenderer& renderer) {
  close();
  periods_.prepare(kAudioEngineRate, kPeriodFrames);
  periods_.setRenderer(&renderer);
  scratch_ = std::make_unique<float[]>(2 * kPeriodFrames);
  quit_.store(false);
  thread_ = std::thread([this] { loop(); });
  return {};
}

void NullAudioBackend::close() {
  if (!thread_.joinable()) return;
  quit_.store(true);
  thread_.join();
  periods_.setRenderer(nullptr);
  placement_.clear();
}

AudioStreamInfo NullAudioBackend::info() const {
  return {.name = "none",
          .deviceRate = kAudioEngineRate,
          .periodFrames = kPeriodFrames,
          .latencyFrames = 0,
          .scheduleFrames = 2 * kPeriodFrames};
}

void NullAudioBackend::loop() {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  std::int64_t frame = 0;
  while (!quit_.load()) {
    // The frames due by now, period by period, as a device that never falls behind would ask.
    const Clock::time_point now = Clock::now();
    const std::int64_t due =
        std::chrono::duration_cast<std::chrono::microseconds>(now - start).count() *
        kAudioEngineRate / 1000000;
    while (frame + kPeriodFrames <= due && !quit_.load()) {
      // The moment the period belongs to on this device's clock, however late it is made.
      const Clock::time_point moment =
          start + std::chrono::microseconds(frame * 1000000 / kAudioEngineRate);
      periods_.render(scratch_.get(), kPeriodFrames,
                      placement_.runFrame(frame, moment, kAudioEngineRate));
      frame += kPeriodFrames;
    }
    std::this_thread::sleep_until(
        start + std::chrono::microseconds((frame + kPeriodFrames) * 1000000 / kAudioEngineRate));
  }
}

}  // namespace davuvi
