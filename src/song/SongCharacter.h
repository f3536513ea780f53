#pragma once
// The mode a Song is written for, found by scanning its Events.

#include <string_view>

#include "device/DeviceMode.h"
#include "song/Song.h"

namespace davuvi {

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
