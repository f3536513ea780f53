/*
 * Remembers the fader, knob and switch positions last shown for each channel. It calls the
 * listener only when an incoming controller or NRPN value changes one of them. The free functions
 * at the top scale 0..127 values to positions. The types from the constructor or setTypes decide
 * which controllers reach which knob.
 */
#include "device/MixerFollower.h"

namespace davuvi {
int KnobPositionOfValue(int value) {
  const int scaled = value * kKnobPositions;
  // Rounds to the nearest position: a remainder of 64 or more over 127 rounds up. 0 gives 0, and
  // 127 gives kKnobPositions.
  return scaled / 127 + (scaled % 127 >= 64 ? 1 : 0);
}

int KnobValueOfPosition(int position) {
  const int scaled = position * 127;
  // Rounds up only when the remainder is above 10, and position kKnobPositions maps back to 127.
  return scaled / kKnobPositions + (scaled % kKnobPositions > 10 ? 1 : 0);
}

// Truncates, as does the reverse conversion.
int FaderPositionOfValue(int value) {
  return value * kFaderPositions / 127;
}
int FaderValueOfPosition(int position) {
  return position * 127 / kFaderPositions;
}

MixerFollower::MixerFollower(const KnobAssignment& types, Listener listener)
    : types_(types), listener_(std::move(listener)) {}

void MixerFollower::setTypes(int channel, const KnobTypes& types) {
  // Only the types change. Stored positions stay until values arrive again, for example through
  // showChannel.
  types_[channel] = types;
}

void MixerFollower::setKnob(int channel, int knob, int value) {
  // Stored as position + 1; the listener still gets the plain position.
  const int state = KnobPositionOfValue(value) + 1;
  if (strips_[channel].knob[knob] == state) return;
  strips_[channel].knob[knob] = state;
  if (listener_) listener_({static_cast<MixerControl>(knob + 1), state - 1, channel});
}

void MixerFollower::controllerChanged(int channel, int index, int value) {
  if (channel < 0 || channel >= kMixerChannels) return;
  Strip& strip = strips_[channel];
  if (index == ControllerIndex::kMainVolume) {
    const int position = FaderPositionOfValue(value);
    if (strip.fader == position) return;
    strip.fader = position;
    if (listener_) listener_({MixerControl::Fader, position, channel});
    return;
  }
  const int switchNumber = ConvertControl("orvtomix", "switch", index);
  if (switchNumber != kNoConversion) {
    // Only the switch chosen for this channel is followed. switchKnown makes sure the first value
    // is always reported.
    if (switchNumber != types_[channel].switchNumber) return;
    const bool on = value >= 64;
    if (strip.switchKnown && strip.switchOn == on) return;
    strip.switchKnown = true;
    strip.switchOn = on;
    if (listener_) listener_({MixerControl::Switch, on ? 1 : 0, channel});
    return;
  }
  const int type = ConvertControl("orvtomix", "contr", index);
  if (type == kNoConversion) return;
  for (int knob = 0; knob < 3; ++knob)
    if (types_[channel].knob[knob] == type) setKnob(channel, knob, value);
}

void MixerFollower::nrpnChanged(int channel, int index, int value) {
  if (channel < 0 || channel >= kMixerChannels) return;
  const int type = ConvertControl("orvtomix", "nrpn", index);
  if (type == kNoConversion) return;
  for (int knob = 0; knob < 3; ++knob)
    if (types_[channel].knob[knob] == type) setKnob(channel, knob, value);
}

void MixerFollower::showChannel(int channel, std::span<const std::int32_t> controllers,
                                std::span<const std::int32_t> nrpns) {
  // Replays every value through the change paths above, so only the controls that differ from the
  // stored strip notify the listener.
  for (std::size_t index = 0; index < controllers.size(); ++index)
    controllerChanged(channel, static_cast<int>(index), controllers[index]);
  for (std::size_t index = 0; index < nrpns.size(); ++index)
    nrpnChanged(channel, static_cast<int>(index), nrpns[index]);
}

}  // namespace davuvi
