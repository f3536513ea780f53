#pragma once
// The arithmetic on samples that the wave editor's operations share: volume with its rounding
// rule, the volume curve, channel conversion of the copy buffer, stretching and mixing.

#include <cstdint>
#include <span>
#include <vector>

namespace davuvi {

// s + s x percent / 100, where the remainder of s x percent / 100 rounds away from zero only
// above one half (above 50 up, below -50 down); clipped to 16 bits. -100 % gives silence.
std::int16_t ChangeVolume(std::int16_t sample, std::int32_t percent);
// The same for a percentage with a fraction, as the curve mode gives.
std::int16_t ChangeVolume(std::int16_t sample, double percent);

// The curve mode of Volume: the percentage runs from startPercent at the first frame of the
// selection to endPercent at its end along an exponential of the position. curve 0 is a straight
// line; a positive curve stays near the start value longer (a slow fade that falls fast at the
// end), a negative one leaves it at once.
struct VolumeCurve {
  double startPercent = 0;
  double endPercent = 0;
  double curve = 0;
  // The percentage at a position 0..1 of the selection.
  double percentAt(double position) const;
};

// A mono buffer as stereo: each sample into both channels.
std::vector<std::int16_t> MonoToStereo(std::span<const std::int16_t> mono);
// A stereo buffer as mono: each frame becomes the mean of its two samples, truncated.
std::vector<std::int16_t> StereoToMono(std::span<const std::int16_t> stereo);

// One frame of a buffer of frames frames stretched to stretchedFrames frames (linear
// interpolation between neighbouring frames).
void StretchedFrame(std::span<const std::int16_t> buffer, std::uint16_t channels,
                    std::uint64_t frame, std::uint64_t stretchedFrames, std::int32_t* out);

// A sample plus a mixed one, clipped to 16 bits.
std::int16_t MixSample(std::int32_t sample, std::int32_t added);

}  // namespace davuvi
