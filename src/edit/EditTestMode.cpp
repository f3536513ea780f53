#include "edit/EditTestMode.h"

#include "edit/UndoRecorder.h"
#include "playback/PlayerClock.h"

namespace davuvi {

bool EditTestMode::start(const std::function<void()>& apply, const RunRequest& request,
                         const PlayerSettings& settings, std::unique_ptr<PlayerClock> clock) {
  if (running_ || player_.isPlaying()) return false;
  undo_.record_undo(kTestLabel);
  apply();
  running_ = true;
  RunRequest preview = request;
  preview.kind = RunKind::Preview;
  return player_.start(preview, settings, std::move(clock));
}

void EditTestMode::stop() {
  if (!running_) return;
  if (player_.isPlaying()) {
    player_.setAfterStop(AfterStopAction::UndoAndRewind);
    player_.stop();
  } else {
    // The run has already ended by itself; the test's change is taken back all the same.
    undo_.undo();
  }
  running_ = false;
}

}  // namespace davuvi
