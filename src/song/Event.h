#pragma once
// One Event of a Track: a 32-byte record held by value in the Track's array. Text, Sysex and
// WaveOn Events own their payload; only one payload kind is ever used, chosen by the type.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "song/EventPayload.h"
#include "song/EventTypes.h"

namespace davuvi {

struct Event {
  std::uint32_t tick = 0;
  std::uint8_t status = 0;
  std::uint8_t data1 = 0;
  std::uint8_t data2 = 0;
  std::uint8_t data3 = kDefaultData3;
  std::uint32_t length = kChannelEventLength;
  // Run-time words of playback; no meaning outside a run.
  std::array<std::uint32_t, 3> playback{};
  // The text of a text Event, the bytes after F0 of a Sysex, or the file name and stretch factor
  // of a WaveOn.
  EventPayload payload;

  std::uint8_t type() const { return TypeOf(status); }
  int channel() const { return status & 0x0F; }
  std::string_view text() const { return payload.view(); }
  std::span<const std::uint8_t> sysexData() const { return payload.bytes(); }
  std::string_view waveFile() const { return payload.view(); }
  // WaveOn: how much the wave is stretched, 0.001 to 100.0; 1.0 on every other Event.
  double stretchFactor() const { return payload.number(); }
  void setStretchFactor(double factor) { payload.setNumber(factor); }

  friend bool operator==(const Event& a, const Event& b) {
    return a.tick == b.tick && a.status == b.status && a.data1 == b.data1 && a.data2 == b.data2 &&
           a.data3 == b.data3 && a.length == b.length && a.payload == b.payload;
  }
};

// Events as the reader and the edit functions create them.
Event MakeChannelEvent(std::uint32_t tick, std::uint8_t status, std::uint8_t data1,
                       std::uint8_t data2, std::uint32_t length = kChannelEventLength);
Event MakeTextEvent(std::uint32_t tick, std::uint8_t type, std::string_view text);
Event MakeSysexEvent(std::uint32_t tick, std::span<const std::uint8_t> bytesAfterF0);
Event MakeWaveOnEvent(std::uint32_t tick, int channel, std::string_view waveFile,
                      std::uint8_t volume, double stretchFactor, std::uint32_t length);

static_assert(sizeof(Event) == 32, "the Event record stays small: a Song holds millions");

}  // namespace davuvi
