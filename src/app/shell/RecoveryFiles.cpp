/*
 * Keeps a copy of the Song in a recovery slot while it has unsaved changes, and offers copies left
 * by runs that did not end normally. If the slot cannot be claimed, writer_ stays null, nothing is
 * connected and every method does nothing. A timer hands the writer a snapshot of the Song, or has
 * it discard the copy once the Song is unchanged. The writer reports back on its own thread. Those
 * reports are posted to this object's thread, where a status line is shown only when failures
 * begin.
 */
#include "app/shell/RecoveryFiles.h"

#include <QDateTime>
#include <QMetaObject>
#include <utility>

#include "app/shell/MainWindow.h"
#include "app/shell/ProgramState.h"

namespace davuvi::app {
namespace {

// A song with no original path is called "an untitled song". The copy's file time is shown in
// local time as "yyyy-MM-dd hh:mm".
std::string RestoreQuestion(const OrphanRecovery& orphan) {
  const std::string name = orphan.originalPath().empty()
                               ? std::string("an untitled song")
                               : std::filesystem::path(orphan.originalPath()).filename().string();
  const auto written = std::chrono::file_clock::to_sys(orphan.written());
  const QString time =
      QDateTime::fromMSecsSinceEpoch(
          std::chrono::duration_cast<std::chrono::milliseconds>(written.time_since_epoch()).count())
          .toString(QStringLiteral("yyyy-MM-dd hh:mm"));
  return "MIDI Davuvi did not end normally while " + name +
         " had unsaved changes.\nA copy of it was kept at " + time.toStdString() +
         ".\n\nRestore it? (No deletes the copy.)";
}

}  // namespace

RecoveryFiles::RecoveryFiles(const std::filesystem::path& folder, ProgramState& state,
                             MainWindow& window)
    : state_(state), window_(window) {
  Result<RecoverySlot> slot = RecoverySlot::Claim(folder);
  // Without a slot, the timer and the title connection are never set up, so nothing calls into a
  // null writer.
  if (!slot) return;
  writer_ = std::make_unique<RecoveryWriter>(std::move(*slot), [this](const Status& status) {
    // On the writer's thread: the window hears of it on its own.
    const QString reason = status ? QString() : QString::fromStdString(status.error());
    // The reason is captured by value, and writeDone runs later on this object's thread, not on
    // the writer's.
    QMetaObject::invokeMethod(
        this, [this, reason] { writeDone(reason); }, Qt::QueuedConnection);
  });
  timer_.setInterval(kRecoveryInterval);
  connect(&timer_, &QTimer::timeout, this, &RecoveryFiles::keepSong);
  timer_.start();
  // The title follows the Song's changed flag: a save, New or Open that leaves the Song
  // unchanged shows here, and the recovery file goes at once.
  connect(&window_, &QWidget::windowTitleChanged, this, [this] {
    if (!state_.song->songModified) writer_->discard();
  });
}

RecoveryFiles::~RecoveryFiles() {
  writer_.reset();
}

void RecoveryFiles::offerOrphans(Prompter& prompter) {
  if (!writer_) return;
  // Orphans are asked about one at a time. No, or an unreadable copy, deletes that copy. The first
  // one restored is adopted and ends the loop, so any later orphans are not asked about in this
  // run.
  for (OrphanRecovery& orphan : ClaimOrphans(writer_->paths().song.parent_path())) {
    if (prompter.ask(RestoreQuestion(orphan), kRecoveryCaption, Buttons::YesNo, Icon::Question) !=
        Answer::Yes) {
      orphan.discard();
      continue;
    }
    if (!window_.restoreSong(QString::fromStdString(orphan.songPath().string()),
                             QString::fromStdString(orphan.originalPath()))) {
      // Unreadable: nothing of it could be restored.
      orphan.discard();
      continue;
    }
    // The restored song is this copy's to keep from now on.
    writer_->waitIdle();
    orphan.adoptInto(writer_->paths());
    return;
  }
}

void RecoveryFiles::keepSong() {
  if (!writer_) return;
  if (state_.song->songModified)
    writer_->save(std::make_shared<const Song>(*state_.song));
  else
    writer_->discard();
}

void RecoveryFiles::waitIdle() {
  if (writer_) writer_->waitIdle();
}

void RecoveryFiles::release() {
  // The timer is stopped first so no new save reaches the writer after its release.
  timer_.stop();
  if (writer_) writer_->release();
}

std::filesystem::path RecoveryFiles::songPath() const {
  return writer_ ? writer_->paths().song : std::filesystem::path();
}

void RecoveryFiles::writeDone(const QString& reason) {
  const bool failed = !reason.isEmpty();
  // A status is shown only when failing begins: fail, fail, ok, fail shows two messages.
  if (failed && !failing_)
    window_.showStatus(QStringLiteral("Could not keep a copy of the song for recovery: ") + reason);
  failing_ = failed;
}

}  // namespace davuvi::app
