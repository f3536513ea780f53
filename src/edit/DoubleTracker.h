#pragma once
// The rules of Delete doubles: which Event changes nothing when it plays.
//
// The tracker follows what a device holds, as far as the Song's own Events tell, while the Events
// of the whole Song go by in play order (every track, whatever the range, filter or Selection, as
// each of them sets the device). A value no Event has set yet is unknown, so the first Event that
// sets it is never a double: a song must be able to set what an earlier song left behind. A
// double is
// - a controller, NRPN, RPN, drum NRPN, channel pressure or pitch bend that sets the value its
//   channel already holds;
// - a program change to the program and bank the channel already plays, when no drum parameter
//   was set since (a program change resets the drum map of a drum part);
// - a NoteOn of a key that another NoteOn already started on its channel at the same tick, unless
//   it is shorter than every earlier one (the first note-off ends the key, so the shortest note
//   must stay).
// What makes values unknown again: any Sysex (it may reset the device, change the mode or the
// drum parts) forgets everything; Reset All Controllers forgets its channel; a program change
// forgets every drum parameter (drum maps may be shared between channels); a drum parameter set
// on one channel forgets that parameter on the others. All Sound Off, All Notes Off and
// Portamento Control are commands, never doubles; so are the NRPN and RPN nulls. Any channel
// Event that is not a double ends the notes started at its tick for the NoteOn rule, so that a
// note after a change of sound is kept.

#include <array>
#include <cstdint>
#include <vector>

namespace davuvi {

struct Event;

enum class DoubleKind : std::uint8_t { None, SameValue, SameProgram, SameNote };

class DoubleTracker {
 public:
  DoubleTracker();
  // Plays the Event after every Event played before; notes it unless it is a double.
  DoubleKind play(const Event& event);

 private:
  static constexpr std::int16_t kUnknown = -1;
  struct NoteStart {
    std::uint32_t tick = 0;
    std::uint32_t shortest = 0;  // the shortest length of the key's notes started at tick
    std::uint32_t epoch = 0;     // valid while equal to the channel's note epoch
  };
  struct DrumValue {
    std::int16_t value = kUnknown;
    std::uint32_t epoch = 0;  // valid while equal to the drum epoch
  };
  struct Program {
    std::int16_t program = kUnknown;
    std::int16_t bankMsb = kUnknown;
    std::int16_t bankLsb = kUnknown;
    bool known = false;
  };
  struct Values {
    std::array<std::int16_t, 31> controllers;
    std::array<std::int16_t, 8> nrpn;
    std::int16_t bendRange;
    std::int16_t pressure;
    std::int16_t bend;  // LSB and MSB as one 14-bit number
    Program program;
  };
  struct Channel {
    Values values;
    std::array<std::array<DrumValue, 128>, 10> drum;
    std::array<NoteStart, 128> notes;
    std::uint32_t noteEpoch = 1;
  };

  void forgetValues(int channel);
  void endNoteStarts(int channel) { ++channels_[static_cast<std::size_t>(channel)].noteEpoch; }
  DoubleKind set(int channel, std::int16_t& slot, std::int32_t value);
  DoubleKind note(int channel, const Event& event);
  DoubleKind drumParameter(int channel, const Event& event);
  DoubleKind program(int channel, const Event& event);

  std::vector<Channel> channels_;
  std::uint32_t drumEpoch_ = 1;
};

}  // namespace davuvi
