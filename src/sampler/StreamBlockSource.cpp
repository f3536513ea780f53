/*
 * Reads WaveOn sample data from .wav files in fixed blocks with positioned reads, which share no
 * file offset. WaveFileHandle owns one descriptor; FileBlockSource keeps one per stream slot,
 * opened by openStream, read by readBlock and closed by closeStream.
 */
#include "sampler/StreamBlockSource.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "sampler/RegularFile.h"
#include "sampler/WavFormat.h"

namespace davuvi {

// Closes its own descriptor before taking the other's; a self-move changes nothing.
WaveFileHandle& WaveFileHandle::operator=(WaveFileHandle&& other) noexcept {
  if (this != &other) {
    reset();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

WaveFileHandle WaveFileHandle::OpenForReading(const char* fileName) {
  return WaveFileHandle(OpenRegularFile(fileName));
}

void WaveFileHandle::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int WaveFileHandle::readDataBlock(std::int32_t block, std::int64_t dataLength,
                                  std::span<std::uint8_t> out) const {
  const std::int64_t blockStart = std::int64_t{block} * static_cast<std::int64_t>(out.size());
  // Bytes of data in this block: dataLength 100000, block 1 of 65536 bytes starts at 65536, so
  // 34464 bytes are read and the rest zeroed. A block past the end reads nothing.
  const std::int64_t wanted =
      std::clamp<std::int64_t>(dataLength - blockStart, 0, static_cast<std::int64_t>(out.size()));
  std::size_t got = 0;
  // A negative block or a closed file reads nothing and leaves out all zeros.
  while (fd_ >= 0 && block >= 0 && got < static_cast<std::size_t>(wanted)) {
    const ssize_t n = ::pread(fd_, out.data() + got, static_cast<std::size_t>(wanted) - got,
                              static_cast<off_t>(kWavHeaderSize + blockStart + got));
    // An interrupted read is retried from the same offset.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // a file shorter than its header says: the rest is silence
    got += static_cast<std::size_t>(n);
  }
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(got), out.end(), std::uint8_t{0});
  return static_cast<int>(got);
}

bool FileBlockSource::openStream(int slot, std::size_t, const WaveOnStream& record) {
  OpenStream& stream = slots_[static_cast<std::size_t>(slot)];
  stream.file = WaveFileHandle::OpenForReading(record.fileName.c_str());
  stream.dataLength = record.dataLength;
  // False when the open failed; the slot's handle then stays closed and reads give zeros.
  return stream.file.isOpen();
}

int FileBlockSource::readBlock(int slot, std::int32_t block, std::span<std::uint8_t> out) {
  const OpenStream& stream = slots_[static_cast<std::size_t>(slot)];
  return stream.file.readDataBlock(block, stream.dataLength, out);
}

void FileBlockSource::closeStream(int slot) {
  slots_[static_cast<std::size_t>(slot)].file.reset();
}

}  // namespace davuvi
