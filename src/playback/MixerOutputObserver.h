#pragma once
// Connects the mixer's strips to the output path: every controller and NRPN value sent moves
// the knobs, fader and switch that show it, and a reset shows the channel's values anew.

#include "device/MixerFollower.h"
#include "playback/DeviceState.h"
#include "playback/OutputObserver.h"

namespace davuvi {

class MixerOutputObserver final : public OutputObserver {
 public:
  MixerOutputObserver(MixerFollower& mixer, const DeviceState& device)
      : mixer_(mixer), device_(device) {}

  void controllerChanged(int channel, int index, int value) override {
    mixer_.controllerChanged(channel, index, value);
  }
  void nrpnChanged(int channel, int index, int value) override {
    mixer_.nrpnChanged(channel, index, value);
  }
  void channelReset(int channel) override {
    mixer_.showChannel(channel, device_.controllers[channel], device_.nrpn[channel]);
  }
  void allChannelsReset() override {
    for (int channel = 0; channel < kMidiChannels; ++channel) channelReset(channel);
  }

 private:
  MixerFollower& mixer_;
  const DeviceState& device_;
};

}  // namespace davuvi
