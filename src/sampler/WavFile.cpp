/*
 * Reads and writes whole 16-bit .wav images, and reads byte ranges of a regular file for
 * streaming. ReadWavFile opens a WavFileReader, loads the whole file and passes the image to
 * DecodeWavFile, which lets InspectWav judge the header before it unpacks the held samples.
 * Writing builds a canonical image and replaces the file in one step.
 */
#include "sampler/WavFile.h"

#include <unistd.h>

#include <algorithm>
#include <limits>

#include "sampler/RegularFile.h"

namespace davuvi {

bool WavFileReader::open(const std::filesystem::path& path) {
  // Closing first means a failed open leaves the reader closed, not still on the previous file.
  file_.reset();
  const int fd = OpenRegularFile(path);
  if (fd < 0) return false;
  file_.reset(::fdopen(fd, "rb"));
  // When fdopen fails no FILE owns the descriptor yet, so it has to be closed here.
  if (!file_) ::close(fd);
  return file_ != nullptr;
}

std::size_t WavFileReader::readAt(std::uint64_t offset, std::span<std::uint8_t> out) {
  if (!file_ || out.empty()) return 0;
  // An offset beyond off_t would not survive the cast.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return 0;
  if (fseeko(file_.get(), static_cast<off_t>(offset), SEEK_SET) != 0) return 0;
  return std::fread(out.data(), 1, out.size(), file_.get());
}

std::uint64_t WavFileReader::fileSize() {
  if (!file_ || fseeko(file_.get(), 0, SEEK_END) != 0) return 0;
  const off_t size = ftello(file_.get());
  return size < 0 ? 0 : static_cast<std::uint64_t>(size);
}

WavFileData DecodeWavFile(std::span<const std::uint8_t> image) {
  WavFileData result;
  const WavLayout layout = InspectWav(image, image.size());
  result.header = layout.header;
  switch (layout.problem) {
    case WavProblem::None:
      break;
    case WavProblem::NotAWave:
      result.error = WavReadError::NotAWave;
      return result;
    case WavProblem::NotSupported:
      result.error = WavReadError::NotSupported;
      return result;
    case WavProblem::DataNotAt44:
      result.error = WavReadError::DataNotAt44;
      return result;
  }
  const auto data = image.subspan(kWavHeaderSize);
  // The image size serves as the file size, so heldLength, in whole frames, never runs past the
  // image; halving it gives the count of 16-bit samples.
  result.samples.resize(layout.heldLength / 2);
  for (std::size_t i = 0; i < result.samples.size(); ++i)
    result.samples[i] = static_cast<std::int16_t>(data[2 * i] | data[2 * i + 1] << 8);
  return result;
}

WavFileData ReadWavFile(const std::filesystem::path& path) {
  WavFileReader reader;
  if (!reader.open(path)) {
    WavFileData result;
    result.error = WavReadError::CannotOpen;
    return result;
  }
  std::vector<std::uint8_t> image(reader.fileSize());
  // A short read shrinks the image to what arrived; an empty or unreadable file leaves it empty,
  // which InspectWav reports as NotAWave.
  image.resize(reader.readAt(0, image));
  return DecodeWavFile(image);
}

std::vector<std::uint8_t> EncodeWavFile(std::uint16_t channels,
                                        std::span<const std::int16_t> samples) {
  const auto dataLength = static_cast<std::uint32_t>(samples.size() * 2);
  const auto header = EncodeWavHeader(MakeWavHeader(channels, dataLength));
  std::vector<std::uint8_t> bytes(header.begin(), header.end());
  bytes.reserve(header.size() + dataLength);
  for (const std::int16_t sample : samples) {
    // Through uint16 so the two's-complement bytes come out low byte first: -2 gives 0xFE, then
    // 0xFF.
    const auto value = static_cast<std::uint16_t>(sample);
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  return bytes;
}

FileWriteResult WriteWavFile(const std::filesystem::path& path, std::uint16_t channels,
                             std::span<const std::int16_t> samples) {
  return ReplaceFileAtomically(path, EncodeWavFile(channels, samples));
}

}  // namespace davuvi
