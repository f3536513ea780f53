#include "sampler/Interpolation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include "sampler/WavFormat.h"

namespace davuvi {
namespace {

template <int Width>
const std::int16_t* FrameAt(const MixRun& run, std::uint64_t position) {
  return run.frame0 + static_cast<std::ptrdiff_t>(position >> 32) * Width;
}

// The frames from `first` on, one at a time: the plain kernels, and the tail the vector kernel
// leaves.
template <Interpolation Kind, int Width>
std::uint64_t PlainFrames(const MixRun& run, int first, std::uint64_t position) {
  for (int k = first; k < run.frames; ++k) {
    const std::int16_t* at = FrameAt<Width>(run, position);
    const float t = FractionOf(position);
    const float index = run.gains.first + static_cast<float>(k);
    const float gainLeft = run.gains.left + index * run.gains.leftDelta;
    const float gainRight = run.gains.right + index * run.gains.rightDelta;
    float left;
    float right;
    if constexpr (Kind == Interpolation::Cubic) {
      left = CubicValue(t, at[-Width], at[0], at[Width], at[2 * Width]);
      right = Width == 2 ? CubicValue(t, at[-1], at[1], at[3], at[5]) : left;
    } else {
      left = LinearValue(t, at[0], at[Width]);
      right = Width == 2 ? LinearValue(t, at[1], at[3]) : left;
    }
    run.bus[2 * k] += left * gainLeft;
    run.bus[2 * k + 1] += right * gainRight;
    position += run.step;
  }
  return position;
}

#if defined(__SSE2__)

// Four int16 values as four floats.
__m128 LowToFloats(__m128i eight) {
  return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(eight, eight), 16));
}
__m128 HighToFloats(__m128i eight) {
  return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(eight, eight), 16));
}

// The taps of one frame: the frame before, this one and the two after, for each side.
template <int Width>
void LoadTaps(const std::int16_t* at, __m128& left, __m128& right) {
  if constexpr (Width == 1) {
    left = LowToFloats(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at - 1)));
    right = left;
  } else {
    // L-1 R-1 L0 R0 L1 R1 L2 R2
    const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at - 2));
    const __m128 low = LowToFloats(eight);
    const __m128 high = HighToFloats(eight);
    left = _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
    right = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
  }
}

// The value of four frames from their taps, one frame to a row: the rows are turned into
// columns (tap by tap), so that each step works on four frames at once.
template <Interpolation Kind>
__m128 Interpolate(__m128 rows[4], __m128 t) {
  _MM_TRANSPOSE4_PS(rows[0], rows[1], rows[2], rows[3]);
  const __m128 xm1 = rows[0], x0 = rows[1], x1 = rows[2], x2 = rows[3];
  if constexpr (Kind == Interpolation::Linear) {
    return _mm_add_ps(x0, _mm_mul_ps(t, _mm_sub_ps(x1, x0)));
  } else {
    const __m128 a = _mm_sub_ps(x1, xm1);
    const __m128 b = _mm_sub_ps(_mm_add_ps(_mm_add_ps(xm1, xm1), _mm_mul_ps(_mm_set1_ps(4.0f), x1)),
                                _mm_add_ps(_mm_mul_ps(_mm_set1_ps(5.0f), x0), x2));
    const __m128 c =
        _mm_sub_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(3.0f), _mm_sub_ps(x0, x1)), x2), xm1);
    const __m128 inner = _mm_add_ps(a, _mm_mul_ps(t, _mm_add_ps(b, _mm_mul_ps(t, c))));
    return _mm_add_ps(x0, _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.5f), t), inner));
  }
}

// Four frames at a time: the fractions advance as four 32-bit lanes (wrapping exactly as the
// positions' low halves do), the frames' taps are read by their integer parts.
template <Interpolation Kind, int Width, bool Ramp>
std::uint64_t VectorFrames(const MixRun& run) {
  std::uint64_t position = run.position;
  const std::uint64_t step = run.step;
  const auto low = [](std::uint64_t value) {
    return static_cast<int>(static_cast<std::uint32_t>(value));
  };
  __m128i fractions = _mm_setr_epi32(low(position), low(position + step), low(position + 2 * step),
                                     low(position + 3 * step));
  const __m128i fractionStep = _mm_set1_epi32(low(4 * step));
  const __m128 scale = _mm_set1_ps(1.0f / 16777216.0f);
  const __m128 gainLeft = _mm_set1_ps(run.gains.left);
  const __m128 gainRight = _mm_set1_ps(run.gains.right);
  const __m128 deltaLeft = _mm_set1_ps(run.gains.leftDelta);
  const __m128 deltaRight = _mm_set1_ps(run.gains.rightDelta);
  __m128 index = _mm_add_ps(_mm_set1_ps(run.gains.first), _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f));
  int k = 0;
  for (; k + 4 <= run.frames; k += 4) {
    __m128 left[4];
    __m128 right[4];
    for (int j = 0; j < 4; ++j) {
      LoadTaps<Width>(FrameAt<Width>(run, position), left[j], right[j]);
      position += step;
    }
    const __m128 t = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(fractions, 8)), scale);
    fractions = _mm_add_epi32(fractions, fractionStep);
    const __m128 valueLeft = Interpolate<Kind>(left, t);
    const __m128 valueRight = Width == 2 ? Interpolate<Kind>(right, t) : valueLeft;
    __m128 outLeft;
    __m128 outRight;
    if constexpr (Ramp) {
      outLeft = _mm_mul_ps(valueLeft, _mm_add_ps(gainLeft, _mm_mul_ps(index, deltaLeft)));
      outRight = _mm_mul_ps(valueRight, _mm_add_ps(gainRight, _mm_mul_ps(index, deltaRight)));
      index = _mm_add_ps(index, _mm_set1_ps(4.0f));
    } else {
      outLeft = _mm_mul_ps(valueLeft, gainLeft);
      outRight = _mm_mul_ps(valueRight, gainRight);
    }
    float* bus = run.bus + 2 * k;
    _mm_storeu_ps(bus, _mm_add_ps(_mm_loadu_ps(bus), _mm_unpacklo_ps(outLeft, outRight)));
    _mm_storeu_ps(bus + 4, _mm_add_ps(_mm_loadu_ps(bus + 4), _mm_unpackhi_ps(outLeft, outRight)));
  }
  return PlainFrames<Kind, Width>(run, k, position);
}

template <Interpolation Kind, int Width>
std::uint64_t Vector(const MixRun& run) {
  // Without a glide the gains are start + n x 0, which is start: the same sums either way.
  if (run.gains.leftDelta == 0.0f && run.gains.rightDelta == 0.0f)
    return VectorFrames<Kind, Width, false>(run);
  return VectorFrames<Kind, Width, true>(run);
}

#endif

template <Interpolation Kind>
std::uint64_t Plain(const MixRun& run) {
  return run.channels == 2 ? PlainFrames<Kind, 2>(run, 0, run.position)
                           : PlainFrames<Kind, 1>(run, 0, run.position);
}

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
  return Plain<Interpolation::Cubic>(run);
}

std::uint64_t MixLinearPlain(const MixRun& run) {
  return Plain<Interpolation::Linear>(run);
}

std::uint64_t MixInterpolated(const MixRun& run, Interpolation kind) {
#if defined(__SSE2__)
  if (kind == Interpolation::Cubic)
    return run.channels == 2 ? Vector<Interpolation::Cubic, 2>(run)
                             : Vector<Interpolation::Cubic, 1>(run);
  return run.channels == 2 ? Vector<Interpolation::Linear, 2>(run)
                           : Vector<Interpolation::Linear, 1>(run);
#else
  return kind == Interpolation::Cubic ? MixCubicPlain(run) : MixLinearPlain(run);
#endif
}

}  // namespace davuvi
