#pragma once
// What `play`, `record` and `render` read from their command lines alike: measures, channel
// lists and the range they give.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/Command.h"
#include "song/ReadSong.h"

namespace davuvi {
class Song;
struct InstrumentGroup;
}  // namespace davuvi

namespace davuvi::cli {

// A 1-based measure number as the user writes it; nothing when it is not one.
std::optional<std::int64_t> ParseMeasure(std::string_view text);
// A whole number from 1 to limit (a port index, a count of passes, a track); nothing otherwise.
std::optional<int> ParseCount(std::string_view text, int limit = 65535);
// "1,2,10": channels 1..16; nothing when the list is not one.
std::optional<std::array<bool, 16>> ParseChannelList(std::string_view text);

struct PlayRangeChoice {
  std::uint32_t startTick = 0;
  std::uint32_t endTick = 0;
  std::uint32_t lastTickOfRange = 0;  // with --to: the last tick of that measure
  bool hasTo = false;
};
// --from and --to as Play computes them; an error text (for exit 2) when they are wrong.
std::optional<PlayRangeChoice> ChoosePlayRange(const Song& song, const CommandArguments& arguments,
                                               std::string& error);

// The sampler channels: --sampler-channels, else the channels the song's own commands switch on.
std::optional<std::array<bool, 16>> ChooseSamplerChannels(const CommandArguments& arguments,
                                                          const LoadActions& actions,
                                                          std::string& error);

// The sampler's instrument group: --igr, else the group the song loads itself (found beside the
// song), read with its messages going to the context's prompter. `group` stays null when there is
// none; false when one was named but could not be read ("Can't load instrument group ..." is on
// standard error).
bool LoadSamplerGroup(const CommandArguments& arguments, const std::filesystem::path& songPath,
                      const LoadActions& actions, CommandContext& context,
                      std::shared_ptr<const InstrumentGroup>& group);

// Progress on standard error, only when it is a terminal: one line rewritten in place.
void ShowProgress(std::string_view text);
void EndProgress();

}  // namespace davuvi::cli
