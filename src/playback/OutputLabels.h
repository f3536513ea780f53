#pragma once
// The names the MIDI output monitor writes: controllers by internal index and by MIDI number,
// NRPN and drum NRPN parameters.

#include <string_view>

namespace davuvi {

// "Bank MSB", "Modulation", ... for internal controller indices 0..30.
std::string_view ControllerMonitorName(int index);
// "VibRate" ... "Lock in" for NRPN indices 0..8.
std::string_view NrpnMonitorName(int index);
// "XG Cut." ... "XG Var." for drum NRPN indices 0..9.
std::string_view DrumNrpnMonitorName(int index);
// "(Main Volume)" ... by MIDI controller number; empty for numbers without a label.
std::string_view ControllerNumberLabel(int number);

}  // namespace davuvi
