#pragma once
// Reading a sample between its frames. A position is a 32.32 fixed-point frame number: the
// integer frame in the high half, the fraction in the low half, so that stepping is exact and
// the same on every run. "Interpolate" chooses the 4-point cubic Hermite (Catmull-Rom)
// interpolator, which keeps a transposed sine about 87 dB above its noise; without it, a linear
// one. Both read the frame before and the two frames after the played one, so the data must
// carry guard frames (see SampleData).
//
// The mixing kernels add `frames` interpolated frames, times a gain that moves by a fixed amount
// per frame, into an interleaved stereo float bus. Every kernel has a plain twin that does the
// same arithmetic in the same order; the tests hold them to the same bits.

#include <cstdint>

namespace davuvi {

enum class Interpolation : std::uint8_t { Linear, Cubic };

inline constexpr std::uint64_t kPositionOne = std::uint64_t{1} << 32;
inline constexpr float kFractionScale = 1.0f / 4294967296.0f;

// Frames per output frame as a fixed-point step: 1.0 plays at the sample's own speed.
std::uint64_t StepOfRatio(double ratio);
// The step of a frequency in Hz played at 44100 Hz, as exactly as integers allow.
std::uint64_t StepOfFrequency(std::int64_t hertz);

// The gain of one side over a run of frames: start + frame x delta.
struct SideGains {
  float left = 0.0f;
  float right = 0.0f;
  float leftDelta = 0.0f;
  float rightDelta = 0.0f;
};

struct MixRun {
  const std::int16_t* frame0 = nullptr;  // the sample's frame 0, guards around it
  int channels = 1;                      // of the sample: 1 or 2
  std::uint64_t position = 0;
  std::uint64_t step = kPositionOne;
  int frames = 0;
  SideGains gains;
  float* bus = nullptr;  // interleaved left/right, `frames` frames
};

// Adds the run into the bus and gives the position after it.
std::uint64_t MixInterpolated(const MixRun& run, Interpolation kind);
// The plain twins, for the tests and for machines without the vector unit.
std::uint64_t MixCubicPlain(const MixRun& run);
std::uint64_t MixLinearPlain(const MixRun& run);

// One interpolated value of the frames xm1, x0, x1, x2 at fraction t of the way from x0 to x1,
// computed as the kernels compute it.
inline float CubicCoefficientsDot(float t, float xm1, float x0, float x1, float x2) {
  const float cm1 = ((-0.5f * t + 1.0f) * t - 0.5f) * t;
  const float c0 = ((1.5f * t - 2.5f) * t + 0.0f) * t + 1.0f;
  const float c1 = ((-1.5f * t + 2.0f) * t + 0.5f) * t;
  const float c2 = ((0.5f * t - 0.5f) * t + 0.0f) * t;
  return (cm1 * xm1 + c0 * x0) + (c1 * x1 + c2 * x2);
}
inline float LinearValue(float t, float x0, float x1) {
  return x0 + t * (x1 - x0);
}

}  // namespace davuvi
