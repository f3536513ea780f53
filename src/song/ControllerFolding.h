#pragma once
// Folds the controller messages of a MIDI file into the Song's own Event types: RPN and NRPN
// sequences (CC 99/98/6, CC 101/100/6/96/97) become NRPN, DrNRPN and RPN Events, other
// controllers are renumbered to the Song's controller index, and the rest is dropped.

#include <array>
#include <cstdint>
#include <optional>

namespace davuvi {

// An Event the folding gives: type code without channel, data bytes and the drum key.
struct FoldedController {
  std::uint8_t type = 0;
  std::uint8_t data1 = 0;
  std::uint8_t data2 = 0;
  std::uint8_t data3 = 27;
};

class ControllerFolder {
 public:
  // A new track: no parameter is waiting for its data entry. What a channel remembers of its
  // last NRPN MSB and pitch-bend sensitivity carries over from track to track.
  void StartTrack() { pending_ = {}; }

  // The Event one controller message gives, if any.
  std::optional<FoldedController> Fold(int channel, std::uint8_t number, std::uint8_t value);

 private:
  // A parameter selected by CC 99/98 or CC 101/100 and waiting for its data entry.
  struct Pending {
    enum Kind : std::uint8_t { None, PitchBendSensitivity, Nrpn, DrumNrpn } kind = None;
    std::uint8_t parameter = 0;
    std::uint8_t drumKey = 0;
  };
  struct ChannelMemory {
    int nrpnMsb = -1;               // last CC 99, -1 before the first
    int pitchBendSensitivity = -1;  // last pitch-bend sensitivity, -1 before the first
  };

  std::array<Pending, 16> pending_{};
  std::array<ChannelMemory, 16> memory_{};
};

}  // namespace davuvi
