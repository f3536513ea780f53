/*
 * Moves, copies and rewrites byte ranges of a wave file block by block through two reusable
 * buffers. Every write into the work's own file is reported to written_, and progress counts
 * across all steps in done_. Each step returns a StepResult and reports through an out parameter
 * how many bytes it finished, so a caller can take back part of a move with unmove, or restore a
 * rewritten range.
 */
#include "waveeditor/WaveBlockWork.h"

#include <algorithm>

namespace davuvi {
namespace {

StepResult FailedStep(const Status& status) {
  return {WaveOutcome::Failed, status.error()};
}

}  // namespace

WaveBlockWork::WaveBlockWork(WaveFileIo& file, WaveProgress& progress, std::uint64_t total,
                             std::function<void(std::uint64_t, std::uint64_t)> written)
    : file_(file),
      progress_(progress),
      total_(std::max<std::uint64_t>(total, 1)),
      written_(std::move(written)),
      block_(kWaveBlockBytes),
      old_(kWaveBlockBytes) {}

bool WaveBlockWork::advance(std::uint64_t bytes) {
  done_ += bytes;
  // done_ may run past total_ across steps, so the reported value is capped at the total.
  const bool goOn = progress_.advance(std::min(done_, total_), total_);
  // When the work is not cancellable it goes on, whatever the progress answers.
  return goOn || !cancellable_;
}

StepResult WaveBlockWork::moveBlocks(std::uint64_t from, std::uint64_t to, std::uint64_t length,
                                     std::uint64_t& moved, bool counted) {
  moved = 0;
  // Moving to the same place, or moving nothing, counts as all moved without reading, writing or
  // advancing progress.
  if (from == to || length == 0) {
    moved = length;
    return {};
  }
  while (moved < length) {
    const std::uint64_t size = std::min<std::uint64_t>(kWaveBlockBytes, length - moved);
    // Towards the start: front to back; towards the end: back to front.
    const std::uint64_t at = to < from ? moved : length - moved - size;
    const std::span<std::uint8_t> block(block_.data(), size);
    const std::span<std::uint8_t> old(old_.data(), size);
    if (Status read = file_.readAt(from + at, block); !read) return FailedStep(read);
    // What the block overwrites, so that a write that fails half way can be taken back.
    if (Status read = file_.readAt(to + at, old); !read) return FailedStep(read);
    if (Status write = file_.writeAt(to + at, block); !write) {
      (void)file_.writeAt(to + at, old);
      return FailedStep(write);
    }
    if (written_) written_(to + at, size);
    moved += size;
    // Moves made by unmove pass counted false, so taking a move back neither advances progress nor
    // can be cancelled.
    if (counted && !advance(size)) return {WaveOutcome::Cancelled, {}};
  }
  return {};
}

StepResult WaveBlockWork::move(std::uint64_t from, std::uint64_t to, std::uint64_t length,
                               std::uint64_t& moved) {
  return moveBlocks(from, to, length, moved, true);
}

Status WaveBlockWork::unmove(std::uint64_t from, std::uint64_t to, std::uint64_t length,
                             std::uint64_t moved) {
  // The bytes done were the first ones of a move towards the start, the last ones of a move
  // towards the end; they go back the other way.
  const std::uint64_t at = to < from ? 0 : length - moved;
  std::uint64_t back = 0;
  const StepResult result = moveBlocks(to + at, from + at, moved, back, false);
  if (!result.done()) return Failure(result.error);
  return {};
}

StepResult WaveBlockWork::copy(WaveFileIo& source, std::uint64_t sourceOffset, WaveFileIo& target,
                               std::uint64_t targetOffset, std::uint64_t length,
                               std::uint64_t& done) {
  done = 0;
  while (done < length) {
    const std::uint64_t size = std::min<std::uint64_t>(kWaveBlockBytes, length - done);
    const std::span<std::uint8_t> block(block_.data(), size);
    if (Status read = source.readAt(sourceOffset + done, block); !read) return FailedStep(read);
    if (Status write = target.writeAt(targetOffset + done, block); !write) return FailedStep(write);
    // Only writes into the work's own file are reported, not writes into another target.
    if (&target == &file_ && written_) written_(targetOffset + done, size);
    done += size;
    if (!advance(size)) return {WaveOutcome::Cancelled, {}};
  }
  return {};
}

StepResult WaveBlockWork::rewrite(std::uint64_t offset, std::uint64_t length,
                                  const BlockChange& change, std::uint64_t& done) {
  done = 0;
  while (done < length) {
    const std::uint64_t size = std::min<std::uint64_t>(kWaveBlockBytes, length - done);
    const std::span<std::uint8_t> block(block_.data(), size);
    if (Status read = file_.readAt(offset + done, block); !read) return FailedStep(read);
    // When the change fails, the block has not been written and done leaves it out.
    if (Status changed = change(offset + done, block); !changed) return FailedStep(changed);
    if (Status write = file_.writeAt(offset + done, block); !write) {
      // The block may be written in part: it is put back with the rest.
      done += size;
      return FailedStep(write);
    }
    if (written_) written_(offset + done, size);
    done += size;
    if (!advance(size)) return {WaveOutcome::Cancelled, {}};
  }
  return {};
}

}  // namespace davuvi
