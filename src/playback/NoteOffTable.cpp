/*
 * Gives each owed note-off a slot: the lowest freed one from the min-heap, or else a new one from
 * nextSlot_, so slot numbers stay dense.
 */
#include "playback/NoteOffTable.h"

namespace davuvi {

void NoteOffTable::clear() {
  due_ = {};
  freeSlots_ = {};
  nextSlot_ = 0;
}

void NoteOffTable::add(std::uint32_t endTick, int channel, int key) {
  int slot = nextSlot_;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.top();
    freeSlots_.pop();
  } else {
    ++nextSlot_;
  }
  due_.push({endTick, slot, static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(key)});
}

}  // namespace davuvi
