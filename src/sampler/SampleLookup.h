#pragma once
// Which sample a note plays, and how long a released note fades.

#include <optional>
#include <string>

#include "device/DeviceMode.h"
#include "sampler/InstrumentGroup.h"
#include "sampler/SamplerChannelView.h"

namespace davuvi {

struct SampleChoice {
  std::string fileName;   // the sample's path, as the master samples are named
  double keyRatio = 1.0;  // the sample plays at 44100 / keyRatio Hz
};

// The sample for a key on a channel: on a drum channel the key's drum sample, otherwise the sample
// of the channel's program whose key is nearest (the earlier one on a tie). Nothing without a
// group or without a sample there.
std::optional<SampleChoice> SampleLookup(const InstrumentGroup* group,
                                         const SamplerChannelView& channels, int channel, int key);

// The release value of a channel: the XG Release Time controller in XG mode while the NRPN
// release time is at its centre (64), 64 in GM mode, otherwise the NRPN release time.
int ReleaseValue(DeviceMode mode, int nrpnReleaseTime, int xgReleaseTimeController);

// The release length in ticks for a program and release value rt.
int ReleaseTicks(int program, int rt, int ticksPerQuarter);

}  // namespace davuvi
