/*
 * Formats the entries of a value list. Named values come first, then one entry for each number of
 * the range. A range number is shown as shownLow plus its distance from low, times step, unless it
 * is the first or last value and that end has a label.
 */
#include "device/SysexValues.h"

namespace davuvi {

namespace {

std::string RangeEntry(const ValueRange& range, int value) {
  if (value == range.low && !range.lowLabel.empty()) return std::string(range.lowLabel);
  if (value == range.high && !range.highLabel.empty()) return std::string(range.highLabel);
  // In kPan, data 64 shows -63 + 63 = 0, while data 1 and 127 show their labels.
  std::string entry = std::to_string(range.shownLow + (value - range.low) * range.step);
  if (range.namer) {
    const std::string name = range.namer(value);
    if (!name.empty()) entry += ' ' + name;
  }
  return entry;
}

}  // namespace

std::vector<std::string> SysexValueList::Entries() const {
  std::vector<std::string> entries;
  entries.reserve(names.size() + (range ? static_cast<std::size_t>(range->high - range->low + 1)
                                        : std::size_t{0}));
  for (const NamedValue& named : names) entries.emplace_back(named.name);
  if (range)
    for (int value = range->low; value <= range->high; ++value)
      entries.push_back(RangeEntry(*range, value));
  return entries;
}

std::string SysexValueList::EntryOf(int value) const {
  for (const NamedValue& named : names)
    if (named.value == value) return std::string(named.name);
  // Names win over the range: in kRandomPan, 0 is "random". A value held by neither is shown as
  // its plain number.
  if (range && value >= range->low && value <= range->high) return RangeEntry(*range, value);
  return std::to_string(value);
}

}  // namespace davuvi
