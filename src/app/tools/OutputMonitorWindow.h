#pragma once
// The "MIDI output monitor": every line the output path writes, a "Clear" button and the legend.
// The sending thread only appends each line to a queue; the window takes the queue at the
// screen's rate, so an open monitor never holds up playback.

#include <QDialog>
#include <deque>
#include <mutex>
#include <string>

class QPlainTextEdit;
class QTimer;

namespace davuvi {
class OutputMonitor;
}

namespace davuvi::app {

class OutputMonitorWindow final : public QDialog {
  Q_OBJECT

 public:
  explicit OutputMonitorWindow(OutputMonitor& monitor, QWidget* parent = nullptr);
  ~OutputMonitorWindow() override;

  // The lines shown, for the tests: what the user reads.
  QStringList shownLines() const;
  // Shows what has come since the last timer tick at once.
  void takeLines();

 signals:
  void visibilityChanged(bool visible);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void clear();

  OutputMonitor& monitor_;
  QPlainTextEdit* lines_ = nullptr;
  QTimer* timer_ = nullptr;
  std::mutex mutex_;
  std::deque<std::pair<std::size_t, std::string>> pending_;  // guarded by mutex_
  std::size_t lastShown_ = static_cast<std::size_t>(-1);
};

}  // namespace davuvi::app
