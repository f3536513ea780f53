// The track view driven as a user drives it: keys and mouse on the offscreen platform, with the
// pixels, the Selection's edit range, the Song and the MIDI that reached the capture checked.

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>

#include "SmfGenerator.h"
#include "core/Settings.h"
#include "edit/Clipboard.h"
#include "edit/UndoStack.h"
#include "platform/CaptureMidiBackend.h"
#include "playback/EventOutput.h"
#include "playback/OutputMonitor.h"
#include "playback/Player.h"
#include "playback/PlayerClock.h"
#include "playback/Sleeper.h"
#include "song/ReadSong.h"
#include "song/Song.h"
#include "support/ScriptedPrompter.h"
#include "views/CellCode.h"

#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include "app/trackview/TrackView.h"

namespace davuvi::app {
namespace {

using Layout = TrackViewLayout;

// A measure is 480 ticks and a beat 120, which holds for 4/4 at 120 ticks per quarter. For example
// At(2, 2) = 960 + 240 = 1200.
constexpr std::uint32_t At(int measure, int beat = 0) {
  return static_cast<std::uint32_t>(measure * 480 + beat * 120);
}
Event Note(std::uint32_t tick, int channel, int key = 60) {
  // The channel is ORed into the status byte. Key and 100 become the two data bytes; the playback
  // test below counts note-ons by those bytes.
  return MakeChannelEvent(tick, static_cast<std::uint8_t>(EventType::NoteOn | channel),
                          static_cast<std::uint8_t>(key), 100, 60);
}
Event Program(std::uint32_t tick, int channel, int program) {
  // A program change has one data byte; the 0 fills the second.
  return MakeChannelEvent(tick, static_cast<std::uint8_t>(EventType::ProgChg | channel),
                          static_cast<std::uint8_t>(program), 0);
}

// A few tracks of a song as a user writes them down.
void SmallSong(Song& song) {
  song.track(0).name = "Tempo and words";
  // The second lyric at measure 40 makes the song 41 measures long, which Select All shows below.
  song.track(0).insertSorted(MakeTextEvent(At(0), EventType::Lyric, "Hel"));
  song.track(0).insertSorted(MakeTextEvent(At(40), EventType::Lyric, "lo"));
  song.track(1).name = "Piano";
  song.track(1).channelLabel = "1";
  for (int m = 0; m < 8; ++m) song.track(1).insertSorted(Note(At(m), 0));
  song.track(2).name = "Strings";
  song.track(2).channelLabel = "2";
  // Program 48 sets the instrument for channel index 1 (label "2"). Cell codes and the hover name
  // follow from it.
  song.track(2).insertSorted(Program(0, 1, 48));
  // Strings play on beat 1 of measures 4 to 11, so measures 0 to 3 of track 2 stay empty.
  for (int m = 4; m < 12; ++m) song.track(2).insertSorted(Note(At(m, 1), 1));
  song.track(3).name = "Drums";
  // Label "10" with channel index 9 makes this the drum track.
  song.track(3).channelLabel = "10";
  for (int m = 0; m < 12; ++m) song.track(3).insertSorted(Note(At(m), 9, 36));
  song.track(4).name = "Two channels";
  // Two channels in measure 2 make the striped cell checked by the paint test.
  song.track(4).insertSorted(Note(At(2), 3));
  song.track(4).insertSorted(Note(At(2, 2), 4));
  // The tempo change comes at measure 4. The first 8 seconds (four 4/4 measures at 120 bpm) are
  // unchanged by it.
  song.InsertTempo(At(4), 90);
  song.InsertMeter(At(8), 2, 2);  // as long as 4/4: the ticks of At() stay right
  song.InsertKey(At(6), 2, true);
}

std::filesystem::path ScreenshotPath(const char* name) {
  // The folder is made on demand, so every save has a place to land.
  std::filesystem::create_directories(DAVUVI_SCREENSHOT_DIR);
  return std::filesystem::path(DAVUVI_SCREENSHOT_DIR) / name;
}

QPoint CellCentre(const TrackView& view, int track, Measure measure) {
  // The layout is read at call time, so the point follows the current scroll position and zoom.
  const Layout layout = view.currentLayout();
  return QPoint(static_cast<int>(layout.columnLeft(measure)) + layout.columnWidth / 2,
                layout.rowTop(track) + Layout::kRowHeight / 2);
}

// Member order matters. undo takes song and settings by reference, so both are constructed before
// it. The view is destroyed first, before the song it shows.
struct ViewRig {
  Settings settings;
  Song song;
  UndoStack undo{song, settings};
  MidiClipboard clipboard;
  TrackView view;

  explicit ViewRig(QSize size = {800, 360}) {
    SmallSong(song);
    view.resize(size);
    view.setSong(&song, &undo, &clipboard);
    view.show();
    // Grabs and synthetic input need a mapped window, so every test waits for exposure.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
  }
  // Mouse events must go to the viewport, where the cells are drawn. Keys go to the view itself.
  QWidget* area() { return view.viewport(); }
};

TEST(TrackView, FontsAreInstalled) {
  // Without a font the offscreen platform draws every text as empty boxes and says nothing.
  EXPECT_TRUE(QFontMetrics(QApplication::font()).inFont(QChar('A')));
}

TEST(TrackView, PaintsBarsInTheColoursOfTheirCodes) {
  ViewRig rig;
  rig.view.setCursor(10, 30);  // out of the way of the checked cells
  const QImage image = rig.view.viewport()->grab().toImage();
  image.save(QString::fromStdString(ScreenshotPath("trackview-small.png").string()));
  // Colours are sampled at cell centres, away from borders and bar edges.
  const auto colourAt = [&](int track, Measure measure) {
    return image.pixelColor(CellCentre(rig.view, track, measure));
  };
  // CellColour gives the colour for each code. The test compares pixels with it rather than with
  // fixed numbers.
  const auto expected = [](int code) {
    const Rgb rgb = CellColour(code);
    return QColor(rgb.r, rgb.g, rgb.b);
  };
  // Program 0 gives code 1, and program 48 gives code 49 below, i.e. program number + 1.
  EXPECT_EQ(colourAt(1, 0), expected(1));
  EXPECT_EQ(colourAt(2, 5), expected(49));
  EXPECT_EQ(colourAt(3, 11), expected(CellCode::DrumKit));
  // Track 0 at measure 40 has a lyric but no notes.
  EXPECT_EQ(colourAt(0, 40), expected(CellCode::MarksOnly));
  // Track 1 has notes only in measures 0 to 7, so measure 9 shows the background.
  EXPECT_EQ(colourAt(1, 9), rig.view.palette().color(QPalette::Base));
  // The striped cell shows its three colours from top to bottom.
  const QPoint striped = CellCentre(rig.view, 4, 2);
  EXPECT_EQ(image.pixelColor(striped.x(), striped.y() - 4), QColor(235, 130, 130));
  EXPECT_EQ(image.pixelColor(striped.x(), striped.y()), QColor(130, 205, 130));
  EXPECT_EQ(image.pixelColor(striped.x(), striped.y() + 4), QColor(130, 160, 235));
}

TEST(TrackView, KeyboardSelectionGivesTheEditRange) {
  ViewRig rig;
  // A plain click moves the cursor and makes no Selection.
  QTest::mouseClick(rig.area(), Qt::LeftButton, {}, CellCentre(rig.view, 2, 1));
  EXPECT_EQ(rig.view.cursorTrack(), 2);
  EXPECT_EQ(rig.view.cursorMeasure(), 1);
  EXPECT_FALSE(rig.view.editRange());
  QTest::keyClick(&rig.view, Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClick(&rig.view, Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClick(&rig.view, Qt::Key_Down, Qt::ShiftModifier);
  ASSERT_TRUE(rig.view.selection());
  // Selection holds first and last track, then first and last measure. The anchor is (2, 1) and
  // the cursor ends at (3, 3).
  EXPECT_EQ(*rig.view.selection(), (Selection{2, 3, 1, 3}));
  // Measures 1 to 3 give ticks 480 up to At(4) - 1 = 1919.
  EXPECT_EQ(*rig.view.editRange(), (EditRange{At(1), At(4) - 1}));
  // Back over the anchor: the Selection turns round it.
  for (int i = 0; i < 3; ++i) QTest::keyClick(&rig.view, Qt::Key_Left, Qt::ShiftModifier);
  // The cursor goes from measure 3 to 0, past the anchor at 1, so the measure range becomes 0 to
  // 1.
  EXPECT_EQ(*rig.view.selection(), (Selection{2, 3, 0, 1}));
  QTest::keyClick(&rig.view, Qt::Key_Escape);
  EXPECT_FALSE(rig.view.selection());
  // A plain arrow moves the cursor and leaves no Selection.
  QTest::keyClick(&rig.view, Qt::Key_Right);
  // Escape left the cursor at measure 0, so one step right gives 1.
  EXPECT_EQ(rig.view.cursorMeasure(), 1);
  EXPECT_FALSE(rig.view.selection());
}

TEST(TrackView, MouseSelectionGivesTheEditRange) {
  ViewRig rig;
  QTest::mousePress(rig.area(), Qt::LeftButton, {}, CellCentre(rig.view, 3, 6));
  QTest::mouseMove(rig.area(), CellCentre(rig.view, 1, 2));
  // Dragging up and left is normalised: tracks 1 to 3 and measures 2 to 6.
  QTest::mouseRelease(rig.area(), Qt::LeftButton, {}, CellCentre(rig.view, 1, 2));
  ASSERT_TRUE(rig.view.selection());
  EXPECT_EQ(*rig.view.selection(), (Selection{1, 3, 2, 6}));
  // At(2) = 960 up to At(7) - 1 = 3359.
  EXPECT_EQ(*rig.view.editRange(), (EditRange{At(2), At(7) - 1}));
  // Shift+click stretches it from its anchor.
  QTest::mouseClick(rig.area(), Qt::LeftButton, Qt::ShiftModifier, CellCentre(rig.view, 4, 8));
  // The anchor stays at the press cell (3, 6), so the shift-click gives tracks 3 to 4 and measures
  // 6 to 8.
  EXPECT_EQ(*rig.view.selection(), (Selection{3, 4, 6, 8}));
  // The context menu's Select commands work on it.
  std::unique_ptr<QMenu> menu(rig.view.createContextMenu(nullptr));
  for (QAction* action : menu->actions())
    if (action->text() == "Select A&ll") action->trigger();
  // Select All covers every track with events, 0 to 4, and every measure, 0 to 40.
  EXPECT_EQ(*rig.view.selection(), (Selection{0, 4, 0, 40}));
}

TEST(TrackView, ContextMenuTextsInOrder) {
  ViewRig rig;
  std::unique_ptr<QMenu> menu(rig.view.createContextMenu(nullptr));
  QStringList texts;
  for (QAction* action : menu->actions())
    texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
  EXPECT_EQ(texts.join(QStringLiteral(";")).toStdString(),
            "&Undo;|;Cu&t;&Copy;&Paste;|;Select A&ll;&Select to right end;Select to &bottom;"
            "Select &None;|;Set controller events;Delete doubles;|;"
            "V&olume (Databyte 2 of Note On events);Controller &value (Databyte 2 of controllers);"
            "&Quantize;Pi&tch;&Move;Notelen&gth;C&hannel;|;Split channels;Ins&ert track;"
            "Delete t&rack");
  // Index 0 is Undo, 2 is Cut and 4 is Paste, counting the separator at index 1.
  EXPECT_FALSE(menu->actions()[0]->isEnabled());  // nothing to undo
  EXPECT_FALSE(menu->actions()[4]->isEnabled());  // nothing to paste
  rig.view.setPlaying(true);
  std::unique_ptr<QMenu> playing(rig.view.createContextMenu(nullptr));
  EXPECT_FALSE(playing->actions()[2]->isEnabled());  // Cut is greyed while playing
}

TEST(TrackView, DraggedSelectionMovesAndUndoBringsItBack) {
  ViewRig rig;
  // The view only emits the request. The test performs the undo itself and then tells the view the
  // song was replaced, so the view shows the restored song.
  QObject::connect(&rig.view, &TrackView::commandRequested, [&](TrackView::Command command) {
    if (command != TrackView::Command::Undo) return;
    rig.undo.undo();
    rig.view.songReplaced();
  });
  // Track 1, measures 0 and 1, holds two piano notes.
  rig.view.setSelection(Selection{1, 1, 0, 1});
  const int editedBefore = rig.undo.levelCount();
  // The press lands inside the Selection, so moving the mouse drags the Selection instead of
  // selecting.
  QTest::mousePress(rig.area(), Qt::LeftButton, {}, CellCentre(rig.view, 1, 0));
  QTest::mouseMove(rig.area(), CellCentre(rig.view, 5, 2));
  // The target is 5 tracks down and 20 measures right of the press cell.
  QTest::mouseMove(rig.area(), CellCentre(rig.view, 6, 20));
  // Where it would land is drawn while dragging: a dashed frame round track 6, measures 20-21.
  const QImage dragging = rig.view.viewport()->grab().toImage();
  dragging.save(QString::fromStdString(ScreenshotPath("trackview-dragging.png").string()));
  const QColor frame = rig.view.palette().color(QPalette::Text);
  // The frame is looked for one pixel below the row's top edge.
  const int frameTop = rig.view.currentLayout().rowTop(6) + 1;
  int framed = 0;
  for (int x = static_cast<int>(rig.view.currentLayout().columnLeft(20));
       x < rig.view.currentLayout().columnLeft(22); ++x)
    framed += dragging.pixelColor(x, frameTop) == frame ? 1 : 0;
  // A dashed line leaves gaps, so only a minimum count of matching pixels across the two columns
  // is required.
  EXPECT_GE(framed, 6);
  QTest::mouseRelease(rig.area(), Qt::LeftButton, {}, CellCentre(rig.view, 6, 20));

  EXPECT_EQ(rig.view.model().code(1, 0), CellCode::Empty);
  // Only measures 0 and 1 were selected, so measure 2 keeps its note.
  EXPECT_EQ(rig.view.model().code(1, 2), 1);  // outside the Selection: stays
  EXPECT_EQ(rig.view.model().code(6, 20), 1);
  EXPECT_EQ(rig.view.model().code(6, 21), 1);
  EXPECT_EQ(rig.song.track(6).eventCount(), 2);
  // The moved notes keep their place within the measure: At(0) lands at At(20).
  EXPECT_EQ(rig.song.track(6)[0].tick, At(20));
  EXPECT_EQ(*rig.view.selection(), (Selection{6, 6, 20, 21}));
  // A drop is recorded as two undo levels, the cut first and then the drop. Each level needs its
  // own undo.
  EXPECT_EQ(rig.undo.levelCount(), editedBefore + 2);  // "Cut", then "Drop"

  std::unique_ptr<QMenu> menu(rig.view.createContextMenu(nullptr));
  EXPECT_EQ(menu->actions()[0]->text().toStdString(), "&Undo Drop");
  menu->actions()[0]->trigger();
  menu.reset(rig.view.createContextMenu(nullptr));
  EXPECT_EQ(menu->actions()[0]->text().toStdString(), "&Undo Cut");
  menu->actions()[0]->trigger();
  EXPECT_EQ(rig.song.track(6).eventCount(), 0);
  // Both undos restore track 1's eight notes and empty track 6 again.
  EXPECT_EQ(rig.song.track(1).eventCount(), 8);
  EXPECT_EQ(rig.view.model().code(1, 0), 1);
  EXPECT_EQ(rig.view.model().code(6, 20), CellCode::Empty);
}

TEST(TrackView, DraggingAnEmptySelectionLeavesNoUndoLevel) {
  ViewRig rig;
  // Tracks 8 and 9 have no events.
  rig.view.setSelection(Selection{8, 9, 0, 1});
  QTest::mousePress(rig.area(), Qt::LeftButton, {}, CellCentre(rig.view, 8, 0));
  QTest::mouseMove(rig.area(), CellCentre(rig.view, 8, 3));
  QTest::mouseMove(rig.area(), CellCentre(rig.view, 8, 5));
  QTest::mouseRelease(rig.area(), Qt::LeftButton, {}, CellCentre(rig.view, 8, 5));
  // Nothing was cut, so the drag records no undo level and the Selection stays where it was.
  EXPECT_TRUE(rig.undo.empty());
  EXPECT_EQ(*rig.view.selection(), (Selection{8, 9, 0, 1}));
}

TEST(TrackView, HoverPopupNamesTheInstrument) {
  ViewRig rig;
  QTest::mouseMove(rig.area(), CellCentre(rig.view, 2, 6));
  // The popup appears after a delay, so each check polls for up to two seconds.
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return rig.view.hoverPopupText() == "String Ensemble 1"; }, 2000));
  QTest::mouseMove(rig.area(), CellCentre(rig.view, 0, 40));
  // Over a measure with only a lyric, the popup shows the lyric text.
  EXPECT_TRUE(QTest::qWaitFor([&] { return rig.view.hoverPopupText() == "lo"; }, 2000));
  // Not over the cursor cell, nor over an empty one.
  rig.view.setCursor(3, 4);
  QTest::mouseMove(rig.area(), CellCentre(rig.view, 3, 4));
  EXPECT_TRUE(QTest::qWaitFor([&] { return rig.view.hoverPopupText().isEmpty(); }, 2000));
}

TEST(TrackView, MuteButtonTogglesOnAClick) {
  ViewRig rig;
  // The mute button sits after the name and channel columns; x is the middle of the mute column. y
  // is 10 pixels into track 2's row.
  const QPoint button(Layout::kNameWidth + Layout::kChannelWidth + Layout::kMuteWidth / 2,
                      rig.view.currentLayout().rowTop(2) + 10);
  QTest::mouseClick(rig.area(), Qt::LeftButton, {}, button);
  EXPECT_TRUE(rig.song.track(2).muted);
  QTest::mouseClick(rig.area(), Qt::LeftButton, {}, button);
  EXPECT_FALSE(rig.song.track(2).muted);
  // Pressed on the button but released elsewhere: nothing.
  QTest::mousePress(rig.area(), Qt::LeftButton, {}, button);
  // The release lands one row lower, on track 3's button. A toggle needs both press and release on
  // the same button.
  QTest::mouseRelease(rig.area(), Qt::LeftButton, {}, button + QPoint(0, Layout::kRowHeight));
  EXPECT_FALSE(rig.song.track(2).muted);
}

TEST(TrackView, ShowsEveryMeasureAndZooms) {
  ViewRig rig;
  rig.song.track(7).insertSorted(Note(At(2000), 0));
  // The view is told the tick and the set of tracks that changed. The model then grows to measure
  // 2000, which is 2001 measures from 0.
  rig.view.songChanged(At(2000), TrackSet().set(7));
  EXPECT_EQ(rig.view.model().measureCount(), 2001);
  QTest::mouseClick(rig.area(), Qt::LeftButton, {}, CellCentre(rig.view, 7, 0));
  // End moves the cursor to the last measure and scrolls it into view.
  QTest::keyClick(&rig.view, Qt::Key_End);
  EXPECT_EQ(rig.view.cursorMeasure(), 2000);
  const Layout layout = rig.view.currentLayout();
  EXPECT_LE(layout.firstMeasure, 2000);
  EXPECT_GT(layout.firstMeasure + layout.visibleMeasures() - 1, 2000);
  const QImage image = rig.view.viewport()->grab().toImage();
  // Six pixels above the centre, the sample stays clear of the cursor cell's drawing. Measure 1999
  // is empty and measure 2000 holds the piano's code 1.
  EXPECT_EQ(image.pixelColor(CellCentre(rig.view, 7, 1999) + QPoint(0, -6)),
            rig.view.palette().color(QPalette::Base));
  EXPECT_EQ(image.pixelColor(CellCentre(rig.view, 7, 2000) + QPoint(0, -6)),
            QColor(CellColour(1).r, CellColour(1).g, CellColour(1).b));
  const int before = layout.visibleMeasures();
  // Ctrl+Minus zooms out to 4-pixel columns, so more measures fit the same width.
  QTest::keyClick(&rig.view, Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_EQ(rig.view.columnWidth(), 4);
  EXPECT_GT(rig.view.currentLayout().visibleMeasures(), before);
}

// Song time that runs as fast as the player asks, but holds at one moment until the test lets it
// go on.
class GatedClock final : public PlayerClock {
 public:
  explicit GatedClock(std::int64_t gateMs) : gateMs_(gateMs) {}
  void start(std::int64_t songMs) override { now_ = songMs; }
  std::int64_t nowMs() const override { return now_; }
  void waitUntil(std::int64_t songMs, const std::atomic<bool>& wake) override {
    if (songMs >= gateMs_) {
      std::unique_lock lock(mutex_);
      // held_ tells the test the player has reached the gate and is waiting there.
      held_ = true;
      while (!open_ && !wake.load()) opened_.wait_for(lock, std::chrono::milliseconds(1));
    }
    // Time only moves forward. An earlier request leaves now_ as it is.
    if (songMs > now_) now_ = songMs;
  }
  std::chrono::steady_clock::time_point songZero() const override { return {}; }
  bool isVirtual() const override { return true; }

  bool held() {
    std::lock_guard lock(mutex_);
    return held_;
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }

 private:
  const std::int64_t gateMs_;
  // nowMs() is read from other threads while waitUntil advances it, so the value is atomic.
  std::atomic<std::int64_t> now_{0};
  std::mutex mutex_;
  std::condition_variable opened_;
  bool held_ = false;
  bool open_ = false;
};

// Output pauses return at once, so playback time comes only from the gated clock.
class NoSleep final : public Sleeper {
 public:
  void sleepMs(int) override {}
};

TEST(TrackView, MuteDuringPlaybackSilencesTheTrackAtOnce) {
  ViewRig rig;
  OutputMonitor monitor;
  NoSleep sleeper;
  CaptureMidiBackend capture;
  EventOutput output(monitor, sleeper);
  output.setPort(&capture);
  // The output must be marked open before it sends anything to the capture.
  output.deviceOpened();
  Player player(rig.song, output);
  PlayerSettings settings;
  // No delay before the first events, so the note at tick 0 is sent at song time 0.
  settings.detsenddelay = 0;
  // Measure 4 starts 8 seconds in: 120 bpm, 4/4.
  auto clock = std::make_unique<GatedClock>(8000);
  GatedClock& gate = *clock;
  ASSERT_TRUE(player.start({.kind = RunKind::Play, .startTick = 0, .endTick = At(8)}, settings,
                           std::move(clock)));
  rig.view.setPositionSource(
      [&]() -> std::optional<std::uint32_t> { return player.currentTick(); });
  // The main window hands a mute to the player the same way.
  QObject::connect(&rig.view, &TrackView::muteToggled,
                   [&](int track, bool muted) { player.setTrackMuted(track, muted); });
  rig.view.setPlaying(true);
  // Wait until the player is parked at measure 4, which is At(4) = 1920 ticks.
  ASSERT_TRUE(QTest::qWaitFor([&] { return gate.held(); }, 5000));
  // The view reads the player's tick through the position source, so its playback tick must reach
  // At(4).
  EXPECT_TRUE(QTest::qWaitFor([&] { return rig.view.playbackTick() == At(4); }, 2000));

  const QPoint button(Layout::kNameWidth + Layout::kChannelWidth + Layout::kMuteWidth / 2,
                      rig.view.currentLayout().rowTop(1) + 10);
  // Track 1 (piano) is muted while the player is held. The muteToggled connection passes the mute
  // on to the player before time moves past 8000 ms.
  QTest::mouseClick(rig.area(), Qt::LeftButton, {}, button);
  gate.open();
  player.wait();
  rig.view.setPlaying(false);

  int pianoBefore = 0, pianoAfter = 0, drumsAfter = 0;
  for (const auto& message : capture.messages()) {
    // Note-offs are skipped, as are note-ons with velocity 0 and any message that is not three
    // bytes.
    if (message.bytes.size() != 3 || message.bytes[2] == 0) continue;
    if (message.bytes[0] == 0x90) (message.songMs < 8000 ? pianoBefore : pianoAfter)++;
    if (message.bytes[0] == 0x99 && message.songMs >= 8000) ++drumsAfter;
  }
  // Piano notes at measures 0 to 3 were sent before the mute. Its notes at measures 4 to 7 must
  // not be sent.
  EXPECT_EQ(pianoBefore, 4);
  EXPECT_EQ(pianoAfter, 0);
  // 0x99 is a note-on on channel 10. The drums at measures 4 to 7 still play, so the mute affected
  // only its own track.
  EXPECT_EQ(drumsAfter, 4);
}

Song GeneratedSong(std::size_t events) {
  Song song;
  Settings settings;
  testing::ScriptedPrompter prompter;
  const auto image = GenerateBenchmarkSmf(events);
  // The generated image must read into 16 tracks, which the screenshots below depend on.
  const ReadResult result = ReadSongImage(song, image, {}, settings, prompter);
  EXPECT_EQ(song.trackCount(), 16);
  return song;
}

TEST(TrackView, ScreenshotsOfGeneratedSongs) {
  struct Case {
    std::size_t events;
    QSize size;
    const char* file;
  };
  for (const Case& c : {Case{30'000, {1280, 560}, "trackview-16-tracks.png"},
                        Case{1'000'000, {1920, 1080}, "trackview-million-events.png"}}) {
    Song song = GeneratedSong(c.events);
    // No undo stack or clipboard is given; the view is only drawn and grabbed.
    TrackView view;
    view.resize(c.size);
    view.setSong(&song);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The cursor is placed at track 2, measure 3.
    view.setCursor(2, 3);
    // The whole view is grabbed, not only the viewport, so the screenshot includes the header
    // columns.
    const QImage image = view.grab().toImage();
    EXPECT_TRUE(image.save(QString::fromStdString(ScreenshotPath(c.file).string())));
    // Every one of the 16 tracks shows bars in its first measures.
    for (int track = 0; track < 16; ++track)
      EXPECT_NE(view.model().bars(track).size(), 0u) << c.file << " track " << track;
  }
}

}  // namespace
}  // namespace davuvi::app
