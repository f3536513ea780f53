// The main window as a user meets it: menus with their accelerators and hints, the title, the
// File commands with their questions, drag and drop, the transport into the capture backend, the
// output monitor and the resets.

#include <gtest/gtest.h>

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPalette>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <chrono>
#include <cmath>

#include "app/AppDoubles.h"
#include "app/shell/DeviceDialog.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ProgramState.h"
#include "app/tools/ModeResetDialog.h"
#include "app/tools/OutputMonitorWindow.h"
#include "app/trackview/TrackView.h"
#include "app/waveeditor/WaveEditorWindows.h"
#include "sampler/WavFormat.h"
#include "song/ReadSong.h"
#include "support/WaveEditorDoubles.h"

namespace davuvi::testing {
namespace {

using app::Command;
using app::MainWindow;

// Waits go through QTest::qWaitFor and a GoogleTest assertion: QTest's own QTRY_ macros report
// their failures to QTest, which GoogleTest does not see.

// A started program with one MIDI output device (the capture) and no input.
struct WindowRig : ProgramRig {
  // Writes settings that pick device 0 for output and input, offers one fake output named "Synth"
  // and starts the program; every test in this file but the record test builds on this rig, so the
  // song begins empty and no file is open.
  WindowRig() {
    writeSettings("[Hardware]\noutput-device=0\ninput-device=0\n");
    midi.outputs = {"Synth"};
    EXPECT_TRUE(start());
    // Cleared after start, so each test counts only the prompts its own steps raise and can assert
    // exact record sizes such as 1u or 2u.
    prompter.records().clear();
    // Accelerators reach the active window.
    window().activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window()));
  }
  MainWindow& window() { return *program->window(); }
  app::ProgramState& state() { return *program->state(); }
  // Keeps only the bytes of each captured message, in the order sent, so tests compare them with
  // plain brace lists and ignore the messages' other fields.
  std::vector<std::vector<std::uint8_t>> sent() const {
    std::vector<std::vector<std::uint8_t>> bytes;
    for (const auto& message : midi.capture->messages()) bytes.push_back(message.bytes);
    return bytes;
  }
  // Polls the player for up to 10 s and returns false on timeout, which callers turn into an
  // ASSERT so a hung player stops the test.
  bool waitUntilStopped() {
    return QTest::qWaitFor([&] { return !state().player->isPlaying(); }, 10000);
  }
};

// Matches whole messages only: a message that merely contains these bytes among others does not
// count. The bytes are taken by value so callers can pass a brace list.
bool Sent(const std::vector<std::vector<std::uint8_t>>& sent, std::vector<std::uint8_t> bytes) {
  return std::find(sent.begin(), sent.end(), bytes) != sent.end();
}

// Clicks the button with the text given in the next modal dialog that opens, once it is shown.
void ClickInNextDialog(const QString& buttonText) {
  // The timer has no parent. The trigger that opens a modal dialog returns only after the dialog
  // closes, so this must be started before the trigger; the timer then runs inside the dialog's
  // own event loop, polling every 20 ms.
  auto* poll = new QTimer;
  poll->setInterval(20);
  // The lambda captures the pointer and the text by value, because it runs long after this
  // function has returned.
  QObject::connect(poll, &QTimer::timeout, [poll, buttonText] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // Ticks that come before the dialog is shown do nothing, and so does a dialog with no button
    // of that text: the timer keeps polling until one matches.
    if (dialog == nullptr || !dialog->isVisible()) return;
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
      // Removing '&' lets the plain caption match a button text that carries a mnemonic marker.
      if (button->text().remove('&') != buttonText) continue;
      poll->stop();
      poll->deleteLater();
      // The screenshot takes its name from the dialog title, lower-cased with spaces turned to
      // hyphens, so a title "Mode Reset" gives "mode-reset".
      SaveScreenshot(*dialog, dialog->windowTitle().replace(' ', '-').toLower());
      button->click();
      return;
    }
  });
  poll->start();
}

// The texts a label showed each time it was painted, as the user saw them.
class PaintedTexts : public QObject {
 public:
  // The filter is installed on the whole application in the constructor and removed in the
  // destructor, so texts are recorded only while the object is in scope. It must therefore be
  // created before the action whose painting it should see.
  explicit PaintedTexts(const QString& name) : name_(name) { qApp->installEventFilter(this); }
  ~PaintedTexts() override { qApp->removeEventFilter(this); }
  QStringList texts;
  QSize size;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* label = qobject_cast<QLabel*>(object);
    // Any QLabel whose objectName matches counts, wherever it sits in the widget tree.
    if (event->type() == QEvent::Paint && label != nullptr && label->objectName() == name_) {
      const QString text = label->text().trimmed();
      // Only changes are kept: several paints of the same text give one entry, so the list reads
      // as the sequence the user saw.
      if (texts.isEmpty() || texts.last() != text) texts << text;
      size = label->size();
    }
    // Returning false lets the paint event go on to the label unchanged.
    return false;
  }

 private:
  QString name_;
};

// Expected titles: the name and version alone with no file, the file name in brackets once a file
// is open, and " *" added when the song is modified.
TEST(MainWindow, TitleRules) {
  EXPECT_EQ(app::WindowTitle({}, false), QStringLiteral("MIDI Davuvi " DAVUVI_VERSION));
  EXPECT_EQ(app::WindowTitle(QStringLiteral("a.mid"), false),
            QStringLiteral("MIDI Davuvi " DAVUVI_VERSION " [a.mid]"));
  EXPECT_EQ(app::WindowTitle(QStringLiteral("a.mid"), true),
            QStringLiteral("MIDI Davuvi " DAVUVI_VERSION " [a.mid] *"));
}

TEST(MainWindow, EveryCommandHasItsAcceleratorAndHintAndLaterWindowsAreGreyed) {
  WindowRig rig;
  // Each row holds the command, its accelerator in QKeySequence text form ("" for none), its
  // status tip, and whether it is enabled just after start-up with an empty song and no selection.
  const std::tuple<Command, const char*, const char*, bool> cases[] = {
      {Command::Volume, "Ctrl+L", "Change the velocities of note ons", false},
      {Command::ControllerValue, "Ctrl+U", "Change controller values", false},
      {Command::Quantize, "Ctrl+Q", "Move positions and lengths onto a grid", false},
      {Command::Pitch, "Ctrl+P", "Transpose notes", false},
      {Command::Move, "Ctrl+M", "Move midi events in time", false},
      {Command::Notelength, "Ctrl+E", "Change the length of notes", false},
      {Command::Channel, "Ctrl+G", "Change midi channel of channel events.", false},
      {Command::SetControllerEvents, "Ctrl+J", "Spread controller events over a range", false},
      {Command::DeleteDoubles, "Ctrl+D", "Delete double controllers and note ons.", true},
      {Command::InsertTrack, "Ctrl+T",
       "Move tracks including cursor track downward and empty cursor track.", true},
      {Command::DeleteTrack, "Ctrl+Y", "Delete current track.", true},
      {Command::Cut, "Ctrl+X", "Remove midi events and put them into the clipboard", true},
      {Command::Copy, "Ctrl+C", "Copy midi events into the clipboard", true},
      {Command::Paste, "Ctrl+V", "Insert the clipboard's midi events at the cursor",
       false},                                                   // greyed: the clipboard is empty
      {Command::Undo, "Ctrl+Z", "Undo the last change", false},  // greyed: nothing to undo
      {Command::SelectAll, "Ctrl+A", "Select every track and measure that holds events", true},
      {Command::SelectToRightEnd, "Ctrl+R", "Extend the selection to the last event of its tracks",
       false},
      {Command::SelectToBottom, "Ctrl+B", "Extend the selection down to the last track with events",
       false},
      {Command::SelectNone, "Esc", "Release the selection", false},
      {Command::Delete, "Del", "Delete and move up midi events.", true},
      {Command::Insert, "Ins", "Insert free space.", true},
      {Command::New, "Ctrl+N", "Create a new song", true},
      {Command::Open, "Ctrl+O", "Open an existing MIDI or karaoke file", true},
      {Command::Save, "Ctrl+S", "Save the song", true},
      {Command::Play, "F5", "Play the song from the cursor measure", true},
      {Command::Stop, "F8", "Stop playing; pressed again, silences the MIDI device", true},
      {Command::EmergencyStopper, "",
       "Stops and restarts Primary Soundbuffer and MIDI output device.", true},
      {Command::Settings, "Ctrl+,", "Change MIDI Davuvi's settings and devices", true},
      {Command::Mixer, "", "Faders and knobs of the 16 MIDI channels", false},
      {Command::WaveEditor, "", "Edit .wav files", true},
  };
  for (const auto& [command, shortcut, hint, enabled] : cases) {
    QAction* action = rig.window().action(command);
    SCOPED_TRACE(action->text().toStdString());
    // An empty accelerator string gives an empty QKeySequence, so commands without an accelerator
    // are also checked to have none.
    EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(shortcut)));
    EXPECT_EQ(action->statusTip(), QString::fromLatin1(hint));
    EXPECT_EQ(action->isEnabled(), enabled);
    // Every command sits in a menu, so the keyboard reaches it through the menu bar too.
    bool inMenu = false;
    // associatedObjects also lists toolbars; the entry passes if at least one of the objects is a
    // QMenu.
    for (QObject* object : action->associatedObjects())
      inMenu |= qobject_cast<QMenu*>(object) != nullptr;
    EXPECT_TRUE(inMenu);
  }
  // A highlighted command shows its hint; afterwards the status line reads "Ready." again.
  rig.window().action(Command::Play)->showStatusText(&rig.window());
  EXPECT_EQ(rig.window().statusBar()->currentMessage(),
            QStringLiteral("Play the song from the cursor measure"));
  // A status tip event with an empty text is what Qt sends when the highlight leaves; the window
  // answers it with "Ready." rather than a blank line.
  QStatusTipEvent leave{QString()};
  QApplication::sendEvent(&rig.window(), &leave);
  EXPECT_EQ(rig.window().statusBar()->currentMessage(), QStringLiteral("Ready."));
}

// Every menu entry is reachable from the keyboard: by an accelerator of its own (no two entries
// share one: Qt ignores an ambiguous one), or by a mnemonic no other entry of its menu shares,
// behind a menu title with a mnemonic of its own.
TEST(MainWindow, EveryMenuEntryIsReachableFromTheKeyboard) {
  WindowRig rig;
  // Title mnemonics and accelerators are collected across all menus, so a duplicate is caught even
  // between different menus.
  QList<QKeySequence> titleKeys;
  QList<QKeySequence> accelerators;
  for (QAction* title : rig.window().menuBar()->actions()) {
    QMenu* menu = title->menu();
    if (menu == nullptr) continue;
    const QKeySequence titleKey = QKeySequence::mnemonic(title->text());
    EXPECT_FALSE(titleKey.isEmpty()) << title->text().toStdString();
    EXPECT_FALSE(titleKeys.contains(titleKey)) << title->text().toStdString();
    titleKeys << titleKey;
    QList<QKeySequence> mnemonics;
    const QList<QAction*> entries = menu->actions();
    // Mnemonics are gathered for every entry before the check loop, hidden ones and separators
    // included, so a count of 1 means the key is unique in the whole menu.
    for (QAction* entry : entries) mnemonics << QKeySequence::mnemonic(entry->text());
    for (QAction* entry : entries) {
      // Separators and hidden entries need no key of their own, but their mnemonics still count
      // against the others.
      if (entry->isSeparator() || !entry->isVisible()) continue;
      SCOPED_TRACE(entry->text().toStdString());
      for (const QKeySequence& key : entry->shortcuts()) {
        EXPECT_FALSE(accelerators.contains(key)) << key.toString().toStdString();
        accelerators << key;
      }
      const QKeySequence mnemonic = QKeySequence::mnemonic(entry->text());
      const bool uniqueMnemonic = !mnemonic.isEmpty() && mnemonics.count(mnemonic) == 1;
      // An entry passes either with an accelerator of its own or with a mnemonic that no other
      // entry of its menu shares.
      EXPECT_TRUE(!entry->shortcut().isEmpty() || uniqueMnemonic);
    }
  }
  // Seven menu titles, counting only menu bar actions that carry a menu.
  EXPECT_EQ(titleKeys.size(), 7);
}

TEST(MainWindow, OpenNewAndTheUnsavedChangesQuestion) {
  WindowRig rig;
  WriteShortSong(rig.path("short.mid"));
  // The scripted path stands in for the user's choice in the file dialog that Ctrl+O opens.
  rig.prompter.openPaths = {rig.path("short.mid")};
  QTest::keyClick(&rig.window(), Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(rig.window().windowTitle(),
            QStringLiteral("MIDI Davuvi " DAVUVI_VERSION " [short.mid]"));
  EXPECT_EQ(rig.state().song->track(0).name, "Piano");
  // After the open, the MIDI folder setting holds the rig's folder, the one the file came from.
  EXPECT_EQ(rig.state().settings.midi.Directory, rig.path("").parent_path().string());
  EXPECT_EQ(rig.state().recentFiles.value(0),
            QString::fromStdString(rig.path("short.mid").string()));
  EXPECT_EQ(rig.window().statusText(), QStringLiteral("Ready."));

  // Setting the flag alone does not change the title; updateTitle is called so the star appears.
  rig.state().song->songModified = true;
  rig.window().updateTitle();
  EXPECT_TRUE(rig.window().windowTitle().endsWith(QStringLiteral("[short.mid] *")));
  // Cancel makes newSong return false and keep the song; the one question asked names the file.
  rig.prompter.script.answers = {Answer::Cancel};
  EXPECT_FALSE(rig.window().newSong());
  EXPECT_EQ(rig.state().song->track(0).name, "Piano");  // kept
  ASSERT_EQ(rig.prompter.records().size(), 1u);
  EXPECT_EQ(rig.prompter.records()[0].text, "Save changes to short.mid ?");

  // No discards the changes without saving, and New leaves an empty song whose title has no file
  // name.
  rig.prompter.script.answers = {Answer::No};
  EXPECT_TRUE(rig.window().newSong());
  EXPECT_EQ(rig.state().song->eventCount(), 0u);
  EXPECT_EQ(rig.window().windowTitle(), QStringLiteral("MIDI Davuvi " DAVUVI_VERSION));
  // The next Open starts in the folder of the last one.
  rig.window().openSong();
  EXPECT_EQ(rig.prompter.openFolders.back(), rig.path("").parent_path());
}

TEST(MainWindow, SaveAsWritesTheSongAndAFailedSaveOffersRetry) {
  WindowRig rig;
  WriteShortSong(rig.path("short.mid"));
  ASSERT_TRUE(rig.window().openFile(QString::fromStdString(rig.path("short.mid").string())));
  rig.state().song->songModified = true;
  rig.prompter.script.savePaths = {rig.path("copy.mid")};
  // saveAs takes the scripted path, saves, and clears the star; the title then names the copy.
  ASSERT_TRUE(rig.window().saveAs());
  EXPECT_EQ(rig.window().windowTitle(),
            QStringLiteral("MIDI Davuvi " DAVUVI_VERSION " [copy.mid]"));
  Song readBack;
  Settings settings = DefaultSettings(DAVUVI_DATA_DIR);
  // The file is read back quietly with default settings, and track 0 must equal the song in memory
  // event for event.
  ASSERT_TRUE(ReadSong(readBack, rig.path("copy.mid"), {.quiet = true}, settings, rig.prompter).ok);
  EXPECT_EQ(readBack.track(0).events(), rig.state().song->track(0).events());

  // A folder that does not exist: the user is asked, retries once, then gives up.
  rig.state().song->songModified = true;
  rig.window().updateTitle();
  // The folder "missing" is never created, so opening the file for writing fails. The answers are
  // used in order: Retry, which fails again, then Cancel.
  rig.prompter.script.savePaths = {rig.path("missing") / "x.mid"};
  rig.prompter.script.answers = {Answer::Retry, Answer::Cancel};
  EXPECT_FALSE(rig.window().saveAs());
  ASSERT_EQ(rig.prompter.records().size(), 2u);
  // rfind with position 0 is a starts-with test: the text begins with the line shown and goes on
  // past it.
  EXPECT_EQ(rig.prompter.records()[0].text.rfind("Can't open MIDI file for writing\n", 0), 0u);
  EXPECT_EQ(rig.prompter.records()[0].caption, "MIDI file save");
  // A failed save leaves both the file name and the star as they were.
  EXPECT_TRUE(rig.window().windowTitle().endsWith(QStringLiteral("[copy.mid] *")));
}

TEST(MainWindow, ADroppedMidiFileIsOpened) {
  WindowRig rig;
  WriteShortSong(rig.path("dropped.kar"));
  std::ofstream(rig.path("notes.txt")) << "no song";
  // The text file is dropped first, so the final title shows that the later .kar drop is the one
  // that opened.
  for (const char* name : {"notes.txt", "dropped.kar"}) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(rig.path(name).string()))});
    // As the desktop delivers a drag: it enters, then drops.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&rig.window(), &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&rig.window(), &drop);
  }
  EXPECT_EQ(rig.window().windowTitle(),
            QStringLiteral("MIDI Davuvi " DAVUVI_VERSION " [dropped.kar]"));
}

TEST(MainWindow, PlayThenStopTwiceSendsThePanic) {
  WindowRig rig;
  WriteShortSong(rig.path("short.mid"));
  ASSERT_TRUE(rig.window().openFile(QString::fromStdString(rig.path("short.mid").string())));
  rig.window().show();
  // F5 plays, and Open is greyed for as long as the player runs.
  QTest::keyClick(&rig.window(), Qt::Key_F5);
  EXPECT_TRUE(rig.state().player->isPlaying());
  EXPECT_EQ(rig.window().toolbarImage(), ToolbarImage::Playing);
  EXPECT_FALSE(rig.window().action(Command::Open)->isEnabled());
  // The position display follows song time.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return rig.window().positionText().contains(QStringLiteral("0001:03")); }, 5000));
  // The first F8 only stops. The byte message checked just below is one the second F8 sends, and
  // it must not have been sent yet.
  QTest::keyClick(&rig.window(), Qt::Key_F8);
  ASSERT_TRUE(rig.waitUntilStopped());
  EXPECT_TRUE(QTest::qWaitFor([&] { return rig.window().toolbarImage() == ToolbarImage::Idle; }));
  EXPECT_TRUE(rig.window().action(Command::Open)->isEnabled());
  // The song's first note on, pitch 60 at velocity 100, reached the capture device.
  EXPECT_TRUE(Sent(rig.sent(), {0x90, 60, 100}));
  EXPECT_FALSE(Sent(rig.sent(), {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));

  // Nothing plays: the panic, for a device in GM mode, with a small box saying what is sent.
  PaintedTexts box(QStringLiteral("panicProgress"));
  QTest::keyClick(&rig.window(), Qt::Key_F8);
  EXPECT_EQ(box.texts, (QStringList{"Sending GS reset ...", "Sending GM mode enter ..."}));
  // The box's size is given in device-independent pixels.
  EXPECT_EQ(box.size, QSize(222, 22));
  const auto sent = rig.sent();
  EXPECT_TRUE(Sent(sent, {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}));
  EXPECT_TRUE(Sent(sent, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
}

TEST(MainWindow, RecordTakesMidiInputIntoTheCursorTrack) {
  // A plain ProgramRig is used here so that an input device, "Keys", can be added before start.
  ProgramRig rig;
  rig.writeSettings("[Hardware]\noutput-device=0\ninput-device=0\n");
  rig.midi.outputs = {"Synth"};
  rig.midi.inputs = {"Keys"};
  ASSERT_TRUE(rig.start());
  app::MainWindow& window = *rig.program->window();
  window.record();
  EXPECT_EQ(window.toolbarImage(), ToolbarImage::Recording);
  EXPECT_TRUE(window.action(Command::Record)->isChecked());
  // midi.input is the callback the program registered on the fake input; the test checks it is set
  // before calling it.
  ASSERT_TRUE(rig.midi.input);
  // The user plays during the count-in: the notes are taken at the start of the take.
  ASSERT_TRUE(QTest::qWaitFor([&] { return rig.program->state()->player->countingIn(); }));
  const auto now = std::chrono::steady_clock::now();
  const std::uint8_t on[] = {0x90, 60, 100};
  const std::uint8_t off[] = {0x80, 60, 0};
  // Note on and note off are given the same timestamp during the count-in; the take stores them as
  // one event of status 0x90 on track 0.
  rig.midi.input(on, now);
  rig.midi.input(off, now);
  window.stop();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.program->state()->player->isPlaying(); }, 10000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.windowTitle().endsWith(QStringLiteral(" *")); }));
  const Track& track = rig.program->state()->song->track(0);
  ASSERT_EQ(track.eventCount(), 1);
  EXPECT_EQ(track[0].status, 0x90);
  EXPECT_EQ(track[0].data1, 60);
  EXPECT_EQ(window.statusText(), QStringLiteral("Ready."));
  EXPECT_FALSE(window.action(Command::Record)->isChecked());
  // One Undo takes the whole take back.
  EXPECT_EQ(window.action(Command::Undo)->text(), QStringLiteral("&Undo Record"));
  window.action(Command::Undo)->trigger();
  EXPECT_EQ(track.eventCount(), 0);
  // Cleared by hand, so the song the rig leaves behind counts as saved.
  rig.program->state()->song->songModified = false;
}

TEST(MainWindow, LoopNeedsASelection) {
  // Loop with no selection raises one prompt and never starts the player.
  WindowRig rig;
  rig.window().loop();
  ASSERT_EQ(rig.prompter.records().size(), 1u);
  EXPECT_EQ(rig.prompter.records()[0].text, "Please make selection to loop !");
  EXPECT_FALSE(rig.state().player->isPlaying());
}

// One note a measure on track 0, pitch 60 + measure, at 600 beats a minute.
void WriteMeasureSong(const std::filesystem::path& path) {
  // With 480 ticks a measure and 600 beats a minute, a 4-beat measure takes 0.4 s, so the four
  // notes play in about 1.6 s and each test's 10 s wait is ample. Measure m holds pitch 60 + m, so
  // a pitch names its measure: 61 is the second.
  Song song;
  song.InsertTempo(0, 600.0);
  for (std::uint32_t measure = 0; measure < 4; ++measure)
    song.track(0).insertSorted(
        MakeChannelEvent(measure * 480, 0x90, static_cast<std::uint8_t>(60 + measure), 100, 60));
  // The song is encoded in memory and its bytes written out, so the test opens it as a real file.
  const std::vector<std::uint8_t> bytes = EncodeSong(song);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Counts exact matches, so a note that a loop plays several times is seen as many times.
std::size_t CountSent(const std::vector<std::vector<std::uint8_t>>& sent,
                      const std::vector<std::uint8_t>& bytes) {
  return static_cast<std::size_t>(std::count(sent.begin(), sent.end(), bytes));
}

TEST(MainWindow, TrackViewShowsTheSongAndLoopPlaysItsSelection) {
  WindowRig rig;
  WriteMeasureSong(rig.path("measures.mid"));
  app::TrackView& view = *rig.window().trackView();
  EXPECT_EQ(rig.window().centralWidget(), &view);
  ASSERT_TRUE(rig.window().openFile(QString::fromStdString(rig.path("measures.mid").string())));
  rig.window().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.window()));
  // Measure 3 holds the last note and measure 4 nothing, so code(0, 4) serves as the code of an
  // empty cell, and track 1, which has no events, must show the same code.
  EXPECT_NE(view.model().code(0, 3), view.model().code(0, 4));  // a note, then nothing
  EXPECT_EQ(view.model().code(1, 0), view.model().code(0, 4));
  EXPECT_FALSE(rig.window().action(Command::SelectNone)->isEnabled());

  // Measures 2 and 3 (1-based) selected with the keys.
  QTest::keyClick(&view, Qt::Key_Right);
  QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
  ASSERT_TRUE(view.selection());
  EXPECT_EQ(*view.selection(), (Selection{0, 0, 1, 2}));
  EXPECT_TRUE(rig.window().action(Command::SelectNone)->isEnabled());
  EXPECT_TRUE(rig.window().action(Command::SelectToRightEnd)->isEnabled());

  rig.window().action(Command::Loop)->trigger();
  EXPECT_TRUE(rig.prompter.records().empty());
  EXPECT_TRUE(view.playing());
  // The selection plays twice (it looped), and nothing outside it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return CountSent(rig.sent(), {0x90, 61, 100}) >= 2; }, 10000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return view.playbackTick().has_value(); }, 2000));
  rig.window().stop();
  ASSERT_TRUE(rig.waitUntilStopped());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !view.playing(); }));
  const auto sent = rig.sent();
  // Pitch 62, from the second selected measure, was played; 60 and 63 lie outside the selection
  // and never sound.
  EXPECT_GE(CountSent(sent, {0x90, 62, 100}), 1u);
  EXPECT_EQ(CountSent(sent, {0x90, 60, 100}), 0u);
  EXPECT_EQ(CountSent(sent, {0x90, 63, 100}), 0u);

  // The Select commands reach the view: None releases, All selects what holds Events.
  rig.window().action(Command::SelectNone)->trigger();
  EXPECT_FALSE(view.selection());
  rig.window().action(Command::SelectAll)->trigger();
  ASSERT_TRUE(view.selection());
  // Only track 0 holds events, in measures 0 through 3, so Select All covers exactly that block.
  EXPECT_EQ(*view.selection(), (Selection{0, 0, 0, 3}));
  // New shows the empty Song without the old Selection.
  ASSERT_TRUE(rig.window().newSong());
  EXPECT_FALSE(view.selection());
  EXPECT_EQ(view.model().code(0, 0), view.model().code(0, 4));
}

TEST(MainWindow, MuteInTheTrackViewReachesThePlayer) {
  WindowRig rig;
  WriteMeasureSong(rig.path("measures.mid"));
  ASSERT_TRUE(rig.window().openFile(QString::fromStdString(rig.path("measures.mid").string())));
  rig.window().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.window()));
  app::TrackView& view = *rig.window().trackView();
  rig.window().play();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Sent(rig.sent(), {0x90, 60, 100}); }, 5000));
  // Track 0's mute button, clicked while the first measure plays.
  using Layout = TrackViewLayout;
  // The point lies halfway across track 0's mute column and 10 pixels below the top of its row,
  // since the mute cell follows the name and channel columns.
  const QPoint button(Layout::kNameWidth + Layout::kChannelWidth + Layout::kMuteWidth / 2,
                      view.currentLayout().rowTop(0) + 10);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, button);
  EXPECT_TRUE(rig.state().song->track(0).muted);
  // The song runs to its end without a stop call; none of the later measures' notes, pitches 61 to
  // 63, may sound once track 0 is muted.
  ASSERT_TRUE(rig.waitUntilStopped());
  const auto sent = rig.sent();
  for (std::uint8_t key : {61, 62, 63}) EXPECT_FALSE(Sent(sent, {0x90, key, 100})) << int(key);
  rig.state().song->songModified = false;
}

TEST(MainWindow, WaveEditorCommandOpensTheChosenWaveAndExitClosesItsWindows) {
  WindowRig rig;
  // Message boxes are answered with No, and their texts are recorded for the checks below.
  MessageBoxes boxes(QMessageBox::No);
  const std::filesystem::path folder = rig.path("waves");
  std::filesystem::create_directories(folder);
  WriteBytes(folder / "tone.wav", WavImage(1, Ramp(2000, 1)));
  WavHeader eightBit = MakeWavHeader(1, 1000);
  eightBit.bitsPerSample = 8;
  const auto head = EncodeWavHeader(eightBit);
  // The image is the 8-bit header followed by 1000 bytes of zeros, since resize value-initializes
  // the new bytes.
  std::vector<std::uint8_t> image(head.begin(), head.end());
  image.resize(image.size() + 1000);
  WriteBytes(folder / "eight.wav", image);
  // The folder does not exist; the test checks only that the first file dialog was given it as its
  // start.
  rig.state().settings.wave.Directory = "/nowhere";
  // One scripted path is used for each WaveEditor trigger: the first opens a window, the second is
  // refused with a box.
  rig.prompter.openPaths = {folder / "tone.wav", folder / "eight.wav"};

  app::WaveEditorWindows& waves = rig.window().waveWindows();
  rig.window().action(Command::WaveEditor)->trigger();
  ASSERT_EQ(waves.windows().size(), 1u);
  EXPECT_EQ(waves.windows()[0]->windowTitle(), QStringLiteral("Wave editor [tone.wav]"));
  EXPECT_TRUE(waves.windows()[0]->isVisible());
  // The dialog opened in the folder of the settings, the next one where the file was chosen.
  rig.window().action(Command::WaveEditor)->trigger();
  ASSERT_EQ(rig.prompter.openFolders.size(), 2u);
  EXPECT_EQ(rig.prompter.openFolders[0], std::filesystem::path("/nowhere"));
  EXPECT_EQ(rig.prompter.openFolders[1], folder);
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], "No 16 bit wave file !");
  EXPECT_EQ(waves.windows().size(), 1u);

  // Exit closes every wave editor window.
  EXPECT_TRUE(rig.window().close());
  EXPECT_TRUE(waves.windows().empty());
}

TEST(MainWindow, OutputMonitorShowsWhatIsSentAndClears) {
  WindowRig rig;
  WriteShortSong(rig.path("short.mid"));
  ASSERT_TRUE(rig.window().openFile(QString::fromStdString(rig.path("short.mid").string())));
  rig.window().action(Command::OutputMonitor)->trigger();
  app::OutputMonitorWindow* monitor = rig.window().monitorWindow();
  ASSERT_NE(monitor, nullptr);
  EXPECT_TRUE(monitor->isVisible());
  rig.window().play();
  // The whole short song plays to its end before the lines are read.
  ASSERT_TRUE(rig.waitUntilStopped());
  // The lines are taken before shownLines is read, so the list holds the whole run.
  monitor->takeLines();
  const QStringList lines = monitor->shownLines();
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(lines.first(), QStringLiteral("STARTING Capture"));
  // The bytes are shown in hex: 3C and 64 are the note's pitch 60 and velocity 100.
  EXPECT_TRUE(lines.contains(QStringLiteral("001:01:000   90 3C 64 (NoteOn)")));
  EXPECT_EQ(lines.last(), QStringLiteral("END OF SEQUENCE"));
  SaveScreenshot(*monitor, QStringLiteral("output-monitor"));
  // The clear button is found by its object name, "clear".
  QTest::mouseClick(monitor->findChild<QPushButton*>(QStringLiteral("clear")), Qt::LeftButton);
  EXPECT_TRUE(monitor->shownLines().isEmpty());
  monitor->close();
  EXPECT_FALSE(rig.window().action(Command::OutputMonitor)->isChecked());
  // Closing the monitor window also unchecks its action and closes the monitor in the program
  // state.
  EXPECT_FALSE(rig.state().monitor.isOpen());  // a closed monitor costs the player nothing
}

TEST(MainWindow, ModeResetDialogSendsTheResetChosen) {
  WindowRig rig;
  // Armed before the trigger, because the modal dialog's trigger returns only after the click
  // closes it; the helper also saves a screenshot of the dialog.
  ClickInNextDialog(QStringLiteral("Send XG mode reset"));
  rig.window().action(Command::ModeReset)->trigger();
  EXPECT_TRUE(Sent(rig.sent(), {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}));
}

TEST(MainWindow, EmergencySoundStopperAsksThenReconnects) {
  WindowRig rig;
  // Cancel: one question captioned "Emergency", and the output device is not reopened; opensBefore
  // is taken only after this.
  rig.prompter.script.answers = {Answer::Cancel};
  rig.window().action(Command::EmergencyStopper)->trigger();
  EXPECT_EQ(rig.prompter.script.captions(), std::vector<std::string>{"Emergency"});
  const int opensBefore = rig.midi.outputOpens;

  rig.prompter.records().clear();
  // Ok: the question plus two reports, and the MIDI output is opened exactly once more.
  rig.prompter.script.answers = {Answer::Ok};
  rig.window().action(Command::EmergencyStopper)->trigger();
  std::vector<std::string> texts;
  for (const PromptRecord& record : rig.prompter.records()) texts.push_back(record.text);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[1], "Primary soundbuffer successful restarted");
  EXPECT_EQ(texts[2], "MIDI output device closed and successful reconnected");
  EXPECT_EQ(rig.midi.outputOpens, opensBefore + 1);
}

TEST(MainWindow, HelpOpensTheManual) {
  WindowRig rig;
  // The catcher takes the URLs of the "file" scheme that the program asks to open, so no browser
  // starts.
  UrlCatcher browser(QStringLiteral("file"));
  QTest::keyClick(&rig.window(), Qt::Key_F1);
  ASSERT_EQ(browser.opened.size(), 1);
  const QString manual = browser.opened[0].toLocalFile();
  EXPECT_TRUE(manual.endsWith(QStringLiteral("manual/index.html")));
  EXPECT_TRUE(QFile::exists(manual)) << manual.toStdString();
}

TEST(MainWindow, Screenshots) {
  QLabel picture;
  picture.setPixmap(app::StartUpPicture());
  // The start-up picture is 540 by 323 device-independent pixels whatever the scale.
  EXPECT_EQ(picture.pixmap().deviceIndependentSize(), QSizeF(540, 323));
  picture.resize(540, 323);
  SaveScreenshot(picture, QStringLiteral("start-up-picture"));
  WindowRig rig;
  ASSERT_TRUE(rig.window().openFile(QStringLiteral(DAVUVI_DATA_DIR "/demo.mid")));
  rig.window().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.window()));
  SaveScreenshot(rig.window(), QStringLiteral("main-window"));
  // The whole window with the demo song in its track view.
  rig.window().resize(1200, 720);
  // The short wait lets the window lay itself out at its new size before it is grabbed.
  QTest::qWait(50);
  SaveScreenshot(rig.window(), QStringLiteral("mainwindow-song"));
  // The dialog is given three entries, the last being the program's entry for no output, and is
  // shown only to be photographed.
  app::DeviceDialog output(QStringLiteral("MIDI output device"),
                           {QStringLiteral("Midi Through:Midi Through Port-0"),
                            QStringLiteral("FLUID Synth:Synth input port"),
                            QString::fromUtf8(app::kNoOutputEntry.data())});
  output.show();
  SaveScreenshot(output, QStringLiteral("midi-output-device"));
  output.hide();
  // Cancel closes the mode reset dialog after its screenshot, so nothing is sent.
  ClickInNextDialog(QStringLiteral("Cancel"));
  rig.window().action(Command::ModeReset)->trigger();
}

// Counts the timer events the program receives, by the receiver's class.
class TimerEvents : public QObject {
 public:
  // Application-wide, like PaintedTexts, so it counts only while in scope. Each entry is the
  // receiver's class name and object name, to tell which object still runs a timer.
  TimerEvents() { qApp->installEventFilter(this); }
  ~TimerEvents() override { qApp->removeEventFilter(this); }
  QStringList receivers;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Timer)
      receivers << QString::fromLatin1(object->metaObject()->className()) + QStringLiteral(" ") +
                       object->objectName();
    return false;
  }
};

// A program that waits for the user wakes for nothing: no timer runs while the song stands still
// and the mouse is elsewhere.
TEST(MainWindow, NoTimerRunsWhileTheProgramWaits) {
  // The demo plays and stops first, so timers that playing starts have to stop again for the test
  // to pass.
  WindowRig rig;
  ASSERT_TRUE(rig.window().openFile(QStringLiteral(DAVUVI_DATA_DIR "/demo.mid")));
  rig.window().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.window()));
  rig.window().play();
  ASSERT_TRUE(QTest::qWaitFor([&] { return rig.state().player->isPlaying(); }, 5000));
  rig.window().stop();
  ASSERT_TRUE(rig.waitUntilStopped());
  // A settling wait before counting, so events still queued from the stop are not counted.
  QTest::qWait(200);
  TimerEvents timers;
  QTest::qWait(1000);
  EXPECT_TRUE(timers.receivers.isEmpty())
      << timers.receivers.join(QStringLiteral(", ")).toStdString();
}

// A dark desktop theme, as a user's platform theme would give it.
QPalette DarkPalette() {
  // setColor without a group sets every group; the three disabled roles are then set to grey
  // separately.
  QPalette dark;
  const QColor window(45, 45, 48), base(30, 30, 32), text(225, 225, 225);
  dark.setColor(QPalette::Window, window);
  dark.setColor(QPalette::WindowText, text);
  dark.setColor(QPalette::Base, base);
  dark.setColor(QPalette::AlternateBase, window);
  dark.setColor(QPalette::Text, text);
  dark.setColor(QPalette::Button, QColor(55, 55, 58));
  dark.setColor(QPalette::ButtonText, text);
  dark.setColor(QPalette::BrightText, Qt::white);
  dark.setColor(QPalette::Light, QColor(80, 80, 84));
  dark.setColor(QPalette::Midlight, QColor(66, 66, 70));
  dark.setColor(QPalette::Mid, QColor(40, 40, 42));
  dark.setColor(QPalette::Dark, QColor(25, 25, 26));
  dark.setColor(QPalette::Shadow, Qt::black);
  dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
  dark.setColor(QPalette::HighlightedText, Qt::white);
  dark.setColor(QPalette::ToolTipBase, base);
  dark.setColor(QPalette::ToolTipText, text);
  dark.setColor(QPalette::PlaceholderText, QColor(140, 140, 140));
  dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
  dark.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
  dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
  return dark;
}

// The contrast ratio of two colours as the accessibility guidelines define it: 1 for equal
// colours, 21 for black on white; 3 is the least that a control's shape needs.
double Contrast(const QColor& a, const QColor& b) {
  // Each sRGB channel is linearized and then weighted. A grey of channel value 0.5 linearizes to
  // about 0.214, so against white it gives (1 + 0.05) / (0.214 + 0.05) ≈ 3.98, just above the
  // threshold of 3.
  const auto luminance = [](const QColor& colour) {
    const auto channel = [](double c) {
      return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The highest contrast of an opaque pixel of image inside area (device-independent pixels)
// against background.
double BestContrast(const QImage& image, const QRect& area, const QColor& background,
                    bool (*counts)(const QColor&) = nullptr) {
  // The area is turned into device pixels. At ratio 1.5, a 16-pixel-wide area starting at 0 covers
  // device columns 0 through qRound(16 × 1.5) − 1 = 23.
  const qreal ratio = image.devicePixelRatio();
  const QRect pixels(
      QPoint(qRound(area.left() * ratio), qRound(area.top() * ratio)),
      QPoint(qRound((area.right() + 1) * ratio) - 1, qRound((area.bottom() + 1) * ratio) - 1));
  // Starting at 1 means an area with no counted opaque pixel yields 1 and fails any check of 3 or
  // more.
  double best = 1;
  for (int y = pixels.top(); y <= pixels.bottom(); ++y)
    for (int x = pixels.left(); x <= pixels.right(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      // Only nearly opaque pixels count, so antialiased edges blended with the background do not
      // lower or raise the result.
      if (pixel.alphaF() > 0.9 && (counts == nullptr || counts(pixel)))
        best = std::max(best, Contrast(pixel, background));
    }
  return best;
}

double MeanLightness(const QImage& image) {
  // Smooth scaling to 64 by 64 averages the image down to 4096 samples, so the mean lightness in
  // 0..1 reflects large areas rather than single pixels.
  const QImage small = image.scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  double sum = 0;
  for (int y = 0; y < small.height(); ++y)
    for (int x = 0; x < small.width(); ++x) sum += small.pixelColor(x, y).lightnessF();
  return sum / (small.width() * small.height());
}

// The main window with the demo song, the output monitor and a wave editor window, in a light and
// a dark theme, at the scale the test runs with (QT_SCALE_FACTOR: the suite runs this test at 1,
// 1.5 and 2). Each follows the theme as a whole, and is drawn at the screen's full resolution.
TEST(Appearance, WindowsFollowTheThemeAndTheScale) {
  WindowRig rig;
  // The scale comes from the environment the suite sets; the suffix turns 1.5 into "-150", so the
  // screenshots of each run keep separate names.
  const qreal scale = qApp->devicePixelRatio();
  const QString suffix = QStringLiteral("-%1").arg(qRound(scale * 100));
  ASSERT_TRUE(rig.window().openFile(QStringLiteral(DAVUVI_DATA_DIR "/demo.mid")));
  rig.window().resize(1000, 600);
  rig.window().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.window()));
  rig.window().action(Command::OutputMonitor)->trigger();
  app::OutputMonitorWindow* monitor = rig.window().monitorWindow();
  ASSERT_NE(monitor, nullptr);
  rig.window().play();
  ASSERT_TRUE(QTest::qWaitFor([&] { return rig.state().player->isPlaying(); }, 5000));
  rig.window().stop();
  ASSERT_TRUE(rig.waitUntilStopped());
  // The monitor is filled with the lines of a whole run, so its screenshot is not empty.
  monitor->takeLines();
  WriteBytes(rig.path("ramp.wav"), WavImage(2, Ramp(2 * 44100, 1)));
  app::WaveEditorWindow* wave = rig.window().waveWindows().open(rig.path("ramp.wav"));
  ASSERT_NE(wave, nullptr);
  wave->resize(900, 400);

  // SVG icons: the toolbar's icons have as many pixels as the screen gives them.
  for (QAction* action : rig.window().findChild<QToolBar*>()->actions()) {
    if (action->icon().isNull()) continue;
    // At scale 1.5 a 16 by 16 icon must come out at 24 by 24 device pixels.
    EXPECT_EQ(action->icon().pixmap(QSize(16, 16), scale).size(), QSize(16, 16) * scale)
        << action->text().toStdString();
  }

  // A muted track: its button turns pink, its speaker crossed out in red.
  using Layout = TrackViewLayout;
  // The mute cell of track 2: same column as in the mute test, one pixel less than a row high.
  const QRect mute(Layout::kNameWidth + Layout::kChannelWidth,
                   rig.window().trackView()->currentLayout().rowTop(2), Layout::kMuteWidth,
                   Layout::kRowHeight - 1);
  QTest::mouseClick(rig.window().trackView()->viewport(), Qt::LeftButton, {}, mute.center());
  ASSERT_TRUE(rig.state().song->track(2).muted);
  // Cleared by hand, as in the mute test.
  rig.state().song->songModified = false;

  // The application's own palette at this point serves as the light theme and is restored at the
  // end.
  const QPalette light = QApplication::palette();
  struct Theme {
    const char* name;
    QPalette palette;
    bool dark;
  };
  for (const Theme& theme : {Theme{"light", light, false}, Theme{"dark", DarkPalette(), true}}) {
    QApplication::setPalette(theme.palette);
    // Lets the palette change reach every window before it is grabbed.
    QApplication::processEvents();
    const std::pair<QWidget*, const char*> windows[] = {
        {&rig.window(), "main-window"}, {monitor, "output-monitor"}, {wave, "wave-editor"}};
    for (const auto& [widget, name] : windows) {
      SCOPED_TRACE(std::string(name) + " " + theme.name);
      const QPixmap shot = widget->grab();
      // grab() draws at the screen's device pixel ratio, so the shot has size × scale device
      // pixels.
      EXPECT_EQ(shot.devicePixelRatio(), scale);
      EXPECT_EQ(shot.size(), widget->size() * scale);
      shot.save(QDir(QStringLiteral(DAVUVI_SCREENSHOT_DIR))
                    .filePath(QStringLiteral("look-%1-%2%3.png")
                                  .arg(QString::fromLatin1(name), QString::fromLatin1(theme.name),
                                       suffix)));
      // Nothing large keeps a light background of its own in the dark theme, or a dark one in
      // the light theme.
      const double lightness = MeanLightness(shot.toImage());
      // The bounds on the mean lightness differ by theme: below 0.35 for dark, above 0.6 for
      // light.
      if (theme.dark)
        EXPECT_LT(lightness, 0.35);
      else
        EXPECT_GT(lightness, 0.6);
    }
    SCOPED_TRACE(theme.name);
    const QColor window = theme.palette.color(QPalette::Window);
    // Every toolbar icon stands out from the toolbar.
    for (QAction* action : rig.window().findChild<QToolBar*>()->actions()) {
      if (action->icon().isNull()) continue;
      // Each icon is measured against the theme's window colour, the background of the toolbar.
      const QImage icon = action->icon().pixmap(QSize(16, 16), scale).toImage();
      EXPECT_GE(BestContrast(icon, QRect(0, 0, 16, 16), window), 3.0)
          << action->text().toStdString();
    }
    // The track numbers can be read, on empty tracks as well.
    const QImage view = rig.window().trackView()->viewport()->grab().toImage();
    const TrackViewLayout layout = rig.window().trackView()->currentLayout();
    // Row 1 holds a track with events in the demo, row 5 may be empty; the failure message prints
    // the 1-based track number.
    for (const int track : {layout.firstTrack + 1, layout.firstTrack + 5}) {
      // The number sits in a cell starting 2 pixels from the left edge, 24 pixels wide.
      const QRect number(2, layout.rowTop(track), 24, TrackViewLayout::kRowHeight - 1);
      EXPECT_GE(BestContrast(view, number, window), 3.0) << track + 1;
    }
    // The muted track's speaker stands out from the pink, not only the red cross over it.
    const auto notRed = [](const QColor& pixel) { return pixel.red() < pixel.green() + 60; };
    // The rectangle is shrunk by a few pixels on each side, so only the button's inside is
    // measured against the pink.
    EXPECT_GE(BestContrast(view, mute.adjusted(3, 4, -4, -5), QColor(240, 200, 200), notRed), 3.0);
  }
  // The light palette is restored, since every test of the run shares one QApplication.
  QApplication::setPalette(light);
}

}  // namespace
}  // namespace davuvi::testing
