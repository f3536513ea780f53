#pragma once
// The program's player: at most one run at a time, on a thread of its own. Whether it runs is
// the test every command makes before it changes the Song. Stop ends a run, or, when nothing
// plays, resets the device. A loop is a chain of complete runs.

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "playback/CMidiThread.h"

namespace davuvi {

class PlayerClock;

class Player {
 public:
  Player(Song& song, EventOutput& output, PlayerListener* listener = nullptr,
         PlaybackSampler* sampler = nullptr);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  bool isPlaying() const { return playing_.load(); }

  // Starts a run on the player's thread; false while one runs. The clock is the player's for
  // the run; recording (Record runs) must outlive it.
  bool start(const RunRequest& request, const PlayerSettings& settings,
             std::unique_ptr<PlayerClock> clock, RecordSession* recording = nullptr);
  // The same run on the calling thread, returning when it has ended (tests, davuvi-cli).
  bool runHere(const RunRequest& request, const PlayerSettings& settings, PlayerClock& clock,
               RecordSession* recording = nullptr);

  // Stop: ends the run that plays; with nothing playing, the panic reset of the device.
  void stop();
  // Ends the run that plays, as Stop does, and does nothing when none plays.
  void stopRun();
  // Set before a stop so the owner carries it out once the run has ended.
  void setAfterStop(AfterStopAction action);
  // Waits for the run's thread to end.
  void wait();

  // Mutes or unmutes a Track, for the run that plays and the ones to come; any thread. A run
  // starts with the Tracks' own mute flags, read by start() on the caller's thread.
  void setTrackMuted(int slot, bool muted);

  // Where the run stands, for the recorder and the views.
  std::uint32_t currentTick() const;
  std::uint32_t startTick() const { return startTick_.load(); }
  bool countingIn() const;
  // The tick a moment fell on in the run that plays (see CMidiThread::tickAt); 0 when none plays.
  std::uint32_t tickAt(std::chrono::steady_clock::time_point moment) const;

 private:
  // Marks a run as playing, with its stop and after-stop flags cleared; false while one plays.
  bool begin();
  void runChain(RunRequest request, const PlayerSettings& settings, PlayerClock& clock,
                RecordSession* recording);

  Song& song_;
  EventOutput& output_;
  PlayerListener* listener_;
  PlaybackSampler* sampler_;
  PlayerListener silent_;

  std::atomic<bool> playing_{false};
  std::atomic<bool> stopChain_{false};
  std::atomic<AfterStopAction> afterStop_{AfterStopAction::None};
  std::atomic<std::uint32_t> startTick_{0};
  TrackMutes mutes_{};
  mutable std::mutex runMutex_;
  CMidiThread* run_ = nullptr;  // the run that plays, owned by runChain's stack
  std::unique_ptr<PlayerClock> clock_;
  std::thread thread_;
};

// Gives the calling thread real-time priority where the system allows it; false otherwise.
bool RaiseThreadPriority();

}  // namespace davuvi
