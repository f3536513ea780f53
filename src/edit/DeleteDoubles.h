#pragma once
// Delete doubles: finds the Events of the range that change nothing (DoubleTracker.h has the
// rules) and asks for each whether to delete it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "edit/DoubleTracker.h"
#include "edit/EditRun.h"
#include "edit/UndoLabels.h"

namespace davuvi {

class Prompter;

inline constexpr std::string_view kFoundEventCaption = "Found MIDI event";

// One line of the dialog's list.
struct FoundDouble {
  int track = 0;
  std::uint32_t tick = 0;
  std::string text;
  bool deleted = false;
};

struct DeleteDoublesResult {
  std::vector<FoundDouble> found;
  int deleted = 0;
  bool cancelled = false;
  bool changed() const { return deleted > 0; }
};

// The question about one double: where it is, what it is, why it changes nothing.
std::string DescribeDouble(const Song& song, int track, const Event& event, DoubleKind kind);

// Searches the candidates of the selected tracks in play order. Each double is put to the prompter
// ("Found MIDI event", Yes / No / Yes, all / Cancel): Yes deletes it, Yes, all deletes it and every
// further double without asking, Cancel ends the search and keeps what was deleted until then.
// The caller takes the undo level kDeleteDoublesLabel first, as for every edit function.
DeleteDoublesResult RunDeleteDoubles(Song& song, const Selection& selection, const EditRange& range,
                                     const EventFilter& filter, Prompter& prompter,
                                     EditListener* listener);

}  // namespace davuvi
