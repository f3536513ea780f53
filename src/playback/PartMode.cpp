#include "playback/PartMode.h"

namespace davuvi {
namespace {

// Where the value sits in the stored message: 43 1n 4C 08 pp 07 vv, 41 dd 42 12 40 1p 15 vv.
constexpr std::size_t kXgValueIndex = 6;
constexpr std::size_t kGsValueIndex = 7;
constexpr int kNotApplicable = 4;

}  // namespace

int ApplyPartModeMessage(DeviceState& state, const SysexKind& kind,
                         std::span<const std::uint8_t> data) {
  const int part = kind.rhythmPart;
  if (part < 1 || part > kMidiChannels) return -1;
  const int channel = part - 1;
  int value = kNotApplicable;
  if (state.isXg() && data.size() > kXgValueIndex) value = data[kXgValueIndex];
  if (state.isGs() && data.size() > kGsValueIndex) value = data[kGsValueIndex];
  if (value >= kNotApplicable || value == state.drumPart[channel]) return -1;

  state.drumPart[channel] = value;
  if (value == 0) {
    // Back to a normal part: the bank of the channel's last program is pre-selected again.
    if (state.isGs()) {
      state.pendingBankMsb[channel] = state.pendingBankLsb[channel] = 0;
      state.controllers[channel][0] = state.controllers[channel][27] = 0;
      state.program[channel] = 0;
    } else {
      state.pendingBankMsb[channel] = state.activeBankMsb[channel];
      state.pendingBankLsb[channel] = state.activeBankLsb[channel];
    }
  } else if (state.sfxKit[value - 1] != 0) {
    state.pendingBankMsb[channel] = 126;
    state.pendingBankLsb[channel] = 0;
  } else {
    state.pendingBankMsb[channel] = state.isXg() ? 127 : 0;
    state.pendingBankLsb[channel] = 0;
  }
  return channel;
}

std::uint8_t RolandChecksum(std::span<const std::uint8_t> addressAndData) {
  unsigned sum = 0;
  for (std::uint8_t byte : addressAndData) sum += byte;
  return static_cast<std::uint8_t>((128 - sum % 128) % 128);
}

std::vector<std::uint8_t> PartModeMessage(DeviceMode mode, int channel, int value) {
  const auto v = static_cast<std::uint8_t>(value);
  if (mode == DeviceMode::XG)
    return {0xF0, 0x43, 0x10, 0x4C, 0x08, static_cast<std::uint8_t>(channel), 0x07, v, 0xF7};
  // GS numbers its part blocks from the rhythm part: block 0 is channel 10, then 1..9, A..F.
  const int block = channel == kRhythmChannel  ? 0
                    : channel < kRhythmChannel ? channel + 1
                                               : channel;
  const std::uint8_t address[] = {0x40, static_cast<std::uint8_t>(0x10 + block), 0x15, v};
  return {0xF0,       0x41,       0x10,       0x42, 0x12,
          address[0], address[1], address[2], v,    RolandChecksum(address),
          0xF7};
}

}  // namespace davuvi
