/*
 * Turns a kept Song into its MIDI image plus a correction, and back again. CorrectionOf compares
 * the kept Song with the Song its image reads back as, slot by slot, and stores the track
 * attributes, the differing Events and the song-wide values the file lost. ApplyCorrection lays
 * these over a later read of the same image. The stored Event indexes point into the read-back
 * arrays, so the correction only holds while the image reads back the same way each time.
 */
#include "edit/UndoSnapshot.h"

#include <algorithm>

#include "core/Prompter.h"
#include "core/Settings.h"
#include "song/ReadSong.h"

namespace davuvi {
namespace {

// Reading a snapshot asks nothing and tells nothing; a damaged image simply is not restored.
class SilentPrompter final : public Prompter {
 public:
  // It answers Cancel and chooses no path, so reading a snapshot never waits for the user.
  void showMessage(std::string_view, std::string_view, Icon) override {}
  Answer ask(std::string_view, std::string_view, Buttons, Icon) override { return Answer::Cancel; }
  std::optional<std::filesystem::path> chooseSavePath(std::string_view) override { return {}; }
};

// These are the attributes of an unused slot, the same values ApplyCorrection resets every track
// to. Only tracks that differ from them are stored.
bool DefaultAttributes(const Track& track) {
  return track.name.empty() && track.channelLabel == "--" && !track.muted && track.editorX == 0 &&
         track.editorY == 0;
}

// Leaves kept empty when the read-back value already matches, so ApplyCorrection overwrites only
// what the file lost.
template <typename Value>
void KeepWhenDifferent(std::optional<Value>& kept, const Value& wanted, const Value& readBack) {
  if (!(wanted == readBack)) kept = wanted;
}

}  // namespace

bool ReadSnapshotImage(Song& song, std::span<const std::uint8_t> image) {
  Settings settings;
  SilentPrompter prompter;
  // A default Settings object and quiet mode keep the read independent of the user's current
  // settings.
  return ReadSongImage(song, image, {.quiet = true}, settings, prompter).ok;
}

SnapshotCorrection CorrectionOf(const Song& song, const Song& readBack) {
  SnapshotCorrection correction;
  for (int slot = 0; slot < kTrackSlots; ++slot) {
    const Track& wanted = song.track(slot);
    const Track& read = readBack.track(slot);
    if (!DefaultAttributes(wanted))
      correction.attributes.push_back(
          {slot, wanted.name, wanted.channelLabel, wanted.muted, wanted.editorX, wanted.editorY});
    const EventArray& events = wanted.events();
    const EventArray& readEvents = read.events();
    // When the counts differ, one dropped Event shifts every later index, so a per-index
    // comparison is useless and the whole array is kept.
    if (events.size() != readEvents.size()) {
      correction.events.push_back({slot, {}, events});
      continue;
    }
    // Compares Events index by index. For example, if the reader shortened the note at index 5,
    // changed becomes {(5, original note)}.
    SnapshotCorrection::TrackEvents changed{slot, {}, std::nullopt};
    for (std::size_t i = 0; i < events.size(); ++i)
      if (!(events[i] == readEvents[i]))
        changed.changed.emplace_back(static_cast<int>(i), events[i]);
    if (!changed.changed.empty()) correction.events.push_back(std::move(changed));
  }
  KeepWhenDifferent(correction.ticksPerQuarter, song.ticksPerQuarter, readBack.ticksPerQuarter);
  KeepWhenDifferent(correction.copyright, song.copyright, readBack.copyright);
  KeepWhenDifferent(correction.tempoMap, song.tempoMap, readBack.tempoMap);
  KeepWhenDifferent(correction.meterMap, song.meterMap, readBack.meterMap);
  KeepWhenDifferent(correction.keyMap, song.keyMap, readBack.keyMap);
  return correction;
}

void ApplyCorrection(Song& readBack, SnapshotCorrection&& correction) {
  // Every track is reset first because the file holds no mute flag, channel label or editor
  // position. Slots that are not in attributes keep these defaults.
  for (Track& track : readBack.tracks) {
    track.name.clear();
    track.channelLabel = "--";
    track.muted = false;
    track.editorX = track.editorY = 0;
  }
  for (SnapshotCorrection::TrackAttributes& kept : correction.attributes) {
    Track& track = readBack.track(kept.slot);
    track.name = std::move(kept.name);
    track.channelLabel = std::move(kept.channelLabel);
    track.muted = kept.muted;
    track.editorX = kept.editorX;
    track.editorY = kept.editorY;
  }
  for (SnapshotCorrection::TrackEvents& kept : correction.events) {
    Track& track = readBack.track(kept.slot);
    if (kept.whole) {
      track.mutableEvents() = std::move(*kept.whole);
      continue;
    }
    for (auto& [index, event] : kept.changed) track[index] = std::move(event);
  }
  if (correction.ticksPerQuarter) readBack.ticksPerQuarter = *correction.ticksPerQuarter;
  if (correction.copyright) readBack.copyright = std::move(*correction.copyright);
  if (correction.tempoMap) readBack.tempoMap = std::move(*correction.tempoMap);
  if (correction.meterMap) readBack.meterMap = std::move(*correction.meterMap);
  if (correction.keyMap) readBack.keyMap = std::move(*correction.keyMap);
  // Runs after the maps are replaced, so the ruler is built from the restored maps.
  readBack.RebuildMasterRuler();
}

}  // namespace davuvi
