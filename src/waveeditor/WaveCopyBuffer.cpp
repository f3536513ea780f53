/*
 * Keeps the shared copy buffer file in step with its channel count, length and overview. fill
 * copies a range of a source file into the buffer block by block. convert rewrites the buffer into
 * a sibling file with the other channel count and renames that file over the buffer. samples reads
 * the whole buffer back as 16-bit samples. fill and convert set length_ and the overview to
 * describe the file only after all their work has succeeded, and fill truncates the buffer when it
 * stops early.
 */
#include "waveeditor/WaveCopyBuffer.h"

#include <cstring>
#include <string>
#include <system_error>

#include "sampler/WaveEditorOpenCheck.h"
#include "waveeditor/WaveSampleMath.h"

namespace davuvi {

WaveOutcome WaveCopyBuffer::fill(WaveFileIo& source, std::uint64_t offset, std::uint32_t length,
                                 std::uint16_t channels, Prompter& prompter,
                                 WaveProgress& progress) {
  // The buffer reads as empty until the copy completes, so a failure or Cancel leaves length_ at 0
  // and the file truncated.
  channels_ = channels;
  length_ = 0;
  overview_.reset(channels, 0);
  auto opened = files_.open(file_, WaveOpenMode::Create);
  if (!opened) {
    prompter.showMessage("Can't create " + file_.string(), kWaveEditorCaption, Icon::Error);
    return WaveOutcome::Failed;
  }
  WaveFileIo& buffer = **opened;
  progress.begin(" Filling copy buffer ...");
  std::vector<std::uint8_t> block(kWaveBlockBytes);
  // done counts bytes of the buffer, which is also where each block is written; the matching
  // source block starts at offset + done.
  for (std::uint32_t done = 0; done < length;) {
    const std::uint32_t size = std::min(kWaveBlockBytes, length - done);
    Status status = source.readAt(offset + done, {block.data(), size});
    if (status) status = buffer.writeAt(done, {block.data(), size});
    if (!status) {
      progress.end();
      (void)buffer.resize(0);
      prompter.showMessage("Can't create " + file_.string() + "\n\n" + status.error(),
                           kWaveEditorCaption, Icon::Error);
      return WaveOutcome::Failed;
    }
    done += size;
    if (!progress.advance(done, length)) {
      progress.end();
      (void)buffer.resize(0);
      return WaveOutcome::Cancelled;
    }
  }
  progress.end();
  length_ = length;
  overview_.reset(channels, length);
  // The overview is read back from the buffer so that it shows what the buffer holds.
  (void)overview_.refresh(buffer, 0, length, 0);
  return WaveOutcome::Done;
}

WaveOutcome WaveCopyBuffer::convert(std::uint16_t channels, Prompter& prompter,
                                    WaveProgress& progress) {
  // There is nothing to rewrite here: an empty buffer only records the new channel count.
  if (channels == channels_ || empty()) {
    channels_ = channels;
    return WaveOutcome::Done;
  }
  std::filesystem::path converted = file_;
  converted += ".converting";
  auto in = files_.open(file_, WaveOpenMode::Read);
  auto out = files_.open(converted, WaveOpenMode::Create);
  if (!in || !out) {
    prompter.showMessage("Can't create " + converted.string(), kWaveEditorCaption, Icon::Error);
    return WaveOutcome::Failed;
  }
  const bool toStereo = channels == 2;
  progress.begin(toStereo ? " Converting to stereo ..." : " Converting to mono ...");
  // Whole stereo frames per block.
  const std::uint32_t inFrame = 2u * channels_;
  // A trailing part frame is dropped: with stereo input and a length of 10, inFrame is 4 and
  // usable is 8.
  const std::uint32_t usable = length_ - length_ % inFrame;
  std::vector<std::uint8_t> bytes(kWaveBlockBytes);
  std::vector<std::int16_t> samples;
  std::uint64_t written = 0;
  // Closes and deletes the half-written sibling; the buffer file is untouched, so it keeps its old
  // contents and channel count.
  const auto abandon = [&](WaveOutcome outcome, const std::string& reason) {
    progress.end();
    out->reset();
    std::error_code error;
    std::filesystem::remove(converted, error);
    if (outcome == WaveOutcome::Failed)
      prompter.showMessage("Can't create " + converted.string() + "\n\n" + reason,
                           kWaveEditorCaption, Icon::Error);
    return outcome;
  };
  for (std::uint32_t done = 0; done < usable;) {
    // Each block holds a whole number of input frames, so no frame is split between two
    // conversions.
    const std::uint32_t size = std::min(kWaveBlockBytes - kWaveBlockBytes % inFrame, usable - done);
    if (Status read = (*in)->readAt(done, {bytes.data(), size}); !read)
      return abandon(WaveOutcome::Failed, read.error());
    samples.resize(size / 2);
    std::memcpy(samples.data(), bytes.data(), size);
    const std::vector<std::int16_t> result =
        toStereo ? MonoToStereo(samples) : StereoToMono(samples);
    const auto* resultBytes = reinterpret_cast<const std::uint8_t*>(result.data());
    if (Status write = (*out)->writeAt(written, {resultBytes, result.size() * 2}); !write)
      return abandon(WaveOutcome::Failed, write.error());
    // The output advances by what the conversion produced, which differs from size: half of it for
    // mono, twice it for stereo.
    written += result.size() * 2;
    done += size;
    if (!progress.advance(done, usable)) return abandon(WaveOutcome::Cancelled, {});
  }
  progress.end();
  // Both files are closed before the rename replaces the buffer with the converted file.
  in->reset();
  out->reset();
  std::error_code error;
  std::filesystem::rename(converted, file_, error);
  if (error) {
    prompter.showMessage("Can't create " + file_.string() + "\n\n" + error.message(),
                         kWaveEditorCaption, Icon::Error);
    std::filesystem::remove(converted, error);
    return WaveOutcome::Failed;
  }
  channels_ = channels;
  length_ = static_cast<std::uint32_t>(written);
  overview_.reset(channels_, length_);
  if (auto reread = files_.open(file_, WaveOpenMode::Read))
    (void)overview_.refresh(**reread, 0, length_, 0);
  return WaveOutcome::Done;
}

Result<std::vector<std::int16_t>> WaveCopyBuffer::samples() const {
  auto in = files_.open(file_, WaveOpenMode::Read);
  if (!in) return Failure("Can't open " + file_.string());
  // length_ / 2 samples are read, since the buffer is raw 16-bit data with no header.
  std::vector<std::int16_t> result(length_ / 2);
  if (Status read =
          (*in)->readAt(0, {reinterpret_cast<std::uint8_t*>(result.data()), result.size() * 2});
      !read)
    return Failure(read.error());
  return result;
}

}  // namespace davuvi
