/*
 * Runs a job on a std::thread while the GUI thread spins a local event loop. A 30 ms timer copies
 * the progress into a dialog that appears after kShowAfterMs, or at once. The worker writes text_
 * under textMutex_ and the atomic counts through begin and advance, and refresh reads them. Cancel
 * sets cancelled_, which the next advance returns as false.
 */
#include "app/waveeditor/WaveTaskRunner.h"

#include <thread>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

namespace davuvi::app {

void WaveTaskRunner::begin(std::string_view text) {
  std::lock_guard lock(textMutex_);
  text_ = std::string(text);
  done_ = 0;
  total_ = 0;
}

bool WaveTaskRunner::advance(std::uint64_t done, std::uint64_t total) {
  total_ = total;
  done_ = done;
  return !cancelled_.load();
}

void WaveTaskRunner::refresh() {
  if (dialog_ == nullptr) return;
  {
    std::lock_guard lock(textMutex_);
    dialog_->setLabelText(QString::fromStdString(text_));
  }
  const std::uint64_t total = total_.load();
  // The bar counts thousandths, so that files over 2 GB fit an int.
  dialog_->setValue(total == 0 ? 0 : static_cast<int>(done_.load() * 1000 / total));
}

void WaveTaskRunner::run(const std::function<void()>& work) {
  running_ = true;
  cancelled_ = false;
  done_ = 0;
  total_ = 0;
  {
    std::lock_guard lock(textMutex_);
    text_.clear();
  }
  QEventLoop loop;
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    work();
    // finished is set before the quit is posted, so the timer stops offering to show the dialog
    // once the work is done.
    finished = true;
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });

  QProgressDialog dialog(parent_);
  dialog.setWindowTitle(QStringLiteral("Working..."));
  dialog.setWindowModality(Qt::WindowModal);
  dialog.setRange(0, 1000);
  dialog.setMinimumDuration(0);
  dialog.setAutoClose(false);
  dialog.setAutoReset(false);
  dialog.setMinimumWidth(320);
  dialog.hide();
  QObject::connect(&dialog, &QProgressDialog::canceled, [this] { cancelled_ = true; });
  QElapsedTimer clock;
  clock.start();
  QTimer timer;
  timer.setInterval(30);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (dialog_ == nullptr && !finished && (showAtOnce_ || clock.elapsed() >= kShowAfterMs)) {
      dialog_ = &dialog;
      dialog.show();
    }
    refresh();
  });
  if (showAtOnce_) {
    dialog_ = &dialog;
    dialog.show();
  }
  timer.start();
  // Work that already ended skips the loop entirely; otherwise the worker's queued quit ends it.
  if (!finished) loop.exec();
  worker.join();
  timer.stop();
  // dialog_ pointed at the local dialog, which is destroyed when run returns.
  dialog_ = nullptr;
  running_ = false;
}

}  // namespace davuvi::app
