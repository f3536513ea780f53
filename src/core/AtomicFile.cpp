/*
 * Replaces a file by writing the bytes to a hidden file with a unique name in the target's folder,
 * giving it the old file's permissions, flushing it, and renaming it over the target. The folder
 * is then flushed as well. A symbolic link is resolved first, so the file it points to is the one
 * replaced. Any failure before the rename deletes the hidden file and returns the system's error
 * text.
 */
#include "core/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace davuvi {

namespace {

FileWriteResult SystemFailure(int error) {
  return Failure(std::string(std::strerror(error)));
}

std::filesystem::path ResolveLink(const std::filesystem::path& path) {
  std::error_code error;
  // Only links are resolved; if weakly_canonical fails, the link path itself is used, so the
  // rename then replaces the link.
  if (!std::filesystem::is_symlink(path, error)) return path;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
  return error ? path : resolved;
}

}  // namespace

FileWriteResult ReplaceFileAtomically(const std::filesystem::path& path,
                                      std::span<const std::uint8_t> bytes, unsigned newFileMode) {
  // Shared by every call in the process, so two saves from one process never pick the same name,
  // e.g. ".song.mid.saving-4242-0" then "-1".
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path target = ResolveLink(path);
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  // A hidden name beside the target, unique to this process and call.
  std::string name = ".";
  name += target.filename().string();
  name += ".saving-";
  name += std::to_string(::getpid());
  name += '-';
  name += std::to_string(counter++);
  const std::filesystem::path temporary = folder / name;

  // O_EXCL makes the open fail rather than reuse a file that already has this name; the kernel
  // applies the umask to newFileMode.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newFileMode);
  if (fd < 0) return SystemFailure(errno);
  // Closes the descriptor and deletes the partial file, so a failed save leaves only the untouched
  // target.
  const auto abandon = [&](int error) {
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    return SystemFailure(error);
  };

  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      // An interrupted write is retried; a short write moves written forward and the loop sends
      // the rest.
      if (errno == EINTR) continue;
      return abandon(errno);
    }
    written += static_cast<std::size_t>(n);
  }
  struct stat old {};
  // When the target exists, its permission bits (07777 drops the file-type bits) replace the
  // creation mode; when stat fails, newFileMode stays.
  if (::stat(target.c_str(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0)
    return abandon(errno);
  if (::fsync(fd) != 0) return abandon(errno);
  // A failed close can report a delayed write error, so it counts as failure; abandon is not used
  // because fd is already closed.
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return SystemFailure(error);
  }
  // The hidden file sits in the same folder so that rename stays on one filesystem and swaps the
  // target in a single step.
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return SystemFailure(error);
  }
  // The rename itself reaches the disk with the folder.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  // Errors while flushing the folder are ignored, because the target has already been replaced.
  return {};
}

}  // namespace davuvi
