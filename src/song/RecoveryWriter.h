#pragma once
// Writes this copy's recovery file on a thread of its own, so a slow or full disk never holds up
// the windows: the Song is handed over as a copy, encoded there, and written only when its bytes
// (or its path) differ from those written last. One job runs at a time; a newer job replaces one
// that has not begun.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/Result.h"
#include "song/RecoveryFile.h"
#include "song/Song.h"

namespace davuvi {

class RecoveryWriter {
 public:
  // Told, on the writer's thread, the outcome of every write it tried.
  using Listener = std::function<void(const Status&)>;

  RecoveryWriter(RecoverySlot slot, Listener listener);
  // Finishes the job under way, drops a waiting one and leaves the files, as a crash would.
  ~RecoveryWriter();
  RecoveryWriter(const RecoveryWriter&) = delete;
  RecoveryWriter& operator=(const RecoveryWriter&) = delete;

  // Writes song unless it is what the file already holds.
  void save(std::shared_ptr<const Song> song);
  // Removes the recovery file, after the write under way.
  void discard();
  // Waits until no job waits or runs.
  void waitIdle();
  // The normal exit: waits for the job under way, then removes every file and lets the lock go.
  void release();

  const RecoveryPaths& paths() const { return slot_.paths(); }

 private:
  // A Song to write, or none to remove the file.
  struct Job {
    std::shared_ptr<const Song> song;
  };
  void run();
  void carryOut(const Job& job);
  void stop();

  RecoverySlot slot_;
  Listener listener_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::optional<Job> pending_;
  bool busy_ = false;
  bool stopping_ = false;
  // What the file holds, as the writer's thread last wrote it.
  std::vector<std::uint8_t> writtenBytes_;
  std::string writtenPath_;
  bool written_ = false;
  std::thread thread_;
};

}  // namespace davuvi
