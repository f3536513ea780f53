/*
 * Runs one worker thread that takes the pending job under the mutex, drops the lock while it
 * encodes and writes, then reports the Status to the listener. save and discard overwrite the
 * single pending slot and wake the worker, so only the newest request waiting is kept. waitIdle
 * sleeps on idle_ until nothing is pending or running, and stop sets stopping_, drops any waiting
 * job and joins. The bytes and path of the last successful write are kept, so an unchanged Song is
 * not written twice.
 */
#include "song/RecoveryWriter.h"

#include <utility>

#include "song/WriteSong.h"

namespace davuvi {

RecoveryWriter::RecoveryWriter(RecoverySlot slot, Listener listener)
    : slot_(std::move(slot)), listener_(std::move(listener)), thread_([this] { run(); }) {}

RecoveryWriter::~RecoveryWriter() {
  stop();
}

void RecoveryWriter::save(std::shared_ptr<const Song> song) {
  {
    const std::lock_guard lock(mutex_);
    pending_ = Job{std::move(song)};
  }
  wake_.notify_one();
}

void RecoveryWriter::discard() {
  {
    const std::lock_guard lock(mutex_);
    pending_ = Job{};
  }
  wake_.notify_one();
}

void RecoveryWriter::waitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return stopping_ || (!pending_ && !busy_); });
}

void RecoveryWriter::release() {
  stop();
  slot_.release();
}

void RecoveryWriter::stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    pending_.reset();
  }
  wake_.notify_one();
  idle_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void RecoveryWriter::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || pending_.has_value(); });
    if (stopping_) return;
    const Job job = std::move(*pending_);
    pending_.reset();
    busy_ = true;
    lock.unlock();
    carryOut(job);
    lock.lock();
    busy_ = false;
    idle_.notify_all();
  }
}

void RecoveryWriter::carryOut(const Job& job) {
  if (!job.song) {
    slot_.removeSong();
    written_ = false;
    return;
  }
  std::vector<std::uint8_t> bytes = EncodeSong(*job.song);
  // A write is skipped only after a successful write of the same bytes to the same path. A failed
  // write clears written_, so the next save tries again.
  if (written_ && bytes == writtenBytes_ && job.song->filePath == writtenPath_) return;
  const Status status = slot_.write(bytes, job.song->filePath);
  written_ = status.ok();
  if (written_) {
    writtenBytes_ = std::move(bytes);
    writtenPath_ = job.song->filePath;
  }
  if (listener_) listener_(status);
}

}  // namespace davuvi
