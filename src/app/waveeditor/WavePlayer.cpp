/*
 * Streams part of a 16-bit wave file to a sound output through a ring of samples shared by two
 * threads. The feeder thread alone advances written_ and the output callback alone advances read_,
 * and each publishes its count with a release store that the other reads with acquire. play()
 * starts the feeder before opening the output, and stop() closes the output before joining the
 * feeder. The callback also keeps a frame clock that position() interpolates between output
 * periods.
 */
#include "app/waveeditor/WavePlayer.h"

#include <algorithm>
#include <cstring>

namespace davuvi::app {

namespace {

// 2^19 = 524288 samples; at 44100 stereo frames per second (88200 samples) that is about 5.9 s.
constexpr std::size_t kRingSamples = std::size_t{1} << 19;  // about 6 s of stereo
constexpr std::size_t kFeedSamples = 65536;                 // one block of 131072 bytes

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

WavePlayer::WavePlayer(OutputFactory outputs, WaveFileSystem& files)
    : outputs_(std::move(outputs)), files_(files), ring_(kRingSamples) {}

WavePlayer::~WavePlayer() {
  stop();
}

std::string WavePlayer::play(const std::filesystem::path& path, std::uint16_t channels,
                             std::uint32_t start, std::uint32_t end) {
  stop();
  auto file = files_.open(path, WaveOpenMode::Read);
  if (!file) return file.error();
  channels_ = channels;
  start_ = start;
  // Samples are 16-bit, so the byte count is halved; an end before start gives 0 samples, and
  // playback is finished from the start.
  totalSamples_ = (end - std::min(start, end)) / 2;
  written_ = 0;
  read_ = 0;
  framesPlayed_ = 0;
  lastPeriodFrames_ = 0;
  lastPeriodNs_ = NowNs();
  finished_ = totalSamples_ == 0;
  quit_ = false;
  // The ring holds its first blocks before the output asks for them.
  feeder_ = std::thread([this, opened = std::move(*file)]() mutable { feed(std::move(opened)); });
  auto output = outputs_ ? outputs_() : nullptr;
  if (!output) {
    // stop() joins the feeder that was already started, so a failed play() leaves no thread
    // behind.
    stop();
    return "no sound output";
  }
  if (std::string failed = output->open(*this); !failed.empty()) {
    stop();
    return failed;
  }
  output_ = std::move(output);
  return {};
}

void WavePlayer::stop() {
  // The output is closed first so the callback stops reading the ring, and then the feeder is told
  // to quit and is joined; a second call finds nothing to do.
  if (output_) {
    output_->close();
    output_.reset();
  }
  quit_ = true;
  if (feeder_.joinable()) feeder_.join();
}

void WavePlayer::feed(std::unique_ptr<WaveFileIo> file) {
  std::vector<std::uint8_t> bytes(kFeedSamples * 2);
  std::vector<std::int16_t> block(kFeedSamples);
  while (!quit_.load()) {
    const std::uint64_t written = written_.load(std::memory_order_relaxed);
    if (written >= totalSamples_) return;
    // free is the ring size minus the samples written but not yet read.
    const std::uint64_t free = kRingSamples - (written - read_.load(std::memory_order_acquire));
    const std::uint64_t count =
        std::min<std::uint64_t>({kFeedSamples, free, totalSamples_ - written});
    // A short block is written only when it finishes the range; otherwise the feeder waits for
    // room for a whole block. For example, with 1000 samples left and 2000 free it writes those
    // 1000.
    if (count < kFeedSamples && written + count < totalSamples_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    const std::span<std::uint8_t> part(bytes.data(), count * 2);
    if (!file->readAt(start_ + written * 2, part)) {
      // What cannot be read is heard as silence.
      std::fill(part.begin(), part.end(), std::uint8_t{0});
    }
    std::memcpy(block.data(), bytes.data(), count * 2);
    for (std::uint64_t i = 0; i < count; ++i) ring_[(written + i) % kRingSamples] = block[i];
    // The release store makes the samples written to the ring visible to the callback's acquire
    // load of written_.
    written_.store(written + count, std::memory_order_release);
  }
}

void WavePlayer::renderAudio(std::span<std::int16_t> out, std::int64_t) noexcept {
  const std::size_t frames = out.size() / 2;
  const std::uint64_t read = read_.load(std::memory_order_relaxed);
  const std::uint64_t available = written_.load(std::memory_order_acquire) - read;
  // The output is always stereo: available samples are counted in file frames, and a mono file's
  // single sample fills both sides; frames that are not yet in the ring are played as silence.
  const std::size_t takeFrames =
      static_cast<std::size_t>(std::min<std::uint64_t>(frames, available / channels_));
  for (std::size_t f = 0; f < takeFrames; ++f) {
    const std::uint64_t at = read + f * channels_;
    const std::int16_t left = ring_[at % kRingSamples];
    out[2 * f] = left;
    out[2 * f + 1] = channels_ == 2 ? ring_[(at + 1) % kRingSamples] : left;
  }
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(2 * takeFrames), out.end(), std::int16_t{0});
  // Publishing read_ frees ring space for the feeder, and the period's time and frame count feed
  // position().
  read_.store(read + takeFrames * channels_, std::memory_order_release);
  lastPeriodNs_.store(NowNs(), std::memory_order_relaxed);
  lastPeriodFrames_.store(static_cast<std::uint32_t>(takeFrames), std::memory_order_relaxed);
  framesPlayed_.store(framesPlayed_.load(std::memory_order_relaxed) + takeFrames,
                      std::memory_order_release);
  if (read + takeFrames * channels_ >= totalSamples_) finished_.store(true);
}

std::uint32_t WavePlayer::position() const {
  const std::uint64_t played = framesPlayed_.load(std::memory_order_acquire);
  const std::uint64_t period = lastPeriodFrames_.load(std::memory_order_relaxed);
  // The period handed over last sounds from its hand-over on: the cursor glides through it.
  const std::int64_t since = NowNs() - lastPeriodNs_.load(std::memory_order_relaxed);
  const std::uint64_t into = std::min<std::uint64_t>(
      period, static_cast<std::uint64_t>(std::max<std::int64_t>(since, 0)) * 44100 / 1000000000);
  // The frame is the frames handed over, minus the last period, plus the frames elapsed since that
  // hand-over, capped at the period; for example 10000 played, a period of 512 and 5 ms elapsed
  // (220 frames) give frame 9708, which is start_ + 38832 bytes in stereo.
  const std::uint64_t frame = played - period + into;
  return static_cast<std::uint32_t>(start_ + frame * 2u * channels_);
}

}  // namespace davuvi::app
