/*
 * Manages a fixed table of slots that each hold a voice or a master sample, with every slot's
 * state changed by atomic stores and compare-exchange. Voices take slots from the top and
 * takeLowestFree takes them from the bottom, each take stamping a fresh serial. acquireMaster
 * finds a master by file name and channel bit, and its MasterCopy keeps copyCount raised while it
 * is held. releaseMaster waits for that count to fall and parks sample data that voices still read
 * until collectReleased finds it unread.
 */
#include "sampler/VoiceTable.h"

#include <chrono>
#include <thread>

namespace davuvi {

MasterCopy& MasterCopy::operator=(MasterCopy&& other) noexcept {
  if (this != &other) {
    reset();
    slot_ = other.slot_;
    index_ = other.index_;
    // Clearing other's slot stops its reset from lowering the count a second time.
    other.slot_ = nullptr;
  }
  return *this;
}

void MasterCopy::reset() {
  if (slot_) slot_->copyCount.fetch_sub(1);
  slot_ = nullptr;
  index_ = -1;
}

int VoiceTable::freeSlots() const {
  int count = 0;
  for (const VoiceSlot& slot : slots_) count += slot.state.load() == SlotState::Free ? 1 : 0;
  return count;
}

int VoiceTable::takeLowestFree() {
  for (int index = 0; index < kVoiceSlots; ++index) {
    SlotState expected = SlotState::Free;
    if (slots_[index].state.compare_exchange_strong(expected, SlotState::Filling)) {
      slots_[index].serial.store(nextSerial_.fetch_add(1));
      return index;
    }
  }
  return -1;
}

int VoiceTable::takeHighestFree() {
  for (int index = kVoiceSlots - 1; index >= 0; --index) {
    SlotState expected = SlotState::Free;
    if (slots_[index].state.compare_exchange_strong(expected, SlotState::Voice)) {
      slots_[index].serial.store(nextSerial_.fetch_add(1));
      return index;
    }
  }
  return -1;
}

void VoiceTable::freeSlot(int index) {
  slots_[index].state.store(SlotState::Free);
}

MasterCopy VoiceTable::acquireMaster(std::string_view fileName, int channel) {
  const std::uint32_t bit = 1u << channel;
  for (int index = 0; index < kVoiceSlots; ++index) {
    VoiceSlot& slot = slots_[index];
    if (slot.state.load() != SlotState::Master) continue;
    // Raise the count before checking again, so that the worker cannot free it meanwhile.
    slot.copyCount.fetch_add(1);
    if (slot.state.load() == SlotState::Master && (slot.loadedFor.load() & bit) != 0 &&
        slot.master.fileName == fileName)
      return MasterCopy(&slot, index);
    slot.copyCount.fetch_sub(1);
  }
  return {};
}

void VoiceTable::publishMaster(int index, MasterSample sample, int channel) {
  VoiceSlot& slot = slots_[index];
  slot.master = std::move(sample);
  // The channel bit is set before the state becomes Master, so a reader that sees Master also sees
  // this channel's bit.
  slot.loadedFor.store(1u << channel);
  slot.state.store(SlotState::Master);
}

int VoiceTable::findMaster(std::string_view fileName) const {
  for (int index = 0; index < kVoiceSlots; ++index) {
    const VoiceSlot& slot = slots_[index];
    if (slot.state.load() == SlotState::Master && slot.master.fileName == fileName) return index;
  }
  return -1;
}

void VoiceTable::markLoadedFor(int index, int channel) {
  slots_[index].loadedFor.fetch_or(1u << channel);
}

bool VoiceTable::clearLoadedFor(int index, int channel) {
  const std::uint32_t bit = 1u << channel;
  // True when no channel is left: bits 0b101 with channel 0 leave 0b100 and give false; channel 2
  // then leaves 0 and gives true.
  return (slots_[index].loadedFor.fetch_and(~bit) & ~bit) == 0;
}

std::size_t VoiceTable::collectReleased() {
  std::lock_guard lock(releasedLock_);
  std::erase_if(released_, [](const std::unique_ptr<SampleData>& sound) {
    return sound->readers().load(std::memory_order_acquire) == 0;
  });
  return released_.size();
}

void VoiceTable::releaseMaster(int index) {
  VoiceSlot& slot = slots_[index];
  // Unpublishing makes acquireMaster's second check fail, so no new copy can keep the wait below
  // going.
  slot.state.store(SlotState::Unpublishing);
  while (slot.copyCount.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(40));
  // Data a voice still reads is moved to released_ instead of being destroyed with the slot.
  if (slot.master.sound && slot.master.sound->readers().load() > 0) {
    std::lock_guard lock(releasedLock_);
    released_.push_back(std::move(slot.master.sound));
  }
  slot.master = MasterSample{};
  slot.loadedFor.store(0);
  slot.state.store(SlotState::Free);
  collectReleased();
}

}  // namespace davuvi
