#pragma once
// Under the running-status setting the program leaves out a status byte that repeats the last
// one sent. The ALSA sequencer and JACK carry whole messages only, so their backends put the
// status back before sending.

#include <array>
#include <cstdint>
#include <span>

namespace davuvi {

// How many data bytes follow a status byte (0 for real-time messages and unknown statuses).
int MidiDataByteCount(std::uint8_t status);

class MidiStatusRestorer {
 public:
  // The whole message for what the program sent: a short message with its status restored and
  // cut to the length its status calls for, or a system-exclusive message unchanged. Empty when
  // nothing can be sent (data bytes with no status before them, a message too short for its
  // status). The result stays valid until the next call.
  std::span<const std::uint8_t> restore(std::span<const std::uint8_t> bytes);

  // Forgets the last status, as after a system-exclusive message.
  void reset() { lastStatus_ = -1; }

 private:
  int lastStatus_ = -1;
  std::array<std::uint8_t, 3> message_{};
};

}  // namespace davuvi
