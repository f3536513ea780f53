/*
 * Queues messages as records in a byte ring, addressed by two counters that only ever grow. Each
 * record is a Header, followed by the message's bytes when it is a Sysex. Filling threads take
 * turns under fillMutex_ and publish a record by advancing written_. The holder's takeAll copies
 * each record out and then advances read_. copyIn and copyOut turn a counter into a ring offset
 * with a modulo, and split any copy that runs past the ring's end in two.
 */
#include "playback/OutputQueue.h"

#include <algorithm>

namespace davuvi {

OutputQueue::OutputQueue(std::size_t capacityBytes) : ring_(capacityBytes), bytes_(capacityBytes) {}

bool OutputQueue::tryPush(const Message& message) {
  const std::lock_guard lock(fillMutex_);
  const std::size_t size = recordSize(message);
  // Relaxed is enough here, because written_ is only stored by threads that hold fillMutex_.
  const std::uint64_t written = written_.load(std::memory_order_relaxed);
  // Free room is the ring size minus the bytes not yet read. With a ring of 64, written 100 and
  // read 80, 20 bytes are in use and 44 are free, so a 48-byte record is refused.
  if (size > ring_.size() - (written - read_.load(std::memory_order_acquire))) return false;
  const Header header{.tick = message.tick,
                      .size = static_cast<std::uint32_t>(size - sizeof(Header)),
                      .sysex = message.sysex ? std::uint8_t{1} : std::uint8_t{0},
                      .status = message.status,
                      .data1 = message.data1,
                      .data2 = message.data2,
                      .data3 = message.data3,
                      .send = message.send ? std::uint8_t{1} : std::uint8_t{0}};
  copyIn(written, &header, sizeof header);
  // The Sysex bytes follow straight after the header and may wrap past the ring's end on their
  // own.
  if (message.sysex) copyIn(written + sizeof header, message.bytes.data(), header.size);
  // Sequentially consistent, so that a holder letting go either sees it or is seen letting go.
  written_.store(written + size);
  return true;
}

void OutputQueue::copyIn(std::uint64_t at, const void* data, std::size_t size) {
  // A record without Sysex bytes copies nothing here, and the ring is left untouched.
  if (size == 0) return;
  const std::size_t start = at % ring_.size();
  // With a ring of 64, a 24-byte copy at counter 120 starts at offset 56. It puts 8 bytes at the
  // end of the ring and the other 16 at its start.
  const std::size_t first = std::min(size, ring_.size() - start);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::memcpy(ring_.data() + start, bytes, first);
  std::memcpy(ring_.data(), bytes + first, size - first);
}

void OutputQueue::copyOut(std::uint64_t at, void* data, std::size_t size) const {
  if (size == 0) return;
  const std::size_t start = at % ring_.size();
  const std::size_t first = std::min(size, ring_.size() - start);
  auto* bytes = static_cast<std::uint8_t*>(data);
  std::memcpy(bytes, ring_.data() + start, first);
  // When the record does not wrap, size - first is 0 and this second copy moves nothing.
  std::memcpy(bytes + first, ring_.data(), size - first);
}

}  // namespace davuvi
