#pragma once
// A block source for the real-time path: a loader thread opens each stream's file before the
// stream is due and keeps the next blocks of every playing stream read, so that the mixer in the
// audio callback only copies memory and never waits for the disk.
//
// Hand-over without locks: each prepared stream is an entry whose state moves by atomic steps
// (the loader fills it, the mixer claims it, the mixer releases it, the loader recycles it), and
// each entry reads into two block buffers tagged with the block they hold. The loader blanks a
// buffer's tag before overwriting it and waits while the mixer is copying from that buffer.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "sampler/StreamBlockSource.h"
#include "sampler/WaveOnStream.h"

namespace davuvi {

class ReadAheadBlockSource final : public StreamBlockSource {
 public:
  struct Options {
    // Streams are opened this many output bytes before they are due (2 s).
    std::int64_t lookAheadBytes = 2 * 176400;
    // How long the loader sleeps when it found nothing to do.
    std::chrono::microseconds idleWait{2000};
  };

  // Prepares the streams due within the look-ahead of startClock before it returns, then starts
  // the loader thread.
  ReadAheadBlockSource(std::shared_ptr<const WaveOnList> streams, std::int64_t startClock,
                       Options options);
  ReadAheadBlockSource(std::shared_ptr<const WaveOnList> streams, std::int64_t startClock)
      : ReadAheadBlockSource(std::move(streams), startClock, Options{}) {}
  ~ReadAheadBlockSource() override;
  ReadAheadBlockSource(const ReadAheadBlockSource&) = delete;
  ReadAheadBlockSource& operator=(const ReadAheadBlockSource&) = delete;

  bool openStream(int slot, std::size_t recordIndex, const WaveOnStream& record) override;
  int readBlock(int slot, std::int32_t block, std::span<std::uint8_t> out) override;
  void closeStream(int slot) override;
  void mixerProgress(std::size_t nextRecord, std::int64_t clock) override;

  // Streams that were due before the loader had opened them (not played), and block requests
  // that found the block not yet read (silence until it arrives).
  std::size_t lateStreams() const { return lateStreams_.load(std::memory_order_relaxed); }
  std::size_t lateBlocks() const { return lateBlocks_.load(std::memory_order_relaxed); }

  // Waits until the loader has finished a whole pass begun after this call: lets a caller that
  // is not paced by a device (a test) give the loader its turn.
  void waitForLoader() const;

 private:
  static constexpr int kEntries = kStreamSlots + 32;
  enum State : int { Free, Opening, Prepared, Failed, Claimed, Released };

  struct Buffer {
    std::atomic<std::int32_t> tag{-1};  // block held, -1 while empty or being written
    std::atomic<int> valid{0};          // bytes of sample data in it
    std::unique_ptr<std::uint8_t[]> data;
  };
  struct Entry {
    std::atomic<int> state{Free};
    std::atomic<std::size_t> record{0};
    std::atomic<std::int32_t> asked{-1};   // the block the mixer asked for last
    std::atomic<std::int32_t> copied{-1};  // the block the mixer copied last
    std::atomic<int> reading{-1};          // the buffer the mixer is copying from
    std::array<Buffer, 2> buffers;
    // Loader only:
    WaveFileHandle file;
    const WaveOnStream* stream = nullptr;
  };

  void loaderLoop();
  bool loaderPass();
  void prepareDueStreams(std::size_t nextRecord, std::int64_t clock);
  bool feed(Entry& entry);
  void load(Entry& entry, int buffer, std::int32_t block);
  void recycle(Entry& entry);
  std::int32_t nextBlock(const WaveOnStream& stream, std::int32_t block) const;

  std::shared_ptr<const WaveOnList> input_;
  Options options_;
  std::unique_ptr<std::array<Entry, kEntries>> entries_;
  std::array<int, kStreamSlots> slotEntry_{};  // mixer only

  std::atomic<std::size_t> mixerNextRecord_{0};
  std::atomic<std::int64_t> mixerClock_{0};
  std::atomic<std::size_t> lateStreams_{0};
  std::atomic<std::size_t> lateBlocks_{0};
  std::atomic<std::uint64_t> passes_{0};
  std::atomic<bool> quit_{false};
  std::size_t preparedUpTo_ = 0;  // loader only: records below this were looked at
  std::thread loader_;
};

}  // namespace davuvi
