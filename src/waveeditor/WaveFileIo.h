#pragma once
// The wave editor's only way to touch files: read, write, resize, reserve and flush by offset.
// Every operation of the editor goes through a WaveFileSystem, so a test can hand it files that
// fail at a chosen write and see the operation undo what it did.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "core/Result.h"

namespace davuvi {

class WaveFileIo {
 public:
  virtual ~WaveFileIo() = default;

  // Exactly out.size() bytes from offset, or the reason they could not be read.
  virtual Status readAt(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
  // All of bytes at offset, or the reason (a full disk: "No space left on device").
  virtual Status writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
  // Cuts or extends (with zeros) the file to size bytes.
  virtual Status resize(std::uint64_t size) = 0;
  // Makes sure the disk holds room for size bytes, so that writes up to there cannot run out of
  // space later; the file's length does not change.
  virtual Status reserve(std::uint64_t size) = 0;
  // Waits until what was written is on the disk.
  virtual Status sync() = 0;
  virtual std::uint64_t size() const = 0;
};

enum class WaveOpenMode {
  ReadWrite,  // an existing file, for editing in place
  Read,       // an existing file, read only
  Create,     // a new file or an existing one emptied
};

class WaveFileSystem {
 public:
  virtual ~WaveFileSystem() = default;
  // Opens regular files only: a folder, a FIFO or a device does not open.
  virtual Result<std::unique_ptr<WaveFileIo>> open(const std::filesystem::path& path,
                                                   WaveOpenMode mode) = 0;
};

// The real files of the system.
WaveFileSystem& SystemWaveFiles();

}  // namespace davuvi
