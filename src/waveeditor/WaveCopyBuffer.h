#pragma once
// The wave copy buffer that all editor windows share: the file "devovovivevira" in the private
// temporary folder holding raw sample bytes (no header), with its channel count, its length and
// its own overview.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/Prompter.h"
#include "waveeditor/WaveFileIo.h"
#include "waveeditor/WaveOutcome.h"
#include "waveeditor/WaveOverview.h"
#include "waveeditor/WaveProgress.h"

namespace davuvi {

inline constexpr std::string_view kCopyBufferName = "devovovivevira";

class WaveCopyBuffer {
 public:
  WaveCopyBuffer(WaveFileSystem& files, std::filesystem::path file)
      : files_(files), file_(std::move(file)) {}

  const std::filesystem::path& file() const { return file_; }
  bool empty() const { return length_ == 0; }
  std::uint16_t channels() const { return channels_; }
  std::uint32_t length() const { return length_; }  // bytes
  const WaveOverview& overview() const { return overview_; }

  // Fills the buffer with length bytes of source from offset (" Filling copy buffer ...").
  WaveOutcome fill(WaveFileIo& source, std::uint64_t offset, std::uint32_t length,
                   std::uint16_t channels, Prompter& prompter, WaveProgress& progress);

  // Converts the buffer to the other channel count: " Converting to stereo ..." duplicates each
  // sample, " Converting to mono ..." takes the mean of each frame's two samples.
  WaveOutcome convert(std::uint16_t channels, Prompter& prompter, WaveProgress& progress);

  // The whole buffer as samples, for mixing.
  Result<std::vector<std::int16_t>> samples() const;

  // The buffer file, for reading.
  Result<std::unique_ptr<WaveFileIo>> openForReading() const {
    return files_.open(file_, WaveOpenMode::Read);
  }

 private:
  WaveFileSystem& files_;
  std::filesystem::path file_;
  std::uint16_t channels_ = 0;
  std::uint32_t length_ = 0;
  WaveOverview overview_;
};

}  // namespace davuvi
