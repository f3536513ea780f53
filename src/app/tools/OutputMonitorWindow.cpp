/*
 * Shows monitor lines in a read-only, unwrapped, monospace text view capped at kMaxShownLines. The
 * listener installed on OutputMonitor only pushes (index, line) pairs into pending_ under mutex_.
 * A timer that runs only while the window is shown swaps the queue out and adds the lines on the
 * GUI thread. A line whose index equals the one shown last rewrites the last line instead of
 * adding one. Showing and hiding switch the monitor's open state; the destructor closes it and
 * removes the listener.
 */
#include "app/tools/OutputMonitorWindow.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include "playback/OutputMonitor.h"

namespace davuvi::app {
namespace {

// Lines kept in the window; the oldest go first.
constexpr int kMaxShownLines = 20000;
// 16 ms is roughly one frame at 60 Hz, so queued lines reach the screen at about the display's
// rate.
constexpr int kTakeIntervalMs = 16;

}  // namespace

OutputMonitorWindow::OutputMonitorWindow(OutputMonitor& monitor, QWidget* parent)
    : QDialog(parent), monitor_(monitor) {
  setWindowTitle(QStringLiteral("MIDI output monitor"));
  lines_ = new QPlainTextEdit(this);
  lines_->setReadOnly(true);
  lines_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Once the limit is passed, QPlainTextEdit drops blocks from the top.
  lines_->setMaximumBlockCount(kMaxShownLines);
  QFont mono(QStringLiteral("DejaVu Sans Mono"));
  mono.setStyleHint(QFont::Monospace);
  lines_->setFont(mono);
  auto* legend = new QLabel(
      QString::fromUtf8(kMonitorLegend.data(), static_cast<qsizetype>(kMonitorLegend.size())),
      this);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* clearButton =
      buttons->addButton(QStringLiteral("&Clear"), QDialogButtonBox::ResetRole);
  clearButton->setObjectName(QStringLiteral("clear"));
  buttons->addButton(QDialogButtonBox::Close);
  connect(clearButton, &QPushButton::clicked, this, &OutputMonitorWindow::clear);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lines_);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(legend, 1);
  bottom->addWidget(buttons);
  layout->addLayout(bottom);
  resize(560, 420);

  timer_ = new QTimer(this);
  timer_->setInterval(kTakeIntervalMs);
  connect(timer_, &QTimer::timeout, this, &OutputMonitorWindow::takeLines);
  // The lambda captures this, so it must be removed before the window is destroyed, which the
  // destructor does.
  monitor_.setListener([this](std::size_t index, const std::string& line) {
    std::lock_guard lock(mutex_);
    // A running-status mark completes the line just queued again: it replaces it.
    if (!pending_.empty() && pending_.back().first == index)
      pending_.back().second = line;
    else
      pending_.emplace_back(index, line);
  });
}

OutputMonitorWindow::~OutputMonitorWindow() {
  // The monitor is closed before the listener is cleared.
  monitor_.setOpen(false);
  monitor_.setListener({});
}

void OutputMonitorWindow::showEvent(QShowEvent* event) {
  monitor_.setOpen(true);
  timer_->start();
  QDialog::showEvent(event);
  emit visibilityChanged(true);
}

void OutputMonitorWindow::hideEvent(QHideEvent* event) {
  monitor_.setOpen(false);
  timer_->stop();
  // The timer has stopped, so this final take drains whatever arrived before the monitor was
  // closed rather than leaving it queued while hidden.
  takeLines();
  QDialog::hideEvent(event);
  emit visibilityChanged(false);
}

void OutputMonitorWindow::takeLines() {
  std::deque<std::pair<std::size_t, std::string>> taken;
  {
    std::lock_guard lock(mutex_);
    // The swap keeps the lock brief; all work on the text widget happens after the lock is
    // released.
    taken.swap(pending_);
  }
  for (const auto& [index, line] : taken) {
    const QString text = QString::fromStdString(line);
    // The document checks keep an empty view from being treated as having a line to replace.
    if (index == lastShown_ && lines_->document()->blockCount() > 0 &&
        !lines_->document()->isEmpty()) {
      // The cursor starts at the last block, selects to the block's end, and the insertion
      // overwrites the whole line.
      QTextCursor cursor(lines_->document()->lastBlock());
      cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
      cursor.insertText(text);
    } else {
      lines_->appendPlainText(text);
    }
    lastShown_ = index;
  }
}

void OutputMonitorWindow::clear() {
  // Clears the monitor, the queue and the view in that order. Resetting lastShown_ stops the next
  // line from overwriting anything.
  monitor_.clear();
  {
    std::lock_guard lock(mutex_);
    pending_.clear();
  }
  lines_->clear();
  // The maximum size_t acts as "nothing shown" and matches no ordinary index.
  lastShown_ = static_cast<std::size_t>(-1);
}

QStringList OutputMonitorWindow::shownLines() const {
  // Splitting an empty text would give one empty string, so an empty view returns an empty list
  // instead.
  if (lines_->document()->isEmpty()) return {};
  return lines_->toPlainText().split(QLatin1Char('\n'));
}

}  // namespace davuvi::app
