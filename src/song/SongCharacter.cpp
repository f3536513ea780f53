/*
 * Sets two flags that only ever turn on as Events go by; XG outranks GS, and GS outranks GM. A
 * whole Song is scanned by feeding each Event to a tracker, with each Sysex judged by the text of
 * its description.
 */
#include "song/SongCharacter.h"

#include "device/SysexDescriber.h"

namespace davuvi {

void SongCharacterTracker::Note(const Event& event) {
  switch (event.type()) {
    case EventType::ContrChg:
      if (IsXgController(event.data1)) xg_ = true;
      if (!IsGmController(event.data1)) gs_ = true;
      break;
    case EventType::DrNRPN:
      // A drum NRPN with data1 up to 3 marks XG, and every drum NRPN marks GS, which only counts
      // when XG is never found.
      if (event.data1 <= 3) xg_ = true;
      gs_ = true;
      break;
    case EventType::NRPN:
      gs_ = true;
      break;
    default:
      break;
  }
}

void SongCharacterTracker::NoteSysex(std::string_view description) {
  if (description.find("XG ") != std::string_view::npos) xg_ = true;
  if (description.find("GS ") != std::string_view::npos) gs_ = true;
}

DeviceMode DetermineSongCharacter(const Song& song) {
  SongCharacterTracker tracker;
  for (const Track& track : song.tracks) {
    for (const Event& event : track.events()) {
      if (event.type() == EventType::Sysex)
        tracker.NoteSysex(DescribeSysex(event.sysexData()).text);
      else
        tracker.Note(event);
      // XG can never be taken back, so the scan stops at the first Event that makes the Song XG.
      if (tracker.Result() == DeviceMode::XG) return DeviceMode::XG;
    }
  }
  return tracker.Result();
}

}  // namespace davuvi
