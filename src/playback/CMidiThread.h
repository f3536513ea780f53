#pragma once
// One playback run: Play, Loop, Record, render or an edit function's preview. Start-up moves
// Events earlier by latency and anchors, walks the Song once to build the song state and the
// sampler's streams, chases the device to the start point; then the Song is played tick by tick
// against the clock until the end, Stop or the loop end; the clean-up silences what still
// sounds and puts every Track back as it was.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include "playback/DeviceState.h"
#include "playback/LatencyShift.h"
#include "playback/NoteOffTable.h"
#include "playback/PlayerListener.h"
#include "song/Song.h"

namespace davuvi {

class EventOutput;
class PlaybackSampler;
class PlayerClock;
class RecordSession;
class Song;
struct Settings;

enum class RunKind { Play, Loop, Record, Render, Preview };

struct RunRequest {
  RunKind kind = RunKind::Play;
  std::uint32_t startTick = 0;
  std::uint32_t endTick = 0;      // Play, Record and Preview
  std::uint32_t loopEndTick = 0;  // Loop: the last tick of the looped measures
  int previewMode = 0;            // 1..7 for the edit functions' test runs
  std::uint32_t previewInterval = 0;
  bool loopFromPianoRoll = false;
  int recordTrack = 0;  // Record: the cursor Track that takes the recorded Events
};

struct PlayerSettings {
  bool determine = true;
  int detsenddelay = 5;
  DeviceMode powerOnMode = DeviceMode::GM;
  ShiftSettings shift;
  bool metronome = true;
  int metronomeKey = 33;
  bool karaoke = true;
  int songTextTrack = 1;  // 1-based
  bool textAsLyric = false;
  int headroom = 0;
};
PlayerSettings PlayerSettingsFrom(const Settings& settings);

// Per Track slot whether it is muted: set by the windows while a run plays, read by the run.
using TrackMutes = std::array<std::atomic<bool>, kTrackSlots>;

class CMidiThread {
 public:
  CMidiThread(Song& song, EventOutput& output, PlayerClock& clock, const PlayerSettings& settings,
              const RunRequest& request, PlayerListener* listener = nullptr,
              PlaybackSampler* sampler = nullptr, RecordSession* recording = nullptr,
              const TrackMutes* mutes = nullptr);

  // The whole run on the calling thread; returns after the clean-up.
  void run();

  // Stop: ends a pre-scan at once and the run at its next tick.
  void requestStop();

  std::uint32_t currentTick() const { return currentTick_.load(); }
  bool countingIn() const { return countIn_.load(); }
  // The tick a moment of the steady clock falls on in this run (never before its start tick);
  // with a virtual clock, or before the song clock runs, the current tick.
  std::uint32_t tickAt(std::chrono::steady_clock::time_point moment) const;
  bool loopEndReached() const { return loopEndReached_; }
  bool stopRequested() const { return stopRequest_.load(); }

 private:
  void startUp();
  void preScan(const DeviceState& startState);
  void chaseAt(const DeviceState& songState, bool firstIsModeReset);
  void play();
  // Song time runs from the tick on, on the clock and on the port.
  void startClock(std::uint32_t tick);
  // Plays one tick; false when the count-in has just ended and the clock starts again.
  bool playTick(std::uint32_t tick);
  void countInTick(std::uint32_t tick, const Mbt& position);
  void playEvents(std::uint32_t tick);
  void sendClick(int key, int velocity, std::uint32_t tick);
  void send(const Event& event, std::uint32_t tick);
  void sendNoteOff(int channel, int key, std::int64_t tick);
  std::uint32_t nextEventTick() const;
  void cleanUp();
  // A Track as this run plays it: the Song's own, or the run's copy moved earlier.
  const Track& playTrack(int slot) const { return *playTracks_[static_cast<std::size_t>(slot)]; }
  bool muted(int slot) const;

  Song& song_;
  EventOutput& output_;
  PlayerClock& clock_;
  PlayerSettings settings_;
  RunRequest request_;
  PlayerListener* listener_;
  PlaybackSampler* sampler_;
  RecordSession* recording_;
  const TrackMutes* mutes_;
  PlayerListener silent_;
  // The Song is only read while the run plays; Tracks with Events moved earlier are played from
  // copies the run owns.
  std::vector<ShiftedTrack> shiftedTracks_;
  std::array<const Track*, kTrackSlots> playTracks_{};

  std::atomic<bool> stopRequest_{false};
  std::atomic<bool> abortPreScan_{false};
  std::atomic<std::uint32_t> currentTick_{0};
  std::atomic<bool> countIn_{false};
  // Where song time 0 lies on the steady clock, in its nanoseconds; 0 while no real clock runs.
  std::atomic<std::int64_t> songZeroNs_{0};
  bool loopEndReached_ = false;
  bool rangeEnded_ = false;  // the run reached the end of its range (not Stop)
  bool previewEndTold_ = false;
  bool karaokeOpen_ = false;

  std::vector<int> cursors_;  // per Track: the index of the last Event played
  std::vector<bool> editorTold_;
  NoteOffTable noteOffs_;
  std::uint32_t nextEventTick_ = 0;
  std::size_t tempoIndex_ = 0;
  std::uint32_t countInMeasureStart_ = 0;
  std::uint32_t countInMeasureLength_ = 0;
};

}  // namespace davuvi
