#pragma once
// Instrument groups: which .wav samples the sampler plays for each of the 128 programs and each of
// the 128 drum keys. The .igr file is the magic "rur:igr|", then 128 program entries and 128 drum
// entries, each a list of .wav names (without folder) separated by "," and ended by ";", then one
// further ";". Every .wav of a group lies in the folder of its .igr.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/AtomicFile.h"
#include "song/EventTypes.h"

namespace davuvi {

inline constexpr std::string_view kIgrMagic = "rur:igr|";
inline constexpr int kPrograms = 128;
// The sampler uses at most this many samples of one program.
inline constexpr int kMaxProgramSamples = 40;

// The names of an .igr as stored: what the group editor edits and the writer writes.
struct InstrumentGroupNames {
  std::array<std::vector<std::string>, kPrograms> programs;
  std::array<std::vector<std::string>, kDrumKeys> drums;  // one name each when made by the editor
  bool operator==(const InstrumentGroupNames&) const = default;
};

struct InstrumentSample {
  std::filesystem::path path;  // folder of the .igr + name
  int key = 0;                 // the key the sample sounds at, from its .fvi
  bool operator==(const InstrumentSample&) const = default;
};

// A group as the sampler uses it: only samples whose .wav and .fvi were found valid.
struct InstrumentGroup {
  std::filesystem::path file;  // the .igr it was read from
  // Up to 40 per program, in the order of the file.
  std::array<std::vector<InstrumentSample>, kPrograms> programs;
  // One sample per drum key, or nothing.
  std::array<std::optional<std::filesystem::path>, kDrumKeys> drums;
};

enum class IgrParseError { None, BadMagic, Truncated };

struct IgrParseResult {
  IgrParseError error = IgrParseError::None;
  InstrumentGroupNames names;
};

// Splits a file image into its names (empty names between separators are dropped). A file that
// ends before its last drum entry is Truncated.
IgrParseResult ParseInstrumentGroup(std::span<const std::uint8_t> bytes);

// The file image of the names. A name holding "," or ";" cannot be stored: nothing is returned.
std::optional<std::vector<std::uint8_t>> EncodeInstrumentGroup(const InstrumentGroupNames& names);

// Writes the .igr whole or not at all. Fails (without touching the file) when a name cannot be
// stored.
FileWriteResult WriteInstrumentGroup(const std::filesystem::path& path,
                                     const InstrumentGroupNames& names);

}  // namespace davuvi
