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

// Frames per output frame as a fixed-point step: 1.0 plays at the sample's own speed.
std::uint64_t StepOfRatio(double ratio);
// The step of a frequency in Hz played at 44100 Hz, as exactly as integers allow.
std::uint64_t StepOfFrequency(std::int64_t hertz);

// The gain of each side over a run of frames: start + (first + k) x delta for the run's frame k,
// first being how far into its glide the run begins. The sum is made from whole numbers, so a
// glide cut into runs anywhere gives the same gains.
struct SideGains {
  float left = 0.0f;
  float right = 0.0f;
  float leftDelta = 0.0f;
  float rightDelta = 0.0f;
  float first = 0.0f;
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

// The fraction of a position as the kernels use it: its top 24 bits, exactly a float.
inline float FractionOf(std::uint64_t position) {
  return static_cast<float>(static_cast<std::uint32_t>(position) >> 8) * (1.0f / 16777216.0f);
}

// One interpolated value of the frames xm1, x0, x1, x2 at fraction t of the way from x0 to x1,
// computed as the kernels compute it (Catmull-Rom in Horner form).
inline float CubicValue(float t, float xm1, float x0, float x1, float x2) {
  const float a = x1 - xm1;
  const float b = ((xm1 + xm1) + 4.0f * x1) - (5.0f * x0 + x2);
  const float c = (3.0f * (x0 - x1) + x2) - xm1;
  return x0 + (0.5f * t) * (a + t * (b + t * c));
}
inline float LinearValue(float t, float x0, float x1) {
  return x0 + t * (x1 - x0);
}

}  // namespace davuvi
