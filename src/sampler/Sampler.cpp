/*
 * Wires the sampler's parts together: the content reads channels from, and stops voices through,
 * the voice operations.
 */
#include "sampler/Sampler.h"

namespace davuvi {

Sampler::Sampler(EventOutput& output, SamplerStatusListener& status, EngineSettings engine,
                 VoiceOptions voices)
    : engine_(engine),
      voices_(output, table_, content_, engine_, voices),
      content_(
          table_, status, [this] { return voices_.contentView(); },
          [this](int channel) { voices_.stopChannelVoices(channel); }) {}

}  // namespace davuvi
