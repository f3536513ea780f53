/*
 * Implements the shared sample arithmetic. ChangeVolume and MixSample return through Clip, which
 * saturates to 16 bits instead of wrapping.
 */
#include "waveeditor/WaveSampleMath.h"

#include <algorithm>
#include <cmath>

namespace davuvi {
namespace {

std::int16_t Clip(std::int64_t value) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32768, 32767));
}

}  // namespace

std::int16_t ChangeVolume(std::int16_t sample, std::int32_t percent) {
  const std::int64_t product = std::int64_t{sample} * percent;
  // Integer division truncates toward zero, so the remainder keeps the product's sign. Example:
  // sample 3 at 50 % gives product 150, change 1 and remainder 50, which is not above 50, so the
  // result is 4.
  std::int64_t change = product / 100;
  const std::int64_t remainder = product % 100;
  if (remainder > 50) ++change;
  if (remainder < -50) --change;
  return Clip(sample + change);
}

std::int16_t ChangeVolume(std::int16_t sample, double percent) {
  const double change = sample * percent / 100.0;
  // The same rule on doubles: truncate, then compare the fraction with 0.5 on either side.
  double whole = std::trunc(change);
  const double fraction = change - whole;
  if (fraction > 0.5) whole += 1;
  if (fraction < -0.5) whole -= 1;
  return Clip(sample + static_cast<std::int64_t>(whole));
}

double VolumeCurve::percentAt(double position) const {
  position = std::clamp(position, 0.0, 1.0);
  double shape = position;
  // For a curve near zero the formula would divide by almost zero, so the straight line is kept;
  // otherwise shape runs from 0 to 1 as (e^(c·p)−1)/(e^c−1).
  if (std::abs(curve) > 1e-9) shape = std::expm1(curve * position) / std::expm1(curve);
  return startPercent + (endPercent - startPercent) * shape;
}

std::vector<std::int16_t> MonoToStereo(std::span<const std::int16_t> mono) {
  std::vector<std::int16_t> stereo(mono.size() * 2);
  for (std::size_t i = 0; i < mono.size(); ++i) stereo[2 * i] = stereo[2 * i + 1] = mono[i];
  return stereo;
}

std::vector<std::int16_t> StereoToMono(std::span<const std::int16_t> stereo) {
  // An odd trailing sample is dropped by the halving.
  std::vector<std::int16_t> mono(stereo.size() / 2);
  for (std::size_t i = 0; i < mono.size(); ++i)
    mono[i] = static_cast<std::int16_t>((std::int32_t{stereo[2 * i]} + stereo[2 * i + 1]) / 2);
  return mono;
}

void StretchedFrame(std::span<const std::int16_t> buffer, std::uint16_t channels,
                    std::uint64_t frame, std::uint64_t stretchedFrames, std::int32_t* out) {
  // Any samples past the last whole frame are ignored.
  const std::uint64_t frames = buffer.size() / channels;
  if (frames == 0 || stretchedFrames == 0) {
    for (std::uint16_t c = 0; c < channels; ++c) out[c] = 0;
    return;
  }
  // An equal length, or a single frame, copies directly; a frame index past the end repeats the
  // last frame.
  if (stretchedFrames == frames || frames == 1) {
    const std::uint64_t at = std::min(frame, frames - 1);
    for (std::uint16_t c = 0; c < channels; ++c) out[c] = buffer[at * channels + c];
    return;
  }
  // The first and last frames of the stretched buffer are the buffer's own first and last.
  const double position = static_cast<double>(frame) * static_cast<double>(frames - 1) /
                          static_cast<double>(std::max<std::uint64_t>(stretchedFrames - 1, 1));
  // Example: 3 frames stretched to 5. Frame 3 gives position 3·2/4 = 1.5, so it is half frame 1
  // and half frame 2.
  const auto left = std::min(static_cast<std::uint64_t>(position), frames - 1);
  // At the last frame right equals left, so no frame past the end is read.
  const std::uint64_t right = std::min(left + 1, frames - 1);
  const double weight = position - static_cast<double>(left);
  for (std::uint16_t c = 0; c < channels; ++c) {
    const double a = buffer[left * channels + c];
    const double b = buffer[right * channels + c];
    // lround rounds halves away from zero.
    out[c] = static_cast<std::int32_t>(std::lround(a + (b - a) * weight));
  }
}

// The 64-bit sum keeps int32 inputs from overflowing before the clip.
std::int16_t MixSample(std::int32_t sample, std::int32_t added) {
  return Clip(std::int64_t{sample} + added);
}

}  // namespace davuvi
