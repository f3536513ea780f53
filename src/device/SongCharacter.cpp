/*
 * Decides whether a Song needs GM, GS or XG by walking every Event of every track in order. The
 * first XG sign ends the scan at once. GS signs only set a flag, so the scan keeps looking for XG,
 * and GM is the answer only when no sign of either was seen.
 */
#include "device/SongCharacter.h"

#include "device/SysexDescriber.h"

namespace davuvi {

namespace {

bool IsXgController(int index) { return (index >= 23 && index <= 26) || index == 30; }

bool IsGmController(int index) {
  switch (index) {
    case 1: case 5: case 7: case 8: case 9: case 21: case 22:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The GM case breaks out to the shared return, so any value that is neither GS nor XG is also
// named "GM".
std::string_view DeviceModeName(DeviceMode mode) {
  switch (mode) {
    case DeviceMode::GS: return "GS";
    case DeviceMode::XG: return "XG";
    case DeviceMode::GM: break;
  }
  return "GM";
}

DeviceMode DetermineSongCharacter(const Song& song) {
  bool gs = false;
  for (const Track& track : song.tracks) {
    for (const Event& event : track.events()) {
      switch (event.type()) {
        case EventType::Sysex: {
          const std::string text = DescribeSysex(event.sysexData()).text;
          // XG is tested before GS, so a description holding both prefixes counts as XG.
          if (text.find("XG ") != std::string::npos) return DeviceMode::XG;
          if (text.find("GS ") != std::string::npos) gs = true;
          break;
        }
        case EventType::ContrChg:
          if (IsXgController(event.data1)) return DeviceMode::XG;
          // An index such as 10 is neither XG nor GM, so it marks GS, and the scan goes on in case
          // an XG sign follows later.
          if (!IsGmController(event.data1)) gs = true;
          break;
        case EventType::DrNRPN:
          if (event.data1 <= 3) return DeviceMode::XG;
          gs = true;
          break;
        case EventType::NRPN:
          gs = true;
          break;
        default:
          break;
      }
    }
  }
  return gs ? DeviceMode::GS : DeviceMode::GM;
}

}  // namespace davuvi
