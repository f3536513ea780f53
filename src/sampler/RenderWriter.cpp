/*
 * Writes a render's output as a WAV of 16-bit samples. RenderWriter writes a header with zero
 * lengths, appends samples low byte first, and patches the two length fields on finish. RenderFile
 * drives the engine into a buffer of kRenderBlockFrames frames and writes each full block,
 * reporting progress to an optional listener. It stops once the engine's clock passes the end
 * clock, or when the data would exceed what the header's 32-bit lengths can hold.
 */
#include "sampler/RenderWriter.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "sampler/WavFormat.h"

namespace davuvi {

std::int64_t RenderEndClockOfMs(double ms) {
  return static_cast<std::int64_t>(ms / 1000.0) * kOutputBytesPerSecond;
}

// A writer dropped without finish() still gets its lengths patched and its file closed.
RenderWriter::~RenderWriter() {
  if (file_) finish();
}

bool RenderWriter::fail(std::string_view what) {
  error_ = std::string(what) + path_.string();
  return false;
}

bool RenderWriter::create(const std::filesystem::path& path) {
  path_ = path;
  dataLength_ = 0;
  error_.clear();
  file_.reset(std::fopen(path.c_str(), "w+b"));
  if (!file_) return fail("Can't create wave file ");
  // Both lengths stay 0 until finish(): an interrupted render leaves a file that claims no data
  // rather than data it does not have.
  const auto header = EncodeWavHeader(MakeWavHeader(2, 0));
  if (std::fwrite(header.data(), 1, header.size(), file_.get()) != header.size()) {
    file_.reset();
    return fail("Can't write wave file ");
  }
  return true;
}

bool RenderWriter::append(std::span<const std::int16_t> samples) {
  if (!file_) return false;
  const std::size_t byteCount = samples.size() * 2;
  // Keeps 36 + dataLength_, the RIFF length, within 32 bits after this append.
  if (byteCount > std::numeric_limits<std::uint32_t>::max() - 36 - dataLength_) {
    return fail("Can't write wave file ");
  }
  if (!bytes_) bytes_ = std::make_unique<std::uint8_t[]>(kRenderBlockBytes);
  std::size_t done = 0;
  while (done < samples.size()) {
    const std::size_t count = std::min(samples.size() - done, kRenderBlockBytes / 2);
    for (std::size_t i = 0; i < count; ++i) {
      // The cast to unsigned keeps the two's complement bits, which are then written low byte
      // first.
      const auto value = static_cast<std::uint16_t>(samples[done + i]);
      bytes_[2 * i] = static_cast<std::uint8_t>(value);
      bytes_[2 * i + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    if (std::fwrite(bytes_.get(), 1, 2 * count, file_.get()) != 2 * count) {
      return fail("Can't write wave file ");
    }
    done += count;
  }
  // Counted only after every chunk is written; a failed write leaves dataLength_ unchanged.
  dataLength_ += static_cast<std::uint32_t>(byteCount);
  return true;
}

bool RenderWriter::finish() {
  if (!file_) return false;
  const auto header = EncodeWavHeader(MakeWavHeader(2, dataLength_));
  // Offsets 4 and 40 are the RIFF and data length fields of the 44-byte header; only those eight
  // bytes are rewritten.
  const bool written = std::fseek(file_.get(), 4, SEEK_SET) == 0 &&
                       std::fwrite(header.data() + 4, 1, 4, file_.get()) == 4 &&
                       std::fseek(file_.get(), 40, SEEK_SET) == 0 &&
                       std::fwrite(header.data() + 40, 1, 4, file_.get()) == 4;
  // release() hands the FILE to fclose, so the unique_ptr does not close it again.
  const bool closed = std::fclose(file_.release()) == 0;
  bytes_.reset();
  if (!written || !closed) return fail("Can't write wave file ");
  return true;
}

int RenderPercent(std::int64_t clock, std::int64_t startClock, std::int64_t endClock) {
  // Clocks are counted in output bytes: with start 0 and end 1000, clock 250 gives 25. An empty
  // range counts as done.
  if (endClock <= startClock) return 100;
  const double percent =
      static_cast<double>(clock - startClock) / static_cast<double>(endClock - startClock) * 100.0;
  return static_cast<int>(std::clamp(percent, 0.0, 100.0));
}

std::string RenderSamplerText(int percent) {
  return std::to_string(percent) + " % written";
}

std::string RenderStatusText(int percent, std::string_view fileName) {
  return RenderSamplerText(percent) + " of " + std::string(fileName) +
         ".       Click STOP to end at current position.";
}

RenderFile::RenderFile(SamplerEngine& engine, RenderListener* listener)
    : engine_(engine), listener_(listener) {}

RenderFile::~RenderFile() {
  if (running_) finish(false);
}

bool RenderFile::begin(const std::filesystem::path& output, std::int64_t startFrame,
                       std::int64_t endClock) {
  result_ = RenderResult{};
  if (!writer_.create(output)) {
    result_.error = writer_.error();
    return false;
  }
  fileName_ = output.string();
  engine_.setFrame(startFrame);
  startClock_ = startFrame * kOutputBytesPerFrame;
  endClock_ = endClock;
  block_.assign(2 * kRenderBlockFrames, 0);
  filled_ = 0;
  running_ = true;
  passedEnd_ = false;
  return true;
}

bool RenderFile::writeBlock() {
  // Only called with block_ full. Filling restarts at frame 0 whether or not the write succeeds.
  filled_ = 0;
  // The file can hold at most 4 GB of data; a longer range ends there.
  if (writer_.dataLength() > std::numeric_limits<std::uint32_t>::max() - 36 - kRenderBlockBytes ||
      !writer_.append(block_)) {
    passedEnd_ = true;
    return false;
  }
  const std::int64_t clock = engine_.frame() * kOutputBytesPerFrame;
  const int percent = RenderPercent(clock, startClock_, endClock_);
  if (listener_ != nullptr)
    listener_->renderProgress(percent, RenderSamplerText(percent),
                              RenderStatusText(percent, fileName_));
  // The block that crosses the end clock is kept; rendering stops after it.
  if (clock > endClock_) passedEnd_ = true;
  return !passedEnd_;
}

bool RenderFile::advanceTo(std::int64_t frame) {
  while (running_ && !passedEnd_ && engine_.frame() < frame) {
    const auto wanted = static_cast<std::size_t>(frame - engine_.frame());
    // Renders no further than the end of the current block. A large jump is therefore done block
    // by block, and a partial block waits in block_ for the next call.
    const std::size_t count = std::min(wanted, kRenderBlockFrames - filled_);
    engine_.render(std::span(block_).subspan(2 * filled_, 2 * count));
    filled_ += count;
    if (filled_ == kRenderBlockFrames) writeBlock();
  }
  return running_ && !passedEnd_;
}

void RenderFile::finish(bool rangeEnded) {
  if (!running_) return;
  // Stopped, the file ends with the last whole block; at the end of the range, with the block
  // that passes the end.
  if (rangeEnded)
    while (!passedEnd_) advanceTo(engine_.frame() + static_cast<std::int64_t>(kRenderBlockFrames));
  // Counted as stopped by the user only when neither the range end nor the length limit was
  // reached.
  result_.stoppedByUser = !rangeEnded && !passedEnd_;
  running_ = false;
  if (listener_ != nullptr) listener_->renderStatus(kReadyStatus);
  const bool finished = writer_.finish();
  result_.dataLength = writer_.dataLength();
  result_.ok = finished && writer_.error().empty();
  if (!result_.ok) result_.error = writer_.error();
}

}  // namespace davuvi
