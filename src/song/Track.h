#pragma once
// One of the Song's 256 Track slots: a name, a channel label, a mute flag and the Events in
// ascending tick order (Events at one tick keep the order in which they arrived).

#include <array>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <string>
#include <vector>

#include "song/Event.h"
#include "song/EventAllocator.h"

namespace davuvi {

// A yes/no value the user changes while the player reads it on its own thread (a Track's mute,
// toggled during playback); it copies like a bool.
class SharedFlag {
 public:
  SharedFlag(bool value = false) : value_(value) {}  // NOLINT: reads as a bool
  SharedFlag(const SharedFlag& other) noexcept : value_(other) {}
  SharedFlag& operator=(const SharedFlag& other) noexcept { return *this = bool(other); }
  SharedFlag& operator=(bool value) noexcept {
    value_.store(value, std::memory_order_relaxed);
    return *this;
  }
  operator bool() const noexcept { return value_.load(std::memory_order_relaxed); }  // NOLINT

 private:
  std::atomic<bool> value_;
};

// The Event array of a Track.
using EventArray = std::vector<Event, EventAllocator<Event>>;

class Track {
 public:
  // Size the Event array reports in blocks of 100: -1 without Events, else 99, 199, 299 ...
  static constexpr int kBlock = 100;

  // Read by a playback run at every tick, so a mute reaches the output at once.
  SharedFlag muted = false;
  std::string name;
  // The channel the track view shows: "--", or "1".."16" when all NoteOns use one channel.
  std::string channelLabel = "--";
  // Where the track's event editor window opens.
  int editorX = 0;
  int editorY = 0;
  // Run-time words of playback; no meaning outside a run.
  std::array<std::int32_t, 3> playback{};

  const EventArray& events() const { return events_; }
  // Direct access for operations that rewrite the array as a whole; they keep the tick order.
  EventArray& mutableEvents() { return events_; }

  int lastIndex() const { return static_cast<int>(events_.size()) - 1; }
  int eventCount() const { return static_cast<int>(events_.size()); }
  bool empty() const { return events_.empty(); }
  // A slot is used when it holds an Event or has a name.
  bool used() const { return !events_.empty() || !name.empty(); }

  int capacity() const {
    const int last = lastIndex();
    return last < 0 ? -1 : (last / kBlock) * kBlock + kBlock - 1;
  }

  const Event& operator[](int index) const {
    assert(index >= 0 && index < eventCount());
    return events_[static_cast<std::size_t>(index)];
  }
  Event& operator[](int index) {
    assert(index >= 0 && index < eventCount());
    return events_[static_cast<std::size_t>(index)];
  }

  // Appends at the end of the array; the caller keeps the tick order.
  void append(Event event) { events_.push_back(std::move(event)); }
  // Appends a channel Event built in place (the reader's hot path).
  void appendChannelEvent(std::uint32_t tick, std::uint8_t status, std::uint8_t data1,
                          std::uint8_t data2) {
    Event& event = events_.emplace_back();
    event.tick = tick;
    event.status = status;
    event.data1 = data1;
    event.data2 = data2;
  }
  // Makes room for at least count Events without changing what the array holds.
  void reserve(std::size_t count) { events_.reserve(count); }
  // Inserts after the Events already at the Event's tick; returns the index it took.
  int insertSorted(Event event);
  // Removes count Events from index first on.
  void remove(int first, int count = 1);
  // Frees every Event and its payload and releases the array.
  void clear();
  // Frees every Event and its payload but keeps the array's memory for Events to come (a file
  // read into the Song right after); fit() gives back what they do not need.
  void clearKeepingArray() { events_.clear(); }
  // Gives back memory the array no longer needs after a large removal.
  void fit();

 private:
  EventArray events_;
};

}  // namespace davuvi
