#pragma once
// Doubles for the wave editor's tests: a file layer that fails at a chosen write (as a full disk
// does), progress that presses Cancel at a chosen block, and small .wav files built in the test.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sampler/WavFormat.h"
#include "waveeditor/WaveFileIo.h"
#include "waveeditor/WaveProgress.h"

namespace davuvi::testing {

// Every file opened through it counts its writes on one counter; the write numbered failAt (from
// 1) fails without writing anything, and so does every later one while failAll is set.
class FailingWaveFiles final : public WaveFileSystem {
 public:
  int failAt = 0;  // 0: never
  bool failAll = false;
  bool failReserve = false;
  int writes = 0;

  Result<std::unique_ptr<WaveFileIo>> open(const std::filesystem::path& path,
                                           WaveOpenMode mode) override {
    auto file = SystemWaveFiles().open(path, mode);
    if (!file) return file;
    return std::unique_ptr<WaveFileIo>(std::make_unique<File>(*this, std::move(*file)));
  }

 private:
  class File final : public WaveFileIo {
   public:
    File(FailingWaveFiles& owner, std::unique_ptr<WaveFileIo> inner)
        : owner_(owner), inner_(std::move(inner)) {}
    Status readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
      return inner_->readAt(offset, out);
    }
    Status writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
      ++owner_.writes;
      if (owner_.failAt != 0 && owner_.writes >= owner_.failAt &&
          (owner_.writes == owner_.failAt || owner_.failAll))
        return Failure("No space left on device");
      return inner_->writeAt(offset, bytes);
    }
    Status resize(std::uint64_t size) override { return inner_->resize(size); }
    Status reserve(std::uint64_t size) override {
      if (owner_.failReserve) return Failure("No space left on device");
      return inner_->reserve(size);
    }
    Status sync() override { return inner_->sync(); }
    std::uint64_t size() const override { return inner_->size(); }

   private:
    FailingWaveFiles& owner_;
    std::unique_ptr<WaveFileIo> inner_;
  };
};

// Presses Cancel at the advance numbered cancelAt (from 1); counts the rest.
class CancellingProgress final : public WaveProgress {
 public:
  int cancelAt = 0;  // 0: never
  int advances = 0;
  std::vector<std::string> texts;
  void begin(std::string_view text) override { texts.emplace_back(text); }
  bool advance(std::uint64_t, std::uint64_t) override {
    ++advances;
    return cancelAt == 0 || advances < cancelAt;
  }
  void end() override {}
};

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// The image of a canonical .wav holding samples (interleaved for stereo).
inline std::vector<std::uint8_t> WavImage(std::uint16_t channels,
                                          const std::vector<std::int16_t>& samples) {
  const auto header =
      EncodeWavHeader(MakeWavHeader(channels, static_cast<std::uint32_t>(samples.size() * 2)));
  std::vector<std::uint8_t> image(header.begin(), header.end());
  image.resize(kWavHeaderSize + samples.size() * 2);
  std::memcpy(image.data() + kWavHeaderSize, samples.data(), samples.size() * 2);
  return image;
}

// Samples of a file image from byte 44 on.
inline std::vector<std::int16_t> SamplesOf(const std::vector<std::uint8_t>& image) {
  std::vector<std::int16_t> samples((image.size() - kWavHeaderSize) / 2);
  std::memcpy(samples.data(), image.data() + kWavHeaderSize, samples.size() * 2);
  return samples;
}

// frames frames of a ramp that differs in every sample and channel, so that a byte moved to the
// wrong place shows.
inline std::vector<std::int16_t> Ramp(std::size_t frames, std::uint16_t channels, int seed = 0) {
  std::vector<std::int16_t> samples(frames * channels);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::int16_t>((static_cast<int>(i) * 37 + seed * 101) % 20000 - 10000);
  return samples;
}

}  // namespace davuvi::testing
