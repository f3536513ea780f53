#pragma once
// What the reader gathers about a file while it reads (counts of song text, notes per channel,
// controllers per channel, the program's commands) and the steps that follow the last track:
// channel labels, knob types, the song-text questions, the format-0 notice, the commands.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Prompter.h"
#include "core/Settings.h"
#include "song/ReadSong.h"
#include "song/SongCharacter.h"

namespace davuvi {

struct ReadTally {
  std::array<std::uint32_t, kTrackSlots> lyricCount{};
  std::array<std::uint32_t, kTrackSlots> textCount{};  // Text events that are not commands
  std::array<std::array<std::uint32_t, 16>, kTrackSlots> noteOnCount{};
  std::array<ChannelControlCounts, 16> controlCounts{};
  SongCharacterTracker character;

  // The commands of the song's command text events; a later one replaces an earlier one.
  std::string message;
  std::string instrumentGroup;
  bool activateSampler = false;
  bool closeSampler = false;
  std::array<SamplerSwitch, 16> samplerChannels{};

  void NoteCommand(std::string_view text);
};

// The steps after the last track. Unless quiet or reading an image, they also ask and tell.
void FinishLoading(Song& song, const ReadTally& tally, ReadOptions options, Settings& settings,
                   Prompter& prompter, ReadResult& result);

}  // namespace davuvi
