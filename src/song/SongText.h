#pragma once
// Text rules of song files: line breaks in texts, the program's command text events, and the
// questions about which track holds the song text.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Prompter.h"
#include "core/Settings.h"
#include "song/Song.h"

namespace davuvi {

// Empty texts and a text of one blank are not stored.
bool IsBlankText(std::string_view text);
// Every CR and every LF becomes the replacement ("." in names and texts, "/" in lyrics).
std::string ReplaceLineBreaks(std::string_view text, std::string_view replacement);
// Whether text is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool IsUtf8(std::string_view text);
// At most maxBytes of text. A UTF-8 text loses only whole characters; any other text (old files
// use a code page of their own) is cut at maxBytes.
std::string_view CutText(std::string_view text, std::size_t maxBytes);
// A Text event containing "RUR:" or "rur:" is a command to the program.
bool IsCommandText(std::string_view text);

struct ParsedCommand {
  enum Kind {
    None,
    Message,
    LoadInstrumentGroup,
    ActivateSampler,
    CloseSampler,
    SamplerChannelOn,
    SamplerChannelOff
  } kind = None;
  std::string argument;  // the message or the instrument-group name
  int channel = 0;       // 0..15 for the sampler channel commands
};
ParsedCommand ParseCommandText(std::string_view text);

// A file name with no folder part: no "/" or "\", not "." or "..", not empty.
bool IsBareFileName(std::string_view name);
// The two characters backslash and n become a line break.
std::string ExpandMessageLineBreaks(std::string_view message);

// After loading: when a track holds more than 40 song text events and the settings name another
// track or the other kind of text event, the user is asked whether to change the settings.
void AskAboutSongText(const std::array<std::uint32_t, kTrackSlots>& lyricCount,
                      const std::array<std::uint32_t, kTrackSlots>& textCount, Settings& settings,
                      Prompter& prompter);

}  // namespace davuvi
