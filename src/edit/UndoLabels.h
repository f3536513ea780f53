#pragma once
// Every undo level's label, with what taking the level back must bring up to date. The Undo item
// of the Edit menu shows the text; the flags decide what an undo recomputes and whether it is
// heard, so nothing depends on the wording of a label.

#include <cstdint>
#include <string_view>

namespace davuvi {

// What an undo of the level does besides bringing the Song back.
enum class UndoEffect : std::uint8_t {
  None = 0,
  // Events moved between channels or tracks: every track's channel label is found again.
  ChannelLabels = 1,
  // Taken back without the undo sound effect (levels the program takes back by itself).
  Silent = 2,
};

constexpr UndoEffect operator|(UndoEffect a, UndoEffect b) {
  return static_cast<UndoEffect>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr bool HasEffect(UndoEffect effects, UndoEffect effect) {
  return (static_cast<std::uint8_t>(effects) & static_cast<std::uint8_t>(effect)) != 0;
}

struct UndoLabel {
  std::string_view text;
  UndoEffect effects = UndoEffect::None;
  // Levels of one run (a row of Deletes, of Inserts, of tempo editor changes ...) make a single
  // level: a label with the same run as the newest level records nothing. Empty: never joined.
  std::string_view run = {};
};

inline constexpr UndoLabel kQuantizeLabel{"Quantize"};
inline constexpr UndoLabel kMoveLabel{"Move"};
inline constexpr UndoLabel kNotelengthLabel{"Notelength"};
inline constexpr UndoLabel kPitchLabel{"pitch"};
inline constexpr UndoLabel kVolumeLabel{"Volume"};
inline constexpr UndoLabel kControllerValueLabel{"Controller value"};
inline constexpr UndoLabel kSetEventsLabel{"Set events"};
inline constexpr UndoLabel kDeleteDoublesLabel{"Delete doubles"};
inline constexpr UndoLabel kChannelChangeLabel{"Channel change", UndoEffect::ChannelLabels};
inline constexpr UndoLabel kSplitChannelsLabel{"Split Channels", UndoEffect::ChannelLabels};
inline constexpr UndoLabel kInsertTrackLabel{"Insert Track", UndoEffect::ChannelLabels};
inline constexpr UndoLabel kDeleteTrackLabel{"Delete Track", UndoEffect::ChannelLabels};
inline constexpr UndoLabel kCutLabel{"Cut"};
inline constexpr UndoLabel kPasteLabel{"Paste"};
inline constexpr UndoLabel kDropLabel{"Drop", UndoEffect::Silent};
inline constexpr UndoLabel kDeleteLabel{"Delete", UndoEffect::None, "Delete"};
inline constexpr UndoLabel kInsertLabel{"Insert", UndoEffect::None, "Insert"};
inline constexpr UndoLabel kRecordLabel{"Record"};
inline constexpr UndoLabel kTestLabel{"Test", UndoEffect::Silent};
inline constexpr UndoLabel kCreditsLabel{"Credits", UndoEffect::Silent};

// The runs of the tempo, meter and key editors; their labels name the change and the run.
inline constexpr std::string_view kTempoChangesRun = "tempo changes";
inline constexpr std::string_view kMeterChangesRun = "meter changes";
inline constexpr std::string_view kKeyChangesRun = "key changes";

}  // namespace davuvi
