#include "playback/AudioPeriods.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace davuvi {
namespace {

constexpr float kFullScale = 1.0f / 32768.0f;
constexpr int kCarried = 4;  // frames one period may keep for the next: the interpolator's reach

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

// ---- StreamWarmUp ----

void StreamWarmUp::reset(int frames, int rate) {
  const auto period = std::chrono::nanoseconds(static_cast<std::int64_t>(frames) * 1'000'000'000 /
                                               std::max(rate, 1));
  allowedGap_ = std::max<std::chrono::nanoseconds>(4 * period, std::chrono::milliseconds(40));
  started_ = false;
  flowing_ = false;
}

bool StreamWarmUp::flowing(std::chrono::steady_clock::time_point now) noexcept {
  if (flowing_) return true;
  flowing_ = started_ && now - previous_ <= allowedGap_;
  started_ = true;
  previous_ = now;
  return flowing_;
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
  engineFrames_ = static_cast<int>(std::max<std::int64_t>(most, maxFrames_)) + kCarried + 1;
  engine_ = std::make_unique<std::int16_t[]>(2 * static_cast<std::size_t>(engineFrames_));
  input_ = std::make_unique<float[]>(2 * static_cast<std::size_t>(engineFrames_ + kCarried));
  std::fill_n(input_.get(), 2 * kCarried, 0.0f);
  held_ = kCarried;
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

  // Where the run's song time stands at this period's first frame, exactly: a whole engine frame
  // and a fraction. A run placed anew (or moved) starts the interpolator there, the frame before
  // the position read afresh.
  if (runFrame != kFreeRunning) {
    const std::int64_t numerator = runFrame * kAudioEngineRate;
    std::int64_t whole = numerator / rate_;
    if (numerator % rate_ < 0) --whole;
    const std::int64_t rest = numerator - whole * rate_;
    if (!placed_ || std::llabs(nextSongFrame_ - held_ + 1 - whole) > 4) {
      fraction_ = (static_cast<std::uint64_t>(rest) << 32) / static_cast<std::uint64_t>(rate_);
      nextSongFrame_ = whole - 1;
      held_ = 0;
      placed_ = true;
    }
  } else {
    placed_ = false;
  }

  // Frame 1 of the input is the one at or before the period's first position; each output frame
  // reads the frame before its own and two after, and the next period keeps what it will read.
  const std::uint64_t first = (std::uint64_t{1} << 32) + fraction_;
  const std::uint64_t lastPosition = first + static_cast<std::uint64_t>(frames - 1) * step_;
  const std::uint64_t nextPosition = first + static_cast<std::uint64_t>(frames) * step_;
  const auto needed = static_cast<int>((lastPosition >> 32) + 3);
  const int fresh = std::clamp(needed - held_, 0, engineFrames_);
  float* input = input_.get();
  if (fresh > 0) {
    pull(fresh, placed_ ? nextSongFrame_ : kFreeRunning);
    if (placed_) nextSongFrame_ += fresh;
    const std::int16_t* engine = engine_.get();
    for (int i = 0; i < 2 * fresh; ++i)
      input[2 * held_ + i] = static_cast<float>(engine[i]) * kFullScale;
    held_ += fresh;
  }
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
  const int base = std::min(static_cast<int>(nextPosition >> 32) - 1, held_);
  std::memmove(input, input + 2 * base, 2 * static_cast<std::size_t>(held_ - base) * sizeof(float));
  held_ -= base;
  fraction_ = nextPosition & 0xFFFFFFFFu;
}

}  // namespace davuvi
