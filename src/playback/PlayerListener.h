#pragma once
// What a playback run tells the rest of the program: the views it moves (position display,
// piano roll, editors, karaoke, count-in, meters, tempo window) and what it asks of its owner
// when it ends. Calls come from the player's thread; a window hands them to its own thread.
// Every method has an empty default.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace davuvi {

// What the owner does after a run has stopped ("CLOSE", "UNDO", "UNDOANDREWIND", "PLAYAGAIN").
enum class AfterStopAction { None, Close, Undo, UndoAndRewind, PlayAgain };
AfterStopAction AfterStopActionOf(std::string_view text);

class PlayerListener {
 public:
  virtual ~PlayerListener() = default;

  // A message for the user, shown by the user's thread.
  virtual void showMessage(std::string_view text) { (void)text; }

  // A Track plays with Events moved earlier: its piano roll and event editor must close.
  virtual void trackShifted(int track) { (void)track; }
  // Start-up is done and the song is about to sound from tick.
  virtual void started(std::uint32_t tick) { (void)tick; }
  // The count-in window: opened, stepped at each click, closed when recording starts.
  virtual void countInOpened() {}
  virtual void countInStep(int beat) { (void)beat; }
  virtual void countInEnded() {}
  // The karaoke window opens for this run, and follows the ticks played.
  virtual void karaokeOpened() {}
  virtual void karaokeTick(std::uint32_t tick) { (void)tick; }
  // A beat begins: the position display follows.
  virtual void beat(std::uint32_t tick) { (void)tick; }
  // The piano roll's play position.
  virtual void position(std::uint32_t tick) { (void)tick; }
  virtual void tempoIndexChanged(int index) { (void)index; }
  // An editor of the Track learns, once per run, the index of the Event played.
  virtual void eventPlayed(int track, int index) { (void)track, (void)index; }
  // Mixer meters: a NoteOn's velocity or a WaveOn's level on a channel.
  virtual void meter(int channel, int level) { (void)channel, (void)level; }
  // The sampler window's load indicator, 0..18.
  virtual void load(int value) { (void)value; }
  // Preview runs of the edit functions: the end of the range, and every interval ticks.
  virtual void previewEnded(int mode) { (void)mode; }
  virtual void previewInterval(std::uint32_t tick) { (void)tick; }

  // The status line's text ("Reading buffer...", "Ready.").
  virtual void status(std::string_view text) { (void)text; }
  // Recorded Events went into the cursor Track: the Song changed.
  virtual void recordingMerged(std::size_t count) { (void)count; }
  // True when the owner puts the recorded Events into the Song itself, on its own thread, after
  // the run has finished (RecordSession::takeEvents); the run then never writes the Song.
  virtual bool mergesRecording() const { return false; }

  // The run has ended and every track holds its own Events again.
  virtual void finished() {}
  // Owner's part after a run: rewind the cursor, the after-stop action.
  virtual void rewind() {}
  virtual void afterStop(AfterStopAction action) { (void)action; }
};

}  // namespace davuvi
