/*
 * Turns the bytes after F0 into a description. A GM mode message, a GS data set or an XG parameter
 * change is named through the parameter maps, and anything else is shown in hex. Each path first
 * cuts the input at the first F7, and input without one yields an empty text marked corrupt. The
 * file also holds helpers that the maps and other readers share: hex formatting, part suffixes,
 * the XG variation type a message sets, and the part number read back from a description.
 */
#include "device/SysexDescriber.h"

#include <algorithm>

#include "device/SysexParameterMaps.h"

namespace davuvi {

namespace {

constexpr std::uint8_t kEndOfExclusive = 0xF7;
constexpr std::uint8_t kUniversalNonRealTime = 0x7E;
constexpr std::uint8_t kGeneralMidi = 0x09;
constexpr std::uint8_t kRoland = 0x41;
constexpr std::uint8_t kYamaha = 0x43;
constexpr std::uint8_t kGsModel = 0x42;
constexpr std::uint8_t kDataSet = 0x12;
constexpr std::uint8_t kXgModel = 0x4C;
// Header, three address bytes, at least one data byte, F7 (the GS checksum may be missing).
constexpr std::size_t kGsShortest = 9;
// Three header bytes, three address bytes, one data byte and the closing F7.
constexpr std::size_t kXgShortest = 8;

constexpr NamedValue kGmModeNames[] = {{1, "Enter"}, {2, "Exit"}};

}  // namespace

std::string HexBytes(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 3);
  for (std::uint8_t byte : bytes) {
    // A blank goes before every byte but the first, so one byte gives two characters and three
    // bytes give eight.
    if (!text.empty()) text += ' ';
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

std::string WithPart(std::string_view name, int part) {
  std::string text(name);
  // The ends_with check keeps "use for rythm part" from turning into "use for rythm part part 3".
  text += name.ends_with(" part") ? " " : " part ";
  return text + std::to_string(part);
}

namespace {

// The bytes up to and including the first F7; empty when there is none.
std::span<const std::uint8_t> WholeMessage(std::span<const std::uint8_t> bytes) {
  const auto end = std::find(bytes.begin(), bytes.end(), kEndOfExclusive);
  if (end == bytes.end()) return {};
  return bytes.first(static_cast<std::size_t>(end - bytes.begin()) + 1);
}

SysexDescription HexOfMessage(std::span<const std::uint8_t> message) {
  // With the limit at 2049, a 2049-byte message is shown whole, while a 3000-byte message shows
  // its first 2048 bytes followed by " ... F7".
  if (message.size() <= kSysexHexShown) return {HexBytes(message), false};
  // A bulk dump: its text names the message, the bytes themselves are sent and saved whole.
  return {HexBytes(message.first(kSysexHexShown - 1)) + " ... F7", false};
}

}  // namespace

SysexDescription HexDescription(std::span<const std::uint8_t> bytes) {
  const auto message = WholeMessage(bytes);
  if (message.empty()) return {{}, true};
  return HexOfMessage(message);
}

SysexDescription DescribeSysex(std::span<const std::uint8_t> bytes, int variationCategory) {
  if (bytes.empty()) return {};
  // Only the bytes up to the closing F7 belong to the message.
  const auto message = WholeMessage(bytes);
  if (message.empty()) return {{}, true};
  const std::size_t size = message.size();
  // Positions past the message end read as FF, which no header test below matches, since FF & F0
  // is not 10. So a short message falls through to hex and is never read out of range.
  const auto at = [&](std::size_t i) -> std::uint8_t { return i < size ? bytes[i] : 0xFF; };

  if (at(0) == kUniversalNonRealTime && at(2) == kGeneralMidi)
    return {"GM mode", false, {.names = kGmModeNames}};
  if (at(0) == kRoland && at(2) == kGsModel && at(3) == kDataSet && size >= kGsShortest) {
    NamedParameter named = DescribeGsParameter(at(4), at(5), at(6));
    return {std::move(named.text), false, named.values};
  }
  if (at(0) == kYamaha && (at(1) & 0xF0) == 0x10 && at(2) == kXgModel && size >= kXgShortest) {
    NamedParameter named = DescribeXgParameter(at(3), at(4), at(5), variationCategory);
    return {std::move(named.text), false, named.values};
  }
  return HexOfMessage(message);
}

int XgVariationTypeSet(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= 7 && bytes[0] == kYamaha && (bytes[1] & 0xF0) == 0x10 &&
      bytes[2] == kXgModel && bytes[3] == 0x02 && bytes[4] == 0x01 && bytes[5] == 0x40 &&
      bytes[6] < 0x80)
    return bytes[6];
  return -1;
}

int PartNumberInDescription(std::string_view description) {
  const std::size_t at = description.rfind("part ");
  if (at == std::string_view::npos) return 0;
  int part = 0;
  // The part < 100 test stops after three digits, so "part 123" reads 123 and then gives 0, while
  // "GS volume part 12" gives 12.
  for (std::size_t i = at + 5;
       i < description.size() && description[i] >= '0' && description[i] <= '9' && part < 100; ++i)
    part = part * 10 + (description[i] - '0');
  return part >= 1 && part <= 16 ? part : 0;
}

}  // namespace davuvi
