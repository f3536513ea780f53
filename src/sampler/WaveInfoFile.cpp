/*
 * Reads and writes the .fvi info file kept beside a .wav: a fixed head of little-endian 32-bit
 * fields and a padded comment, then a check-box field, the quick-view averages and an 8-byte
 * double tempo at the very end. DecodeFvi and EncodeFvi handle this layout in the same order;
 * NewFviFor and ComputeQuickView derive the length id and the quick view from samples; the file
 * functions wrap them with a whole read or an atomic replace.
 */
#include "sampler/WaveInfoFile.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "sampler/RegularFile.h"

namespace davuvi {
namespace {

constexpr std::size_t kTempoSize = 8;

std::int32_t Get32(std::span<const std::uint8_t> bytes, std::size_t at) {
  const std::uint32_t value = std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
                              std::uint32_t{bytes[at + 2]} << 16 |
                              std::uint32_t{bytes[at + 3]} << 24;
  // Reinterprets the unsigned bits, so 0xFFFFFFFF reads as -1.
  return static_cast<std::int32_t>(value);
}

void Put32(std::vector<std::uint8_t>& out, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

}  // namespace

std::filesystem::path FviPathFor(const std::filesystem::path& wavPath) {
  std::filesystem::path fvi = wavPath;
  // Appends instead of replacing the extension: "a.wav" gives "a.wav.fvi".
  fvi += ".fvi";
  return fvi;
}

std::vector<std::int32_t> ComputeQuickView(std::span<const std::int16_t> samples,
                                           std::uint16_t channels) {
  std::vector<std::int32_t> image;
  if (channels == 0) return image;
  // A trailing partial frame is dropped.
  const std::size_t frames = samples.size() / channels;
  image.reserve((frames + kQuickViewFrames - 1) / kQuickViewFrames * channels);
  for (std::size_t first = 0; first < frames; first += kQuickViewFrames) {
    const std::size_t count = std::min(kQuickViewFrames, frames - first);
    for (std::size_t channel = 0; channel < channels; ++channel) {
      std::int64_t sum = 0;
      for (std::size_t frame = first; frame < first + count; ++frame) {
        const std::int32_t sample = samples[frame * channels + channel];
        // Held in 32 bits, so -32768 negates to 32768 without overflow.
        sum += sample < 0 ? -sample : sample;
      }
      // Each block gives one mean absolute value per channel, in channel order; the last block
      // divides by its own frame count, so 2.5 blocks of frames give 3 entries per channel.
      image.push_back(static_cast<std::int32_t>(sum / static_cast<std::int64_t>(count)));
    }
  }
  return image;
}

FviContents NewFviFor(std::span<const std::int16_t> samples, std::uint16_t channels) {
  FviContents fvi;
  // Bytes of sample data, the length a canonical .wav of these samples declares.
  fvi.lengthId = static_cast<std::int32_t>(samples.size() * 2);
  fvi.quickView = ComputeQuickView(samples, channels);
  return fvi;
}

std::optional<FviContents> DecodeFvi(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kFviHeadSize || std::memcmp(bytes.data(), "fvi", 3) != 0) return std::nullopt;
  FviContents fvi;
  fvi.relativeVolume = Get32(bytes, 3);
  fvi.reserved7 = Get32(bytes, 7);
  fvi.reserved11 = Get32(bytes, 11);
  fvi.type = Get32(bytes, 15);
  fvi.key = Get32(bytes, 19);
  fvi.tempoNumerator = Get32(bytes, 23);
  // The four bytes from 27 are skipped on reading, though EncodeFvi writes the field there.
  fvi.tempoDenominator = 4;  // only quarter-note tempos exist
  for (int mark = 0; mark < kFviMarks; ++mark) fvi.marks[mark] = Get32(bytes, 31 + 4 * mark);
  fvi.anchor = Get32(bytes, 71);
  fvi.loopStart = Get32(bytes, 75);
  fvi.loopEnd = Get32(bytes, 79);
  fvi.comment.assign(bytes.begin() + 83, bytes.begin() + 83 + kFviCommentSize);
  fvi.lengthId = Get32(bytes, kFviLengthIdOffset);
  // The check box is read only when the bytes reach the quick view; otherwise it keeps its
  // default.
  if (bytes.size() >= kFviQuickViewOffset) fvi.checkBox = Get32(bytes, kFviHeadSize);
  if (bytes.size() >= kFviQuickViewOffset + kTempoSize) {
    const std::size_t tempoAt = bytes.size() - kTempoSize;
    // Every whole 4-byte value between the quick view's start and the last 8 bytes is taken, and
    // left-over bytes are ignored. With no room for the tempo the quick view stays empty and the
    // tempo keeps its default.
    for (std::size_t at = kFviQuickViewOffset; at + 4 <= tempoAt; at += 4)
      fvi.quickView.push_back(Get32(bytes, at));
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < kTempoSize; ++i)
      bits |= std::uint64_t{bytes[tempoAt + i]} << (8 * i);
    fvi.tempo = std::bit_cast<double>(bits);
  }
  return fvi;
}

std::vector<std::uint8_t> EncodeFvi(const FviContents& fvi) {
  std::vector<std::uint8_t> out;
  out.reserve(kFviQuickViewOffset + 4 * fvi.quickView.size() + kTempoSize);
  out.insert(out.end(), {'f', 'v', 'i'});
  Put32(out, fvi.relativeVolume);
  Put32(out, fvi.reserved7);
  Put32(out, fvi.reserved11);
  Put32(out, fvi.type);
  Put32(out, fvi.key);
  Put32(out, fvi.tempoNumerator);
  Put32(out, fvi.tempoDenominator);
  for (const std::int32_t mark : fvi.marks) Put32(out, mark);
  Put32(out, fvi.anchor);
  Put32(out, fvi.loopStart);
  Put32(out, fvi.loopEnd);
  std::string comment = fvi.comment.substr(0, kFviCommentSize);
  // Cut or padded with spaces to exactly the comment size, so every later field keeps its fixed
  // offset; decoding keeps the padding.
  comment.resize(kFviCommentSize, ' ');
  out.insert(out.end(), comment.begin(), comment.end());
  Put32(out, fvi.lengthId);
  Put32(out, fvi.checkBox);
  for (const std::int32_t value : fvi.quickView) Put32(out, value);
  const auto bits = std::bit_cast<std::uint64_t>(fvi.tempo);
  for (std::size_t i = 0; i < kTempoSize; ++i)
    out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  return out;
}

std::optional<FviContents> ReadFviFile(const std::filesystem::path& fviPath) {
  const auto bytes = ReadRegularFile(fviPath);
  if (!bytes) return std::nullopt;
  return DecodeFvi(*bytes);
}

FileWriteResult WriteFviFile(const std::filesystem::path& fviPath, const FviContents& fvi) {
  return ReplaceFileAtomically(fviPath, EncodeFvi(fvi));
}

}  // namespace davuvi
