#include "sampler/RenderWriter.h"

#include <algorithm>
#include <limits>
#include <set>
#include <vector>

#include "sampler/WavFormat.h"

namespace davuvi {

std::int64_t RenderEndClockOfMs(double ms) {
  return static_cast<std::int64_t>(ms / 1000.0) * kOutputBytesPerSecond;
}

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
  if (byteCount > std::numeric_limits<std::uint32_t>::max() - 36 - dataLength_) {
    return fail("Can't write wave file ");
  }
  if (!bytes_) bytes_ = std::make_unique<std::uint8_t[]>(kRenderBlockBytes);
  std::size_t done = 0;
  while (done < samples.size()) {
    const std::size_t count = std::min(samples.size() - done, kRenderBlockBytes / 2);
    for (std::size_t i = 0; i < count; ++i) {
      const auto value = static_cast<std::uint16_t>(samples[done + i]);
      bytes_[2 * i] = static_cast<std::uint8_t>(value);
      bytes_[2 * i + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    if (std::fwrite(bytes_.get(), 1, 2 * count, file_.get()) != 2 * count) {
      return fail("Can't write wave file ");
    }
    done += count;
  }
  dataLength_ += static_cast<std::uint32_t>(byteCount);
  return true;
}

bool RenderWriter::finish() {
  if (!file_) return false;
  const auto header = EncodeWavHeader(MakeWavHeader(2, dataLength_));
  const bool written = std::fseek(file_.get(), 4, SEEK_SET) == 0 &&
                       std::fwrite(header.data() + 4, 1, 4, file_.get()) == 4 &&
                       std::fseek(file_.get(), 40, SEEK_SET) == 0 &&
                       std::fwrite(header.data() + 40, 1, 4, file_.get()) == 4;
  const bool closed = std::fclose(file_.release()) == 0;
  bytes_.reset();
  if (!written || !closed) return fail("Can't write wave file ");
  return true;
}

int RenderPercent(std::int64_t clock, std::int64_t startClock, std::int64_t endClock) {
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

namespace {

// Whether one of the streams reads the file that the render would empty.
bool PlaysFile(const StreamMixInput& input, const std::filesystem::path& output) {
  std::error_code error;
  if (!std::filesystem::exists(output, error)) return false;
  std::set<std::string_view> checked;
  for (const WaveOnStream& stream : input.streams) {
    if (!checked.insert(stream.fileName).second) continue;
    if (std::filesystem::equivalent(stream.fileName, output, error)) return true;
  }
  return false;
}

}  // namespace

RenderResult RenderToWave(const RenderJob& job, StreamBlockSource& source, RenderListener* listener,
                          const std::atomic<bool>* stop) {
  RenderResult result;
  if (!job.input || job.input->streams.empty()) {
    result.error = kNothingToRenderMessage;
    return result;
  }
  if (PlaysFile(*job.input, job.output)) {
    result.error =
        "Can't create wave file " + job.output.string() + "\n\nThe song plays this file.";
    return result;
  }
  RenderWriter writer;
  if (!writer.create(job.output)) {
    result.error = writer.error();
    return result;
  }
  const std::string fileName = job.output.string();
  std::vector<std::int16_t> block(2 * kRenderBlockFrames);
  bool writeFailed = false;
  {
    StreamMixer mixer(job.input, source, job.settings, job.startClock);
    mixer.setTrackMutes(job.mutes);
    while (true) {
      if (stop != nullptr && stop->load()) {
        result.stoppedByUser = true;
        break;
      }
      // The file can hold at most 4 GB of data; a longer range ends there.
      if (writer.dataLength() >
          std::numeric_limits<std::uint32_t>::max() - 36 - kRenderBlockBytes) {
        break;
      }
      mixer.mix(block);
      if (!writer.append(block)) {
        writeFailed = true;
        break;
      }
      const int percent = RenderPercent(mixer.clock(), job.startClock, job.endClock);
      if (listener != nullptr) {
        listener->renderProgress(percent, RenderSamplerText(percent),
                                 RenderStatusText(percent, fileName));
      }
      if (mixer.clock() > job.endClock) break;
    }
    mixer.closeAllStreams();
  }
  if (listener != nullptr) listener->renderStatus(kReadyStatus);
  const bool finished = writer.finish();
  result.dataLength = writer.dataLength();
  result.ok = !writeFailed && finished;
  if (!result.ok) result.error = writer.error();
  return result;
}

}  // namespace davuvi
