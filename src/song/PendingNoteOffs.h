#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace davuvi {

// A NoteOff still to be written. Slots are numbered like the cells of a table that takes the
// lowest free cell, so equal off ticks come out in the same order however many notes sound.
struct PendingOff {
  std::uint64_t offTick;
  int slot;
  std::uint8_t channel;
  std::uint8_t key;
  bool operator<(const PendingOff& other) const {
    return offTick != other.offTick ? offTick < other.offTick : slot < other.slot;
  }
  bool operator>(const PendingOff& other) const { return other < *this; }
};

// The pending NoteOffs, earliest first. A handful sound at a time in real music, and a flat array
// with the earliest marked beats a heap there; with many at once it becomes a heap.
class PendingOffQueue {
 public:
  bool empty() const { return items_.empty(); }
  const PendingOff& top() const { return heap_ ? items_.front() : items_[earliest_]; }

  void push(const PendingOff& off) {
    if (heap_) {
      items_.push_back(off);
      std::push_heap(items_.begin(), items_.end(), std::greater<>());
      return;
    }
    items_.push_back(off);
    if (items_.size() == 1 || off < items_[earliest_]) earliest_ = items_.size() - 1;
    if (items_.size() > kFlatLimit) {
      std::make_heap(items_.begin(), items_.end(), std::greater<>());
      heap_ = true;
    }
  }

  void pop() {
    if (heap_) {
      std::pop_heap(items_.begin(), items_.end(), std::greater<>());
      items_.pop_back();
      return;
    }
    items_[earliest_] = items_.back();
    items_.pop_back();
    FindEarliest();
  }

  // Brings the pending NoteOff of a channel and key forward to tick, if it is due later.
  void cut(std::uint8_t channel, std::uint8_t key, std::uint64_t tick) {
    for (PendingOff& off : items_) {
      if (off.channel != channel || (off.key & 0x7F) != key || off.offTick <= tick) continue;
      off.offTick = tick;
      if (heap_)
        std::make_heap(items_.begin(), items_.end(), std::greater<>());
      else
        FindEarliest();
      return;
    }
  }

 private:
  void FindEarliest() {
    earliest_ = 0;
    for (std::size_t i = 1; i < items_.size(); ++i)
      if (items_[i] < items_[earliest_]) earliest_ = i;
  }

  static constexpr std::size_t kFlatLimit = 32;
  std::vector<PendingOff> items_;
  std::size_t earliest_ = 0;
  bool heap_ = false;
};

}  // namespace davuvi
