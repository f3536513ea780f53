#pragma once
// The block-by-block work under every wave operation: moving the bytes behind an edit, copying
// between files, rewriting a range through a function. Each step counts the bytes it has done, so
// that an operation stopped half way (a failed write, Cancel) can put back exactly what the step
// changed. Every block is 131072 bytes and advances the progress, which may cancel.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "waveeditor/WaveFileIo.h"
#include "waveeditor/WaveOutcome.h"
#include "waveeditor/WaveProgress.h"

namespace davuvi {

struct StepResult {
  WaveOutcome outcome = WaveOutcome::Done;  // Done, Cancelled or Failed
  std::string error;                        // the system's reason when Failed
  bool done() const { return outcome == WaveOutcome::Done; }
};

class WaveBlockWork {
 public:
  // total: the bytes of all steps of the operation, for the progress. written: told of every
  // range of the edited file that was written (its overview follows it).
  WaveBlockWork(WaveFileIo& file, WaveProgress& progress, std::uint64_t total,
                std::function<void(std::uint64_t offset, std::uint64_t length)> written);

  // Copies [from, from + length) to [to, to + length) inside the file, in the order that reads
  // every byte before it is overwritten. moved: the bytes copied so far.
  StepResult move(std::uint64_t from, std::uint64_t to, std::uint64_t length, std::uint64_t& moved);
  // Puts back what a move of which moved bytes were done overwrote in its source range. Not
  // cancellable.
  Status unmove(std::uint64_t from, std::uint64_t to, std::uint64_t length, std::uint64_t moved);

  // Copies length bytes of source at sourceOffset into target at targetOffset; target is the
  // edited file or another one (an undo file). done: the bytes copied so far.
  StepResult copy(WaveFileIo& source, std::uint64_t sourceOffset, WaveFileIo& target,
                  std::uint64_t targetOffset, std::uint64_t length, std::uint64_t& done);

  // Reads each block of [offset, offset + length) of the file, lets change rewrite it in place
  // (given its file offset), and writes it back. done: the bytes written so far, counting a block
  // whose write failed.
  using BlockChange = std::function<Status(std::uint64_t offset, std::span<std::uint8_t> block)>;
  StepResult rewrite(std::uint64_t offset, std::uint64_t length, const BlockChange& change,
                     std::uint64_t& done);

  // The progress may be cancelled no further: what follows puts the file back.
  void stopCancelling() { cancellable_ = false; }

 private:
  StepResult moveBlocks(std::uint64_t from, std::uint64_t to, std::uint64_t length,
                        std::uint64_t& moved, bool counted);
  bool advance(std::uint64_t bytes);

  WaveFileIo& file_;
  WaveProgress& progress_;
  std::uint64_t total_;
  std::uint64_t done_ = 0;
  bool cancellable_ = true;
  std::function<void(std::uint64_t, std::uint64_t)> written_;
  std::vector<std::uint8_t> block_;
  std::vector<std::uint8_t> old_;
};

}  // namespace davuvi
