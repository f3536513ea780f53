#include "sampler/Interpolation.h"

#include <cmath>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include "sampler/WavFormat.h"

namespace davuvi {
namespace {

float FractionOf(std::uint64_t position) {
  return static_cast<float>(static_cast<std::uint32_t>(position)) * kFractionScale;
}

const std::int16_t* FrameAt(const MixRun& run, std::uint64_t position) {
  return run.frame0 + static_cast<std::ptrdiff_t>(position >> 32) * run.channels;
}

// The frames from `first` on, one at a time: the plain kernels, and the tail the vector kernel
// leaves.
std::uint64_t CubicFrames(const MixRun& run, int first, std::uint64_t position) {
  const int width = run.channels;
  for (int k = first; k < run.frames; ++k) {
    const std::int16_t* at = FrameAt(run, position);
    const float t = FractionOf(position);
    const float index = static_cast<float>(k);
    const float gainLeft = run.gains.left + index * run.gains.leftDelta;
    const float gainRight = run.gains.right + index * run.gains.rightDelta;
    const float left = CubicCoefficientsDot(t, at[-width], at[0], at[width], at[2 * width]);
    const float right = width == 2 ? CubicCoefficientsDot(t, at[-1], at[1], at[3], at[5]) : left;
    run.bus[2 * k] += left * gainLeft;
    run.bus[2 * k + 1] += right * gainRight;
    position += run.step;
  }
  return position;
}

#if defined(__SSE2__)

// Four int16 values as four floats.
__m128 ToFloats(__m128i four) {
  return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(four, four), 16));
}
__m128 ToFloatsHigh(__m128i eight) {
  return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(eight, eight), 16));
}

// The cubic kernel four frames at a time: the four frames' taps are read row by row and turned
// into columns, so that each coefficient multiplies four frames at once.
std::uint64_t CubicVector(const MixRun& run) {
  const int width = run.channels;
  std::uint64_t position = run.position;
  const __m128 gainLeft = _mm_set1_ps(run.gains.left);
  const __m128 gainRight = _mm_set1_ps(run.gains.right);
  const __m128 deltaLeft = _mm_set1_ps(run.gains.leftDelta);
  const __m128 deltaRight = _mm_set1_ps(run.gains.rightDelta);
  const auto constant = [](float value) { return _mm_set1_ps(value); };
  int k = 0;
  for (; k + 4 <= run.frames; k += 4) {
    alignas(16) float fractions[4];
    __m128 left[4];
    __m128 right[4];
    for (int j = 0; j < 4; ++j) {
      const std::int16_t* at = FrameAt(run, position);
      fractions[j] = FractionOf(position);
      if (width == 1) {
        left[j] = ToFloats(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at - 1)));
      } else {
        // L-1 R-1 L0 R0 L1 R1 L2 R2
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at - 2));
        const __m128 low = ToFloats(eight);
        const __m128 high = ToFloatsHigh(eight);
        left[j] = _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
        right[j] = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
      }
      position += run.step;
    }
    const __m128 t = _mm_load_ps(fractions);
    const __m128 cm1 = _mm_mul_ps(
        _mm_sub_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(constant(-0.5f), t), constant(1.0f)), t),
                   constant(0.5f)),
        t);
    const __m128 c0 = _mm_add_ps(
        _mm_mul_ps(
            _mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_mul_ps(constant(1.5f), t), constant(2.5f)), t),
                       constant(0.0f)),
            t),
        constant(1.0f));
    const __m128 c1 = _mm_mul_ps(
        _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(constant(-1.5f), t), constant(2.0f)), t),
                   constant(0.5f)),
        t);
    const __m128 c2 = _mm_mul_ps(
        _mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_mul_ps(constant(0.5f), t), constant(0.5f)), t),
                   constant(0.0f)),
        t);
    const auto dot = [&](__m128 rows[4]) {
      _MM_TRANSPOSE4_PS(rows[0], rows[1], rows[2], rows[3]);
      return _mm_add_ps(_mm_add_ps(_mm_mul_ps(cm1, rows[0]), _mm_mul_ps(c0, rows[1])),
                        _mm_add_ps(_mm_mul_ps(c1, rows[2]), _mm_mul_ps(c2, rows[3])));
    };
    const __m128 valueLeft = dot(left);
    const __m128 valueRight = width == 2 ? dot(right) : valueLeft;
    const __m128 index = _mm_setr_ps(static_cast<float>(k), static_cast<float>(k + 1),
                                     static_cast<float>(k + 2), static_cast<float>(k + 3));
    const __m128 outLeft =
        _mm_mul_ps(valueLeft, _mm_add_ps(gainLeft, _mm_mul_ps(index, deltaLeft)));
    const __m128 outRight =
        _mm_mul_ps(valueRight, _mm_add_ps(gainRight, _mm_mul_ps(index, deltaRight)));
    float* bus = run.bus + 2 * k;
    _mm_storeu_ps(bus, _mm_add_ps(_mm_loadu_ps(bus), _mm_unpacklo_ps(outLeft, outRight)));
    _mm_storeu_ps(bus + 4, _mm_add_ps(_mm_loadu_ps(bus + 4), _mm_unpackhi_ps(outLeft, outRight)));
  }
  return CubicFrames(run, k, position);
}

#endif

}  // namespace

std::uint64_t StepOfRatio(double ratio) {
  if (!(ratio > 0.0) || !std::isfinite(ratio)) return kPositionOne;
  // A step of more than 2^20 frames is no sound anyone plays; it is kept there.
  const double fixed = std::min(ratio, 1048576.0) * 4294967296.0;
  return static_cast<std::uint64_t>(std::llround(fixed));
}

std::uint64_t StepOfFrequency(std::int64_t hertz) {
  if (hertz <= 0) return 0;
  return static_cast<std::uint64_t>(hertz) * kPositionOne / kSampleRate;
}

std::uint64_t MixCubicPlain(const MixRun& run) {
  return CubicFrames(run, 0, run.position);
}

std::uint64_t MixLinearPlain(const MixRun& run) {
  const int width = run.channels;
  std::uint64_t position = run.position;
  for (int k = 0; k < run.frames; ++k) {
    const std::int16_t* at = FrameAt(run, position);
    const float t = FractionOf(position);
    const float index = static_cast<float>(k);
    const float gainLeft = run.gains.left + index * run.gains.leftDelta;
    const float gainRight = run.gains.right + index * run.gains.rightDelta;
    const float left = LinearValue(t, at[0], at[width]);
    const float right = width == 2 ? LinearValue(t, at[1], at[3]) : left;
    run.bus[2 * k] += left * gainLeft;
    run.bus[2 * k + 1] += right * gainRight;
    position += run.step;
  }
  return position;
}

std::uint64_t MixInterpolated(const MixRun& run, Interpolation kind) {
  if (kind == Interpolation::Linear) return MixLinearPlain(run);
#if defined(__SSE2__)
  return CubicVector(run);
#else
  return MixCubicPlain(run);
#endif
}

}  // namespace davuvi
