/*
 * Builds, parses and judges the canonical 44-byte .wav header, and finds format and data in files
 * that carry other chunks. Every multi-byte field is little-endian through the Put/Get helpers.
 * InspectWav starts from DecodeWavHeader, adds the format and layout checks, then works out how
 * much of the stated data the file holds; FindWavChunks instead walks the chunk list through a
 * read function the caller gives.
 */
#include "sampler/WavFormat.h"

#include <algorithm>
#include <cstring>

namespace davuvi {
namespace {

// Least significant byte first, as RIFF stores its integers.
void Put32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
void Put16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}
std::uint32_t Get32(const std::uint8_t* at) {
  return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
         std::uint32_t{at[3]} << 24;
}
std::uint16_t Get16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

}  // namespace

WavHeader MakeWavHeader(std::uint16_t channels, std::uint32_t dataLength) {
  WavHeader header;
  header.channels = channels;
  // Two bytes per sample per channel: stereo gives blockAlign 4 and 44100 * 4 = 176400 bytes per
  // second.
  header.blockAlign = static_cast<std::uint16_t>(channels * 2);
  header.bytesPerSecond = kSampleRate * header.blockAlign;
  header.dataLength = dataLength;
  // The RIFF length counts all bytes after its own field, the 36 up to the data plus the data:
  // 1000 data bytes give 1036.
  header.riffLength = dataLength + 36;
  return header;
}

std::array<std::uint8_t, kWavHeaderSize> EncodeWavHeader(const WavHeader& header) {
  std::array<std::uint8_t, kWavHeaderSize> bytes{};
  std::uint8_t* out = bytes.data();
  std::memcpy(out, "RIFF", 4);
  Put32(out + 4, header.riffLength);
  // One 8-byte copy writes the "WAVE" mark and the "fmt " chunk id right after it.
  std::memcpy(out + 8, "WAVEfmt ", 8);
  Put32(out + 16, header.formatLength);
  Put16(out + 20, header.formatTag);
  Put16(out + 22, header.channels);
  Put32(out + 24, header.samplesPerSecond);
  Put32(out + 28, header.bytesPerSecond);
  Put16(out + 32, header.blockAlign);
  Put16(out + 34, header.bitsPerSample);
  std::memcpy(out + 36, "data", 4);
  Put32(out + 40, header.dataLength);
  return bytes;
}

bool DecodeWavHeader(std::span<const std::uint8_t> bytes, WavHeader& header) {
  if (bytes.size() < kWavHeaderSize) return false;
  const std::uint8_t* in = bytes.data();
  if (std::memcmp(in, "RIFF", 4) != 0 || std::memcmp(in + 8, "WAVE", 4) != 0) return false;
  header.riffLength = Get32(in + 4);
  header.formatLength = Get32(in + 16);
  header.formatTag = Get16(in + 20);
  header.channels = Get16(in + 22);
  header.samplesPerSecond = Get32(in + 24);
  header.bytesPerSecond = Get32(in + 28);
  header.blockAlign = Get16(in + 32);
  header.bitsPerSample = Get16(in + 34);
  header.dataLength = Get32(in + 40);
  return true;
}

WavLayout InspectWav(std::span<const std::uint8_t> head, std::uint64_t fileSize) {
  WavLayout layout;
  if (!DecodeWavHeader(head, layout.header)) {
    layout.problem = WavProblem::NotAWave;
    return layout;
  }
  const WavHeader& header = layout.header;
  // Checked before the chunk layout, so a file that is both unsupported and oddly laid out reports
  // NotSupported.
  if (header.formatTag != 1 || header.bitsPerSample != 16 ||
      header.samplesPerSecond != kSampleRate || header.channels < 1 || header.channels > 2) {
    layout.problem = WavProblem::NotSupported;
    return layout;
  }
  // The .fvi's flags are byte offsets from the data at 44: data anywhere else cannot be played
  // by them.
  if (std::memcmp(head.data() + 12, "fmt ", 4) != 0 || header.formatLength != 16 ||
      std::memcmp(head.data() + 36, "data", 4) != 0) {
    layout.problem = WavProblem::DataNotAt44;
    return layout;
  }
  // The data chunk's own length field is not used. Example: RIFF length 1036 states 1000 bytes; a
  // 901-byte stereo file holds 857 after the header, trimmed to 856, a whole number of 4-byte
  // frames.
  layout.dataLength = header.dataLengthFromRiff();
  const std::uint64_t held = fileSize > kWavHeaderSize ? fileSize - kWavHeaderSize : 0;
  const std::uint64_t length = std::min<std::uint64_t>(layout.dataLength, held);
  layout.heldLength = static_cast<std::uint32_t>(length - length % layout.frameBytes());
  return layout;
}

bool HasChunksBeforeData(std::span<const std::uint8_t> head) {
  if (head.size() < kWavHeaderSize) return false;
  WavHeader header;
  if (!DecodeWavHeader(head, header)) return false;
  return std::memcmp(head.data() + 12, "fmt ", 4) != 0 || header.formatLength != 16 ||
         std::memcmp(head.data() + 36, "data", 4) != 0;
}

WavChunks FindWavChunks(const std::function<bool(std::uint64_t, std::span<std::uint8_t>)>& read,
                        std::uint64_t fileSize) {
  WavChunks chunks;
  bool haveFormat = false;
  std::uint64_t at = 12;
  std::array<std::uint8_t, 16> bytes{};
  // Chunks are word-aligned; a run of absurd lengths ends at the file's end.
  while (at + 8 <= fileSize) {
    if (!read(at, {bytes.data(), 8})) return chunks;
    const std::uint32_t length = Get32(bytes.data() + 4);
    // A "fmt " chunk shorter than 16 bytes, or cut off by the end of the file, is walked past
    // without being read.
    if (std::memcmp(bytes.data(), "fmt ", 4) == 0 && length >= 16 && at + 8 + 16 <= fileSize) {
      if (!read(at + 8, {bytes.data(), 16})) return chunks;
      chunks.format.formatTag = Get16(bytes.data());
      chunks.format.channels = Get16(bytes.data() + 2);
      chunks.format.samplesPerSecond = Get32(bytes.data() + 4);
      chunks.format.bytesPerSecond = Get32(bytes.data() + 8);
      chunks.format.blockAlign = Get16(bytes.data() + 12);
      chunks.format.bitsPerSample = Get16(bytes.data() + 14);
      haveFormat = true;
    } else if (std::memcmp(bytes.data(), "data", 4) == 0 && haveFormat) {
      chunks.dataOffset = at + 8;
      chunks.dataLength =
          static_cast<std::uint32_t>(std::min<std::uint64_t>(length, fileSize - chunks.dataOffset));
      chunks.format.dataLength = chunks.dataLength;
      chunks.format.riffLength = chunks.dataLength + 36;
      chunks.format.formatLength = 16;
      chunks.found = true;
      return chunks;
    }
    // An odd length is followed by a pad byte: a 25-byte chunk at 12 puts the next at 12 + 8 + 25
    // + 1 = 46. The 64-bit sum cannot overflow.
    at += 8 + std::uint64_t{length} + (length & 1);
  }
  return chunks;
}

}  // namespace davuvi
