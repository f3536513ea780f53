#pragma once
// Rendering: what the sampler plays is mixed block by block, not paced by real time, and appended
// to a 16-bit stereo .wav whose header lengths are written when the render ends.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <vector>

#include "sampler/SamplerEngine.h"

namespace davuvi {

// A render block and the output clock's step per block: 16384 frames, 65536 bytes.
inline constexpr std::size_t kRenderBlockFrames = 16384;
inline constexpr std::size_t kRenderBlockBytes = kRenderBlockFrames * 4;

inline constexpr std::string_view kNothingToRenderMessage =
    "Nothing found to render !\n\n"
    "Check if\n\n"
    "- .igr file is loaded into sampler\n"
    "- Tracks are muted\n"
    "- MIDI channel(s) are active at sampler (selected as 'Smp')\n"
    "- WaveOn events are set with that channel (if you want to render WaveOn events)\n"
    "- If a selection is open : does it cover your area ?\n";
inline constexpr std::string_view kRenderingStatus = "Creating .wav stream";
inline constexpr std::string_view kReadyStatus = "Ready.";

// The output clock at which a render ends: the end tick's song time in whole seconds.
std::int64_t RenderEndClockOfMs(double ms);

// The output file: created with a header whose lengths are 0, then whole blocks appended, then
// the lengths written by finish().
class RenderWriter {
 public:
  RenderWriter() = default;
  ~RenderWriter();  // finishes a file that is still open
  RenderWriter(const RenderWriter&) = delete;
  RenderWriter& operator=(const RenderWriter&) = delete;

  // Creates (or empties) the file and writes the header. False with error() set on failure.
  bool create(const std::filesystem::path& path);
  // Appends one block of interleaved left/right samples as little-endian bytes.
  bool append(std::span<const std::int16_t> samples);
  // Writes data length + 36 at byte 4 and the data length at byte 40, and closes the file.
  bool finish();

  std::uint32_t dataLength() const { return dataLength_; }
  const std::string& error() const { return error_; }

 private:
  bool fail(std::string_view what);

  struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, CloseFile> file_;
  std::filesystem::path path_;
  std::uint32_t dataLength_ = 0;
  std::string error_;
  std::unique_ptr<std::uint8_t[]> bytes_;
};

// Progress shown while rendering: the sampler window's text and the status line's text.
class RenderListener {
 public:
  virtual ~RenderListener() = default;
  virtual void renderProgress(int percent, std::string_view samplerText,
                              std::string_view statusText) = 0;
  virtual void renderStatus(std::string_view text) = 0;
};

struct RenderResult {
  bool ok = false;
  bool stoppedByUser = false;  // Stop ended it before the end of the range
  std::uint32_t dataLength = 0;
  std::string error;  // the message text when !ok
};

// The render's side of the engine: asks it for the frames up to where the song has been sent,
// block by block of 16384 frames from the start frame, appends each block to the file and
// reports the progress, until the block that passes the end clock.
class RenderFile {
 public:
  RenderFile(SamplerEngine& engine, RenderListener* listener);
  ~RenderFile();
  RenderFile(const RenderFile&) = delete;
  RenderFile& operator=(const RenderFile&) = delete;

  // Creates the file; endClock: RenderEndClockOfMs of the end tick. False with the error in
  // result() when it cannot be created.
  bool begin(const std::filesystem::path& output, std::int64_t startFrame, std::int64_t endClock);
  // Renders the frames before `frame`. False once the render has passed its end (or failed):
  // nothing more is wanted.
  bool advanceTo(std::int64_t frame);
  // Ends the file: at the end of the range (rendering on to it), or, when stopped, with the last
  // whole block. Writes the header's lengths and closes the file.
  void finish(bool rangeEnded);
  bool running() const { return running_; }
  const RenderResult& result() const { return result_; }

 private:
  bool writeBlock();

  SamplerEngine& engine_;
  RenderListener* listener_;
  RenderWriter writer_;
  std::string fileName_;
  std::int64_t startClock_ = 0;
  std::int64_t endClock_ = 0;
  std::vector<std::int16_t> block_;
  std::size_t filled_ = 0;  // frames of the block made so far
  bool running_ = false;
  bool passedEnd_ = false;
  RenderResult result_;
};

// The progress texts of one block.
int RenderPercent(std::int64_t clock, std::int64_t startClock, std::int64_t endClock);
std::string RenderSamplerText(int percent);
std::string RenderStatusText(int percent, std::string_view fileName);

}  // namespace davuvi
