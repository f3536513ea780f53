/*
 * Turns the command-line text shared by play, record and render into checked values: numbers,
 * measures, channel sets, a tick range and an instrument group, plus a progress line on standard
 * error. Every parser rests on ParseNumber, which accepts only text that is one whole number, and
 * signals failure with an empty optional. ChoosePlayRange and ChooseSamplerChannels also fill an
 * error text for the caller to print. ShowProgress and EndProgress share the progressShown flag,
 * so EndProgress must follow the last ShowProgress to end the rewritten line.
 */
#include "cli/PlaybackOptions.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>

#include "cli/CliSupport.h"
#include "playback/PlayRange.h"
#include "sampler/ReadInstrumentGroup.h"
#include "song/Song.h"

namespace davuvi::cli {
namespace {

template <class Number = int>
std::optional<Number> ParseNumber(std::string_view text) {
  Number value = 0;
  // std::from_chars skips no spaces and takes no leading '+', and a value outside Number's range
  // is an error, so " 12", "+3" and "" all give nothing.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check rejects trailing text: "12" parses, "12a" does not.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Set once a progress line has been drawn, so EndProgress prints its newline only then.
bool progressShown = false;

}  // namespace

std::optional<int> ParseCount(std::string_view text, int limit) {
  const auto value = ParseNumber(text);
  // Zero and negatives fail as well as anything above limit; with the default limit 65535, "70000"
  // gives nothing.
  if (!value || *value < 1 || *value > limit) return std::nullopt;
  return value;
}

std::optional<std::int64_t> ParseMeasure(std::string_view text) {
  const auto value = ParseNumber<std::int64_t>(text);
  // The same rule as ParseCount, in 64 bits and capped by kMeasureLimit.
  if (!value || *value < 1 || *value > kMeasureLimit) return std::nullopt;
  return value;
}

std::optional<std::array<bool, 16>> ParseChannelList(std::string_view text) {
  std::array<bool, 16> channels{};
  // An empty list gives all channels off; "1," ends with empty text and gives channel 1, while
  // "1,,2" or ",1" fail on the empty item; a repeated channel just sets its flag again.
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const auto channel = ParseNumber(text.substr(0, comma));
    if (!channel || *channel < 1 || *channel > 16) return std::nullopt;
    // Channel 1 is index 0.
    channels[static_cast<std::size_t>(*channel - 1)] = true;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return channels;
}

std::optional<PlayRangeChoice> ChoosePlayRange(const Song& song, const CommandArguments& arguments,
                                               std::string& error) {
  std::int64_t from = 1;
  if (const std::string* text = arguments.value("--from")) {
    const auto measure = ParseMeasure(*text);
    if (!measure) {
      error = "--from takes a measure number from 1, not '" + *text + "'";
      return std::nullopt;
    }
    from = *measure;
  }
  PlayRangeChoice choice;
  // Measures are 1-based for the user and 0-based for PlayStartTick and MeasureRange: --from 3
  // gives cursor 2.
  const std::int64_t cursor = from - 1;
  choice.startTick = PlayStartTick(song, cursor);
  std::optional<MeasureRange> selection;
  if (const std::string* text = arguments.value("--to")) {
    const auto measure = ParseMeasure(*text);
    // --to equal to --from selects that one measure; --from 3 --to 2 fails.
    if (!measure || *measure < from) {
      error = "--to takes a measure number from --from on, not '" + *text + "'";
      return std::nullopt;
    }
    // --from 3 --to 5 selects measures 2 through 4 counted from 0.
    selection = MeasureRange{cursor, *measure - 1};
    choice.hasTo = true;
  }
  // Without --to, selection stays empty and PlayEndTick gets no range to end at.
  choice.endTick = PlayEndTick(song, cursor, selection);
  choice.lastTickOfRange = choice.endTick;
  return choice;
}

std::optional<std::array<bool, 16>> ChooseSamplerChannels(const CommandArguments& arguments,
                                                          const LoadActions& actions,
                                                          std::string& error) {
  // An explicit list replaces the song's own switches entirely; a bad list returns the empty
  // optional with error set.
  if (const std::string* text = arguments.value("--sampler-channels")) {
    auto channels = ParseChannelList(*text);
    if (!channels)
      error = "--sampler-channels takes channels 1..16 like 1,2,10, not '" + *text + "'";
    return channels;
  }
  std::array<bool, 16> channels{};
  for (std::size_t channel = 0; channel < 16; ++channel)
    channels[channel] = actions.samplerChannels[channel] == SamplerSwitch::On;
  return channels;
}

bool LoadSamplerGroup(const CommandArguments& arguments, const std::filesystem::path& songPath,
                      const LoadActions& actions, CommandContext& context,
                      std::shared_ptr<const InstrumentGroup>& group) {
  std::filesystem::path groupPath;
  if (const std::string* igr = arguments.value("--igr"))
    groupPath = *igr;
  else if (!actions.instrumentGroup.empty())
    groupPath = songPath.parent_path() / actions.instrumentGroup;
  // With neither --igr nor a group named by the song, group is left as it was and the result is
  // true; a group the song names is taken relative to the song's folder.
  if (groupPath.empty()) return true;
  // The group's samples are named by its folder; an absolute one keeps them apart from the
  // song's folder, where WaveOn names are looked up.
  groupPath = std::filesystem::absolute(groupPath);
  std::optional<InstrumentGroup> read = ReadInstrumentGroup(groupPath, context.prompter);
  if (!read) {
    PrintError("Can't load instrument group " + groupPath.string());
    return false;
  }
  // The group that was read is moved into a shared, immutable object handed back through group.
  group = std::make_shared<const InstrumentGroup>(std::move(*read));
  return true;
}

void ShowProgress(std::string_view text) {
  // Nothing is drawn when standard error is not a terminal, so piped or logged output gets no
  // carriage returns or escape codes.
  if (!isatty(STDERR_FILENO)) return;
  // \r returns to the start of the line and ESC [K clears what is left of a longer earlier text;
  // %.*s prints exactly text.size() characters, since the view need not end in a null.
  std::fprintf(stderr, "\r%.*s\033[K", static_cast<int>(text.size()), text.data());
  std::fflush(stderr);
  progressShown = true;
}

void EndProgress() {
  if (!progressShown) return;
  // Ends the rewritten line so later messages start afresh; clearing the flag makes a second call
  // print nothing.
  std::fputc('\n', stderr);
  progressShown = false;
}

}  // namespace davuvi::cli
