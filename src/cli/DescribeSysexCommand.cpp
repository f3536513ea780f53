// davuvi-cli describe-sysex HEX...: what a system-exclusive message sets, as the event list
// names it.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "device/SysexDescriber.h"

namespace davuvi::cli {

namespace {

constexpr std::string_view kUsage =
    "Usage: davuvi-cli describe-sysex [--values] HEX...\n"
    "\n"
    "Describes a system-exclusive message given as hex bytes, in one argument or several, with\n"
    "or without blanks between the bytes, with or without the leading F0, ending with F7:\n"
    "  davuvi-cli describe-sysex F0 7E 7F 09 01 F7\n"
    "  davuvi-cli describe-sysex \"41 10 42 12 40 00 7F 00 41 F7\"\n"
    "  davuvi-cli describe-sysex 7E7F0901F7\n"
    "A message without its closing F7 is corrupt (exit status 1).\n"
    "\n"
    "Options:\n"
    "  --values  after the description, the values the addressed parameter takes, one a line,\n"
    "            as the event editor's value list shows them: the value names (\"Hall1\",\n"
    "            \"Hall2\" ...), or every number of the range, where the ends may carry labels\n"
    "            (\"dry (-63)\", \"-62\" ... \"wet (63)\") and numbers may carry names\n"
    "            (\"0 GS Capital\"); a list with both shows the names first (\"random\",\n"
    "            \"-63\" ... \"63\"). A message shown in hex has no values.\n";

// A switch: "--values=x" is rejected as taking no value.
constexpr std::array<OptionInfo, 1> kOptions = {OptionInfo{"--values", false}};

// Accepts either case and gives the digit's value, 0 to 15.
std::optional<int> HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return std::nullopt;
}

// Commas separate as well, so "F0,7E" is two bytes.
bool IsSeparator(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',';
}

// The bytes of the arguments. Bytes are separated by blanks (or commas) or written as runs of
// hex pairs ("7E7F0901F7"); a single digit is a byte of its own ("9" is 09). Nothing when a
// word is not hex; *bad names it.
std::optional<std::vector<std::uint8_t>> ParseHexBytes(const std::vector<std::string>& arguments,
                                                       std::string* bad) {
  // All arguments feed one list of bytes: a break between arguments counts the same as a blank
  // inside one.
  std::vector<std::uint8_t> bytes;
  for (const std::string& argument : arguments) {
    std::size_t pos = 0;
    while (pos < argument.size()) {
      if (IsSeparator(argument[pos])) {
        ++pos;
        continue;
      }
      std::size_t end = pos;
      while (end < argument.size() && !IsSeparator(argument[end])) ++end;
      std::string_view word(argument.data() + pos, end - pos);
      pos = end;
      // The prefix is removed only when something follows it. "0x7E" becomes "7E", while "0x"
      // alone stays and fails on the 'x'.
      if (word.size() > 2 && (word.substr(0, 2) == "0x" || word.substr(0, 2) == "0X"))
        word.remove_prefix(2);
      const bool allHex =
          std::all_of(word.begin(), word.end(), [](char c) { return HexDigit(c).has_value(); });
      // A word of odd length above one is rejected: for "7E7" it is not clear which digit stands
      // alone. A single digit is allowed.
      if (!allHex || (word.size() > 1 && word.size() % 2 != 0)) {
        *bad = std::string(word);
        return std::nullopt;
      }
      if (word.size() == 1) {
        bytes.push_back(static_cast<std::uint8_t>(*HexDigit(word[0])));
        continue;
      }
      // Reads the digits in pairs: "7E7F" gives 0x7E and 0x7F.
      for (std::size_t i = 0; i < word.size(); i += 2)
        bytes.push_back(
            static_cast<std::uint8_t>(*HexDigit(word[i]) * 16 + *HexDigit(word[i + 1])));
    }
  }
  return bytes;
}

int RunDescribeSysex(const CommandArguments& arguments, CommandContext&) {
  std::string bad;
  const auto bytes = ParseHexBytes(arguments.positional, &bad);
  if (!bytes) return UsageError("'" + bad + "' is not a hex byte", &DescribeSysexCommand());
  // Arguments made only of separators, such as ",", give no bytes.
  if (bytes->empty()) return UsageError("no bytes given", &DescribeSysexCommand());
  std::span<const std::uint8_t> message(*bytes);
  // A leading F0 is dropped because DescribeSysex is given the message without it. "F0" alone
  // leaves an empty span, which is handled below.
  if (message.front() == 0xF0) message = message.subspan(1);

  const SysexDescription description = DescribeSysex(message);
  // Only F0 given, or no closing F7: as the reader does with such data, the message is skipped.
  if (description.corrupt || description.text.empty()) {
    std::string text(kCorruptSysexMessage);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
    return kExitFailed;
  }
  // The description goes to standard output, while the corrupt notice above goes to standard
  // error.
  std::string text = description.text + "\n";
  if (arguments.has("--values"))
    for (const std::string& entry : description.values.Entries()) text += entry + "\n";
  return WriteToStdout(text) ? kExitDone : kExitFailed;
}

}  // namespace

const CommandInfo& DescribeSysexCommand() {
  // There is no maximum because the bytes may be spread over any number of arguments.
  static const CommandInfo info{.name = "describe-sysex",
                                .synopsis = "describe-sysex HEX...",
                                .summary = "the description of a system-exclusive message",
                                .usage = kUsage,
                                .options = kOptions,
                                .minArguments = 1,
                                .maxArguments = kUnlimited,
                                .run = RunDescribeSysex};
  return info;
}

}  // namespace davuvi::cli
