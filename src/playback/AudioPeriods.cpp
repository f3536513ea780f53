#include "playback/AudioPeriods.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace davuvi {
namespace {

constexpr float kFullScale = 1.0f / 32768.0f;
constexpr int kCarried = 3;  // frames kept from one period for the next: the interpolator's reach

float Cubic(float t, float xm1, float x0, float x1, float x2) {
  const float a = x1 - xm1;
  const float b = ((xm1 + xm1) + 4.0f * x1) - (5.0f * x0 + x2);
  const float c = (3.0f * (x0 - x1) + x2) - xm1;
  return x0 + (0.5f * t) * (a + t * (b + t * c));
}

}  // namespace

// ---- RunPlacement ----

void RunPlacement::place(std::chrono::steady_clock::time_point songZero, int delayFrames) {
  songZeroNs_.store(
      std::chrono::duration_cast<std::chrono::nanoseconds>(songZero.time_since_epoch()).count());
  delayFrames_.store(delayFrames);
  active_.store(true);
  generation_.fetch_add(1, std::memory_order_acq_rel);
}

void RunPlacement::clear() {
  active_.store(false);
  generation_.fetch_add(1, std::memory_order_acq_rel);
}

std::int64_t RunPlacement::runFrame(std::int64_t frame, std::chrono::steady_clock::time_point now,
                                    int rate) noexcept {
  const std::uint64_t generation = generation_.load(std::memory_order_acquire);
  if (generation != seen_) {
    seen_ = generation;
    placed_ = active_.load();
    if (placed_) {
      // Song time 0 falls this far from the period's start, plus the delay.
      const std::int64_t nowNs =
          std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
      const double ahead = static_cast<double>(songZeroNs_.load() - nowNs) * 1e-9 * rate;
      anchor_ = frame + std::llround(ahead) + delayFrames_.load();
    }
  }
  return placed_ ? frame - anchor_ : kFreeRunning;
}

// ---- AudioPeriods ----

AudioPeriods::AudioPeriods() = default;
AudioPeriods::~AudioPeriods() = default;

void AudioPeriods::prepare(int deviceRate, int maxFrames) {
  rate_ = deviceRate > 0 ? deviceRate : kAudioEngineRate;
  maxFrames_ = std::max(maxFrames, 1);
  step_ = (static_cast<std::uint64_t>(kAudioEngineRate) << 32) / static_cast<std::uint64_t>(rate_);
  // A period of n device frames reads at most n x 44100 / rate + 2 engine frames.
  const std::int64_t most = static_cast<std::int64_t>(maxFrames_) * kAudioEngineRate / rate_ + 4;
  engineFrames_ = static_cast<int>(std::max<std::int64_t>(most, maxFrames_));
  engine_ = std::make_unique<std::int16_t[]>(2 * static_cast<std::size_t>(engineFrames_));
  input_ = std::make_unique<float[]>(2 * static_cast<std::size_t>(engineFrames_ + kCarried));
  std::fill_n(input_.get(), 2 * kCarried, 0.0f);
  fraction_ = 0;
  placed_ = false;
  nextSongFrame_ = kFreeRunning;
}

void AudioPeriods::pull(int frames, std::int64_t songFrame) noexcept {
  std::int16_t* engine = engine_.get();
  if (renderer_ != nullptr)
    renderer_->renderAudio(std::span<std::int16_t>(engine, 2 * static_cast<std::size_t>(frames)),
                           songFrame);
  else
    std::fill_n(engine, 2 * frames, std::int16_t{0});
}

void AudioPeriods::render(float* out, int frames, std::int64_t runFrame) noexcept {
  frames = std::clamp(frames, 0, maxFrames_);
  if (frames == 0) return;
  if (rate_ == kAudioEngineRate) {
    pull(frames, runFrame);
    const std::int16_t* engine = engine_.get();
    for (int i = 0; i < 2 * frames; ++i) out[i] = static_cast<float>(engine[i]) * kFullScale;
    return;
  }

  // The positions of the period's frames run from 1 + fraction on by step; the last one needs
  // the frame two after its own, and the next period starts one frame before its position.
  const std::uint64_t first = (std::uint64_t{1} << 32) + fraction_;
  const std::uint64_t lastPosition = first + static_cast<std::uint64_t>(frames - 1) * step_;
  const std::uint64_t nextPosition = first + static_cast<std::uint64_t>(frames) * step_;
  const auto top = static_cast<int>(std::max((lastPosition >> 32) + 2, (nextPosition >> 32) + 1));
  const int fresh = std::min(top + 1 - kCarried, engineFrames_);

  std::int64_t songFrame = kFreeRunning;
  if (runFrame != kFreeRunning) {
    // The frame read first sounds two engine frames after the period's first frame.
    const std::int64_t expected = runFrame * kAudioEngineRate / rate_ + 2;
    if (!placed_ || std::llabs(nextSongFrame_ - expected) > 4) {
      nextSongFrame_ = expected;
      placed_ = true;
    }
    songFrame = nextSongFrame_;
    nextSongFrame_ += fresh;
  } else {
    placed_ = false;
  }
  pull(fresh, songFrame);

  float* input = input_.get();
  const std::int16_t* engine = engine_.get();
  for (int i = 0; i < 2 * fresh; ++i)
    input[2 * kCarried + i] = static_cast<float>(engine[i]) * kFullScale;
  std::uint64_t position = first;
  for (int n = 0; n < frames; ++n, position += step_) {
    const auto index = static_cast<std::size_t>(position >> 32);
    const float t =
        static_cast<float>(static_cast<std::uint32_t>(position) >> 8) * (1.0f / 16777216.0f);
    for (std::size_t side = 0; side < 2; ++side) {
      const float* x = input + 2 * (index - 1) + side;
      out[2 * n + static_cast<int>(side)] = Cubic(t, x[0], x[2], x[4], x[6]);
    }
  }
  const auto base = static_cast<std::size_t>((nextPosition >> 32) - 1);
  std::memmove(input, input + 2 * base, 2 * kCarried * sizeof(float));
  fraction_ = nextPosition & 0xFFFFFFFFu;
}

}  // namespace davuvi
