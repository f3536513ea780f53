#pragma once
// The sampler's part in a playback run: how early the sound of an Event must start (its wave's
// anchor), the WaveOn streams and controller queues the pre-scan gathers, and the audio side
// started with the music and stopped with it.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string_view>

#include "playback/DeviceState.h"

namespace davuvi {

struct Event;

inline constexpr std::string_view kNothingToRender =
    "Nothing found to render !\n\nCheck if\n\n- .igr file is loaded into sampler\n- Tracks are "
    "muted\n- MIDI channel(s) are active at sampler (selected as 'Smp')\n- WaveOn events are set "
    "with that channel (if you want to render WaveOn events)\n- If a selection is open : does it "
    "cover your area ?\n";

class PlaybackSampler {
 public:
  virtual ~PlaybackSampler() = default;

  virtual bool holdsContent() const = 0;
  virtual bool isRouted(int channel) const = 0;
  // How many ms before its tick the Event's wave must start (its anchor); 0 without one.
  virtual double anchorMs(const Event& event) {
    (void)event;
    return 0.0;
  }

  // The pre-scan: called once before the first Event with the song state's start values, then
  // for every Event in merged order (track is its slot), with the song state before the Event.
  virtual void beginPreScan(const DeviceState& songState, std::uint32_t startTick, bool render) {
    (void)songState, (void)startTick, (void)render;
  }
  virtual void preScanEvent(const Event& event, int track, const DeviceState& songState) {
    (void)event, (void)track, (void)songState;
  }
  // Whether the run gives the sampler anything to play: WaveOn streams, or notes on its channels.
  virtual bool hasStreams() const { return false; }
  // Starts the audio side and waits until it is ready; the music starts right after.
  virtual void startAudio() {}
  // The start signal: the run's song clock runs, song time 0 lying at songZero on the steady
  // clock (again after a count-in). Only runs on a real clock give it.
  virtual void startSignal(std::chrono::steady_clock::time_point songZero) { (void)songZero; }
  // A render: every message before songMs has been sent, so the sound up to there can be made.
  // False once the render has reached its end: the run stops there.
  virtual bool renderUntil(double songMs) {
    (void)songMs;
    return true;
  }
  // The run ends, at the end of its range or by Stop; every run that started up is told, with or
  // without streams.
  virtual void stopAudio(bool rangeEnded) { (void)rangeEnded; }
};

}  // namespace davuvi
