#pragma once
// Reading and writing whole .wav files of the one kind the sampler uses, and reading byte ranges
// of a file by offset for streaming. Readers go by InspectWav: the data length from the RIFF
// chunk length (minus 36), clamped to what the file holds, and the data from byte 44; other
// chunks are not supported. Only regular files are opened.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/AtomicFile.h"
#include "sampler/WavFormat.h"

namespace davuvi {

enum class WavReadError {
  None,
  CannotOpen,    // the file does not exist or cannot be read
  NotAWave,      // fewer than 44 bytes, or no "RIFF"/"WAVE" marks
  NotSupported,  // not PCM, not 16 bit, not 44100 Hz, or not mono or stereo
  DataNotAt44,   // another chunk comes before the sample data
};

// An open .wav file for reading; closes itself.
class WavFileReader {
 public:
  WavFileReader() = default;
  explicit WavFileReader(const std::filesystem::path& path) { open(path); }

  bool open(const std::filesystem::path& path);
  bool isOpen() const { return file_ != nullptr; }
  void close() { file_.reset(); }

  // Reads up to out.size() bytes from the file offset; returns how many were read (fewer at the
  // end of the file or on a read error).
  std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> out);

  // The size of the file in bytes (0 when it is not open).
  std::uint64_t fileSize();

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
};

struct WavFileData {
  WavReadError error = WavReadError::None;
  WavHeader header;
  // Interleaved left/right for stereo. A file shorter than its header says gives what it holds.
  std::vector<std::int16_t> samples;
};

// The header and every sample of a file image of a 16-bit, 44100 Hz, mono or stereo file; a file
// shorter than its header says gives the whole frames it holds.
WavFileData DecodeWavFile(std::span<const std::uint8_t> image);

// The same from disk.
WavFileData ReadWavFile(const std::filesystem::path& path);

// The file image of the samples (interleaved for stereo) with the canonical header.
std::vector<std::uint8_t> EncodeWavFile(std::uint16_t channels,
                                        std::span<const std::int16_t> samples);

// Writes the file whole or not at all.
FileWriteResult WriteWavFile(const std::filesystem::path& path, std::uint16_t channels,
                             std::span<const std::int16_t> samples);

}  // namespace davuvi
