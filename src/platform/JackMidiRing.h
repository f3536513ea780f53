#pragma once
// A jack_ringbuffer owned the RAII way, locked in memory so the process callback never faults on
// it.

#include <jack/ringbuffer.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace davuvi {

struct JackRingDeleter {
  void operator()(jack_ringbuffer_t* ring) const { jack_ringbuffer_free(ring); }
};
using JackMidiRing = std::unique_ptr<jack_ringbuffer_t, JackRingDeleter>;

// Null when the memory could not be had.
inline JackMidiRing MakeJackMidiRing(std::size_t bytes) {
  JackMidiRing ring(jack_ringbuffer_create(bytes));
  if (ring) jack_ringbuffer_mlock(ring.get());
  return ring;
}

// What precedes each message in a ring: where it goes and how many bytes follow.
struct JackMidiRecord {
  jack_nframes_t frame = 0;
  std::uint32_t size = 0;
  std::uint32_t now = 0;  // 1: send in the next cycle, whatever frame says
};

}  // namespace davuvi
