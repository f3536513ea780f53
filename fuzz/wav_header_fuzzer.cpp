// Feeds arbitrary bytes to the .wav readers: the header decoder, the whole-file reader and the wave
// editor's open checks. Each field is read at its own offset, the samples read are the file's
// bytes, and a file the sampler reads is one the wave editor opens.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "sampler/WavFile.h"
#include "sampler/WavFormat.h"
#include "sampler/WaveEditorOpenCheck.h"

namespace {

// The file length the wave editor is told, read from the 8 bytes after the header when there are
// that many, so that lengths far beyond the input (and beyond 4 GiB) are tried too.
std::uint64_t ClaimedFileLength(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < davuvi::kWavHeaderSize + 8) return bytes.size();
  std::uint64_t length = 0;
  for (std::size_t i = 0; i < 8; ++i)
    length |= std::uint64_t{bytes[davuvi::kWavHeaderSize + i]} << (8 * i);
  return length;
}

void CheckEditorOpen(std::span<const std::uint8_t> header, std::uint64_t fileLength) {
  const davuvi::WaveEditorOpenCheck check = davuvi::CheckWaveForEditor(header, fileLength);
  if (!check.ok) {
    if (check.error.empty() || !check.warnings.empty()) std::abort();
    return;
  }
  if (check.channels < 1 || check.channels > 2 || check.warnings.size() > 2) std::abort();
  // The editor works with what the file holds, never with more.
  const std::uint64_t held =
      fileLength > davuvi::kWavHeaderSize ? fileLength - davuvi::kWavHeaderSize : 0;
  if (check.dataLength > held) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);

  davuvi::WavHeader header;
  if (davuvi::DecodeWavHeader(bytes, header)) {
    // Written again, the header differs from the input only in the "fmt " and "data" marks.
    const auto image = davuvi::EncodeWavHeader(header);
    for (std::size_t i = 0; i < image.size(); ++i) {
      const bool mark = (i >= 12 && i < 16) || (i >= 36 && i < 40);
      if (!mark && image[i] != bytes[i]) std::abort();
    }
  }

  const davuvi::WavFileData file = davuvi::DecodeWavFile(bytes);
  if (file.error == davuvi::WavReadError::None) {
    const std::size_t held = size - davuvi::kWavHeaderSize;
    // Whole frames of what the header claims, never more than the file holds.
    const std::size_t frameBytes = 2u * file.header.channels;
    const std::size_t length = std::min<std::uint64_t>(file.header.dataLengthFromRiff(), held);
    const std::size_t expected = (length - length % frameBytes) / 2;
    if (file.samples.size() != expected) std::abort();
    const auto written = davuvi::EncodeWavFile(file.header.channels, file.samples);
    if (std::memcmp(written.data() + davuvi::kWavHeaderSize, data + davuvi::kWavHeaderSize,
                    written.size() - davuvi::kWavHeaderSize) != 0)
      std::abort();
    // What the sampler reads, the wave editor opens.
    const davuvi::WaveEditorOpenCheck check = davuvi::CheckWaveForEditor(bytes, size);
    if (!check.ok || check.channels != file.header.channels) std::abort();
  }

  CheckEditorOpen(bytes, size);
  CheckEditorOpen(bytes.first(std::min<std::size_t>(size, davuvi::kWavHeaderSize)),
                  ClaimedFileLength(bytes));
  return 0;
}
