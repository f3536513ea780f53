#pragma once
// Plays part of a wave file through a sound output of the wave editor's own: a feeder thread
// reads the file in blocks into a ring, and the output's real-time callback takes frames from
// the ring (a mono file into both channels) without locking, allocating or touching the file.
// The window asks position() at the screen's rate to draw the play cursor.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "playback/AudioOutput.h"
#include "waveeditor/WaveFileIo.h"

namespace davuvi::app {

class WavePlayer final : private AudioRenderer {
 public:
  using OutputFactory = std::function<std::unique_ptr<AudioOutput>()>;

  WavePlayer(OutputFactory outputs, WaveFileSystem& files);
  ~WavePlayer();
  WavePlayer(const WavePlayer&) = delete;
  WavePlayer& operator=(const WavePlayer&) = delete;

  // Plays the data bytes [start, end) (file offsets, whole frames) of a file of channels
  // channels. Empty, or why the sound output could not be opened.
  std::string play(const std::filesystem::path& path, std::uint16_t channels, std::uint32_t start,
                   std::uint32_t end);
  // Stops at once and closes the output.
  void stop();
  // Whether a play() is under way; false again once its last frame was heard (call stop() then).
  bool active() const { return output_ != nullptr; }
  bool finished() const { return finished_.load(); }
  // The file offset of the frame being heard now, moving smoothly between the output's periods.
  std::uint32_t position() const;

 private:
  void renderAudio(std::span<std::int16_t> out, std::int64_t songFrame) noexcept override;
  void feed(std::unique_ptr<WaveFileIo> file);

  OutputFactory outputs_;
  WaveFileSystem& files_;
  std::unique_ptr<AudioOutput> output_;
  std::thread feeder_;
  std::atomic<bool> quit_{false};

  // The ring of interleaved samples as they are in the file; indices count samples from the
  // start and are taken modulo the ring's size.
  std::vector<std::int16_t> ring_;
  std::atomic<std::uint64_t> written_{0};
  std::atomic<std::uint64_t> read_{0};
  std::uint16_t channels_ = 2;
  std::uint32_t start_ = 0;
  std::uint64_t totalSamples_ = 0;

  // The frame clock: frames handed to the output, and when the last period was taken.
  std::atomic<std::uint64_t> framesPlayed_{0};
  std::atomic<std::int64_t> lastPeriodNs_{0};
  std::atomic<std::uint32_t> lastPeriodFrames_{0};
  std::atomic<bool> finished_{false};
};

}  // namespace davuvi::app
