#pragma once
// Where the stream mixer gets the sample data of its streams: 64 KB blocks of a .wav's sample
// data, asked for by slot and block number. The mixer never opens or reads a file itself, so that
// it can run inside an audio callback with a source that reads ahead on a thread of its own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "sampler/WaveOnStream.h"

namespace davuvi {

inline constexpr int kStreamSlots = 64;
inline constexpr std::size_t kStreamBlockBytes = 65536;
inline constexpr int kBlockNotReady = -1;

class StreamBlockSource {
 public:
  virtual ~StreamBlockSource() = default;

  // The mixer starts record recordIndex of its list in slot (0..63). False when the stream's data
  // cannot be had; the slot then stays free and the stream is not played.
  virtual bool openStream(int slot, std::size_t recordIndex, const WaveOnStream& record) = 0;

  // Fills out (kStreamBlockBytes) with block `block` of the slot's sample data, the 64 KB from
  // file byte 44 + block x 65536, zeros beyond the data. Gives the number of bytes that are
  // sample data, or kBlockNotReady when the block has not been read yet (the mixer asks again on
  // the next frame and plays silence meanwhile).
  virtual int readBlock(int slot, std::int32_t block, std::span<std::uint8_t> out) = 0;

  // The slot's stream ended or the mixer stopped.
  virtual void closeStream(int slot) = 0;

  // Told after every mix call: the index of the next record the mixer will look at and its output
  // clock. Sources that read ahead use it to open streams before they are due.
  virtual void mixerProgress(std::size_t /*nextRecord*/, std::int64_t /*clock*/) {}
};

// The file descriptor of an open .wav, closed with the object.
class WaveFileHandle {
 public:
  WaveFileHandle() = default;
  explicit WaveFileHandle(int fd) : fd_(fd) {}
  ~WaveFileHandle() { reset(); }
  WaveFileHandle(WaveFileHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  WaveFileHandle& operator=(WaveFileHandle&& other) noexcept;
  WaveFileHandle(const WaveFileHandle&) = delete;
  WaveFileHandle& operator=(const WaveFileHandle&) = delete;

  static WaveFileHandle OpenForReading(const char* fileName);
  bool isOpen() const { return fd_ >= 0; }
  void reset();

  // Reads block `block` of sample data (limited to dataLength bytes of data) into out and zeros
  // the rest; gives the bytes of sample data read.
  int readDataBlock(std::int32_t block, std::int64_t dataLength, std::span<std::uint8_t> out) const;

 private:
  int fd_ = -1;
};

// Reads each block from its file when the mixer asks for it: for rendering, where the mixer is not
// paced by an audio device and may wait for the disk.
class FileBlockSource final : public StreamBlockSource {
 public:
  bool openStream(int slot, std::size_t recordIndex, const WaveOnStream& record) override;
  int readBlock(int slot, std::int32_t block, std::span<std::uint8_t> out) override;
  void closeStream(int slot) override;

 private:
  struct OpenStream {
    WaveFileHandle file;
    std::int64_t dataLength = 0;
  };
  std::array<OpenStream, kStreamSlots> slots_;
};

}  // namespace davuvi
