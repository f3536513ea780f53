#pragma once
// The wave-info file (.fvi) that sits beside every .wav: the wave's type, root key, tempo, marks,
// anchor, loop and a quick-view image of its samples. Its name is the .wav file's full name plus
// ".fvi". All integers are 32-bit little-endian signed.
//
//   0 "fvi"   3 relative volume   7 reserved   11 reserved   15 type   19 key
//   23 tempo numerator   27 tempo denominator   31 marks 1-10   71 anchor   75 loop start
//   79 loop end   83 comment (40 bytes)   123 length identifier   127 check-box state
//   131 quick-view image   end - 8 tempo in BPM (f64)

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/AtomicFile.h"

namespace davuvi {

inline constexpr std::size_t kFviLengthIdOffset = 123;
// What readers that stop at the length identifier need of a file.
inline constexpr std::size_t kFviHeadSize = 127;
inline constexpr std::size_t kFviQuickViewOffset = 131;
inline constexpr std::size_t kFviCommentSize = 40;
inline constexpr int kFviMarks = 10;
// One quick-view value stands for this many frames.
inline constexpr std::size_t kQuickViewFrames = 300;

enum class WaveType : std::int32_t { Neither = 0, Instrument = 1, Drum = 2 };

struct FviContents {
  std::int32_t relativeVolume = 0;  // percent; the sampler's gain is (value + 100) / 100
  std::int32_t reserved7 = 0;       // carried through unchanged
  std::int32_t reserved11 = 0;      // carried through unchanged
  std::int32_t type = 0;            // WaveType, or any other value for neither
  std::int32_t key = 0;             // the MIDI key an instrument sample sounds at
  std::int32_t tempoNumerator = 4;
  std::int32_t tempoDenominator = 4;  // always 4
  // Byte addresses in the .wav file (the first sample is at 44), or -1 when not set.
  std::array<std::int32_t, kFviMarks> marks = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  std::int32_t anchor = -1;
  std::int32_t loopStart = -1;
  std::int32_t loopEnd = -1;
  std::string comment = std::string(kFviCommentSize, ' ');  // exactly 40 bytes, blank-padded
  // The .wav file's RIFF chunk length minus 36 when the .fvi was written; -1 in a default record.
  std::int32_t lengthId = -1;
  std::int32_t checkBox = 0;  // a flag of the wave editor
  // One value per 300 frames; for stereo each left value is followed by the right value.
  std::vector<std::int32_t> quickView;
  double tempo = 120.0;

  bool hasLoop() const { return loopStart != -1; }
  bool operator==(const FviContents&) const = default;
};

// A .fvi is current when its length identifier equals the data length of its .wav.
inline bool FviIsCurrent(const FviContents& fvi, std::uint32_t wavDataLength) {
  return fvi.lengthId == static_cast<std::int32_t>(wavDataLength);
}

// The .fvi beside a .wav: its full name plus ".fvi".
std::filesystem::path FviPathFor(const std::filesystem::path& wavPath);

// The quick-view image of interleaved 16-bit samples: per block of 300 frames (the last may be
// shorter) and channel, the mean of the absolute sample values, truncated.
std::vector<std::int32_t> ComputeQuickView(std::span<const std::int16_t> samples,
                                           std::uint16_t channels);

// The wave-info of a freshly written .wav: defaults, its length identifier and quick view.
FviContents NewFviFor(std::span<const std::int16_t> samples, std::uint16_t channels);

// Reads a file image. Nothing when it does not begin with "fvi" or is shorter than the fields up to
// the length identifier. A file that ends after the length identifier keeps the defaults of the
// fields it lacks; the quick view is what lies between offset 131 and the last 8 bytes. The tempo
// denominator read is always replaced by 4.
std::optional<FviContents> DecodeFvi(std::span<const std::uint8_t> bytes);

std::vector<std::uint8_t> EncodeFvi(const FviContents& fvi);

// The same from and to disk. ReadFviFile gives nothing when the file is missing or not a .fvi.
std::optional<FviContents> ReadFviFile(const std::filesystem::path& fviPath);
FileWriteResult WriteFviFile(const std::filesystem::path& fviPath, const FviContents& fvi);

}  // namespace davuvi
