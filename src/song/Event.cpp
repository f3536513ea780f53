/*
 * Maps Song Event type codes to their display names and back, and builds the Events the reader and
 * editors store. Names and codes are matched by position in two parallel tables. Each factory sets
 * the type-specific length and payload: channel length for channel Events, kOtherEventLength for
 * text and Sysex, and a caller-given length for WaveOn.
 */
#include "song/Event.h"

#include <algorithm>

namespace davuvi {

namespace {
// Same index as kEventTypeOrder; reordering one table without the other swaps names.
constexpr std::array<std::string_view, 17> kEventTypeNames = {
    "NoteOn", "PoliPress", "ContrChg", "ProgChg",  "ChanPress", "NRPN",
    "RPN",    "PitchBend", "DrNRPN",   "WaveOn",   "Sysex",     "Lyric",
    "Marker", "InstrName", "Text",     "CuePoint", "ChanPrefx"};
}  // namespace

std::string_view EventTypeName(std::uint8_t status) {
  // The channel is stripped first, so 0x93 finds "NoteOn"; a code not in the table gives an empty
  // view.
  const std::uint8_t type = TypeOf(status);
  for (std::size_t i = 0; i < kEventTypeOrder.size(); ++i)
    if (kEventTypeOrder[i] == type) return kEventTypeNames[i];
  return {};
}

std::optional<std::uint8_t> EventTypeFromName(std::string_view name) {
  // Exact, case-sensitive match.
  const auto found = std::find(kEventTypeNames.begin(), kEventTypeNames.end(), name);
  if (found == kEventTypeNames.end()) return std::nullopt;
  return kEventTypeOrder[static_cast<std::size_t>(found - kEventTypeNames.begin())];
}

Event MakeChannelEvent(std::uint32_t tick, std::uint8_t status, std::uint8_t data1,
                       std::uint8_t data2, std::uint32_t length) {
  Event event;
  event.tick = tick;
  event.status = status;
  event.data1 = data1;
  event.data2 = data2;
  event.length = length;
  return event;
}

Event MakeTextEvent(std::uint32_t tick, std::uint8_t type, std::string_view text) {
  Event event;
  event.tick = tick;
  event.status = type;
  event.length = kOtherEventLength;
  event.payload.assign(text);
  return event;
}

Event MakeSysexEvent(std::uint32_t tick, std::span<const std::uint8_t> bytesAfterF0) {
  Event event;
  event.tick = tick;
  event.status = EventType::Sysex;
  event.length = kOtherEventLength;
  // Stored without the leading F0.
  event.payload.assign({reinterpret_cast<const char*>(bytesAfterF0.data()), bytesAfterF0.size()});
  return event;
}

Event MakeWaveOnEvent(std::uint32_t tick, int channel, std::string_view waveFile,
                      std::uint8_t volume, double stretchFactor, std::uint32_t length) {
  Event event;
  event.tick = tick;
  // The channel is masked to four bits, so 17 becomes 1.
  event.status = static_cast<std::uint8_t>(EventType::WaveOn | (channel & 0x0F));
  event.data2 = volume;
  // A WaveOn takes its length from the caller, not from kOtherEventLength.
  event.length = length;
  event.payload.assign(waveFile);
  event.setStretchFactor(stretchFactor);
  return event;
}

}  // namespace davuvi
