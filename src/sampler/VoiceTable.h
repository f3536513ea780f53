#pragma once
// The sampler's fixed table of 150 slots. A slot is free, holds a master sample (a loaded sample
// that voices copy from) or a voice. Master samples take the lowest free slot, voices the highest;
// there is no other limit and no stealing.
//
// The table is safe to read from the audio and playback threads without a lock:
// - a slot's state is an atomic; a slot is taken by a compare-and-swap from Free, so the content
//   worker (masters) and the playback thread (voices) never get the same slot;
// - a master is filled while its slot is Filling, which no reader uses, and published by the
//   release store of Master; from then on its MasterSample does not change until the slot is freed;
// - a reader that copies from a master first raises the slot's copy count and then checks the
//   state (MasterCopy does both). The content worker, to free a master, first stores Unpublishing
//   and then waits until the copy count is 0. Both sides use sequentially consistent operations,
//   so either the reader sees Unpublishing and backs off, or the worker sees the count and waits:
//   the memory is never freed under a reader, and a reader never waits.
// - only the content worker (one at a time, under the content lock) creates and frees masters and
//   changes their per-channel loaded-for flags.
// - a voice that plays a master's data counts itself among the data's readers (see SampleData);
//   data released while voices still read it is kept aside until they have ended, so a master
//   can go at once, and the engine never waits for the content worker or the other way round.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "sampler/SampleData.h"
#include "sampler/WavFormat.h"

namespace davuvi {

inline constexpr int kVoiceSlots = 150;

// A loaded sample: the whole of it in memory, ready for the engine to play. Voices do not copy
// it: each counts itself as a reader of the data while it plays.
struct MasterSample {
  std::string fileName;  // the sample's path, as the instrument group gives it
  std::uint16_t channels = 1;
  bool looping = false;
  // Byte offsets in the .wav file.
  std::uint32_t loopStart = kWavHeaderSize;
  std::uint32_t end = kWavHeaderSize;  // loop end, or 44 + data length when not looping
  int relativeVolume = 0;              // percent, from the .fvi
  std::unique_ptr<SampleData> sound;
};

enum class SlotState : std::uint8_t {
  Free,
  Filling,       // taken for a master that is being loaded
  Master,        // a published master sample
  Unpublishing,  // a master about to be freed: no new copies
  Voice,
};

struct VoiceSlot {
  std::atomic<SlotState> state{SlotState::Free};
  std::atomic<int> copyCount{0};            // readers copying from this master
  std::atomic<std::uint32_t> loadedFor{0};  // bit n: MIDI channel n uses this master
  std::atomic<std::uint64_t> serial{0};     // changes whenever the slot is taken again
  MasterSample master;                      // valid while state is Master
};

class VoiceTable;

// A master held for copying: while it exists the master is not freed.
class MasterCopy {
 public:
  MasterCopy() = default;
  MasterCopy(MasterCopy&& other) noexcept : slot_(other.slot_), index_(other.index_) {
    other.slot_ = nullptr;
  }
  MasterCopy& operator=(MasterCopy&& other) noexcept;
  MasterCopy(const MasterCopy&) = delete;
  MasterCopy& operator=(const MasterCopy&) = delete;
  ~MasterCopy() { reset(); }

  explicit operator bool() const { return slot_ != nullptr; }
  const MasterSample& sample() const { return slot_->master; }
  int slot() const { return index_; }
  void reset();

 private:
  friend class VoiceTable;
  MasterCopy(VoiceSlot* slot, int index) : slot_(slot), index_(index) {}
  VoiceSlot* slot_ = nullptr;
  int index_ = -1;
};

class VoiceTable {
 public:
  VoiceTable() = default;
  VoiceTable(const VoiceTable&) = delete;
  VoiceTable& operator=(const VoiceTable&) = delete;

  VoiceSlot& slot(int index) { return slots_[index]; }
  const VoiceSlot& slot(int index) const { return slots_[index]; }
  SlotState state(int index) const { return slots_[index].state.load(); }
  int freeSlots() const;

  // Takes the lowest free slot for a master (state Filling) or the highest for a voice (state
  // Voice); -1 when every slot is taken.
  int takeLowestFree();
  int takeHighestFree();
  // Gives a slot back (a voice, or a Filling slot that was not published).
  void freeSlot(int index);

  // The master with that file name that is loaded for the channel, held for copying; empty when
  // there is none. Never blocks.
  MasterCopy acquireMaster(std::string_view fileName, int channel);

  // For the content worker only.
  // Fills a slot taken by takeLowestFree and publishes it as loaded for the channel.
  void publishMaster(int index, MasterSample sample, int channel);
  // The slot of the master with that file name, or -1.
  int findMaster(std::string_view fileName) const;
  void markLoadedFor(int index, int channel);
  // Clears the channel's flag; true when no channel uses the master any more.
  bool clearLoadedFor(int index, int channel);
  // Stops new copies, waits (in steps of 40 ms) until running copies end, frees the master. Its
  // sample data waits until no voice reads it any more (see collectReleased).
  void releaseMaster(int index);
  // Frees the data of released masters that no voice reads any more; gives how many still wait.
  std::size_t collectReleased();

 private:
  std::array<VoiceSlot, kVoiceSlots> slots_;
  std::mutex releasedLock_;
  std::vector<std::unique_ptr<SampleData>> released_;
  std::atomic<std::uint64_t> nextSerial_{1};
};

}  // namespace davuvi
