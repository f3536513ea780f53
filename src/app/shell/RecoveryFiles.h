#pragma once
// Never losing work: while the Song has unsaved changes, a copy of it is kept every few minutes
// in this copy's recovery file in the state folder, written on a thread of its own. A save, New,
// Open or the normal exit removes it; after a crash the next start offers to restore it.

#include <QObject>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string_view>

#include "core/Prompter.h"
#include "song/RecoveryWriter.h"

namespace davuvi::app {

class MainWindow;
class ProgramState;

inline constexpr std::chrono::milliseconds kRecoveryInterval = std::chrono::minutes(2);
inline constexpr std::string_view kRecoveryCaption = "MIDI Davuvi";

class RecoveryFiles : public QObject {
  Q_OBJECT

 public:
  // Claims this copy's recovery file in folder; when the folder cannot be written the program
  // runs without one.
  RecoveryFiles(const std::filesystem::path& folder, ProgramState& state, MainWindow& window);
  // Leaves the file, as a crash would: only release() is the normal exit.
  ~RecoveryFiles() override;

  // Offers the songs that copies which did not end normally left behind, newest first, one
  // after another until one is restored; the others stay for the next start. No removes one.
  void offerOrphans(Prompter& prompter);

  void setInterval(std::chrono::milliseconds interval) { timer_.setInterval(interval); }
  // Hands the Song to the writer when it has unsaved changes, else removes the file.
  void keepSong();
  // Waits until the writer is idle.
  void waitIdle();
  // The normal exit: removes the file and its lock.
  void release();

  // This copy's recovery file, or empty when it has none.
  std::filesystem::path songPath() const;

 private:
  // After each write: reason is empty when it succeeded.
  void writeDone(const QString& reason);

  ProgramState& state_;
  MainWindow& window_;
  QTimer timer_;
  // Whether the last write failed: its note is shown once, not at every try.
  bool failing_ = false;
  std::unique_ptr<RecoveryWriter> writer_;
};

}  // namespace davuvi::app
