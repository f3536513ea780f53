/*
 * Serves the mixer sample blocks read by a loader thread, so the mixer's calls only copy memory.
 * Each entry holds one record's open file and two block buffers. The loader takes a Free entry to
 * Opening, opens the file, loads two blocks and marks it Prepared or Failed. openStream claims a
 * prepared entry or releases a failed one, readBlock copies the buffer whose tag matches, and
 * closeStream releases the entry for the loader to recycle. mixerProgress reports the mixer's next
 * record and clock, and the loader prepares records starting within lookAheadBytes of that clock.
 */
#include "sampler/StreamReadAhead.h"

#include <algorithm>
#include <cstring>

#include "sampler/WavFormat.h"

namespace davuvi {

namespace {

std::int32_t BlockOfPosition(double position) {
  // Negative positions read block 0. The fraction truncates, so a position 2.5 blocks in lies in
  // block 2.
  const double bytes = position > 0.0 ? position : 0.0;
  return static_cast<std::int32_t>(static_cast<std::int64_t>(bytes) /
                                   static_cast<std::int64_t>(kStreamBlockBytes));
}

}  // namespace

ReadAheadBlockSource::ReadAheadBlockSource(std::shared_ptr<const WaveOnList> input,
                                           std::int64_t startClock, Options options)
    : input_(std::move(input)),
      options_(options),
      entries_(std::make_unique<std::array<Entry, kEntries>>()),
      mixerClock_(startClock) {
  // Every buffer is allocated here, so no later step allocates.
  for (Entry& entry : *entries_) {
    for (Buffer& buffer : entry.buffers) {
      buffer.data = std::make_unique<std::uint8_t[]>(kStreamBlockBytes);
    }
  }
  slotEntry_.fill(-1);
  // Records due at the start clock are prepared on this thread before the loader exists, so the
  // first streams can open at once.
  prepareDueStreams(0, startClock);
  loader_ = std::thread([this] { loaderLoop(); });
}

ReadAheadBlockSource::~ReadAheadBlockSource() {
  // The loader checks quit_ once per pass, and join waits until it has closed its files.
  quit_.store(true);
  loader_.join();
}

// The block a stream reads after `block`: the next one, or the loop start's block after the
// block that holds the loop end.
std::int32_t ReadAheadBlockSource::nextBlock(const WaveOnStream& stream, std::int32_t block) const {
  if (stream.loopStart >= 0) {
    const std::int64_t loopEnd = std::int64_t{stream.loopEnd} - kWavHeaderSize;
    // The block holding the loop's last byte. A loop ending 3.5 blocks into the data has last
    // block 3, so block 3 is followed by the loop start's block.
    const std::int64_t lastLoopBlock = (loopEnd - 1) / static_cast<std::int64_t>(kStreamBlockBytes);
    if (block >= lastLoopBlock) {
      return BlockOfPosition(static_cast<double>(std::int64_t{stream.loopStart} - kWavHeaderSize));
    }
  }
  return block + 1;
}

// ---- the mixer's side: no waiting, no allocation, no file access ----

bool ReadAheadBlockSource::openStream(int slot, std::size_t recordIndex, const WaveOnStream&) {
  for (int i = 0; i < kEntries; ++i) {
    Entry& entry = (*entries_)[i];
    int state = entry.state.load(std::memory_order_acquire);
    if (state != Prepared && state != Failed) continue;
    if (entry.record.load(std::memory_order_relaxed) != recordIndex) continue;
    // The exchange races the loader's recycling of a passed record. A Failed entry becomes
    // Released so the loader frees it.
    if (!entry.state.compare_exchange_strong(state, state == Prepared ? Claimed : Released,
                                             std::memory_order_acq_rel)) {
      continue;
    }
    // The loader may have recycled the entry for another record between the two loads.
    if (entry.record.load(std::memory_order_relaxed) != recordIndex) {
      // Restores the state the exchange replaced, leaving the entry to its new record.
      entry.state.store(state, std::memory_order_release);
      continue;
    }
    if (state == Failed) return false;
    slotEntry_[static_cast<std::size_t>(slot)] = i;
    return true;
  }
  // No entry holds this record yet, so the mixer skips it.
  lateStreams_.fetch_add(1, std::memory_order_relaxed);
  return false;
}

int ReadAheadBlockSource::readBlock(int slot, std::int32_t block, std::span<std::uint8_t> out) {
  const int index = slotEntry_[static_cast<std::size_t>(slot)];
  if (index < 0) return kBlockNotReady;
  Entry& entry = (*entries_)[index];
  // Tells the loader which block the mixer is on, so feed loads around it.
  entry.asked.store(block, std::memory_order_release);
  for (int k = 0; k < 2; ++k) {
    Buffer& buffer = entry.buffers[k];
    // Announce the copy before checking the tag; the loader blanks the tag before checking this.
    entry.reading.store(k, std::memory_order_seq_cst);
    if (buffer.tag.load(std::memory_order_seq_cst) == block) {
      const int valid = buffer.valid.load(std::memory_order_relaxed);
      std::memcpy(out.data(), buffer.data.get(), std::min(out.size(), kStreamBlockBytes));
      entry.reading.store(-1, std::memory_order_seq_cst);
      // Marks the block as taken, so feed moves on to the two blocks after it.
      entry.copied.store(block, std::memory_order_release);
      return valid;
    }
  }
  entry.reading.store(-1, std::memory_order_seq_cst);
  lateBlocks_.fetch_add(1, std::memory_order_relaxed);
  return kBlockNotReady;
}

void ReadAheadBlockSource::closeStream(int slot) {
  int& index = slotEntry_[static_cast<std::size_t>(slot)];
  // The loader recycles a released entry on its next pass.
  if (index >= 0) (*entries_)[index].state.store(Released, std::memory_order_release);
  index = -1;
}

void ReadAheadBlockSource::mixerProgress(std::size_t nextRecord, std::int64_t clock) {
  mixerClock_.store(clock, std::memory_order_relaxed);
  // A loader that acquires nextRecord also sees the clock stored before it.
  mixerNextRecord_.store(nextRecord, std::memory_order_release);
}

// ---- the loader's side ----

void ReadAheadBlockSource::waitForLoader() const {
  // Two more passes guarantee that at least one whole pass began after this call.
  const std::uint64_t target = passes_.load() + 2;
  while (passes_.load() < target) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

void ReadAheadBlockSource::loaderLoop() {
  while (!quit_.load()) {
    const bool worked = loaderPass();
    passes_.fetch_add(1);
    // The loader sleeps only after a pass that did nothing.
    if (!worked) std::this_thread::sleep_for(options_.idleWait);
  }
  for (Entry& entry : *entries_) entry.file.reset();
}

bool ReadAheadBlockSource::loaderPass() {
  const std::size_t nextRecord = mixerNextRecord_.load(std::memory_order_acquire);
  const std::int64_t clock = mixerClock_.load(std::memory_order_relaxed);
  bool worked = false;
  for (Entry& entry : *entries_) {
    int state = entry.state.load(std::memory_order_acquire);
    // passed means the mixer has already consumed the record. A Prepared or Failed entry it passed
    // was dropped or skipped, and moving it to Opening makes openStream's exchange fail while the
    // entry is recycled.
    const bool passed = entry.record.load(std::memory_order_relaxed) < nextRecord;
    if (state == Released) {
      recycle(entry);
    } else if ((state == Prepared || state == Failed) && passed &&
               entry.state.compare_exchange_strong(state, Opening, std::memory_order_acq_rel)) {
      recycle(entry);  // dropped or skipped by the mixer
    } else if (state == Claimed) {
      worked |= feed(entry);
    }
  }
  const std::size_t before = preparedUpTo_;
  prepareDueStreams(nextRecord, clock);
  return worked || preparedUpTo_ != before;
}

void ReadAheadBlockSource::recycle(Entry& entry) {
  entry.file.reset();
  entry.stream = nullptr;
  // Blank tags keep the old record's blocks from matching the next record.
  for (Buffer& buffer : entry.buffers) buffer.tag.store(-1, std::memory_order_relaxed);
  entry.state.store(Free, std::memory_order_release);
}

void ReadAheadBlockSource::prepareDueStreams(std::size_t nextRecord, std::int64_t clock) {
  const WaveOnList& streams = *input_;
  // Records the mixer has already passed are never opened.
  preparedUpTo_ = std::max(preparedUpTo_, nextRecord);
  while (preparedUpTo_ < streams.size() &&
         streams[preparedUpTo_].startPosition <= clock + options_.lookAheadBytes) {
    const WaveOnStream& stream = streams[preparedUpTo_];
    if (stream.midiChannel == kSkippedStreamChannel) {
      ++preparedUpTo_;
      continue;
    }
    Entry* free = nullptr;
    for (Entry& entry : *entries_) {
      if (entry.state.load(std::memory_order_acquire) == Free) {
        free = &entry;
        break;
      }
    }
    if (free == nullptr) return;  // every entry busy: try again on the next pass
    // The entry stays Opening until its first blocks are in. The release store at the end
    // publishes file, buffers and record to openStream's acquire.
    free->state.store(Opening, std::memory_order_relaxed);
    free->record.store(preparedUpTo_, std::memory_order_relaxed);
    free->stream = &stream;
    free->asked.store(-1, std::memory_order_relaxed);
    free->copied.store(-1, std::memory_order_relaxed);
    free->file = WaveFileHandle::OpenForReading(stream.fileName.c_str());
    if (free->file.isOpen()) {
      // initialPosition is in data bytes, so a stream starting mid-data loads from the block that
      // holds its start.
      const std::int32_t first = BlockOfPosition(stream.initialPosition);
      load(*free, 0, first);
      load(*free, 1, nextBlock(stream, first));
    }
    free->state.store(free->file.isOpen() ? Prepared : Failed, std::memory_order_release);
    ++preparedUpTo_;
  }
}

bool ReadAheadBlockSource::feed(Entry& entry) {
  const std::int32_t asked = entry.asked.load(std::memory_order_acquire);
  if (asked < 0) return false;  // still holds the first two blocks
  const bool copied = entry.copied.load(std::memory_order_acquire) == asked;
  // Example: asked 5 and copied, with buffers holding 5 and 6: wanted becomes 6 and 7, and the
  // buffer with 5 is reloaded with 7. If 5 is not yet copied, both buffers are kept.
  const std::int32_t first = copied ? nextBlock(*entry.stream, asked) : asked;
  const std::array<std::int32_t, 2> wanted{first, nextBlock(*entry.stream, first)};
  bool worked = false;
  for (const std::int32_t block : wanted) {
    const auto holds = [&](const Buffer& b) {
      return b.tag.load(std::memory_order_relaxed) == block;
    };
    if (holds(entry.buffers[0]) || holds(entry.buffers[1])) continue;
    for (int k = 0; k < 2; ++k) {
      const std::int32_t tag = entry.buffers[k].tag.load(std::memory_order_relaxed);
      // Only a buffer holding neither wanted block is overwritten.
      if (tag != wanted[0] && tag != wanted[1]) {
        load(entry, k, block);
        worked = true;
        break;
      }
    }
  }
  return worked;
}

void ReadAheadBlockSource::load(Entry& entry, int index, std::int32_t block) {
  Buffer& buffer = entry.buffers[index];
  // Blanking the tag first and then waiting out a copy in progress keeps readBlock from copying a
  // buffer that is being overwritten.
  buffer.tag.store(-1, std::memory_order_seq_cst);
  while (entry.reading.load(std::memory_order_seq_cst) == index) std::this_thread::yield();
  // valid is the count of data bytes the block holds, which readBlock hands on to the mixer.
  const int valid = entry.file.readDataBlock(block, entry.stream->dataLength,
                                             {buffer.data.get(), kStreamBlockBytes});
  buffer.valid.store(valid, std::memory_order_relaxed);
  // readBlock sees the data and valid once it sees this tag.
  buffer.tag.store(block, std::memory_order_release);
}

}  // namespace davuvi
