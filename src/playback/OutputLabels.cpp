/*
 * Holds the monitor's fixed name tables and looks names up in them. The three index tables are
 * read by bounds-checked position and the controller-number table by linear search; anything not
 * listed gives an empty view.
 */
#include "playback/OutputLabels.h"

#include <array>

namespace davuvi {
namespace {

// The position in this table is the internal controller index, not the MIDI number, so reordering
// entries changes which name an index shows. The declared size of 31 makes the compiler reject a
// longer list, while a shorter one would leave empty views at the end.
constexpr std::array<std::string_view, 31> kControllerNames = {"Bank MSB",
                                                               "Modulation",
                                                               "Breath",
                                                               "Foot",
                                                               "Portime",
                                                               "MainVol",
                                                               "Balance",
                                                               "Panorama",
                                                               "Expression",
                                                               "Sust SW",
                                                               "Port SW",
                                                               "Sost SW",
                                                               "Soft SW",
                                                               "Hold SW",
                                                               "Portam Contr",
                                                               "Reverb Send Level",
                                                               "Tremolo",
                                                               "Chorus Send Level",
                                                               "Variation Send Level",
                                                               "Phaser",
                                                               "All sounds off",
                                                               "Reset all Controller",
                                                               "All notes off",
                                                               "XG Harmonic Con",
                                                               "XG Env. Rel",
                                                               "XG Env. Att",
                                                               "XG Brightness",
                                                               "Bank LSB",
                                                               "User 1",
                                                               "User 2",
                                                               "XG Sound Variation"};

// Nine names for NRPN indices 0..8. As in the other tables, a missing initializer would quietly
// read as an empty name.
constexpr std::array<std::string_view, 9> kNrpnNames = {
    "VibRate", "VibDept", "VibDlay", "CutofFq", "Resona.", "Attack", "Decay", "Release", "Lock in"};

// Drum NRPN names for indices 0..9; the two rows of five are only layout.
constexpr std::array<std::string_view, 10> kDrumNrpnNames = {
    "XG Cut.", "XG Res.", "XG Att.", "XG Dec.", "Pitch",
    "TVA",     "Pan",     "Reverb",  "Chorus",  "XG Var."};

// Pairs a MIDI controller number with its bracketed label. Numbers absent from the table, such as
// 3 or 9, have no label.
struct NumberLabel {
  int number;
  std::string_view label;
};
// The entries are sorted by number, but the search is linear, so the order does not affect
// results. Only the first entry with a given number can ever be found, so a duplicate number would
// never be reached.
constexpr std::array<NumberLabel, 38> kNumberLabels = {{
    {0, "(Bank sel MSB)"},
    {1, "(Modulation)"},
    {2, "(Breath Control)"},
    {4, "(Foot Controller)"},
    {5, "(Portamento Time)"},
    {6, "(Data Entry MSB)"},
    {7, "(Main Volume)"},
    {8, "(Balance)"},
    {10, "(Panorama)"},
    {11, "(Expression)"},
    {16, "(User 1 MSB)"},
    {17, "(User 2 MSB)"},
    {32, "(Bank sel LSB)"},
    {38, "(Data Entry LSB)"},
    {64, "(Sustain On/Off)"},
    {65, "(Portamento On/Off)"},
    {66, "(Sostenuto On/Off)"},
    {67, "(Soft On/Off)"},
    {69, "(Hold)"},
    {71, "(XG Harmonic content)"},
    {72, "(XG Voice Envelope Release time)"},
    {73, "(XG Voice Envelope Attack time)"},
    {74, "(XG Brightness)"},
    {84, "(Portamento Control)"},
    {91, "(Reverb)"},
    {92, "(Tremolo)"},
    {93, "(Chorus)"},
    {94, "(Celese/Variation)"},
    {95, "(Phaser)"},
    {96, "(Data increment)"},
    {97, "(Data decrement)"},
    {98, "(NRPN LSB)"},
    {99, "(NRPN MSB)"},
    {100, "(RPN LSB)"},
    {101, "(RPN MSB)"},
    {120, "(All Sounds off)"},
    {121, "(Reset all controllers)"},
    {123, "(All Notes off)"},
}};

// Shared bounds check: a negative or too-large index returns an empty view instead of reading past
// the table. For example, At(kNrpnNames, 9) is empty.
template <std::size_t N>
std::string_view At(const std::array<std::string_view, N>& names, int index) {
  return index >= 0 && index < static_cast<int>(N) ? names[index] : std::string_view{};
}

}  // namespace

std::string_view ControllerMonitorName(int index) {
  return At(kControllerNames, index);
}
std::string_view NrpnMonitorName(int index) {
  return At(kNrpnNames, index);
}
std::string_view DrumNrpnMonitorName(int index) {
  return At(kDrumNrpnNames, index);
}

// Scans all 38 entries on each call. For example, 7 returns "(Main Volume)" and 3 returns an empty
// view.
std::string_view ControllerNumberLabel(int number) {
  for (const NumberLabel& entry : kNumberLabels)
    if (entry.number == number) return entry.label;
  return {};
}

}  // namespace davuvi
