#pragma once
// Recovery files: every running copy of the program keeps the Song it has open, while it has
// unsaved changes, in files of its own in the state folder, named "recovery-<pid>-<time>":
//   .mid   the Song as a Standard MIDI File,
//   .name  the path the Song was opened from or saved to (empty for an untitled song),
//   .lock  locked (flock) by the copy from its start to its exit.
// A copy that ends without its exit (a crash, a kill, a power cut) leaves a lock that nobody
// holds: its song is an orphan, offered at the next start.

#include <chrono>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "core/Result.h"

namespace davuvi {

// The three files of one recovery name.
struct RecoveryPaths {
  std::filesystem::path song;
  std::filesystem::path name;
  std::filesystem::path lock;

  static RecoveryPaths Of(const std::filesystem::path& folder, const std::string& stem);
  // Removes the song and its name; the lock stays.
  void removeSong() const;
};

// This copy's recovery files, its lock held for as long as the slot lives. Destroying the slot
// releases the lock but leaves the files, as a crash would; release() is the normal exit.
class RecoverySlot {
 public:
  // Creates the folder and this copy's lock file, and locks it; the system's reason on failure.
  static Result<RecoverySlot> Claim(const std::filesystem::path& folder);
  ~RecoverySlot();
  RecoverySlot(RecoverySlot&& other) noexcept;
  RecoverySlot& operator=(RecoverySlot&& other) noexcept;

  const RecoveryPaths& paths() const { return paths_; }
  // Replaces the recovery file whole: the name first, then the song, each atomically.
  Status write(std::span<const std::uint8_t> song, const std::string& originalPath);
  void removeSong() const { paths_.removeSong(); }
  // Removes every file, the lock last, and lets the lock go.
  void release();

 private:
  RecoverySlot(RecoveryPaths paths, int lockFd) : paths_(std::move(paths)), lockFd_(lockFd) {}
  RecoveryPaths paths_;
  int lockFd_;
};

// The song another copy left behind, its lock held by this copy while it is being offered:
// another copy starting at the same time does not offer it too. Dropping it lets the lock go and
// keeps the files for the next start.
class OrphanRecovery {
 public:
  OrphanRecovery(RecoveryPaths paths, int lockFd, std::string originalPath,
                 std::filesystem::file_time_type written);
  ~OrphanRecovery();
  OrphanRecovery(OrphanRecovery&& other) noexcept;
  OrphanRecovery& operator=(OrphanRecovery&& other) noexcept;

  const std::filesystem::path& songPath() const { return paths_.song; }
  const std::string& originalPath() const { return originalPath_; }
  std::filesystem::file_time_type written() const { return written_; }

  // Removes its files.
  void discard();
  // Moves its song and name to target's place (a rename: no moment without a recovery file),
  // then removes its lock. False when the rename failed; the orphan is then kept as it was.
  bool adoptInto(const RecoveryPaths& target);

 private:
  void unlock();
  RecoveryPaths paths_;
  int lockFd_;
  std::string originalPath_;
  std::filesystem::file_time_type written_;
};

// The orphans in folder, newest first, each locked by this copy. A lock left without a song (a
// copy that never had unsaved changes) is removed on the way.
std::vector<OrphanRecovery> ClaimOrphans(const std::filesystem::path& folder);

}  // namespace davuvi
