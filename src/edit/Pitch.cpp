/*
 * Builds note names for the Pitch dialog, checks its input and applies the edit. PitchNoteNames
 * spells 128 names using the key in force at the Selection's first NoteOn or PoliPress. CheckPitch
 * and RunPitch both look up the typed names in that same list, so a name's index in the list is
 * its key. CheckPitch turns down a running test, an unknown name or a bad range before RunPitch
 * rewrites data1 of the candidate NoteOn and PoliPress Events in place.
 */
#include "edit/Pitch.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "song/Song.h"

namespace davuvi {
namespace {

constexpr int kKeys = 128;
constexpr std::array<std::string_view, 12> kSharpNames = {"C",  "C#", "D",  "D#", "E",  "F",
                                                          "F#", "G",  "G#", "A",  "A#", "B"};
constexpr std::array<std::string_view, 12> kFlatNames = {"C",  "Db", "D",  "Eb", "E",  "F",
                                                         "Gb", "G",  "Ab", "A",  "Bb", "B"};

// The index is the key because the list holds one name per key, in order from 0 to 127. The match
// is exact, so "D#5" is not found when the list spells that key "Eb5".
std::optional<int> KeyOfName(std::span<const std::string> names, std::string_view text) {
  const auto found = std::find(names.begin(), names.end(), text);
  if (found == names.end()) return std::nullopt;
  return static_cast<int>(found - names.begin());
}

FieldError WrongNote(std::string_view text) {
  return {
      "Wrong value '" + std::string(text) + "'.\n\nPlease open ComboBox and choose right spelling.",
      "", EditField::Other};
}

bool IsKeyEvent(const Event& event) {
  return event.type() == EventType::NoteOn || event.type() == EventType::PoliPress;
}

}  // namespace

// The pitch class picks the name and key/12 the octave: key 64 gives 64 % 12 = 4, which is "E",
// and 64 / 12 = 5, so the name is "E5".
std::string NoteName(int key, bool flats) {
  const auto pitchClass = static_cast<std::size_t>(key % 12);
  return std::string(flats ? kFlatNames[pitchClass] : kSharpNames[pitchClass]) +
         std::to_string(key / 12);
}

std::vector<std::string> PitchNoteNames(const Song& song, const Selection& selection) {
  const EditRange measures = DefaultEditRange(song, selection);
  std::optional<std::uint32_t> first;
  const int last = std::min(selection.lastTrack, kTrackSlots - 1);
  for (int slot = std::max(selection.firstTrack, 0); slot <= last; ++slot) {
    for (const Event& event : song.track(slot).events()) {
      // This relies on each track's Events being in tick order. Once a tick passes thru, or
      // reaches the earliest key Event already found, nothing later in this track can be earlier.
      if (event.tick > measures.thru || (first && event.tick >= *first)) break;
      if (event.tick >= measures.from && IsKeyEvent(event)) {
        first = event.tick;
        break;
      }
    }
  }
  bool flats = false;
  if (first) {
    // The last key map entry at or before that tick wins, which relies on the map being in tick
    // order. With no entry there, or no key Event in the range, the names use sharps.
    for (const KeyEntry& entry : song.keyMap) {
      if (entry.tick > *first) break;
      flats = !entry.major;
    }
  }
  std::vector<std::string> names;
  names.reserve(kKeys);
  for (int key = 0; key < kKeys; ++key) names.push_back(NoteName(key, flats));
  return names;
}

PitchCheck CheckPitch(const Song& song, const Selection& selection, const PitchOptions& options,
                      std::string_view fromText, std::string_view thruText, bool testRunning) {
  if (testRunning) return Failure(FieldError{std::string(kFirstStopTestMode), "", EditField::None});
  const std::vector<std::string> names = PitchNoteNames(song, selection);
  const std::optional<int> source = KeyOfName(names, options.sourceNote);
  if (!source) return Failure(WrongNote(options.sourceNote));
  const std::optional<int> target = KeyOfName(names, options.targetNote);
  if (!target) return Failure(WrongNote(options.targetNote));
  const RangeCheck check = CheckEditRange(song, fromText, thruText);
  if (!check) return Failure(check.error());
  const bool nothing = options.single ? *source == *target : options.semitones == 0;
  return PitchPlan{*check, nothing};
}

bool RunPitch(Song& song, const Selection& selection, const EditRange& range,
              const EventFilter& filter, const PitchOptions& options, EditListener* listener) {
  EditRun run(song, listener, kPitchProgress);
  run.touchTracks(selection);
  int source = -1;
  int target = -1;
  if (options.single) {
    const std::vector<std::string> names = PitchNoteNames(song, selection);
    // The check makes sure both names are in the list; without them Single changes nothing.
    source = KeyOfName(names, options.sourceNote).value_or(-1);
    target = KeyOfName(names, options.targetNote).value_or(-1);
    if (source < 0 || target < 0) return false;
  }
  bool changed = false;

  const int last = std::min(selection.lastTrack, kTrackSlots - 1);
  for (int slot = std::max(selection.firstTrack, 0); slot <= last; ++slot) {
    for (Event& event : song.track(slot).mutableEvents()) {
      if (!IsKeyEvent(event) || !IsCandidate(event, range, filter)) continue;
      // The key is held in 64 bits, so data1 plus the semitones cannot overflow before the clamp.
      // For example, key 120 with +12 gives 132, which is stored as 127.
      std::int64_t key = event.data1;
      if (options.single) {
        if (key != source) continue;
        key = target;
      } else {
        key += options.semitones;
      }
      // Keys pile up on the ends rather than get lost.
      event.data1 = static_cast<std::uint8_t>(std::clamp<std::int64_t>(key, 0, kKeys - 1));
      // This is set for every matched candidate, even when the clamp leaves its key as it was.
      changed = true;
    }
  }
  run.changed(changed);
  return changed;
}

}  // namespace davuvi
