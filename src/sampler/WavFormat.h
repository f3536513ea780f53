#pragma once
// The one kind of .wav the sampler reads and writes: PCM, 44100 Hz, 16 bit, mono or stereo, with
// the canonical 44-byte header, so that sample data always starts at byte 44.

#include <array>
#include <cstdint>
#include <functional>
#include <span>

namespace davuvi {

inline constexpr std::uint32_t kSampleRate = 44100;
inline constexpr std::uint32_t kWavHeaderSize = 44;
// Bytes before "data": what the wave info keeps of a .wav header.
inline constexpr std::uint32_t kWavFormatHeaderSize = 36;
// The output format of the mixer and the render: 16-bit stereo.
inline constexpr std::uint32_t kOutputBytesPerFrame = 4;
inline constexpr std::uint32_t kOutputBytesPerSecond = kSampleRate * kOutputBytesPerFrame;

struct WavHeader {
  std::uint32_t riffLength = 36;  // data length + 36
  std::uint16_t formatTag = 1;    // PCM
  std::uint16_t channels = 2;
  std::uint32_t samplesPerSecond = kSampleRate;
  std::uint32_t bytesPerSecond = kOutputBytesPerSecond;
  std::uint16_t blockAlign = 4;
  std::uint16_t bitsPerSample = 16;
  std::uint32_t formatLength = 16;
  std::uint32_t dataLength = 0;  // the "data" chunk's own length field

  // Readers take the data length from the RIFF length, as every file the sampler writes keeps
  // the two in step.
  std::uint32_t dataLengthFromRiff() const { return riffLength >= 36 ? riffLength - 36 : 0; }
};

// A header for 16-bit PCM at 44100 Hz with the given channels and data length.
WavHeader MakeWavHeader(std::uint16_t channels, std::uint32_t dataLength);

std::array<std::uint8_t, kWavHeaderSize> EncodeWavHeader(const WavHeader& header);

// Reads the fields at their canonical offsets; false when fewer than 44 bytes are given or the
// "RIFF"/"WAVE" marks are missing. The "fmt " and "data" marks are not checked here; InspectWav
// does that.
bool DecodeWavHeader(std::span<const std::uint8_t> bytes, WavHeader& header);

// Why the sampler cannot play a .wav.
enum class WavProblem : std::uint8_t {
  None,
  NotAWave,      // fewer than 44 bytes, or no "RIFF"/"WAVE" marks
  NotSupported,  // not PCM, not 16 bit, not 44100 Hz, or not mono or stereo
  DataNotAt44,   // another chunk (a LIST, a longer "fmt ") comes before the sample data
};

// What every reader of a .wav for playing goes by. The data length is what the header says (the
// RIFF chunk length - 36, which a .fvi's length identifier refers to); the held length is what of
// it the file really holds, in whole frames: no reader ever reads beyond it.
struct WavLayout {
  WavProblem problem = WavProblem::None;
  WavHeader header;
  std::uint32_t dataLength = 0;
  std::uint32_t heldLength = 0;
  std::uint32_t frameBytes() const { return 2u * header.channels; }
};

// head: the file's first bytes (44 or more); fileSize: its length.
WavLayout InspectWav(std::span<const std::uint8_t> head, std::uint64_t fileSize);

// Whether a file with the "RIFF"/"WAVE" marks has other chunks before its samples: its "fmt "
// chunk is not the 16-byte one at 12, or its "data" chunk does not begin at 36.
bool HasChunksBeforeData(std::span<const std::uint8_t> head);

// Where the format and the samples of a .wav with other chunks lie, found by walking its RIFF
// chunks from byte 12. found is false when a "fmt " of at least 16 bytes and a "data" chunk after
// it are not both there; the data length is clamped to what the file holds.
struct WavChunks {
  bool found = false;
  WavHeader format;  // channels, rate, bits and tag of the "fmt " chunk; lengths canonical
  std::uint64_t dataOffset = 0;
  std::uint32_t dataLength = 0;
};
// read(offset, out) fills out with the file's bytes at offset, false when it cannot.
WavChunks FindWavChunks(const std::function<bool(std::uint64_t, std::span<std::uint8_t>)>& read,
                        std::uint64_t fileSize);

}  // namespace davuvi
