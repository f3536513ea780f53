#pragma once
// The Test button of an edit dialog: the change is applied under a "Test" undo level and played
// from the start of the From measure; stopping the test stops the player, which undoes the level
// and rewinds once it has ended.

#include <functional>
#include <memory>

#include "playback/Player.h"

namespace davuvi {

class PlayerClock;
class UndoRecorder;

class EditTestMode {
 public:
  EditTestMode(Player& player, UndoRecorder& undo) : player_(player), undo_(undo) {}

  bool running() const { return running_; }

  // Runs after the dialog's checks passed: "Test" undo level, the change, then playback.
  bool start(const std::function<void()>& apply, const RunRequest& request,
             const PlayerSettings& settings, std::unique_ptr<PlayerClock> clock);
  // The stop button and Cancel: ends the test; the player undoes the "Test" level after it stops
  // (or it is undone here when the run has already ended).
  void stop();

 private:
  Player& player_;
  UndoRecorder& undo_;
  bool running_ = false;
};

}  // namespace davuvi
