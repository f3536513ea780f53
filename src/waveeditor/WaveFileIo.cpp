/*
 * Gives the wave editor real files through POSIX calls. SystemFiles opens a path as a regular file
 * and hands back a PosixFileIo that owns the descriptor. PosixFileIo reads and writes by offset,
 * retrying interrupted and partial calls, and keeps the file's length in size_ so size() needs no
 * system call. System errors become Failure values carrying the system's message.
 */
#include "waveeditor/WaveFileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace davuvi {
namespace {

// Turns an errno value into a failure carrying the system's text for it.
Status SystemFailure(int error) {
  return Failure(std::string(std::strerror(error)));
}

class PosixFileIo final : public WaveFileIo {
 public:
  PosixFileIo(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  ~PosixFileIo() override { ::close(fd_); }
  PosixFileIo(const PosixFileIo&) = delete;
  PosixFileIo& operator=(const PosixFileIo&) = delete;

  Status readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    std::size_t got = 0;
    // Loops until every byte is read. A short read goes on from where it stopped, an interrupted
    // call is retried, and zero bytes means the file ended before the range did.
    while (got < out.size()) {
      const ssize_t n =
          ::pread(fd_, out.data() + got, out.size() - got, static_cast<off_t>(offset + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return SystemFailure(errno);
      if (n == 0) return Failure("Unexpected end of file");
      got += static_cast<std::size_t>(n);
    }
    return {};
  }

  Status writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    std::size_t put = 0;
    while (put < bytes.size()) {
      const ssize_t n =
          ::pwrite(fd_, bytes.data() + put, bytes.size() - put, static_cast<off_t>(offset + put));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return SystemFailure(errno);
      put += static_cast<std::size_t>(n);
    }
    // Writing past the end lengthens the file, so size_ follows the furthest byte written.
    if (offset + put > size_) size_ = offset + put;
    return {};
  }

  Status resize(std::uint64_t size) override {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return SystemFailure(errno);
    size_ = size;
    return {};
  }

  Status reserve(std::uint64_t size) override {
    if (size <= size_) return {};
    // posix_fallocate returns its error number instead of setting errno.
    const int error = ::posix_fallocate(fd_, 0, static_cast<off_t>(size));
    // A file system without allocation support still writes; only a full disk refuses.
    if (error == 0 || error == EOPNOTSUPP || error == EINVAL) return {};
    return SystemFailure(error);
  }

  Status sync() override {
    if (::fdatasync(fd_) != 0) return SystemFailure(errno);
    return {};
  }

  std::uint64_t size() const override { return size_; }

 private:
  int fd_;
  std::uint64_t size_;
};

class SystemFiles final : public WaveFileSystem {
 public:
  Result<std::unique_ptr<WaveFileIo>> open(const std::filesystem::path& path,
                                           WaveOpenMode mode) override {
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (mode) {
      case WaveOpenMode::ReadWrite:
        flags |= O_RDWR;
        break;
      case WaveOpenMode::Read:
        flags |= O_RDONLY;
        break;
      case WaveOpenMode::Create:
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        break;
    }
    // O_NONBLOCK: opening a FIFO must not wait for a writer; fstat then refuses it.
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return Failure(std::string(std::strerror(errno)));
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
      ::close(fd);
      return Failure("Not a regular file");
    }
    const int fileFlags = ::fcntl(fd, F_GETFL);
    // Blocking mode is restored after the check, so reads and writes wait for the disk; a failed
    // fcntl is ignored.
    if (fileFlags >= 0) ::fcntl(fd, F_SETFL, fileFlags & ~O_NONBLOCK);
    return std::unique_ptr<WaveFileIo>(
        std::make_unique<PosixFileIo>(fd, static_cast<std::uint64_t>(status.st_size)));
  }
};

}  // namespace

WaveFileSystem& SystemWaveFiles() {
  // One object for the whole program, made on first use.
  static SystemFiles files;
  return files;
}

}  // namespace davuvi
