// The Edit menu of the main window as a user meets it: Cut, Copy and Paste through their
// dialogs, Delete, the track commands and Split channels, each taken back by Undo; the menu's
// greying and the Undo text.

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <functional>
#include <map>

#include "app/AppDoubles.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ProgramState.h"
#include "app/trackview/TrackView.h"
#include "song/Song.h"
#include "song/WriteSong.h"
#include "views/CellCode.h"

namespace davuvi::testing {
namespace {

using app::Command;
using app::MainWindow;

struct EditRig : ProgramRig {
  EditRig() {
    writeSettings("[Hardware]\noutput-device=0\ninput-device=0\n");
    midi.outputs = {"Synth"};
    EXPECT_TRUE(start());
    window().activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window()));
    WriteShortSong(path("short.mid"));
    EXPECT_TRUE(window().openFile(QString::fromStdString(path("short.mid").string())));
    prompter.records().clear();
  }
  MainWindow& window() { return *program->window(); }
  app::ProgramState& state() { return *program->state(); }
  Song& song() { return *state().song; }
  app::TrackView& view() { return *window().trackView(); }
  QAction* action(Command command) { return window().action(command); }
  std::vector<std::uint8_t> bytes() { return EncodeSong(song()); }
  // Accelerators reach the active window; the offscreen platform does not give the activation
  // back when a dialog closes.
  void activate() {
    window().activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window()));
  }
};

// Works the next modal dialog once it shows: answer fills it in and names the button to click.
void AnswerNextDialog(std::function<QString(QDialog&)> answer) {
  auto* poll = new QTimer;
  poll->setInterval(20);
  QObject::connect(poll, &QTimer::timeout, [poll, answer] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    const QString buttonText = answer(*dialog);
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
      if (button->text().remove('&') == buttonText) button->click();
  });
  poll->start();
}

void ClickNextDialog(const QString& buttonText) {
  AnswerNextDialog([buttonText](QDialog&) { return buttonText; });
}

QString UndoText(EditRig& rig) {
  return rig.action(Command::Undo)->text();
}

TEST(EditCommands, CutThenUndoGivesTheSongBack) {
  EditRig rig;
  const std::vector<std::uint8_t> before = rig.bytes();
  rig.view().setSelection(Selection{0, 1, 0, 0});
  ClickNextDialog(QStringLiteral("OK"));
  rig.action(Command::Cut)->trigger();
  EXPECT_EQ(rig.song().track(0).eventCount(), 0);
  EXPECT_EQ(rig.song().track(1).eventCount(), 0);
  EXPECT_EQ(rig.view().model().code(0, 0), CellCode::Empty);
  EXPECT_TRUE(rig.window().windowTitle().endsWith(QStringLiteral("[short.mid] *")));
  EXPECT_EQ(UndoText(rig), QStringLiteral("&Undo Cut"));
  EXPECT_TRUE(rig.action(Command::Undo)->isEnabled());
  EXPECT_TRUE(rig.action(Command::Paste)->isEnabled());  // the cut Events are in the clipboard
  EXPECT_EQ(rig.window().statusText(), QStringLiteral("Ready."));

  rig.activate();
  QTest::keyClick(&rig.window(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(rig.bytes(), before);
  EXPECT_NE(rig.view().model().code(0, 0), CellCode::Empty);
  EXPECT_EQ(UndoText(rig), QStringLiteral("&Undo"));
  EXPECT_FALSE(rig.action(Command::Undo)->isEnabled());

  // The undo files live in the program's temporary folder; New empties the stack.
  const std::filesystem::path temporary = rig.state().temporaryFolder.path().toStdString();
  EXPECT_EQ(rig.state().edit.undo().directory().parent_path(), temporary);
  rig.action(Command::Delete)->trigger();
  EXPECT_TRUE(rig.action(Command::Undo)->isEnabled());
  rig.prompter.script.answers = {Answer::No};  // the unsaved-changes question
  ASSERT_TRUE(rig.window().newSong());
  EXPECT_FALSE(rig.action(Command::Undo)->isEnabled());
  EXPECT_TRUE(rig.action(Command::Paste)->isEnabled());  // the clipboard survives New
}

TEST(EditCommands, CopyThroughItsRangeThenPasteAtAnotherCursor) {
  EditRig rig;
  rig.view().setSelection(Selection{0, 0, 0, 0});
  // A From the measure does not have is refused with its caption; the dialog stays open.
  AnswerNextDialog([&](QDialog& dialog) {
    dialog.findChild<QLineEdit*>(QStringLiteral("from"))->setText(QStringLiteral("0001:05:000"));
    QTimer::singleShot(100, [&dialog] {
      dialog.findChild<QLineEdit*>(QStringLiteral("from"))->setText(QStringLiteral("0001:01:000"));
      dialog.findChild<QLineEdit*>(QStringLiteral("thru"))->setText(QStringLiteral("0001:02:000"));
      for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("OK")) button->click();
    });
    return QStringLiteral("OK");
  });
  rig.action(Command::Copy)->trigger();
  ASSERT_EQ(rig.prompter.records().size(), 1u);
  EXPECT_EQ(rig.prompter.records()[0].text, "beat maximum is 4");
  EXPECT_EQ(rig.prompter.records()[0].caption, "From value");
  // Copy leaves the Song as it was: no undo level, no star.
  EXPECT_FALSE(rig.action(Command::Undo)->isEnabled());
  EXPECT_FALSE(rig.window().windowTitle().endsWith(QStringLiteral("*")));
  ASSERT_TRUE(rig.action(Command::Paste)->isEnabled());

  rig.view().selectNone();
  rig.view().setCursor(5, 3);
  rig.activate();
  QTest::keyClick(&rig.window(), Qt::Key_V, Qt::ControlModifier);
  // The two notes from 0001:01:000 thru 0001:02:000 land in measure 4 of track 6.
  const Track& target = rig.song().track(5);
  ASSERT_EQ(target.eventCount(), 2);
  EXPECT_EQ(target[0].tick, 3u * 480);
  EXPECT_EQ(target[1].tick, 3u * 480 + 120);
  EXPECT_EQ(target[1].data1, 61);
  EXPECT_NE(rig.view().model().code(5, 3), CellCode::Empty);
  EXPECT_EQ(rig.view().cursorMeasure(), 4);  // the measure after the pasted Events
  EXPECT_EQ(UndoText(rig), QStringLiteral("&Undo Paste"));
  EXPECT_TRUE(rig.window().windowTitle().endsWith(QStringLiteral("*")));
  SaveScreenshot(rig.window(), QStringLiteral("mainwindow-after-paste"));
  QMenu* edit = rig.window().menuBar()->actions()[1]->menu();
  edit->popup(rig.window().mapToGlobal(QPoint(40, 30)));
  SaveScreenshot(*edit, QStringLiteral("edit-menu"));
  edit->hide();
}

TEST(EditCommands, DeleteMovesLaterMeasuresUpAndOneUndoTakesBackTheRun) {
  EditRig rig;
  Song& song = rig.song();
  for (std::uint32_t measure = 1; measure < 4; ++measure)
    song.track(2).insertSorted(MakeChannelEvent(measure * 480, 0x92, 40 + measure, 90, 60));
  rig.view().songReplaced();
  const std::vector<std::uint8_t> before = rig.bytes();
  rig.view().setCursor(2, 1);
  QTest::keyClick(&rig.window(), Qt::Key_Delete);
  QTest::keyClick(&rig.window(), Qt::Key_Delete);
  ASSERT_EQ(song.track(2).eventCount(), 1);
  EXPECT_EQ(song.track(2)[0].tick, 480u);  // from measure 4 to measure 2
  EXPECT_EQ(song.track(2)[0].data1, 43);
  EXPECT_EQ(song.track(0).eventCount(), 4);  // other tracks stay
  EXPECT_EQ(rig.view().model().code(2, 3), CellCode::Empty);
  EXPECT_EQ(UndoText(rig), QStringLiteral("&Undo Delete"));
  rig.action(Command::Undo)->trigger();
  EXPECT_EQ(rig.bytes(), before);
  EXPECT_FALSE(rig.action(Command::Undo)->isEnabled());
}

TEST(EditCommands, MenuAndContextMenuGreyWhatCannotRunNow) {
  EditRig rig;
  EXPECT_EQ(UndoText(rig), QStringLiteral("&Undo"));
  EXPECT_FALSE(rig.action(Command::Undo)->isEnabled());
  EXPECT_FALSE(rig.action(Command::Paste)->isEnabled());  // the clipboard is empty
  EXPECT_TRUE(rig.action(Command::Cut)->isEnabled());
  EXPECT_FALSE(rig.action(Command::Volume)->isEnabled());  // its dialog comes later
  // The context menu greys what the window greys.
  std::unique_ptr<QMenu> menu(rig.view().createContextMenu(nullptr));
  std::map<QString, bool> enabled;
  for (QAction* item : menu->actions()) enabled[item->text()] = item->isEnabled();
  EXPECT_TRUE(enabled[QStringLiteral("Cu&t")]);
  EXPECT_TRUE(enabled[QStringLiteral("Ins&ert track")]);
  EXPECT_FALSE(enabled[QStringLiteral("V&olume (Databyte 2 of Note On events)")]);
  EXPECT_FALSE(enabled[QStringLiteral("&Paste")]);

  // While the song plays, the edits are greyed and leave the Song alone.
  rig.action(Command::Delete)->trigger();
  const std::vector<std::uint8_t> before = rig.bytes();
  rig.action(Command::Play)->trigger();
  ASSERT_TRUE(rig.state().player->isPlaying());
  for (const Command command :
       {Command::Undo, Command::Cut, Command::Copy, Command::Delete, Command::Insert,
        Command::InsertTrack, Command::DeleteTrack, Command::SplitChannels, Command::DeleteDoubles})
    EXPECT_FALSE(rig.action(command)->isEnabled()) << rig.action(command)->text().toStdString();
  Q_EMIT rig.view().commandRequested(app::TrackView::Command::DeleteTrack);
  EXPECT_EQ(rig.bytes(), before);
  rig.window().stop();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.state().player->isPlaying(); }, 10000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return rig.action(Command::Undo)->isEnabled(); }));
  EXPECT_EQ(UndoText(rig), QStringLiteral("&Undo Delete"));

  // A run told to undo when it stops (an edit dialog's test) takes the level back and rewinds.
  rig.view().setCursor(0, 1);
  rig.action(Command::Play)->trigger();
  ASSERT_TRUE(rig.state().player->isPlaying());
  rig.state().player->setAfterStop(AfterStopAction::UndoAndRewind);
  rig.window().stop();
  ASSERT_TRUE(QTest::qWaitFor([&] { return rig.view().cursorMeasure() == 0; }, 10000));
  EXPECT_EQ(rig.song().track(0).eventCount(), 4);
  EXPECT_FALSE(rig.action(Command::Undo)->isEnabled());
}

TEST(EditCommands, TrackCommandsAndTheSplitOfAFormat0File) {
  EditRig rig;
  // Insert Track pushes the cursor track down; Delete Track pulls it back.
  rig.view().setCursor(0, 0);
  QTest::keyClick(&rig.window(), Qt::Key_T, Qt::ControlModifier);
  EXPECT_EQ(rig.song().track(0).eventCount(), 0);
  EXPECT_EQ(rig.song().track(1).name, "Piano");
  EXPECT_EQ(UndoText(rig), QStringLiteral("&Undo Insert Track"));
  QTest::keyClick(&rig.window(), Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(rig.song().track(0).name, "Piano");
  // With a Selection they refuse.
  rig.view().setSelection(Selection{0, 1, 0, 0});
  rig.action(Command::DeleteTrack)->trigger();
  ASSERT_EQ(rig.prompter.records().size(), 1u);
  EXPECT_NE(rig.prompter.records()[0].text.find("'delete track' can only be applied"),
            std::string::npos);
  EXPECT_EQ(rig.song().track(0).name, "Piano");

  // Delete doubles searches the range of its dialog and asks about each double it finds.
  for (const std::uint32_t tick : {0u, 480u})
    rig.song().track(3).insertSorted(MakeChannelEvent(tick, 0xB2, 7, 100));
  rig.view().setSelection(Selection{3, 3, 0, 1});
  rig.prompter.script.answers = {Answer::Yes};
  ClickNextDialog(QStringLiteral("Start search"));
  rig.action(Command::DeleteDoubles)->trigger();
  ASSERT_EQ(rig.song().track(3).eventCount(), 1);
  EXPECT_EQ(rig.song().track(3)[0].tick, 0u);
  EXPECT_EQ(rig.prompter.records().back().caption, "Found MIDI event");
  EXPECT_EQ(UndoText(rig), QStringLiteral("&Undo Delete doubles"));
  rig.view().selectNone();

  // A file of one track: notes on channels 1 and 10, split by channel once it is open.
  const std::vector<std::uint8_t> smf0 = {
      'M', 'T',  'h',  'd', 0,  0,    0,  6,  0, 0,    0,  1,  0,  120,          //
      'M', 'T',  'r',  'k', 0,  0,    0,  20,                                    //
      0,   0x90, 60,   100, 60, 0x80, 60, 0,  0, 0x99, 36, 90, 60, 0x89, 36, 0,  //
      0,   0xFF, 0x2F, 0};
  std::ofstream(rig.path("one.mid"), std::ios::binary)
      .write(reinterpret_cast<const char*>(smf0.data()), static_cast<std::streamsize>(smf0.size()));
  rig.prompter.script.answers = {Answer::No};  // the unsaved-changes question
  ClickNextDialog(QStringLiteral("OK"));
  ASSERT_TRUE(rig.window().openFile(QString::fromStdString(rig.path("one.mid").string())));
  ASSERT_TRUE(QTest::qWaitFor([&] { return rig.song().track(1).eventCount() > 0; }, 5000));
  EXPECT_EQ(rig.prompter.records().back().caption, "SMF type");
  ASSERT_EQ(rig.song().track(0).eventCount(), 1);
  EXPECT_EQ(rig.song().track(0)[0].channel(), 0);
  ASSERT_EQ(rig.song().track(1).eventCount(), 1);
  EXPECT_EQ(rig.song().track(1)[0].channel(), 9);
  EXPECT_EQ(UndoText(rig), QStringLiteral("&Undo Split Channels"));
  rig.action(Command::Undo)->trigger();
  EXPECT_EQ(rig.song().track(0).eventCount(), 2);
  EXPECT_EQ(rig.song().track(1).eventCount(), 0);
}

}  // namespace
}  // namespace davuvi::testing
