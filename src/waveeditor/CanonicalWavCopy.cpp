/*
 * Writes a copy of a .wav that holds the 44-byte header followed only by the bytes of the source's
 * data chunk. FindWavChunks lets the chunk finder read a WaveFileIo through readAt and size.
 * WriteCanonicalWavCopy opens the source and locates its chunks, then creates the target, reserves
 * its full size, writes the header and the samples block by block, and syncs. Once the target
 * exists, any failure drops its handle and deletes the partial copy.
 */
#include "waveeditor/CanonicalWavCopy.h"

#include <system_error>
#include <vector>

#include "waveeditor/WaveOutcome.h"

namespace davuvi {

std::filesystem::path CanonicalCopyPath(const std::filesystem::path& original) {
  std::filesystem::path copy = original;
  // stem() drops only the last extension, so "take.wav" becomes "take.canonical.wav" and "a.b.wav"
  // becomes "a.b.canonical.wav".
  copy.replace_filename(original.stem().string() + ".canonical" + original.extension().string());
  return copy;
}

WavChunks FindWavChunks(WaveFileIo& file) {
  return FindWavChunks(
      [&file](std::uint64_t offset, std::span<std::uint8_t> out) {
        return file.readAt(offset, out).ok();
      },
      file.size());
}

Status WriteCanonicalWavCopy(WaveFileSystem& files, const std::filesystem::path& original,
                             const std::filesystem::path& copy) {
  std::error_code error;
  // An error from exists() is not reported and is treated as the copy being absent.
  if (std::filesystem::exists(copy, error)) return Failure(copy.string() + " exists already.");
  auto source = files.open(original, WaveOpenMode::Read);
  if (!source) return Failure(source.error());
  const WavChunks chunks = FindWavChunks(**source);
  if (!chunks.found) return Failure("No sample data found in " + original.string());
  auto target = files.open(copy, WaveOpenMode::Create);
  if (!target) return Failure(target.error());
  const auto abandon = [&](const Status& status) {
    // The target's handle is released before the file is removed.
    target->reset();
    std::filesystem::remove(copy, error);
    return status;
  };
  const std::uint32_t length = chunks.dataLength;
  if (Status reserved = (*target)->reserve(kWavHeaderSize + length); !reserved)
    return abandon(reserved);
  // The header is built only from the source's channel count and data length; no other field of
  // its format is passed.
  WavHeader header = MakeWavHeader(chunks.format.channels, length);
  if (Status written = (*target)->writeAt(0, EncodeWavHeader(header)); !written)
    return abandon(written);
  std::vector<std::uint8_t> block(kWaveBlockBytes);
  for (std::uint32_t done = 0; done < length;) {
    // Each block is kWaveBlockBytes long, except the last one, which holds only the remainder of
    // length.
    const std::uint32_t size = std::min(kWaveBlockBytes, length - done);
    Status status = (*source)->readAt(chunks.dataOffset + done, {block.data(), size});
    if (status) status = (*target)->writeAt(kWavHeaderSize + done, {block.data(), size});
    if (!status) return abandon(status);
    done += size;
  }
  if (Status synced = (*target)->sync(); !synced) return abandon(synced);
  return {};
}

}  // namespace davuvi
