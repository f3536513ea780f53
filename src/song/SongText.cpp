/*
 * Prepares and inspects the text that a Song's text Events carry. It checks UTF-8 and trims text
 * at a character boundary, turns line breaks into other text, and picks apart the "RUR:" commands
 * a song can hold. After a read, AskAboutSongText takes per-track counts of lyric and text Events
 * and offers to point the karaoke settings at the busiest track and its kind of Event.
 */
#include "song/SongText.h"

#include <algorithm>
#include <cctype>

namespace davuvi {

namespace {
constexpr std::size_t kCommandArgumentStart = 12;  // after "RUR:MESSAGE:" or "RUR:LOADIGR:"
constexpr std::uint32_t kSongTextThreshold = 40;
}  // namespace

bool IsBlankText(std::string_view text) {
  return text.empty() || text == " ";
}

std::string ReplaceLineBreaks(std::string_view text, std::string_view replacement) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    // Each CR and each LF is replaced on its own, so "\r\n" becomes two replacements.
    if (c == '\r' || c == '\n')
      result += replacement;
    else
      result += c;
  }
  return result;
}

bool IsUtf8(std::string_view text) {
  const auto byteAt = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  std::size_t i = 0;
  while (i < text.size()) {
    const std::uint8_t lead = byteAt(i);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // The length of the sequence and the range its second byte must fall in, which rules out
    // overlong forms, surrogates and code points past U+10FFFF.
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;
    // 0xC0 and 0xC1 could only start overlong forms, so they fall to the refusal below, as do bare
    // continuation bytes and leads above 0xF4.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is invalid.
    if (text.size() - i < length) return false;
    if (byteAt(i + 1) < low || byteAt(i + 1) > high) return false;
    // Bytes after the second only need the 10xxxxxx continuation pattern. For example, E0 80 80
    // fails earlier, because after E0 the second byte must be at least A0.
    for (std::size_t k = 2; k < length; ++k)
      if ((byteAt(i + k) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

std::string_view CutText(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  std::size_t cut = maxBytes;
  // Text that is not UTF-8 is cut at exactly maxBytes. In UTF-8, if a three-byte character starts
  // at byte 3 and maxBytes is 4, text[4] is a continuation, so the cut moves back to 3 and 3 bytes
  // are kept.
  if (IsUtf8(text)) {
    // Back to the start of the character the cut falls into.
    while (cut > 0 && (static_cast<std::uint8_t>(text[cut]) & 0xC0) == 0x80) --cut;
  }
  return text.substr(0, cut);
}

bool IsCommandText(std::string_view text) {
  // The marker may stand anywhere, but only in all upper or all lower case.
  return text.find("RUR:") != std::string_view::npos || text.find("rur:") != std::string_view::npos;
}

ParsedCommand ParseCommandText(std::string_view text) {
  const auto contains = [&](std::string_view upper, std::string_view lower) {
    return text.find(upper) != std::string_view::npos || text.find(lower) != std::string_view::npos;
  };
  // The argument is taken from the 13th character of the whole text, wherever the command stands.
  const auto argument = [&] {
    // Text of 12 characters or fewer gives an empty argument. "RUR:MESSAGE:Hi" gives "Hi", while
    // "x RUR:MESSAGE:Hi" gives "E:Hi".
    return std::string(text.size() > kCommandArgumentStart ? text.substr(kCommandArgumentStart)
                                                           : std::string_view{});
  };
  // MESSAGE is tested first, so a text holding both markers is a Message.
  if (contains("RUR:MESSAGE:", "rur:message:")) return {ParsedCommand::Message, argument(), 0};
  if (contains("RUR:LOADIGR:", "rur:loadigr:"))
    return {ParsedCommand::LoadInstrumentGroup, argument(), 0};

  // The remaining commands compare the whole text, upper-cased, so case does not matter but extra
  // spaces or characters do.
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (upper == "RUR:ACTIVATESAMPLER") return {ParsedCommand::ActivateSampler, {}, 0};
  if (upper == "RUR:CLOSESAMPLER") return {ParsedCommand::CloseSampler, {}, 0};
  // Channels are 1 to 16 in the text and 0-based in the result, so "RUR:SAMPLERCHANNEL 3 ON" gives
  // channel 2.
  for (int channel = 1; channel <= 16; ++channel) {
    const std::string prefix = "RUR:SAMPLERCHANNEL " + std::to_string(channel);
    if (upper == prefix + " ON") return {ParsedCommand::SamplerChannelOn, {}, channel - 1};
    if (upper == prefix + " OFF") return {ParsedCommand::SamplerChannelOff, {}, channel - 1};
  }
  return {};
}

bool IsBareFileName(std::string_view name) {
  // Refuses empty text, ".", "..", any slash or backslash, any ".." inside the name and an
  // embedded NUL, so an accepted name has no directory part.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string_view::npos &&
         name.find("..") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::string ExpandMessageLineBreaks(std::string_view message) {
  std::string result;
  result.reserve(message.size());
  for (std::size_t i = 0; i < message.size(); ++i) {
    // Only the two-character sequence backslash-n becomes a line break. A lone backslash at the
    // end is kept.
    if (message[i] == '\\' && i + 1 < message.size() && message[i + 1] == 'n') {
      result += '\n';
      ++i;
    } else {
      result += message[i];
    }
  }
  return result;
}

void AskAboutSongText(const std::array<std::uint32_t, kTrackSlots>& lyricCount,
                      const std::array<std::uint32_t, kTrackSlots>& textCount, Settings& settings,
                      Prompter& prompter) {
  std::uint32_t best = 0;
  int bestSlot = -1;
  bool bestIsLyric = false;
  // Only a strictly larger count takes over, so ties keep the earlier slot. Within a slot, lyrics
  // win only when their count is above the text count.
  for (int slot = 0; slot < kTrackSlots; ++slot) {
    const auto index = static_cast<std::size_t>(slot);
    if (textCount[index] > best) {
      best = textCount[index];
      bestSlot = slot;
      bestIsLyric = false;
    }
    if (lyricCount[index] > best) {
      best = lyricCount[index];
      bestSlot = slot;
      bestIsLyric = true;
    }
  }
  // If the busiest track has 40 Events or fewer, nothing is asked.
  if (best <= kSongTextThreshold) return;

  // The settings hold 1-based track numbers.
  const int trackNumber = bestSlot + 1;
  int& songTextTrack = settings.karaoke.songtexttrack;
  if (trackNumber != songTextTrack) {
    const std::string question =
        "This midi file seems to contain song text events in track " + std::to_string(trackNumber) +
        ".\nAnd not, as specified in MIDI Davuvi's settings, in track " +
        std::to_string(songTextTrack) + ".\n\nDo you want to change the settings to this track ?";
    if (prompter.ask(question, "Song text events", Buttons::YesNo, Icon::Question) == Answer::Yes)
      songTextTrack = trackNumber;
  }
  // If the user keeps another track, the lyric or text question is not asked.
  if (songTextTrack != trackNumber) return;

  bool& textAsLyric = settings.karaoke.textaslyric;
  // Asks only when the setting disagrees with the kind of Event found most often.
  if (bestIsLyric && textAsLyric) {
    if (prompter.ask("This midi file seems to use real lyric events as song text events.\n\nDo you "
                     "want to switch MIDI Davuvi's settings\n'song text event is text instead of "
                     "lyric' to OFF ?",
                     "Song text events", Buttons::YesNo, Icon::Question) == Answer::Yes)
      textAsLyric = false;
  } else if (!bestIsLyric && !textAsLyric) {
    if (prompter.ask("This midi file seems to use text events instead of real lyric events.\n\nDo "
                     "you want to switch MIDI Davuvi's settings to\n'song text event is text "
                     "instead of lyric' ?",
                     "Song text events", Buttons::YesNo, Icon::Question) == Answer::Yes)
      textAsLyric = true;
  }
}

}  // namespace davuvi
