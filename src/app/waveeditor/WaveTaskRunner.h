#pragma once
// Runs a long wave operation (open, copy, delete, mix, a plugin over 100 MB ...) on a worker
// thread while the GUI thread shows the "Working..." window with the operation's text, a progress
// bar and Cancel, and stays responsive. The operation reports through the WaveProgress this
// runner gives; Cancel makes its next advance() answer false, and the core then puts the file
// back as it was.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include <QPointer>
#include <QWidget>

#include "waveeditor/WaveProgress.h"

class QProgressDialog;

namespace davuvi::app {

class WaveTaskRunner final : public WaveProgress {
 public:
  // The Working... window appears when an operation runs longer than this.
  static constexpr int kShowAfterMs = 250;

  explicit WaveTaskRunner(QWidget* parent = nullptr) : parent_(parent) {}

  // Runs work on a worker thread and returns when it has ended; the GUI's events are handled
  // meanwhile. Not re-entrant: running() tells whether an operation is under way.
  void run(const std::function<void()>& work);
  bool running() const { return running_; }
  // The Working... window while it is shown (for tests: its Cancel button).
  QProgressDialog* dialog() const { return dialog_; }
  // Shows the Working... window at once for the next runs (tests).
  void setShowAtOnce(bool atOnce) { showAtOnce_ = atOnce; }

  // WaveProgress, called on the worker thread.
  void begin(std::string_view text) override;
  bool advance(std::uint64_t done, std::uint64_t total) override;
  void end() override {}

 private:
  void refresh();

  QPointer<QWidget> parent_;
  QProgressDialog* dialog_ = nullptr;
  bool running_ = false;
  bool showAtOnce_ = false;
  std::atomic<std::uint64_t> done_{0};
  std::atomic<std::uint64_t> total_{0};
  std::atomic<bool> cancelled_{false};
  std::mutex textMutex_;
  std::string text_;
};

}  // namespace davuvi::app
