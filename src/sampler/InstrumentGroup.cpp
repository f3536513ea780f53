/*
 * Converts between an .igr file image and its name lists. Parsing splits the bytes after the magic
 * on "," and ";"; encoding joins the lists back. Writing encodes first, so a name that cannot be
 * stored never reaches the file.
 */
#include "sampler/InstrumentGroup.h"

#include <cstring>

namespace davuvi {

IgrParseResult ParseInstrumentGroup(std::span<const std::uint8_t> bytes) {
  IgrParseResult result;
  if (bytes.size() < kIgrMagic.size() ||
      std::memcmp(bytes.data(), kIgrMagic.data(), kIgrMagic.size()) != 0) {
    result.error = IgrParseError::BadMagic;
    return result;
  }
  int entry = 0;  // 0..127 programs, 128..255 drum keys
  std::string name;
  for (std::size_t at = kIgrMagic.size(); at < bytes.size(); ++at) {
    const char c = static_cast<char>(bytes[at]);
    if (c != ',' && c != ';') {
      name += c;
      continue;
    }
    // Empty names are dropped, so "a,,b;" gives program 0 the names {a, b}.
    if (!name.empty()) {
      auto& list =
          entry < kPrograms ? result.names.programs[entry] : result.names.drums[entry - kPrograms];
      list.push_back(std::move(name));
      name.clear();
    }
    // Each ";" closes one entry. The 256th returns at once, so the encoder's final ";" and
    // anything after it is never read.
    if (c == ';' && ++entry == kPrograms + kDrumKeys) return result;
  }
  // The bytes ran out before all 128 program and 128 drum entries were closed.
  result.error = IgrParseError::Truncated;
  return result;
}

std::optional<std::vector<std::uint8_t>> EncodeInstrumentGroup(const InstrumentGroupNames& names) {
  std::vector<std::uint8_t> out(kIgrMagic.begin(), kIgrMagic.end());
  const auto putEntry = [&out](const std::vector<std::string>& list) {
    bool first = true;
    for (const std::string& name : list) {
      // One bad name rejects the whole image rather than being skipped.
      if (name.find_first_of(",;") != std::string::npos) return false;
      if (name.empty()) continue;
      if (!first) out.push_back(',');
      out.insert(out.end(), name.begin(), name.end());
      first = false;
    }
    out.push_back(';');
    return true;
  };
  for (const auto& list : names.programs)
    if (!putEntry(list)) return std::nullopt;
  for (const auto& list : names.drums)
    if (!putEntry(list)) return std::nullopt;
  // The extra ";" after the drum entries that the format ends with.
  out.push_back(';');
  return out;
}

FileWriteResult WriteInstrumentGroup(const std::filesystem::path& path,
                                     const InstrumentGroupNames& names) {
  const auto bytes = EncodeInstrumentGroup(names);
  if (!bytes) return Failure("a sample name contains \",\" or \";\"");
  return ReplaceFileAtomically(path, *bytes);
}

}  // namespace davuvi
