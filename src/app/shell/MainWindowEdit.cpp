// The main window's Edit commands: Undo, Copy, Cut and Paste through the program's clipboard,
// Delete and Insert of measures, Delete doubles, Split channels and Insert and Delete Track. Each
// takes its undo level before it changes the Song, and none runs while the song plays.

// Before any Qt header: Qt's keyword macros would eat the clipboard's member named slots.
#include "edit/Clipboard.h"

#include <QApplication>
#include <algorithm>

#include "app/shell/EditDialogs.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ProgramState.h"
#include "app/shell/QtPrompter.h"
#include "app/trackview/TrackView.h"
#include "edit/ClipboardMeasures.h"
#include "edit/ClipboardPaste.h"
#include "edit/DeleteDoubles.h"
#include "edit/EditRun.h"
#include "edit/EventFilter.h"
#include "edit/SplitChannels.h"
#include "edit/TrackInsertDelete.h"

namespace davuvi::app {
namespace {

// The title of every message box these Edit commands show.
constexpr const char* kCaption = "MIDI Davuvi";
// The Cut, Copy and Delete doubles dialogs' texts.
constexpr std::string_view kDeleteDoublesExplanation =
    "With this function you can delete unnecessary MIDI events from you MIDI sequence. Like "
    "controller adjustments to values they were already set to, double notes of the same key and "
    "so on.";

// Passes the view's pointer and its length, so the text is read correctly even when it has no
// terminating null.
QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A run's progress in the status line, with the wait cursor while it lasts.
class StatusListener : public EditListener {
 public:
  // The wait cursor goes on when the listener is made and comes off in its destructor, so a
  // listener on the stack holds the cursor for exactly its scope, including early returns.
  explicit StatusListener(MainWindow& window) : window_(window) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~StatusListener() override { QApplication::restoreOverrideCursor(); }
  // Qt keeps override cursors on a stack; a copy would restore twice for one set, which is why
  // copying is deleted.
  StatusListener(const StatusListener&) = delete;
  StatusListener& operator=(const StatusListener&) = delete;

  // Each progress text the edit reports goes to the status line at once through showStatus.
  void status(std::string_view text) override { window_.showStatus(FromView(text)); }

 private:
  MainWindow& window_;
};

}  // namespace

// Sends an Edit menu command to its handler; any command not listed here reaches the default case
// and does nothing.
void MainWindow::runEditCommand(Command command) {
  // While a run plays, the Song is left alone; the commands do nothing.
  if (state_.player->isPlaying()) return;
  switch (command) {
    case Command::Undo:
      undoEdit();
      break;
    case Command::Cut:
      copyOrCut(true);
      break;
    case Command::Copy:
      copyOrCut(false);
      break;
    case Command::Paste:
      paste();
      break;
    case Command::Delete:
      deleteOrInsertMeasures(false);
      break;
    case Command::Insert:
      deleteOrInsertMeasures(true);
      break;
    case Command::DeleteDoubles:
      deleteDoubles();
      break;
    case Command::SplitChannels:
      splitChannels();
      break;
    case Command::InsertTrack:
      insertOrDeleteTrack(true);
      break;
    case Command::DeleteTrack:
      insertOrDeleteTrack(false);
      break;
    default:
      break;
  }
}

// A negative firstTrack makes the view redraw the whole Song. Otherwise the tracks
// firstTrack..lastTrack are marked from tick on, stopping at kTrackSlots so no bit past the last
// slot is set. For example, songEdited(480, 2, 4) marks tracks 2, 3 and 4 from tick 480. Either
// way the Song counts as changed, and the title and commands follow.
void MainWindow::songEdited(std::uint32_t tick, int firstTrack, int lastTrack) {
  if (firstTrack < 0) {
    trackView_->songReplaced();
  } else {
    TrackSet tracks;
    for (int t = firstTrack; t <= lastTrack && t < kTrackSlots; ++t)
      tracks.set(static_cast<std::size_t>(t));
    trackView_->songChanged(tick, tracks);
  }
  state_.song->songModified = true;
  updateTitle();
  updateCommands();
}

void MainWindow::undoEdit() {
  // Only a restored level of kind Command changes anything; the whole Song is then redrawn,
  // because the undone step can touch any track.
  if (!state_.edit.undo().undo(UndoKind::Command).restored) return;
  songEdited(0, -1, -1);
}

void MainWindow::copyOrCut(bool cut) {
  // Without a Selection the cursor track is taken to its end.
  if (!trackView_->selection()) trackView_->selectToRightEnd();
  // selectToRightEnd can still leave no Selection; then the message is shown and nothing else
  // happens.
  const MaybeSelection selection = trackView_->selection();
  if (!selection) {
    prompter_.showMessage(kNoSelection, kCaption, Icon::Exclamation);
    return;
  }
  const Settings::Eventfilter& filter = state_.settings.eventfilter;
  const RangeDialogTexts texts =
      cut ? RangeDialogTexts{FromView(kCutCaption), FromView(kCutExplanation)}
          : RangeDialogTexts{FromView(kCopyCaption), FromView(kCopyExplanation)};
  EditRangeDialog dialog(*state_.song, *trackView_->editRange(), texts, HasRestrictions(filter),
                         prompter_, this);
  // Cancelling the range dialog leaves both the clipboard and the Song untouched.
  if (dialog.exec() != QDialog::Accepted) return;
  const EditRange range = dialog.range();
  // The listener is made only after the dialog closes, so the wait cursor is not shown while the
  // dialog is open.
  StatusListener listener(*this);
  // Copy fills only the clipboard; the Song is unchanged, so the view, the title and the changed
  // flag are left alone.
  if (!cut) {
    state_.edit.copy(*selection, range, filter, &listener);
    return;
  }
  state_.edit.cut(*selection, range, filter, &listener);
  // Cut reports the change from the range's start over the Selection's tracks.
  songEdited(range.from, selection->firstTrack, selection->lastTrack);
}

void MainWindow::paste() {
  // The paste goes to the Selection when there is one, and otherwise to the cursor's track and
  // measure.
  const PasteTarget target{trackView_->selection(), trackView_->cursorTrack(),
                           trackView_->cursorMeasure()};
  StatusListener listener(*this);
  EditContext context{*state_.song, &state_.edit.undo(), &listener};
  const Result<PasteResult> pasted = PasteCommand(context, state_.edit.clipboard(), target);
  if (!pasted) {
    prompter_.showMessage(pasted.error(), kCaption, Icon::Exclamation);
    return;
  }
  // A paste that did not run, but also reports no error, ends silently.
  if (!pasted->ran) return;
  const Measure measure = target.selection ? target.selection->firstMeasure : target.cursorMeasure;
  const int firstTrack = target.selection ? target.selection->firstTrack : target.cursorTrack;
  // Without a Selection, every track from the cursor track to the last slot is reported changed.
  const int lastTrack = target.selection ? target.selection->lastTrack : kTrackSlots - 1;
  trackView_->setCursor(pasted->cursorTrack, pasted->cursorMeasure);
  // The cursor moves to where PasteCommand reports; the view scrolls to it only for a paste at the
  // cursor.
  if (!target.selection) trackView_->ensureVisible(pasted->cursorTrack, pasted->cursorMeasure);
  // The first changed measure is turned into a tick through MeasureToTick and HeldToTicks before
  // the view is told.
  songEdited(HeldToTicks(state_.song->MeasureToTick(measure)), firstTrack, lastTrack);
}

void MainWindow::deleteOrInsertMeasures(bool insert) {
  MaybeSelection selection = trackView_->selection();
  const int cursorTrack = trackView_->cursorTrack();
  const Measure cursorMeasure = trackView_->cursorMeasure();
  // The changed range is worked out before the command runs, because DeleteCommand may change the
  // local selection, which is then handed back to the view.
  const Selection range = MeasureCommandRange(selection, cursorTrack, cursorMeasure);
  StatusListener listener(*this);
  EditContext context{*state_.song, &state_.edit.undo(), &listener};
  if (insert) {
    // A failed Insert shows its error and leaves the view as it was; Delete's result is not
    // checked.
    const Result<bool> inserted = InsertCommand(context, selection, cursorTrack, cursorMeasure);
    if (!inserted) {
      prompter_.showMessage(inserted.error(), kCaption, Icon::Exclamation);
      return;
    }
  } else {
    DeleteCommand(context, selection, cursorTrack, cursorMeasure);
    // Delete releases the Selection.
    trackView_->setSelection(selection);
  }
  songEdited(HeldToTicks(state_.song->MeasureToTick(range.firstMeasure)), range.firstTrack,
             range.lastTrack);
}

void MainWindow::deleteDoubles() {
  if (!trackView_->selection()) trackView_->selectToRightEnd();
  const MaybeSelection selection = trackView_->selection();
  if (!selection) {
    prompter_.showMessage(kNoSelection, kCaption, Icon::Exclamation);
    return;
  }
  const Settings::Eventfilter& filter = state_.settings.eventfilter;
  // Besides the caption and explanation, the dialog gets its own labels for the accept and close
  // buttons.
  const RangeDialogTexts texts{QStringLiteral("Delete doubles"),
                               FromView(kDeleteDoublesExplanation), QStringLiteral("Start search"),
                               QStringLiteral("Close Window")};
  EditRangeDialog dialog(*state_.song, *trackView_->editRange(), texts, HasRestrictions(filter),
                         prompter_, this);
  if (dialog.exec() != QDialog::Accepted) return;
  const EditRange range = dialog.range();
  StatusListener listener(*this);
  EditContext context{*state_.song, &state_.edit.undo(), &listener};
  // PerformEdit runs the search under the Delete doubles label; the lambda returns whether
  // RunDeleteDoubles changed anything.
  PerformEdit(context, kDeleteDoublesLabel, [&] {
    return RunDeleteDoubles(*state_.song, *selection, range, filter, prompter_, &listener)
        .changed();
  });
  songEdited(range.from, selection->firstTrack, selection->lastTrack);
}

void MainWindow::splitChannels() {
  const int track = trackView_->cursorTrack();
  if (Status check = CheckSplitChannels(trackView_->selection()); !check) {
    prompter_.showMessage(check.error(), kCaption, Icon::Exclamation);
    return;
  }
  Song& song = *state_.song;
  // The level is taken before the dialog opens.
  state_.edit.undo().record_undo(kSplitChannelsLabel);
  // This check on the cursor track runs after the undo level above has been taken.
  if (Status check = CheckSplitTrack(song, track); !check) {
    prompter_.showMessage(check.error(), kCaption, Icon::Exclamation);
    return;
  }
  SplitChannelsDialog dialog(SplitDefaults(song), this);
  if (dialog.exec() != QDialog::Accepted) return;
  // The power-on mode from the settings is clamped to 0..2 before the cast, so 5 becomes 2 and -1
  // becomes 0.
  const auto powerOn =
      static_cast<DeviceMode>(std::clamp(state_.settings.hardware.poweronmode, 0, 2));
  // The plan is built before the Song is touched, so a failed plan leaves the tracks as they were.
  const Result<SplitPlan> plan = PlanSplitChannels(song, track, dialog.options(), powerOn);
  if (!plan) {
    prompter_.showMessage(plan.error(), kCaption, Icon::Exclamation);
    return;
  }
  StatusListener listener(*this);
  RunSplitChannels(song, *plan, &listener);
  songEdited(0, -1, -1);
}

void MainWindow::insertOrDeleteTrack(bool insert) {
  const MaybeSelection& selection = trackView_->selection();
  if (Status check = insert ? CheckInsertTrack(selection) : CheckDeleteTrack(selection); !check) {
    prompter_.showMessage(check.error(), kCaption, Icon::Exclamation);
    return;
  }
  const int track = trackView_->cursorTrack();
  StatusListener listener(*this);
  EditContext context{*state_.song, &state_.edit.undo(), &listener};
  // The edit runs on the cursor track under the Insert or Delete Track label; the lambda always
  // returns true, so PerformEdit always counts it as a change.
  PerformEdit(context, insert ? kInsertTrackLabel : kDeleteTrackLabel, [&] {
    if (insert)
      RunInsertTrack(*state_.song, track, &listener);
    else
      RunDeleteTrack(*state_.song, track, &listener);
    return true;
  });
  songEdited(0, -1, -1);
}

}  // namespace davuvi::app
