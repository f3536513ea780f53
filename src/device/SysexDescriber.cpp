#include "device/SysexDescriber.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace davuvi {

namespace {

constexpr std::uint8_t kEndOfExclusive = 0xF7;
constexpr std::uint8_t kUniversalNonRealTime = 0x7E;
constexpr std::uint8_t kRoland = 0x41;
constexpr std::uint8_t kYamaha = 0x43;
constexpr std::uint8_t kGsModel = 0x42;
constexpr std::uint8_t kDataSet = 0x12;
constexpr std::uint8_t kXgModel = 0x4C;

std::string HexBytes(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 3);
  for (std::uint8_t byte : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

// GS part blocks: block 0 is part 10, blocks 1..9 parts 1..9, blocks A..F parts 11..16.
int GsPartOfBlock(int block) {
  if (block == 0) return 10;
  return block <= 9 ? block : block + 1;
}

std::string PartText(int part) {
  return "part " + std::to_string(part);
}

std::string DescribeGs(std::uint8_t a1, std::uint8_t a2, std::uint8_t a3) {
  if (a1 == 0x40 && a2 == 0x00 && a3 == 0x7F) return "GS mode";
  if (a1 == 0x40 && (a2 & 0xF0) == 0x10 && a3 == 0x15)
    return "GS use for rythm part " + PartText(GsPartOfBlock(a2 & 0x0F));
  return "GS parameter " + HexBytes(std::array{a1, a2, a3});
}

std::string DescribeXg(std::uint8_t high, std::uint8_t mid, std::uint8_t low) {
  if (high == 0x00 && mid == 0x00 && low == 0x7E) return "XG mode";
  if (high == 0x08 && mid < 0x10 && low == 0x07)
    return "XG use for rythm part " + PartText(mid + 1);
  return "XG parameter " + HexBytes(std::array{high, mid, low});
}

}  // namespace

SysexDescription HexDescription(std::span<const std::uint8_t> bytes) {
  const auto scanned = bytes.first(std::min(bytes.size(), kSysexScanLimit));
  const auto end = std::find(scanned.begin(), scanned.end(), kEndOfExclusive);
  if (end == scanned.end()) return {{}, true};
  return {HexBytes(scanned.first(static_cast<std::size_t>(end - scanned.begin()) + 1)), false};
}

SysexDescription DescribeSysex(std::span<const std::uint8_t> bytes, int /*variationCategory*/) {
  if (bytes.empty()) return {};
  SysexDescription hex = HexDescription(bytes);
  if (hex.corrupt) return hex;
  // Only the bytes up to the closing F7 belong to the message.
  const std::size_t size = (hex.text.size() + 1) / 3;
  const auto at = [&](std::size_t i) -> std::uint8_t { return i < size ? bytes[i] : 0xFF; };

  if (at(0) == kUniversalNonRealTime && at(2) == 0x09) return {"GM mode", false};
  if (at(0) == kRoland && at(2) == kGsModel && at(3) == kDataSet && size >= 9)
    return {DescribeGs(at(4), at(5), at(6)), false};
  if (at(0) == kYamaha && (at(1) & 0xF0) == 0x10 && at(2) == kXgModel && size >= 7)
    return {DescribeXg(at(3), at(4), at(5)), false};
  return hex;
}

int XgVariationTypeSet(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= 7 && bytes[0] == kYamaha && (bytes[1] & 0xF0) == 0x10 &&
      bytes[2] == kXgModel && bytes[3] == 0x02 && bytes[4] == 0x01 && bytes[5] == 0x40)
    return bytes[6];
  return -1;
}

int XgVariationCategory(int variationType) {
  if (variationType < 0) return 1;
  if (variationType <= 4) return 0;  // the reverb-like halls and rooms
  switch (variationType) {
    case 5:
      return 1;
    case 6:
      return 2;
    case 7:
      return 3;
    case 8:
      return 12;
    case 9:
      return 13;
    case 10:
    case 11:
      return 14;
    case 20:
      return 15;
    default:
      return 1;
  }
}

int PartNumberInDescription(std::string_view description) {
  const std::size_t at = description.rfind("part ");
  if (at == std::string_view::npos) return 0;
  int part = 0;
  for (std::size_t i = at + 5;
       i < description.size() && description[i] >= '0' && description[i] <= '9' && part < 100; ++i)
    part = part * 10 + (description[i] - '0');
  return part >= 1 && part <= 16 ? part : 0;
}

}  // namespace davuvi
