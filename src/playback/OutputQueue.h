#pragma once
// The messages one party hands to the event output while another thread holds it: a bounded ring
// of bytes. The party's threads fill it one at a time; the holder of the output empties it
// without locking or allocating, so the player can take MIDI input's messages on its own thread.

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <span>
#include <vector>

namespace davuvi {

class OutputQueue {
 public:
  // What SendEvent or SendSysex is to do with it.
  struct Message {
    bool sysex = false;
    std::uint8_t status = 0;  // SendEvent: the internal status with the channel
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
    std::uint8_t data3 = 0;
    bool send = true;
    std::int64_t tick = -1;
    std::span<const std::uint8_t> bytes;  // SendSysex: the stored Sysex, without F0
  };

  // All memory is taken here.
  explicit OutputQueue(std::size_t capacityBytes);

  // Whether the message can ever fit.
  bool fits(const Message& message) const { return recordSize(message) <= ring_.size(); }
  // Queues the message; false while there is no room for it.
  bool tryPush(const Message& message);

  bool empty() const { return read_.load() == written_.load(); }

  // Hands every queued message, in order, to take. Only the holder of the output calls it, never
  // from inside take; a message's bytes stay valid until take returns.
  template <class Take>
  void takeAll(Take&& take) {
    std::uint64_t read = read_.load(std::memory_order_relaxed);
    const std::uint64_t written = written_.load(std::memory_order_acquire);
    while (read < written) {
      Header header;
      copyOut(read, &header, sizeof header);
      copyOut(read + sizeof header, bytes_.data(), header.size);
      read += sizeof header + header.size;
      read_.store(read, std::memory_order_release);
      take(Message{.sysex = header.sysex != 0,
                   .status = header.status,
                   .data1 = header.data1,
                   .data2 = header.data2,
                   .data3 = header.data3,
                   .send = header.send != 0,
                   .tick = header.tick,
                   .bytes = std::span<const std::uint8_t>(bytes_.data(), header.size)});
    }
  }

 private:
  struct Header {
    std::int64_t tick;
    std::uint32_t size;  // of the Sysex bytes that follow
    std::uint8_t sysex, status, data1, data2, data3, send;
  };
  std::size_t recordSize(const Message& message) const {
    return sizeof(Header) + (message.sysex ? message.bytes.size() : 0);
  }
  void copyIn(std::uint64_t at, const void* data, std::size_t size);
  void copyOut(std::uint64_t at, void* data, std::size_t size) const;

  std::vector<std::uint8_t> ring_;
  std::vector<std::uint8_t> bytes_;  // the Sysex being taken
  // Bytes written and read since the start; only the filling threads advance written_, only the
  // holder read_.
  std::atomic<std::uint64_t> written_{0};
  std::atomic<std::uint64_t> read_{0};
  std::mutex fillMutex_;
};

}  // namespace davuvi
