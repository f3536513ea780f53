/*
 * Computes, once per song, the anchor offset in ms of each sounding NoteOn on a routed channel.
 * Tracks are merged in tick order through a min-heap that holds one pending entry per track. A
 * simulated device state follows every event, so SampleLookup sees each note's program, drum part
 * and SFX kits as they stand at its tick.
 */
#include "sampler/NoteAnchors.h"

#include <algorithm>
#include <queue>
#include <vector>

#include "playback/Chase.h"
#include "playback/DeviceState.h"
#include "sampler/SampleLookup.h"
#include "song/Song.h"
#include "song/SongCharacter.h"

namespace davuvi {

double AnchorMsOf(const WaveInfo& info, double stretch) {
  if (info.fvi.anchor < 0) return 0.0;
  const int channels = std::max<int>(1, info.header.channels);
  // These are bytes after the 44-byte header, as 16-bit samples at 44.1 kHz, divided among the
  // channels. An anchor at byte 88244 in stereo gives 88200/2/44100*1000/2 = 500 ms, which is then
  // multiplied by stretch.
  return ((info.fvi.anchor - 44) / 2.0 / 44100.0 * 1000.0) / channels * stretch;
}

void NoteAnchors::clear() {
  anchors_.clear();
  built_ = false;
}

void NoteAnchors::build(const Song& song, const InstrumentGroup& group, const IsRouted& routed,
                        const InfoOf& info) {
  clear();
  built_ = true;
  DeviceState state = PowerOnDeviceState(DetermineSongCharacter(song));
  using Next = std::pair<std::uint32_t, int>;  // tick and Track of a Track's next Event
  std::priority_queue<Next, std::vector<Next>, std::greater<>> next;
  std::vector<int> index(kTrackSlots, 0);
  for (int slot = 0; slot < kTrackSlots; ++slot)
    if (!song.track(slot).empty()) next.push({song.track(slot)[0].tick, slot});
  while (!next.empty()) {
    const auto [tick, slot] = next.top();
    next.pop();
    const Track& track = song.track(slot);
    int& i = index[static_cast<std::size_t>(slot)];
    // All Events of this track at the popped tick are taken before the track's next tick is
    // pushed.
    for (; i < track.eventCount() && track[i].tick == tick; ++i) {
      const Event& event = track[i];
      if (event.type() == EventType::NoteOn && event.data2 > 0 && routed(event.channel())) {
        SamplerChannelView view;
        view.mode = state.deviceMode();
        view.program = state.program;
        view.drumPart = state.drumPart;
        for (int set = 0; set < kDrumSets; ++set) view.sfxKit[set] = state.sfxKit[set] != 0;
        if (const auto choice = SampleLookup(&group, view, event.channel(), event.data1)) {
          const WaveInfo* wave = info(choice->fileName);
          const double ms = wave != nullptr ? AnchorMsOf(*wave, choice->keyRatio) : 0.0;
          if (ms > 0.0) anchors_[&event] = ms;
        }
      }
      // The event is simulated after the lookup, so a note is judged by the state before its own
      // event.
      SimulateEvent(state, event);
    }
    if (i < track.eventCount()) next.push({track[i].tick, slot});
  }
}

double NoteAnchors::anchorMs(const Event& event) const {
  const auto found = anchors_.find(&event);
  return found == anchors_.end() ? 0.0 : found->second;
}

}  // namespace davuvi
