#pragma once
// The note-offs a run still owes: each sounding NoteOn takes the lowest free slot with the tick
// its note ends. The table grows as needed, so no note is left hanging however many sound at
// once; note-offs due at one tick go out in slot order.

#include <cstdint>
#include <queue>
#include <vector>

#include "song/PendingNoteOffs.h"

namespace davuvi {

class NoteOffTable {
 public:
  void clear();
  void add(std::uint32_t endTick, int channel, int key);
  bool empty() const { return due_.empty(); }
  // The earliest end tick owed; only meaningful when not empty.
  std::uint64_t nextTick() const { return due_.top().offTick; }
  // Takes every note-off due at or before tick, in tick and slot order.
  template <typename Send>
  void takeDue(std::uint32_t tick, Send&& send) {
    while (!due_.empty() && due_.top().offTick <= tick) {
      const PendingOff off = due_.top();
      due_.pop();
      freeSlots_.push(off.slot);
      send(off.channel, off.key);
    }
  }
  // Takes every note-off still owed, in slot order (the clean-up's "Closing Open NoteOns").
  template <typename Send>
  void takeAll(Send&& send) {
    std::vector<PendingOff> open;
    while (!due_.empty()) {
      open.push_back(due_.top());
      due_.pop();
    }
    std::sort(open.begin(), open.end(),
              [](const PendingOff& a, const PendingOff& b) { return a.slot < b.slot; });
    for (const PendingOff& off : open) send(off.channel, off.key);
    clear();
  }

 private:
  std::priority_queue<PendingOff, std::vector<PendingOff>, std::greater<>> due_;
  std::priority_queue<int, std::vector<int>, std::greater<>> freeSlots_;
  int nextSlot_ = 0;
};

}  // namespace davuvi
