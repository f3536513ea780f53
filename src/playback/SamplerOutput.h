#pragma once
// What the event output asks of the Virtual Sampler for channels routed to it. The output
// routine updates the device state before every call, so the sampler reads current values.

#include <cstdint>

namespace davuvi {

class SamplerOutput {
 public:
  virtual ~SamplerOutput() = default;

  // A channel is routed when an instrument group's content is loaded and the user selected the
  // channel for the sampler.
  virtual bool isRouted(int channel) const = 0;

  virtual void SamplerNoteOn(int channel, int key, int velocity, bool fromPlayer) = 0;
  // nowTick: the tick whose tempo times the release.
  virtual void SamplerNoteOff(int channel, int key, std::uint32_t nowTick) = 0;
  virtual void SamplerPitchWheelChanged(int channel) = 0;
  virtual void SamplerVolumeChanged(int channel) = 0;
  virtual void SamplerPanChanged(int channel) = 0;
  virtual void SamplerAllSoundsOff(int channel) = 0;
  // The Sustain pedal (controller 64) moved; nowTick as for a note-off. A GM piano part expects
  // released notes to ring while the pedal is down.
  virtual void SamplerSustainChanged(int channel, std::uint32_t nowTick) {
    (void)channel, (void)nowTick;
  }
  virtual void UpdateSamplerContent() = 0;
  virtual void SamplerModeReset() = 0;
};

}  // namespace davuvi
