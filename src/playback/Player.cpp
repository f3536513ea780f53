/*
 * Plays a chain of CMidiThread runs, on the Player's own thread through start or on the caller's
 * through runHere. begin, under runMutex_, claims playing_ and clears the stop and after-stop
 * flags. runChain publishes each run in run_ under the same mutex, so stop, stopRun and the
 * position queries reach it. After each run it decides whether a Loop chain goes on. Otherwise it
 * clears playing_ and tells the listener.
 */
#include "playback/Player.h"

#include <pthread.h>
#include <sched.h>

#include "playback/DeviceResets.h"
#include "playback/PlayerClock.h"

namespace davuvi {

// Asks for SCHED_FIFO at priority 60. A nonzero result from pthread_setschedparam gives false and
// leaves the thread as it was.
bool RaiseThreadPriority() {
  sched_param parameter{};
  parameter.sched_priority = 60;
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameter) == 0;
}

Player::Player(Song& song, EventOutput& output, PlayerListener* listener, PlaybackSampler* sampler)
    : song_(song), output_(output), listener_(listener ? listener : &silent_), sampler_(sampler) {}

// The thread's lambda uses this object, so a playing run is stopped and its thread joined before
// the members go.
Player::~Player() {
  if (isPlaying()) stop();
  wait();
}

bool Player::begin() {
  // Under the lock a Stop sees either no run (and resets the device) or a run whose stop flag
  // it sets; it never falls between "playing" and the flags made ready for the run.
  std::lock_guard lock(runMutex_);
  if (playing_.load()) return false;
  stopChain_.store(false);
  afterStop_.store(AfterStopAction::None);
  // Each run starts from the Tracks' own mute flags; setTrackMuted then overrides them while the
  // run plays.
  for (int slot = 0; slot < kTrackSlots; ++slot)
    mutes_[static_cast<std::size_t>(slot)].store(song_.track(slot).muted);
  playing_.store(true);
  return true;
}

void Player::setTrackMuted(int slot, bool muted) {
  if (IsTrackSlot(slot)) mutes_[static_cast<std::size_t>(slot)].store(muted);
}

bool Player::start(const RunRequest& request, const PlayerSettings& settings,
                   std::unique_ptr<PlayerClock> clock, RecordSession* recording) {
  if (!begin()) return false;
  // The previous run's thread must be joined before thread_ is assigned, since assigning to a
  // joinable std::thread calls std::terminate.
  wait();
  clock_ = std::move(clock);
  thread_ = std::thread([this, request, settings, recording] {
    // Runs on a virtual clock keep normal priority.
    if (!clock_->isVirtual()) RaiseThreadPriority();
    runChain(request, settings, *clock_, recording);
  });
  return true;
}

bool Player::runHere(const RunRequest& request, const PlayerSettings& settings, PlayerClock& clock,
                     RecordSession* recording) {
  if (!begin()) return false;
  runChain(request, settings, clock, recording);
  return true;
}

void Player::runChain(RunRequest request, const PlayerSettings& settings, PlayerClock& clock,
                      RecordSession* recording) {
  startTick_.store(request.startTick);
  for (;;) {
    CMidiThread run(song_, output_, clock, settings, request, listener_, sampler_, recording,
                    &mutes_);
    {
      std::lock_guard lock(runMutex_);
      run_ = &run;
      // A Stop that came before the run existed still ends it.
      if (stopChain_.load()) run.requestStop();
    }
    run.run();
    {
      std::lock_guard lock(runMutex_);
      run_ = nullptr;
    }
    const AfterStopAction action = afterStop_.load();
    // Another pass needs a Loop request that reached its loop end, with no stop and no after-stop
    // action.
    const bool loopAgain = request.kind == RunKind::Loop && run.loopEndReached() &&
                           !stopChain_.load() && action == AfterStopAction::None;
    if (loopAgain) {
      // The next pass is a complete new run, with its own pre-scan and chase.
      listener_->rewind();
      // The flag is checked again after rewind, since a Stop can arrive while the listener runs.
      if (!stopChain_.load()) continue;
    }
    // playing_ is cleared before finished, so a start made from the listener can claim the next
    // run.
    playing_.store(false);
    listener_->finished();
    afterStop_.store(AfterStopAction::None);
    // A Record run rewinds the cursor only when no after-stop action is waiting.
    if (request.kind == RunKind::Record && action == AfterStopAction::None) listener_->rewind();
    if (action != AfterStopAction::None) listener_->afterStop(action);
    return;
  }
}

void Player::stop() {
  {
    std::lock_guard lock(runMutex_);
    if (playing_.load()) {
      stopChain_.store(true);
      if (run_ != nullptr) run_->requestStop();
      return;
    }
  }
  // Panic is sent outside the lock, and only when no run was playing.
  Panic(output_);
}

void Player::stopRun() {
  std::lock_guard lock(runMutex_);
  if (!playing_.load()) return;
  stopChain_.store(true);
  if (run_ != nullptr) run_->requestStop();
}

void Player::setAfterStop(AfterStopAction action) {
  // Ignored when nothing plays, so a late call cannot carry over into the next run.
  if (playing_.load()) afterStop_.store(action);
}

void Player::wait() {
  // A thread joining itself would throw std::system_error, so the player's own thread skips the
  // join.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

std::uint32_t Player::currentTick() const {
  std::lock_guard lock(runMutex_);
  // Each query gives 0 or false while no run is published.
  return run_ ? run_->currentTick() : 0;
}

std::uint32_t Player::tickAt(std::chrono::steady_clock::time_point moment) const {
  std::lock_guard lock(runMutex_);
  return run_ ? run_->tickAt(moment) : 0;
}

bool Player::countingIn() const {
  std::lock_guard lock(runMutex_);
  return run_ != nullptr && run_->countingIn();
}

}  // namespace davuvi
