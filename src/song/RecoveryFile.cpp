/*
 * Gives each running copy a uniquely named lock file and holds an flock on it for as long as its
 * RecoverySlot lives, and finds the recovery files of copies that ended without release(). The
 * lock file is how the program finds recovery files at all: ClaimOrphans looks only for lock
 * files, so a lock nobody holds marks an orphan. It locks each orphan in turn, and the caller then
 * discards it or renames its files into this copy's own paths. Recovery files are replaced
 * atomically, and locks are removed last.
 */
#include "song/RecoveryFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include "core/AtomicFile.h"

namespace davuvi {
namespace {

constexpr std::string_view kPrefix = "recovery-";
constexpr std::string_view kLockSuffix = ".lock";

std::string SystemReason(int error) {
  return std::string(std::strerror(error));
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  // A missing or unreadable name file gives an empty string, which is the same as an untitled
  // song.
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Whether the open lock file is still the one at path: a copy that removes its files unlinks the
// lock while another copy may have it open.
bool StillLinked(int fd, const std::filesystem::path& path) {
  // A successful flock may be on a file that another copy unlinked after this copy opened it.
  // Comparing device and inode with what the path names now catches that case.
  struct stat opened {};
  struct stat linked {};
  return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &linked) == 0 &&
         opened.st_dev == linked.st_dev && opened.st_ino == linked.st_ino;
}

}  // namespace

RecoveryPaths RecoveryPaths::Of(const std::filesystem::path& folder, const std::string& stem) {
  // For example, the stem "recovery-42-1000" gives recovery-42-1000.mid, .name and .lock in
  // folder.
  return {folder / (stem + ".mid"), folder / (stem + ".name"),
          folder / (stem + std::string(kLockSuffix))};
}

void RecoveryPaths::removeSong() const {
  // Errors are ignored, so a file that is already gone is not a failure.
  std::error_code ignored;
  std::filesystem::remove(song, ignored);
  std::filesystem::remove(name, ignored);
}

Result<RecoverySlot> RecoverySlot::Claim(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return Failure(error.message());
  // A millisecond stamp added to the pid keeps a reused pid from colliding with files left by an
  // earlier run.
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  for (int attempt = 0;; ++attempt) {
    std::string stem =
        std::string(kPrefix) + std::to_string(::getpid()) + '-' + std::to_string(now + attempt);
    RecoveryPaths paths = RecoveryPaths::Of(folder, stem);
    // With O_EXCL the open fails on an existing name. The loop then tries the next stamp: attempt
    // 3 uses now+3. After attempt 100 it gives up with the system's reason.
    const int fd = ::open(paths.lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST && attempt < 100) continue;
      return Failure(SystemReason(errno));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      // errno is saved before close and unlink, which may overwrite it.
      const int reason = errno;
      ::close(fd);
      ::unlink(paths.lock.c_str());
      return Failure(SystemReason(reason));
    }
    return RecoverySlot(std::move(paths), fd);
  }
}

RecoverySlot::~RecoverySlot() {
  // Closing the descriptor drops the flock but keeps the files, so the next start finds them as an
  // orphan.
  if (lockFd_ >= 0) ::close(lockFd_);
}

RecoverySlot::RecoverySlot(RecoverySlot&& other) noexcept
    : paths_(std::move(other.paths_)), lockFd_(std::exchange(other.lockFd_, -1)) {}

RecoverySlot& RecoverySlot::operator=(RecoverySlot&& other) noexcept {
  if (this != &other) {
    // The slot's own lock is closed before it takes the other's; otherwise the descriptor would
    // leak and its lock would stay held.
    if (lockFd_ >= 0) ::close(lockFd_);
    paths_ = std::move(other.paths_);
    lockFd_ = std::exchange(other.lockFd_, -1);
  }
  return *this;
}

Status RecoverySlot::write(std::span<const std::uint8_t> song, const std::string& originalPath) {
  const auto* name = reinterpret_cast<const std::uint8_t*>(originalPath.data());
  // If writing the name fails, the song file is left as it was and the error is returned.
  if (Status written = ReplaceFileAtomically(paths_.name, {name, originalPath.size()}, 0600);
      !written)
    return written;
  return ReplaceFileAtomically(paths_.song, song, 0600);
}

void RecoverySlot::release() {
  removeSong();
  std::error_code ignored;
  // The lock goes last, because a song left without its lock would never be found by ClaimOrphans.
  std::filesystem::remove(paths_.lock, ignored);
  if (lockFd_ >= 0) ::close(lockFd_);
  lockFd_ = -1;
}

OrphanRecovery::OrphanRecovery(RecoveryPaths paths, int lockFd, std::string originalPath,
                               std::filesystem::file_time_type written)
    : paths_(std::move(paths)),
      lockFd_(lockFd),
      originalPath_(std::move(originalPath)),
      written_(written) {}

OrphanRecovery::~OrphanRecovery() {
  unlock();
}

OrphanRecovery::OrphanRecovery(OrphanRecovery&& other) noexcept
    : paths_(std::move(other.paths_)),
      lockFd_(std::exchange(other.lockFd_, -1)),
      originalPath_(std::move(other.originalPath_)),
      written_(other.written_) {}

OrphanRecovery& OrphanRecovery::operator=(OrphanRecovery&& other) noexcept {
  if (this != &other) {
    unlock();
    paths_ = std::move(other.paths_);
    lockFd_ = std::exchange(other.lockFd_, -1);
    originalPath_ = std::move(other.originalPath_);
    written_ = other.written_;
  }
  return *this;
}

void OrphanRecovery::unlock() {
  if (lockFd_ >= 0) ::close(lockFd_);
  lockFd_ = -1;
}

void OrphanRecovery::discard() {
  paths_.removeSong();
  std::error_code ignored;
  std::filesystem::remove(paths_.lock, ignored);
  unlock();
}

bool OrphanRecovery::adoptInto(const RecoveryPaths& target) {
  std::error_code error;
  std::filesystem::rename(paths_.song, target.song, error);
  if (error) return false;
  std::filesystem::rename(paths_.name, target.name, error);
  // A name that could not be moved is removed at target, so target never pairs this song with an
  // older name. Errors after the song's rename still return true.
  if (error) std::filesystem::remove(target.name, error);
  std::filesystem::remove(paths_.lock, error);
  unlock();
  return true;
}

std::vector<OrphanRecovery> ClaimOrphans(const std::filesystem::path& folder) {
  std::vector<OrphanRecovery> orphans;
  std::error_code error;
  // If the folder can't be read, the iterator starts at its end and no orphans are returned.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string file = entry.path().filename().string();
    if (!file.starts_with(kPrefix) || !file.ends_with(kLockSuffix)) continue;
    const std::string stem = file.substr(0, file.size() - kLockSuffix.size());
    RecoveryPaths paths = RecoveryPaths::Of(folder, stem);
    // There is no O_CREAT here, so a lock removed in the meantime is simply skipped.
    const int fd = ::open(paths.lock.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) continue;
    // A lock held is a copy that still runs.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !StillLinked(fd, paths.lock)) {
      ::close(fd);
      continue;
    }
    std::error_code missing;
    const auto written = std::filesystem::last_write_time(paths.song, missing);
    // No song file means the copy never had unsaved changes, so only its lock is cleaned up.
    if (missing) {
      paths.removeSong();
      std::filesystem::remove(paths.lock, missing);
      ::close(fd);
      continue;
    }
    std::string originalPath = ReadText(paths.name);
    // The orphan takes over fd and keeps the lock until it is discarded, adopted or destroyed.
    orphans.emplace_back(std::move(paths), fd, std::move(originalPath), written);
  }
  std::sort(orphans.begin(), orphans.end(),
            [](const auto& a, const auto& b) { return a.written() > b.written(); });
  return orphans;
}

}  // namespace davuvi
