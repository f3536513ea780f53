// The kind of a Sysex read from its bytes must say what the words of its description say, since
// the output decides by the one and the monitor shows the other.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "device/SysexDescriber.h"
#include "device/SysexKind.h"
#include "device/SysexParameterMaps.h"

namespace davuvi {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Gives the first disagreement between the kind and the description's words, or nothing.
std::string Disagreement(const Bytes& bytes) {
  const std::string text = DescribeSysex(bytes).text;
  const SysexKind kind = ClassifySysex(bytes);
  const auto says = [&](const char* words) { return text.find(words) != std::string::npos; };
  const int part = says("use for rythm") ? PartNumberInDescription(text) : 0;
  if (says("GM mode") == kind.gmMode && says("GS mode") == kind.gsMode &&
      says("XG mode") == kind.xgMode && says("GS ") == kind.gsParameter &&
      says("XG ") == kind.xgParameter && part == kind.rhythmPart)
    return {};
  return HexBytes(bytes) + " (" + text + ")";
}

TEST(SysexKind, SaysWhatTheDescriptionSaysForEveryAddress) {
  std::vector<Bytes> messages = {
      {0x7E, 0x7F, 0x09, 0x01, 0xF7},
      {0x7E, 0x7F, 0x09, 0x02, 0xF7},
      {0x7E, 0x7F, 0x09, 0x03, 0xF7},
      {0x7E, 0x10, 0x09, 0xF7},
      {0x7E, 0x7F, 0x09, 0x01},  // no F7: corrupt
      {0x7E, 0x7F, 0x08, 0x01, 0xF7},
      {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0xF7},  // too short for a GS name
      {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0xF7},        // too short for an XG name
      {0x43, 0x20, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7},  // not a parameter change
      {0xF7},
      {},
  };
  for (const int a1 : {0x00, 0x40, 0x41, 0x42})
    for (int a2 = 0; a2 < 0x80; ++a2)
      for (int a3 = 0; a3 < 0x80; ++a3)
        messages.push_back({0x41, 0x10, 0x42, 0x12, std::uint8_t(a1), std::uint8_t(a2),
                            std::uint8_t(a3), 0x01, 0x00, 0xF7});
  for (const int high : {0x00, 0x01, 0x02, 0x08, 0x30, 0x31, 0x32, 0x33, 0x34})
    for (int mid = 0; mid < 0x80; ++mid)
      for (int low = 0; low < 0x80; ++low)
        messages.push_back({0x43, 0x10, 0x4C, std::uint8_t(high), std::uint8_t(mid),
                            std::uint8_t(low), 0x01, 0xF7});
  int disagreements = 0;
  for (const Bytes& bytes : messages) {
    const std::string which = Disagreement(bytes);
    if (which.empty()) continue;
    if (++disagreements <= 5) ADD_FAILURE() << which;
  }
  EXPECT_EQ(disagreements, 0);
}

}  // namespace
}  // namespace davuvi
