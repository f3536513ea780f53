/*
 * Finds Events that change nothing and asks about each before deleting it. RunDeleteDoubles feeds
 * all Events of the Song in play order to a DoubleTracker. For each double that lies in the
 * selected tracks and is a candidate, it asks the prompter, records a list line and marks the
 * Event's index. Once the search ends, the marked Events of each track go in one compaction pass.
 * EventWords, Reason and ListLine build the texts.
 */
#include "edit/DeleteDoubles.h"

#include <algorithm>

#include "core/Prompter.h"
#include "edit/PlayOrder.h"

namespace davuvi {
namespace {

std::string Number(int value) {
  return std::to_string(value);
}

// The Event in words; values as stored (0-based), as the dialog's note says.
std::string EventWords(const Event& event) {
  switch (event.type()) {
    case EventType::NoteOn:
      return "NoteOn key " + Number(event.data1) + ", velocity " + Number(event.data2) +
             ", length " + std::to_string(event.length);
    case EventType::ContrChg:
      return "Controller " + Number(ControllerNumberOfIndex(event.data1)) + " = " +
             Number(event.data2);
    case EventType::NRPN:
      return "NRPN MSB " + Number(kNrpnMsb) + ", LSB " +
             Number(kNrpnLsbOfParameter[std::min<std::size_t>(event.data1, 7)]) + " = " +
             Number(event.data2);
    case EventType::DrNRPN:
      return "Drum NRPN MSB " +
             Number(kDrumNrpnMsbOfParameter[std::min<std::size_t>(event.data1, 9)]) +
             ", drum key " + Number(event.data3) + " = " + Number(event.data2);
    case EventType::RPN:
      return "Pitch bend sensitivity = " + Number(event.data2);
    case EventType::ProgChg:
      return "Program change " + Number(event.data1);
    case EventType::ChanPress:
      return "Channel pressure = " + Number(event.data1);
    case EventType::PitchBend:
      // Joins LSB data1 and MSB data2 into 14 bits, centred on 0. For example, data1 0 and data2
      // 64 give 8192 - 8192 = 0.
      return "Pitch bend = " + Number((event.data1 | (event.data2 << 7)) - 8192);
    default:
      return std::string(EventTypeName(event.status));
  }
}

std::string_view Reason(DoubleKind kind) {
  switch (kind) {
    case DoubleKind::SameProgram:
      return "The channel already plays this program.";
    case DoubleKind::SameNote:
      return "This key already starts on the channel at this tick.";
    default:
      return "The channel already has this value.";
  }
}

std::string ListLine(const Song& song, int track, const Event& event) {
  return FormatPosition(song, event.tick) + "  Track " + Number(track + 1) + "  Ch " +
         Number(event.channel() + 1) + "  " + EventWords(event);
}

}  // namespace

std::string DescribeDouble(const Song& song, int track, const Event& event, DoubleKind kind) {
  return "Track " + Number(track + 1) + ", position " + FormatPosition(song, event.tick) +
         ", MIDI channel " + Number(event.channel() + 1) + ":\n" + EventWords(event) + "\n\n" +
         std::string(Reason(kind)) + "\n\nDelete this event ?";
}

DeleteDoublesResult RunDeleteDoubles(Song& song, const Selection& selection, const EditRange& range,
                                     const EventFilter& filter, Prompter& prompter,
                                     EditListener* listener) {
  EditRun run(song, listener, "Searching doubles...");
  run.touchTracks(selection);
  DeleteDoublesResult result;
  // Doubles are found on the Song as it is and deleted together afterwards: deleting a double
  // changes nothing the search looks at, and one pass keeps long tracks fast.
  std::vector<std::vector<bool>> doomed(
      static_cast<std::size_t>(selection.lastTrack - selection.firstTrack + 1));
  bool askNoMore = false;
  DoubleTracker tracker;
  // All tracks are played, because the tracker must see every Event. Selection and candidate tests
  // come only after tracker.play.
  ForEachInPlayOrder(song, [&](int slot, int index, const Event& event) {
    const DoubleKind kind = tracker.play(event);
    // After Cancel, the tracker still plays the remaining Events, but no more doubles are asked
    // about or listed. The cancelled double itself is listed as kept.
    if (kind == DoubleKind::None || result.cancelled) return;
    if (slot < selection.firstTrack || slot > selection.lastTrack) return;
    if (!IsCandidate(event, range, filter)) return;
    FoundDouble found{slot, event.tick, ListLine(song, slot, event), false};
    if (!askNoMore) {
      const Answer answer =
          prompter.ask(DescribeDouble(song, slot, event, kind), kFoundEventCaption,
                       Buttons::YesNoAllCancel, Icon::Question);
      result.cancelled = answer == Answer::Cancel;
      askNoMore = answer == Answer::YesAll;
      found.deleted = answer == Answer::Yes || answer == Answer::YesAll;
    } else {
      found.deleted = true;
    }
    if (found.deleted) {
      auto& marks = doomed[static_cast<std::size_t>(slot - selection.firstTrack)];
      // Marks are sized only on a track's first deletion, so tracks with none are skipped below.
      if (marks.empty()) marks.resize(static_cast<std::size_t>(song.track(slot).eventCount()));
      // index stays valid because nothing is erased until the search has ended.
      marks[static_cast<std::size_t>(index)] = true;
      ++result.deleted;
    }
    result.found.push_back(std::move(found));
  });

  for (std::size_t t = 0; t < doomed.size(); ++t) {
    const auto& marks = doomed[t];
    if (marks.empty()) continue;
    Track& track = song.track(selection.firstTrack + static_cast<int>(t));
    EventArray& events = track.mutableEvents();
    // Compacts survivors in order. With marks F,T,F,T,F, Events 0, 2 and 4 move to positions 0, 1
    // and 2, and the tail from 3 is erased.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < events.size(); ++i)
      if (!marks[i]) {
        if (kept != i) events[kept] = std::move(events[i]);
        ++kept;
      }
    events.erase(events.begin() + static_cast<std::ptrdiff_t>(kept), events.end());
    track.fit();
  }
  run.changed(result.deleted > 0);
  return result;
}

}  // namespace davuvi
