#include "sampler/SampleLookup.h"

#include <cstdlib>

namespace davuvi {
namespace {

// One semitone up multiplies a frequency by this.
constexpr double kSemitone = 1.0595;

struct ReleaseStep {
  int minimumRt;
  double quarters;
};
// The release length by release value, longest first; below 16 there is none.
constexpr ReleaseStep kReleaseSteps[] = {
    {112, 4.0}, {96, 2.0}, {80, 1.0}, {64, 0.5}, {48, 0.25}, {32, 0.125}, {16, 0.0625},
};

bool InRange(int value, int low, int high) {
  return value >= low && value <= high;
}

}  // namespace

std::optional<SampleChoice> SampleLookup(const InstrumentGroup* group,
                                         const SamplerChannelView& channels, int channel, int key) {
  if (!group || channel < 0 || channel >= kSamplerChannels) return std::nullopt;
  if (channels.isDrumChannel(channel)) {
    if (key < 0 || key >= kDrumKeys || !group->drums[key]) return std::nullopt;
    return SampleChoice{group->drums[key]->string(), 1.0};
  }
  const int program = channels.program[channel];
  if (program < 0 || program >= kPrograms) return std::nullopt;
  const auto& samples = group->programs[program];
  const InstrumentSample* nearest = nullptr;
  for (const InstrumentSample& sample : samples) {
    // Strictly nearer only: on a tie the earlier sample stays.
    if (!nearest || std::abs(key - sample.key) < std::abs(key - nearest->key)) nearest = &sample;
  }
  if (!nearest) return std::nullopt;
  double ratio = 1.0;
  for (int step = std::abs(key - nearest->key); step > 0; --step) ratio *= kSemitone;
  if (nearest->key < key) ratio = 1.0 / ratio;
  return SampleChoice{nearest->path.string(), ratio};
}

int ReleaseValue(DeviceMode mode, int nrpnReleaseTime, int xgReleaseTimeController) {
  if (mode == DeviceMode::XG && nrpnReleaseTime == 64) return xgReleaseTimeController;
  if (mode == DeviceMode::GM) return 64;
  return nrpnReleaseTime;
}

int ReleaseTicks(int program, int rt, int ticksPerQuarter) {
  double ticks = 0.0;
  for (const ReleaseStep& step : kReleaseSteps) {
    if (rt >= step.minimumRt) {
      ticks = ticksPerQuarter * step.quarters;
      break;
    }
  }
  // Basses and two leads stop short; chromatic percussion, plucked strings, timpani and the
  // orchestra hit ring on; string ensembles, choirs, pads and effects ring longer.
  if (InRange(program, 32, 39) || program == 43 || program == 80 || program == 81)
    ticks /= 4;
  else if (InRange(program, 8, 15) || InRange(program, 45, 47) || program == 55)
    ticks *= 4;
  else if (InRange(program, 49, 52) || InRange(program, 88, 103))
    ticks *= 2;
  return static_cast<int>(ticks);
}

}  // namespace davuvi
