// Feeds arbitrary bytes to the Sysex describer under every XG variation category, and to the
// scan for XG variation types that picks the category. A description is either the name of a
// parameter, no longer than the longest name the maps can build, or the message in hex; its value
// list can always be listed.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "device/SysexDescriber.h"
#include "device/XgEffectTypes.h"

namespace {

// The longest text the GS and XG maps build, measured over every three-byte address of both and
// every category: "XG channel pressure pitch control (semitones) part 10". A name longer than
// this was built from something it should not have been.
constexpr std::size_t kLongestName = 53;

void CheckDescription(const davuvi::SysexDescription& description,
                      std::span<const std::uint8_t> bytes) {
  const std::string& text = description.text;
  if (bytes.empty() && (!text.empty() || description.corrupt)) std::abort();
  if (description.corrupt && (!text.empty() || !description.values.empty())) std::abort();
  if (!bytes.empty() && !description.corrupt && text.empty()) std::abort();
  // Hex takes three characters per byte, less the last blank.
  if (text.size() > std::max(3 * bytes.size(), kLongestName + 1) - 1) std::abort();
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
    std::abort();

  const davuvi::SysexValueList& values = description.values;
  if (values.empty()) return;
  std::size_t count = values.names.size();
  if (values.range) {
    if (values.range->high < values.range->low) std::abort();
    count += static_cast<std::size_t>(values.range->high - values.range->low + 1);
  }
  const std::vector<std::string> entries = values.Entries();
  if (entries.size() != count) std::abort();
  for (const std::string& entry : entries)
    if (entry.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  constexpr int kCategories = static_cast<int>(davuvi::VariationCategory::Unnamed) + 1;

  const int type = davuvi::XgVariationTypeSet(bytes);
  if (type < -1 || type > 0x7F) std::abort();
  const int inForce = davuvi::XgVariationCategory(type);
  if (inForce < 0 || inForce >= kCategories) std::abort();

  for (int category = 0; category < kCategories; ++category)
    CheckDescription(davuvi::DescribeSysex(bytes, category), bytes);
  if (!bytes.empty()) CheckDescription(davuvi::HexDescription(bytes), bytes);
  return 0;
}
