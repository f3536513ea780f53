#pragma once
// Starting in the middle of a song: the song state is what the Song's Events up to the start
// point would have set on a device; the chase sends the device only what differs.

#include <atomic>
#include <cstdint>

#include "playback/DeviceState.h"

namespace davuvi {

struct Event;
class EventOutput;

// Applies one Event to the song state, as far as a device in the state's mode accepts it. A GS
// exit or GM System Off returns the state to powerOnMode.
void SimulateEvent(DeviceState& songState, const Event& event,
                   DeviceMode powerOnMode = DeviceMode::GM);

struct ChaseOptions {
  int delayMs = 0;         // pause after each chased message ("detsenddelay")
  std::int64_t tick = -1;  // the start point, shown on the monitor lines of the sends
  // Set by Stop: the chase sends nothing more and makes no further pause.
  const std::atomic<bool>* abort = nullptr;
};

// Brings the device of output to the song state: mode, per-channel instrument and values, drum
// kits and maps, and the pre-selected banks. Sends as the player, on the thread that holds the
// output.
void Chase(const DeviceState& songState, EventOutput& output, const ChaseOptions& options);

// The monitor lines of a chase that is skipped because the first Event is a mode reset.
void ChaseSkippedForModeReset(EventOutput& output);

}  // namespace davuvi
