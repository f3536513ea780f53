#pragma once
// The mode a Song is written for, found by scanning its Events.

#include "song/Song.h"

namespace davuvi {

enum class DeviceMode { GM = 0, GS = 1, XG = 2 };

std::string_view DeviceModeName(DeviceMode mode);  // "GM", "GS", "XG"

// The controllers (internal index) only an XG device takes: the four sound controllers and
// Sound Variation.
constexpr bool IsXgController(int index) {
  return (index >= 23 && index <= 26) || index == 30;
}
// The controllers a General MIDI device takes: Modulation, MainVol, Panorama, Expression,
// Sust SW, Reset all Controller, All notes off.
constexpr bool IsGmController(int index) {
  return index == 1 || index == 5 || index == 7 || index == 8 || index == 9 || index == 21 ||
         index == 22;
}

// Collects the character while Events go by, so the reader needs no second pass.
class SongCharacterTracker {
 public:
  // Every Event but a Sysex; a Sysex is noted by its description.
  void Note(const Event& event);
  void NoteSysex(std::string_view description);
  DeviceMode Result() const { return xg_ ? DeviceMode::XG : gs_ ? DeviceMode::GS : DeviceMode::GM; }

 private:
  bool gs_ = false;
  bool xg_ = false;
};

// XG when a Sysex speaks XG, a controller or drum parameter only XG has is used; otherwise GS when
// a Sysex speaks GS, a controller outside General MIDI or any NRPN is used; otherwise GM.
DeviceMode DetermineSongCharacter(const Song& song);

}  // namespace davuvi
