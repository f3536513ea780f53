#pragma once
// The names of what General MIDI, GS and XG modules play: programs, drum keys, drum kits, XG SFX
// voices and kits, and the banks chosen by bank select. The mixer's instrument dialog, the track
// view and the value lists of bank select and program parameters read them here.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device/DeviceMode.h"
#include "device/SysexValues.h"

namespace davuvi {

struct CatalogueEntry {
  int program;  // 0-based, as sent in the program change
  int bankLsb;
  std::string_view name;
};

enum class InstrumentKind {
  Melodic,     // the 128 General MIDI programs
  XgSfxVoice,  // XG bank MSB 64
  DrumKit,     // GS drum sets or XG drum kits (XG bank MSB 127)
  XgSfxKit,    // XG bank MSB 126
};

// The General MIDI program name; empty outside 0..127.
std::string_view GmProgramName(int program);
// The General MIDI percussion name of a drum key (keys 27..87); empty for other keys.
std::string_view DrumKeyName(int key);

// The names of one kind for a device mode, in program order. DrumKit gives the GS sets in GS
// mode, the XG kits in XG mode and the one standard kit in GM mode; the XG kinds are empty in
// the other modes.
std::span<const CatalogueEntry> InstrumentList(InstrumentKind kind, DeviceMode mode);

// What a channel plays.
struct ChannelInstrument {
  DeviceMode mode = DeviceMode::GM;
  int bankMsb = 0;
  int bankLsb = 0;
  int program = 0;
  bool drumPart = false;  // the channel is used for rhythm
};

// In XG mode bank MSB 126 chooses an SFX kit, 127 a drum kit and 64 an SFX voice, whatever the
// part mode; a drum part plays a kit in every mode.
InstrumentKind KindOf(const ChannelInstrument& instrument);
// The name of the instrument. Banks without names of their own play the General MIDI program
// (the capital tone); a kit or SFX voice missing from the lists is named by kind and number,
// as "Drum kit 12".
std::string InstrumentName(const ChannelInstrument& instrument);

enum class BankSelectByte { Msb, Lsb };

// The name of a bank select value in a mode ("GS Capital", "XG SFX Kit"); empty when it has none.
std::string BankSelectName(DeviceMode mode, BankSelectByte which, int value);
// The value list of a bank select controller: the numbers 0..127, each followed by its name
// where it has one ("0 GS Capital", "8 GS Variation 8", "64 XG SFX Voice").
SysexValueList BankSelectValues(DeviceMode mode, BankSelectByte which);
// The program numbers 0..127 with the General MIDI names ("0 Acoustic Grand Piano").
SysexValueList GmProgramValues();
// The keys 0..127 with the percussion names ("35 Acoustic Bass Drum").
SysexValueList DrumKeyValues();

}  // namespace davuvi
