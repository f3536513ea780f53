/*
 * Maps the song's controller indexes, NRPN parameters and switch controllers to mixer control
 * types and back. It also picks each channel's knob and switch types from usage counts.
 * Controllers go through the constexpr table below, NRPN parameters take the types from 13 up, and
 * switches are indexes 9..13 numbered 0..4. AutomaticKnobTypes offers each counted control to the
 * knobs through the same mappings.
 */
#include "device/MixerControls.h"

namespace davuvi {

namespace {

// Mixer type of each internal controller index, kNoConversion for those without a knob.
constexpr std::array<int, kControllerCount> kMixerTypeOfController = [] {
  // Indexes that no loop writes keep kNoConversion: 0, 5, 9..13, 20..22, 27 and 31 up. The loops
  // write up to index 30, so kControllerCount must be above 30.
  std::array<int, kControllerCount> types{};
  types.fill(kNoConversion);
  for (int i = 1; i <= 4; ++i) types[i] = i - 1;    // modulation .. portamento time
  for (int i = 6; i <= 8; ++i) types[i] = i - 2;    // balance, panorama, expression
  for (int i = 14; i <= 19; ++i) types[i] = i - 7;  // portamento control .. phaser
  for (int i = 23; i <= 26; ++i) types[i] = i - 2;  // XG harmonic content .. brightness
  for (int i = 28; i <= 30; ++i) types[i] = i + 2;  // user 1, user 2, XG sound variation
  return types;
}();

constexpr int kFirstSwitchIndex = 9;  // sustain
constexpr int kLastSwitchIndex = 13;  // hold
constexpr int kFirstNrpnType = 13;
constexpr int kDefaultBestCount = 3;

int ControllerToMixer(int index) {
  return index >= 0 && index < kControllerCount ? kMixerTypeOfController[index] : kNoConversion;
}

// Each type is written at most once in the table, so the first match is the only one.
int MixerToController(int type) {
  for (int i = 0; i < kControllerCount; ++i)
    if (kMixerTypeOfController[i] == type) return i;
  return kNoConversion;
}

}  // namespace

int ConvertControl(std::string_view direction, std::string_view kind, int number) {
  if (direction == "orvtogm") {
    return number >= 0 && number < kControllerCount ? kControllerNumberOfIndex[number]
                                                    : kNoConversion;
  }
  if (direction == "gmtoorv") {
    return number >= 0 && number < 128 ? ControllerIndexOfNumber(static_cast<std::uint8_t>(number))
                                       : kNoConversion;
  }
  const bool toMixer = direction == "orvtomix";
  if (!toMixer && direction != "mixtoorv") return kNoConversion;
  if (kind == "contr") return toMixer ? ControllerToMixer(number) : MixerToController(number);
  // The type is the parameter plus 13: parameter 2 becomes type 15, and type 15 becomes parameter
  // 2.
  if (kind == "nrpn") {
    if (toMixer)
      return number >= 0 && number < kNrpnParameterCount ? number + kFirstNrpnType : kNoConversion;
    return number >= kFirstNrpnType && number < kFirstNrpnType + kNrpnParameterCount
               ? number - kFirstNrpnType
               : kNoConversion;
  }
  // Example: index 11 becomes switch 2, and switch 2 becomes index 11.
  if (kind == "switch") {
    constexpr int kSwitches = kLastSwitchIndex - kFirstSwitchIndex + 1;
    if (toMixer)
      return number >= kFirstSwitchIndex && number <= kLastSwitchIndex ? number - kFirstSwitchIndex
                                                                       : kNoConversion;
    return number >= 0 && number < kSwitches ? number + kFirstSwitchIndex : kNoConversion;
  }
  return kNoConversion;
}

KnobAssignment AutomaticKnobTypes(const std::array<ChannelControlCounts, kMixerChannels>& counts) {
  KnobAssignment result;
  for (int channel = 0; channel < kMixerChannels; ++channel) {
    KnobTypes& types = result[channel];
    // Equal counts never replace a choice, so the control offered earlier wins ties. Controllers
    // are offered in index order, then NRPNs.
    std::array<std::uint32_t, 3> best{kDefaultBestCount, kDefaultBestCount, kDefaultBestCount};
    std::uint32_t switchBest = kDefaultBestCount;

    // Example: the defaults are {5, 6, 0} and modulation (type 0) has a count of 50. Knobs 0 and 1
    // refuse it because knob 2 already shows type 0, so knob 2 keeps it with a best of 50.
    const auto offer = [&](int type, std::uint32_t count) {
      for (int knob = 0; knob < 3; ++knob) {
        const int other1 = types.knob[(knob + 1) % 3];
        const int other2 = types.knob[(knob + 2) % 3];
        if (count > best[knob] && type != other1 && type != other2) {
          types.knob[knob] = type;
          best[knob] = count;
        }
      }
    };

    const ChannelControlCounts& channelCounts = counts[channel];
    for (int index = 0; index < kControllerCount; ++index) {
      const std::uint32_t count = channelCounts.controller[index];
      if (const int type = ControllerToMixer(index); type != kNoConversion) offer(type, count);
      if (index >= kFirstSwitchIndex && index <= kLastSwitchIndex && count > switchBest) {
        types.switchNumber = index - kFirstSwitchIndex;
        switchBest = count;
      }
    }
    for (int parameter = 0; parameter < kNrpnParameterCount; ++parameter)
      offer(parameter + kFirstNrpnType, channelCounts.nrpn[parameter]);
  }
  return result;
}

}  // namespace davuvi
