// The wave editor windows driven as a user drives them: mouse and keys on the offscreen
// platform, with the painted pixels, the message boxes' texts, the flags in the document, the
// samples that reached the sound output and the file on disk checked.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <thread>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/AppDoubles.h"
#include "app/waveeditor/TransformDialog.h"
#include "app/waveeditor/WaveEditorWindows.h"
#include "app/waveeditor/WaveView.h"
#include "platform/LadspaPlugins.h"
#include "sampler/WavFormat.h"
#include "support/AudioDoubles.h"
#include "support/WaveEditorDoubles.h"

namespace davuvi::app {
namespace {

using testing::MessageBoxes;
using testing::ReadBytes;
using testing::WavImage;
using testing::WriteBytes;

// Creates the screenshot folder on every call, so a save into it does not fail for want of the
// directory, then returns the named file inside it.
std::filesystem::path ScreenshotPath(const char* name) {
  std::filesystem::create_directories(DAVUVI_SCREENSHOT_DIR);
  return std::filesystem::path(DAVUVI_SCREENSHOT_DIR) / name;
}

// A wave that is loud in its first half and silent in its second: a 441 Hz square of 20000.
std::vector<std::int16_t> LoudThenSilent(std::size_t frames, std::uint16_t channels) {
  // The vector starts all zero, so the second half stays silent and only the first frames / 2
  // frames are written, with every channel of a frame given the same value. f / 50 changes every
  // 50 frames: frames 0 to 49 are -20000, frames 50 to 99 are +20000, and so on. That is one
  // period every 100 frames, which is 441 Hz at 44100 frames a second.
  std::vector<std::int16_t> samples(frames * channels);
  for (std::size_t f = 0; f < frames / 2; ++f)
    for (std::uint16_t c = 0; c < channels; ++c)
      samples[f * channels + c] = static_cast<std::int16_t>((f / 50) % 2 ? 20000 : -20000);
  return samples;
}

// Columns of the lane that hold the wave's colour.
int WaveColumns(const QImage& image, const QRect& lane, int fromX, int toX) {
  // Each x in [fromX, toX) counts at most once, because the break leaves the column at its first
  // pixel of the wave's colour. The match is exact, so a blended edge pixel in another shade does
  // not count.
  int columns = 0;
  for (int x = fromX; x < toX; ++x)
    for (int y = lane.top(); y <= lane.bottom(); ++y)
      if (image.pixelColor(x, y) == QColor(30, 110, 190)) {
        ++columns;
        break;
      }
  return columns;
}

// Whether the wave's colour is drawn within a pixel of point.
bool WaveColourNear(const QImage& image, QPointF point) {
  // Looks at the 3 x 3 block around the point, truncated to whole pixels, so a stroke drawn one
  // pixel off the computed position still counts.
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy)
      if (image.pixelColor(static_cast<int>(point.x()) + dx, static_cast<int>(point.y()) + dy) ==
          QColor(30, 110, 190))
        return true;
  return false;
}

class WaveEditorWindowTest : public ::testing::Test {
 protected:
  // The folder name joins the process id and the test's name, so tests in other processes or
  // earlier tests never share files. Leftovers of an earlier run are removed before the folder is
  // made again.
  void SetUp() override {
    folder_ = std::filesystem::path(::testing::TempDir()) /
              ("wavewin-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    // The windows are destroyed before the folder is removed, so they are gone before the files
    // they opened are deleted.
    windows_.reset();
    std::filesystem::remove_all(folder_);
  }

  // Built on first use from the fixture's doubles. Each playback gets a new ForwardingOutput in
  // front of the one output_, so the test reads every frame in one place, however many outputs the
  // editor asks for.
  WaveEditorWindows& windows() {
    if (!windows_)
      windows_ = std::make_unique<WaveEditorWindows>(WaveWindowServices{
          files_, temp_, buffer_, plugins_, transforms_, [this]() -> std::unique_ptr<AudioOutput> {
            return std::make_unique<ForwardingOutput>(output_);
          }});
    return *windows_;
  }

  // Encodes the samples as a WAV image with the given channel count and writes it into this test's
  // folder.
  std::filesystem::path write(const std::string& name, std::uint16_t channels,
                              const std::vector<std::int16_t>& samples) {
    const std::filesystem::path path = folder_ / name;
    WriteBytes(path, WavImage(channels, samples));
    return path;
  }

  // Returns nullptr when the editor refuses the file; boxes_ answers the refusal. Otherwise it
  // sets a fixed size, waits until the window is exposed so grabs show painted pixels, and zooms
  // to the whole file so the x positions used by the tests span the full length.
  WaveEditorWindow* open(const std::filesystem::path& path) {
    WaveEditorWindow* window = windows().open(path);
    if (window != nullptr) {
      window->resize(900, 420);
      EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
      window->view()->zoomAll();
    }
    return window;
  }

  std::filesystem::path folder_;
  // While holdWrites_ is set, writes wait (up to 5 s) until the test lets them go: an operation
  // is then surely under way when the user presses Cancel.
  class SlowFiles final : public WaveFileSystem {
   public:
    // Opens through the real file system; a failed open is passed back unchanged, and a successful
    // one is wrapped so its writes can be held.
    explicit SlowFiles(const std::atomic<bool>& slow) : slow_(slow) {}
    Result<std::unique_ptr<WaveFileIo>> open(const std::filesystem::path& path,
                                             WaveOpenMode mode) override {
      auto file = SystemWaveFiles().open(path, mode);
      if (!file) return file;
      // The explicit unique_ptr<WaveFileIo> converts the File pointer to the type that the Result
      // holds.
      return std::unique_ptr<WaveFileIo>(std::make_unique<File>(slow_, std::move(*file)));
    }

   private:
    // Forwards every call to the wrapped file; only writeAt waits first.
    class File final : public WaveFileIo {
     public:
      File(const std::atomic<bool>& slow, std::unique_ptr<WaveFileIo> inner)
          : slow_(slow), inner_(std::move(inner)) {}
      Status readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        return inner_->readAt(offset, out);
      }
      Status writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
        // Polls the flag once a millisecond for at most 5000 rounds, so a held write waits at
        // least 5 s, then writes anyway. A test that never clears the flag is slowed but not hung.
        for (int wait = 0; slow_.load() && wait < 5000; ++wait)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return inner_->writeAt(offset, bytes);
      }
      Status resize(std::uint64_t size) override { return inner_->resize(size); }
      Status reserve(std::uint64_t size) override { return inner_->reserve(size); }
      Status sync() override { return inner_->sync(); }
      std::uint64_t size() const override { return inner_->size(); }

     private:
      // A reference to the fixture's atomic; holdWrites_ is declared before files_, so it exists
      // for as long as any file made from it.
      const std::atomic<bool>& slow_;
      std::unique_ptr<WaveFileIo> inner_;
    };
    const std::atomic<bool>& slow_;
  };
  // The editor's own output for one playback, in front of the output the test drives.
  class ForwardingOutput final : public AudioOutput {
   public:
    // to is the fixture's output_, which is declared before windows_ and so outlives every output
    // the windows make.
    explicit ForwardingOutput(testing::ManualAudioOutput& to) : to_(to) {}
    // Closing on destruction leaves output_ closed once the editor drops a playback's output,
    // which is what isOpen() reports to the test.
    ~ForwardingOutput() override { to_.close(); }
    std::string open(AudioRenderer& renderer) override { return to_.open(renderer); }
    void close() override { to_.close(); }
    bool isOpen() const override { return to_.isOpen(); }
    AudioStreamInfo info() const override { return to_.info(); }
    void beginRun(std::chrono::steady_clock::time_point zero) override { to_.beginRun(zero); }
    void endRun() override { to_.endRun(); }
    std::string lostReason() const override { return to_.lostReason(); }

   private:
    testing::ManualAudioOutput& to_;
  };

  // Every box is answered; a question (the .fvi one on closing) with No.
  MessageBoxes boxes_{QMessageBox::No};
  // Declared before files_ because files_ takes a reference to it in its initialiser, and members
  // are initialised in declaration order.
  std::atomic<bool> holdWrites_{false};
  SlowFiles files_{holdWrites_};
  WaveTempFolder temp_;
  // The copy buffer's file lives in temp_, so temp_ must be declared and built first.
  WaveCopyBuffer buffer_{SystemWaveFiles(), temp_.file(kCopyBufferName)};
  // An empty list of search paths: the catalogue finds no plugins installed on the machine.
  LadspaCatalogue plugins_{std::vector<std::filesystem::path>{}};
  int lastPlugin_ = 0;
  // Keeps a reference to lastPlugin_, which is therefore declared just before it.
  TransformMemory transforms_{lastPlugin_};
  testing::ManualAudioOutput output_;
  // Declared last, so it is destroyed first, while output_, files_ and buffer_ still exist.
  std::unique_ptr<WaveEditorWindows> windows_;
};

TEST_F(WaveEditorWindowTest, OpenShowsTitleAndDrawsTheOverviewWhereTheSoundIs) {
  struct Case {
    const char* name;
    std::uint16_t channels;
    const char* shotOut;
    const char* shotIn;
  };
  for (const Case& c :
       {Case{"mono.wav", 1, "wave-mono-zoomed-out.png", "wave-mono-zoomed-in.png"},
        Case{"stereo.wav", 2, "wave-stereo-zoomed-out.png", "wave-stereo-zoomed-in.png"}}) {
    SCOPED_TRACE(c.name);
    // 441000 frames is 10 s at 44.1 kHz: loud for the first 5 s, silent for the last 5 s.
    WaveEditorWindow* window = open(write(c.name, c.channels, LoudThenSilent(441000, c.channels)));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle().toStdString(), std::string("Wave editor [") + c.name + "]");
    WaveView* view = window->view();
    const QImage image = view->grab().toImage();
    // x of the byte offset of the middle frame: the header plus 220500 frames of 2 bytes per
    // channel. For stereo that is kWavHeaderSize + 882000.
    const int half = static_cast<int>(view->xOf(kWavHeaderSize + 441000 / 2 * 2u * c.channels));
    for (int channel = 0; channel < c.channels; ++channel) {
      // The lane is cut to its top quarter, which only a tall stroke reaches and a flat line at
      // the middle does not. Leaving 2 pixels clear at each end and at the midpoint, the range 2
      // .. half - 2 holds half - 4 columns, and every one must be drawn.
      const QRect lane = view->laneRect(channel);
      // Loud: every column drawn tall; silent: a flat line, not the wave's height.
      EXPECT_EQ(WaveColumns(image, lane.adjusted(0, 0, 0, -lane.height() * 3 / 4), 2, half - 2),
                half - 4);
      EXPECT_EQ(WaveColumns(image, lane.adjusted(0, 0, 0, -lane.height() * 3 / 4), half + 2,
                            view->width()),
                0);
    }
    // Saved for a person to look at; the assertions above do not depend on it.
    ASSERT_TRUE(window->grab().save(QString::fromStdString(ScreenshotPath(c.shotOut).string())));
    // Zoomed in to single samples, drawn from the file: the square's edge at frame 50, low
    // before it and high after it.
    view->setView(20, 0.25);
    const QImage zoomed = view->grab().toImage();
    const QRect lane = view->laneRect(0);
    // One pixel per 32768 / (h / 2 - 2) units of sample value, leaving a 2-pixel margin. y grows
    // downward, so the -20000 of frame 40, before the edge at 50, lies below the middle, and the
    // +20000 of frame 60 lies above it.
    const double scale = (lane.height() / 2.0 - 2) / 32768.0;
    const double middle = lane.top() + lane.height() / 2.0;
    EXPECT_TRUE(WaveColourNear(zoomed, QPointF((40 - 20) / 0.25, middle + 20000 * scale)));
    EXPECT_TRUE(WaveColourNear(zoomed, QPointF((60 - 20) / 0.25, middle - 20000 * scale)));
    // Frame 60 must not also be drawn at the low level; this rules out a stroke that spans both
    // levels at that x.
    EXPECT_FALSE(WaveColourNear(zoomed, QPointF((60 - 20) / 0.25, middle + 20000 * scale)));
    ASSERT_TRUE(window->grab().save(QString::fromStdString(ScreenshotPath(c.shotIn).string())));
    window->close();
  }
}

TEST_F(WaveEditorWindowTest, SelectWithTheMouseDeleteThenUndoGivesBackTheFile) {
  const std::filesystem::path path = write("ramp.wav", 2, testing::Ramp(44100, 2));
  const std::vector<std::uint8_t> original = ReadBytes(path);
  WaveEditorWindow* window = open(path);
  ASSERT_NE(window, nullptr);
  WaveView* view = window->view();
  // Every mouse event of the drag stays on the centre row of the first channel's lane.
  const int y = view->laneRect(0).center().y();
  QTest::mousePress(view, Qt::LeftButton, {}, QPoint(100, y));
  QTest::mouseMove(view, QPoint(200, y));
  // The selection runs from the press point to the release point, both read as byte offsets
  // through offsetAt.
  QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(300, y));
  const WaveSelection selection = window->document()->selection();
  EXPECT_EQ(selection.start, view->offsetAt(100));
  EXPECT_EQ(selection.end, view->offsetAt(300));
  EXPECT_NE(window->statusText().indexOf(QStringLiteral("Selection")), -1);

  // Delete changes the file on disk: it shrinks by exactly the selected byte count, and the
  // selection is cleared.
  QTest::keyClick(window, Qt::Key_Delete);
  EXPECT_EQ(std::filesystem::file_size(path), original.size() - (selection.end - selection.start));
  EXPECT_TRUE(window->document()->selection().empty());
  // Ctrl+Z must restore the file byte for byte.
  QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(ReadBytes(path), original);
  window->close();
}

TEST_F(WaveEditorWindowTest, FlagsDraggedOnTheRulerMoveInTheDocumentOrAreRefused) {
  const std::filesystem::path path = write("flags.wav", 2, testing::Ramp(44100, 2));
  WaveEditorWindow* window = open(path);
  ASSERT_NE(window, nullptr);
  WaveView* view = window->view();
  WaveDocument& document = *window->document();
  // The flags are placed so the loop start (x 400) lies between the anchor (x 200) and the later
  // drag target (x 500).
  ASSERT_TRUE(document.placeFlag(FlagKind::Mark, view->offsetAt(100)));
  ASSERT_TRUE(document.placeFlag(FlagKind::LoopStart, view->offsetAt(400)));
  ASSERT_TRUE(document.placeFlag(FlagKind::LoopEnd, view->offsetAt(600)));
  ASSERT_TRUE(document.placeFlag(FlagKind::Anchor, view->offsetAt(200)));
  // Only the boxes raised by the drags below are counted.
  boxes_.clear();
  const int y = WaveView::kRulerHeight - 14;  // the flags' band, above the small marker
  // Press, one move to the midpoint so the view sees motion, then release at the target, all in
  // the flags' band.
  const auto drag = [&](int from, int to) {
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(from, y));
    QTest::mouseMove(view, QPoint((from + to) / 2, y));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(to, y));
  };
  // The mark has no neighbour that limits it, so it moves to x 250 without a message box.
  drag(100, 250);
  EXPECT_EQ(document.flags().marks[0], static_cast<std::int32_t>(view->offsetAt(250)));
  EXPECT_TRUE(boxes_.texts.empty());
  // The anchor may not pass the loop start: the move is refused and the anchor stays.
  drag(200, 500);
  // The anchor dragged to x 500 would pass the loop start at x 400, so it stays at x 200 and
  // exactly one box explains why.
  EXPECT_EQ(document.flags().anchor, static_cast<std::int32_t>(view->offsetAt(200)));
  ASSERT_EQ(boxes_.texts.size(), 1u);
  EXPECT_EQ(boxes_.texts[0], "Anchor has to be < loopstart !");
  // The small marker sits at the cursor and moves it.
  document.setCursor(view->offsetAt(300));
  // Three pixels above the ruler's bottom is the small marker's band, below the flags' band at 14
  // pixels above it.
  QTest::mousePress(view, Qt::LeftButton, {}, QPoint(300, WaveView::kRulerHeight - 3));
  QTest::mouseMove(view, QPoint(320, WaveView::kRulerHeight - 3));
  QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(350, WaveView::kRulerHeight - 3));
  EXPECT_EQ(document.cursor(), view->offsetAt(350));
  window->close();
}

TEST_F(WaveEditorWindowTest, RefusedFilesShowTheirTextAsPlainTextAndOpenNoWindow) {
  struct Case {
    const char* name;
    std::uint16_t bits;
    std::uint32_t rate;
    const char* text;
  };
  for (const Case& c : {Case{"8-bit", 8, 44100, "No 16 bit wave file !"},
                        Case{"22.05 kHz", 16, 22050, "No 44.1 kHz file !"}}) {
    SCOPED_TRACE(c.name);
    // A mono header announcing 1000 data bytes; each case changes one field, and 1000 zero bytes
    // follow the header.
    WavHeader header = MakeWavHeader(1, 1000);
    header.bitsPerSample = c.bits;
    header.samplesPerSecond = c.rate;
    const auto head = EncodeWavHeader(header);
    std::vector<std::uint8_t> image(head.begin(), head.end());
    image.resize(image.size() + 1000);
    const std::filesystem::path path = folder_ / "refused.wav";
    WriteBytes(path, image);
    boxes_.clear();
    // Opened through windows() and not the fixture's open(), since no window is expected. The text
    // must also be flagged as plain text, so it is shown as written and not read as markup.
    EXPECT_EQ(windows().open(path), nullptr);
    ASSERT_EQ(boxes_.texts.size(), 1u);
    EXPECT_EQ(boxes_.texts[0], c.text);
    EXPECT_EQ(boxes_.formats[0], Qt::PlainText);
    EXPECT_TRUE(windows().windows().empty());
  }
}

TEST_F(WaveEditorWindowTest, TheEleventhWindowIsRefusedUntilOneCloses) {
  std::vector<WaveEditorWindow*> open;
  // Each file gets its own content, with i as Ramp's third argument, and all of them open.
  for (int i = 0; i < WaveEditorWindows::kMaxWindows; ++i) {
    WaveEditorWindow* window =
        windows().open(write("w" + std::to_string(i) + ".wav", 1, testing::Ramp(600, 1, i)));
    ASSERT_NE(window, nullptr);
    open.push_back(window);
  }
  const std::filesystem::path eleventh = write("eleventh.wav", 1, testing::Ramp(600, 1));
  {
    boxes_.clear();
    // With every slot taken, open returns nullptr and shows kTooManyWindows once.
    EXPECT_EQ(windows().open(eleventh), nullptr);
    ASSERT_EQ(boxes_.texts.size(), 1u);
    EXPECT_EQ(boxes_.texts[0], WaveEditorWindows::kTooManyWindows);
  }
  EXPECT_EQ(windows().windows().size(), 10u);
  // Each window names its undo files with its own character.
  std::set<char> letters;
  // The set drops duplicates, so a size of 10 proves every window has a different character.
  for (WaveEditorWindow* window : open) letters.insert(window->windowCharacter());
  EXPECT_EQ(letters.size(), 10u);
  open[3]->close();
  // QTRY because the closed window leaves the list only after events are processed, not inside
  // close().
  QTRY_COMPARE(windows().windows().size(), 9u);
  WaveEditorWindow* again = windows().open(eleventh);
  ASSERT_NE(again, nullptr);
  // The new window takes 'd', the character the closed fourth window had.
  EXPECT_EQ(again->windowCharacter(), 'd');
  // closeAll succeeds because boxes_ answers No to the question each window asks on closing.
  EXPECT_TRUE(windows().closeAll());
  QTRY_VERIFY(windows().windows().empty());
}

TEST_F(WaveEditorWindowTest, TheFloatingCopyBufferMovesTakesVolumeAndMixesInWithUndo) {
  // 88200 frames of stereo, 2 s: the first second is loud, so the mix-in changes bytes that can be
  // compared.
  const std::filesystem::path path = write("mix.wav", 2, LoudThenSilent(88200, 2));
  const std::vector<std::uint8_t> original = ReadBytes(path);
  WaveEditorWindow* window = open(path);
  ASSERT_NE(window, nullptr);
  WaveView* view = window->view();
  WaveDocument& document = *window->document();
  // Ctrl+C fills buffer_ with exactly the selected bytes; Ctrl+M floats that buffer at the cursor.
  document.select(view->offsetAt(50), view->offsetAt(200));
  QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
  ASSERT_EQ(buffer_.length(), document.selection().end - document.selection().start);
  document.setCursor(view->offsetAt(500));
  QTest::keyClick(window, Qt::Key_M, Qt::ControlModifier);
  ASSERT_TRUE(view->floating());

  // Each handle, as the pointer would find it, and what dragging it does.
  const QPoint body = view->handlePoint(MixHandle::Moving);
  // The hit test must find each handle at the point where it is drawn.
  EXPECT_EQ(view->handleAt(body), MixHandle::Moving);
  QTest::mousePress(view, Qt::LeftButton, {}, body);
  QTest::mouseMove(view, body + QPoint(20, 0));
  QTest::mouseRelease(view, Qt::LeftButton, {}, body + QPoint(50, 0));
  // Within a frame of where the pointer let go.
  EXPECT_NEAR(view->placement().offset, view->offsetAt(550), 4);
  EXPECT_NE(window->statusText().indexOf(QStringLiteral("moving")), -1);
  const QPoint up = view->handlePoint(MixHandle::VolumeUp1);
  EXPECT_EQ(view->handleAt(up), MixHandle::VolumeUp1);
  QTest::mousePress(view, Qt::LeftButton, {}, up);
  QTest::mouseMove(view, up - QPoint(0, 10));
  QTest::mouseMove(view, up - QPoint(0, 30));
  QTest::mouseRelease(view, Qt::LeftButton, {}, up - QPoint(0, 30));
  // Traced: 30 pixels up on the first channel's handle gives 30 percent, and the second channel
  // stays at 0.
  EXPECT_EQ(view->placement().volumePercent[0], 30);
  EXPECT_EQ(view->placement().volumePercent[1], 0);
  // These two handles are only hit-tested, not dragged.
  EXPECT_EQ(view->handleAt(view->handlePoint(MixHandle::StretchRight)), MixHandle::StretchRight);
  EXPECT_EQ(view->handleAt(view->handlePoint(MixHandle::VolumeDown2)), MixHandle::VolumeDown2);
  ASSERT_TRUE(window->grab().save(
      QString::fromStdString(ScreenshotPath("wave-stereo-floating-buffer.png").string())));

  // Return mixes the buffer into the file and ends the floating state; Ctrl+Z then restores the
  // file byte for byte.
  QTest::keyClick(window, Qt::Key_Return);
  EXPECT_FALSE(view->floating());
  EXPECT_NE(ReadBytes(path), original);
  QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(ReadBytes(path), original);
  window->close();
}

TEST_F(WaveEditorWindowTest, PlaybackSendsTheSelectionToTheOutputAndMovesTheCursor) {
  std::vector<std::int16_t> samples = testing::Ramp(44100, 1);
  const std::filesystem::path path = write("play.wav", 1, samples);
  WaveEditorWindow* window = open(path);
  ASSERT_NE(window, nullptr);
  WaveDocument& document = *window->document();
  // Byte offsets: a 44-byte header plus 2 bytes per mono frame, so frames 1000 up to 3000, 2000
  // frames in all.
  document.select(44 + 2 * 1000, 44 + 2 * 3000);
  QTest::keyClick(window, Qt::Key_Space);
  ASSERT_TRUE(output_.isOpen());
  // The feeder fills the ring off the real-time thread; until it has, periods are silent.
  const std::uint32_t start = document.selection().start;
  // period() runs one period of the manual output. The wait ends once the player's byte position
  // is more than 512 mono frames past the start, so the ring really is being filled.
  QTRY_VERIFY_WITH_TIMEOUT(
      [&] {
        output_.period();
        return window->player().position() > start + 2 * 512;
      }(),
      5000);
  // The play cursor is drawn at the screen's rate where the output is.
  WaveView* view = window->view();
  // A red pixel anywhere on the lane's centre row is taken as the drawn play cursor.
  QTRY_VERIFY([&] {
    const QImage image = view->grab().toImage();
    const int y = view->laneRect(0).center().y();
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) == QColor(220, 40, 40)) return true;
    return false;
  }());
  // Periods are driven until the player finishes; after that it must become inactive.
  QTRY_VERIFY_WITH_TIMEOUT(
      [&] {
        output_.period();
        return window->player().finished();
      }(),
      5000);
  QTRY_VERIFY(!window->player().active());
  // What reached the output: the selection in both channels, after the silence of the periods
  // that came before the ring was filled.
  std::size_t first = 0;
  while (first < output_.frames.size() && output_.frames[first] == 0.0f) first += 2;
  // first steps two floats at a time because the output holds two interleaved channels; it skips
  // the leading silent frames. Each later frame must carry sample 1000 + frame divided by 32768 in
  // both channels, with nothing but zeros after the 2000 frames.
  ASSERT_GE(output_.frames.size(), first + 2 * 2000);
  for (std::size_t frame = 0; frame < 2000; ++frame) {
    const float expected = static_cast<float>(samples[1000 + frame]) / 32768.0f;
    ASSERT_FLOAT_EQ(output_.frames[first + 2 * frame], expected) << frame;
    ASSERT_FLOAT_EQ(output_.frames[first + 2 * frame + 1], expected) << frame;
  }
  for (std::size_t i = first + 2 * 2000; i < output_.frames.size(); ++i)
    ASSERT_EQ(output_.frames[i], 0.0f) << i;
  window->close();
}

TEST_F(WaveEditorWindowTest, CancelInTheWorkingWindowLeavesTheFileAsItWas) {
  const std::filesystem::path path = write("cancel.wav", 2, testing::Ramp(441000, 2));
  const std::vector<std::uint8_t> original = ReadBytes(path);
  WaveEditorWindow* window = open(path);
  ASSERT_NE(window, nullptr);
  WaveDocument& document = *window->document();
  // Both ends are rounded down to a multiple of 4 bytes, one stereo frame; for example, 250
  // becomes 248.
  document.select(document.dataEnd() / 4 & ~3u, document.dataEnd() & ~3u);
  // Holding writes keeps the operation running until Cancel has been pressed; showing the dialog
  // at once gives the timer a dialog to find.
  holdWrites_ = true;
  window->runner().setShowAtOnce(true);
  bool pressed = false;
  QTimer cancel;
  cancel.setInterval(5);
  // Fires every 5 ms while changeVolume runs. It waits until the dialog exists and has a label,
  // which means the work is under way, then presses Cancel once and releases the held writes.
  QObject::connect(&cancel, &QTimer::timeout, [&] {
    QProgressDialog* dialog = window->runner().dialog();
    if (dialog == nullptr || pressed || dialog->labelText().isEmpty()) return;
    // The operation is under way and the window still answers: the user presses Cancel.
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Working..."));
    EXPECT_EQ(dialog->labelText(), QStringLiteral(" Changing volume ..."));
    const auto buttons = dialog->findChildren<QPushButton*>();
    ASSERT_FALSE(buttons.isEmpty());
    buttons.first()->click();
    pressed = true;
    holdWrites_ = false;
  });
  cancel.start();
  // Returns once the operation has ended; a cancelled change must leave the file unchanged and add
  // no undo entry.
  window->changeVolume(50);
  EXPECT_TRUE(pressed);
  EXPECT_EQ(ReadBytes(path), original);
  EXPECT_TRUE(document.undoList().empty());
  window->close();
}

// Opening and repainting a 10-minute stereo file (106 MB) at every zoom; prints the figures.
// Run by hand: --gtest_also_run_disabled_tests --gtest_filter='*TenMinute*'.
TEST_F(WaveEditorWindowTest, DISABLED_TenMinuteStereoFileOpensAndRepaintsQuickly) {
  const std::filesystem::path path = folder_ / "ten-minutes.wav";
  {
    // One minute of stereo ramp, written ten times after a header that announces 10 x 44100 x 60 x
    // 4 = 105840000 data bytes.
    std::vector<std::int16_t> minute = testing::Ramp(44100 * 60, 2);
    std::vector<std::uint8_t> image = WavImage(2, minute);
    // The encoded minute is cut back to its header, and that header is overwritten with the
    // ten-minute one.
    image.resize(kWavHeaderSize);
    const auto header = EncodeWavHeader(MakeWavHeader(2, 10u * 44100 * 60 * 4));
    std::copy(header.begin(), header.end(), image.begin());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), kWavHeaderSize);
    // minute.size() * 2 bytes, since each sample is two bytes.
    for (int m = 0; m < 10; ++m)
      out.write(reinterpret_cast<const char*>(minute.data()),
                static_cast<std::streamsize>(minute.size() * 2));
  }
  (void)ReadBytes(path);  // warm cache
  const auto started = std::chrono::steady_clock::now();
  WaveEditorWindow* window = open(path);
  ASSERT_NE(window, nullptr);
  const auto opened = std::chrono::steady_clock::now() - started;
  std::printf("open with overview: %.1f ms\n",
              std::chrono::duration<double, std::milli>(opened).count());
  window->resize(1600, 600);
  WaveView* view = window->view();
  for (double fpp : {16537.5, 4096.0, 300.0, 64.0, 8.0, 1.0, 0.0625}) {
    // Each zoom starts at frame 44100 x 240, the fourth minute.
    view->setView(44100 * 240, fpp);
    const auto from = std::chrono::steady_clock::now();
    constexpr int kRepaints = 20;
    for (int i = 0; i < kRepaints; ++i) {
      // Moves fpp x 10 + 1 frames before each repaint, so every repaint shows a different span; at
      // 0.0625 that is 0 + 1 = 1 frame.
      view->setView(view->firstFrame() + static_cast<std::int64_t>(fpp * 10) + 1, fpp);
      view->repaint();
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count() /
        kRepaints;
    std::printf("%9.4f frames per pixel: %.2f ms per repaint of 1600 x 600\n", fpp, ms);
    // Each zoom level fails on its own if the mean repaint reaches 16 ms.
    EXPECT_LT(ms, 16.0) << fpp;
  }
  window->close();
}

// Two plugins: an amplifier with a switch, and a delay with a bounded time and an output port.
LadspaScan TwoPlugins() {
  // The amplifier is listed first and the delay second, so row 1 of the dialog is the delay.
  LadspaScan scan;
  LadspaPluginInfo delay;
  delay.name = "Simple Delay Line";
  delay.label = "delay_5s";
  delay.controls = {{.index = 0,
                     .name = "Delay (Seconds)",
                     .lower = 0,
                     .upper = 5,
                     .boundedBelow = true,
                     .boundedAbove = true,
                     .defaultValue = 1},
                    {.index = 1, .name = "Latency", .output = true}};
  LadspaPluginInfo amp;
  amp.name = "Simple Amplifier";
  amp.label = "amp";
  amp.controls = {{.index = 0, .name = "Gain", .toggled = true, .defaultValue = 1}};
  scan.plugins = {amp, delay};
  return scan;
}

// Finds the control's spin box by its object name, which the test expects to equal the port's
// name.
QDoubleSpinBox* DelayField(const TransformDialog& dialog) {
  return dialog.findChild<QDoubleSpinBox*>(QStringLiteral("Delay (Seconds)"));
}

// Clicks the given button of the dialog's only button box, as a user would.
void Press(TransformDialog& dialog, QDialogButtonBox::StandardButton which) {
  QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(which), Qt::LeftButton);
}

TEST(TransformDialogTest, ListsThePluginsByNameWithTheChosenOnesControls) {
  const LadspaScan scan = TwoPlugins();
  int lastPlugin = 0;
  TransformMemory memory(lastPlugin);
  TransformDialog dialog(scan, memory);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Choose Direct X Transformfilter"));
  ASSERT_EQ(dialog.list()->count(), 2);
  EXPECT_EQ(dialog.list()->item(1)->text(), QStringLiteral("Simple Delay Line"));
  dialog.list()->setCurrentRow(1);
  // The output port is not offered; the input shows its default and takes the user's value.
  QDoubleSpinBox* field = DelayField(dialog);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->value(), 1.0);
  EXPECT_EQ(field->maximum(), 5.0);
  EXPECT_EQ(dialog.findChild<QWidget*>(QStringLiteral("Latency")), nullptr);
  field->setValue(0.25);
  // Only the input port is reported, under its name, with the value just set.
  ASSERT_EQ(dialog.values().size(), 1u);
  EXPECT_EQ(dialog.values()[0].port, "Delay (Seconds)");
  EXPECT_FLOAT_EQ(dialog.values()[0].value, 0.25f);
  EXPECT_FALSE(dialog.delayReleaseArea());
  // Switching to the amplifier shows its toggled Gain as a check box.
  dialog.list()->setCurrentRow(0);
  EXPECT_NE(dialog.findChild<QCheckBox*>(QStringLiteral("Gain")), nullptr);
  EXPECT_EQ(dialog.plugin()->name, "Simple Amplifier");
}

TEST(TransformDialogTest, OpensOnThePluginLastChosenWithTheValuesLastUsed) {
  const LadspaScan scan = TwoPlugins();
  // The dialog reads and writes this int through the memory, so the test sees what OK and Cancel
  // store.
  int lastPlugin = 0;  // the setting
  TransformMemory memory(lastPlugin);
  {
    TransformDialog dialog(scan, memory);
    dialog.list()->setCurrentRow(1);
    DelayField(dialog)->setValue(0.25);
    Press(dialog, QDialogButtonBox::Ok);
  }
  // OK stored the delay's row and remembered its value of 0.25 for the next dialog.
  EXPECT_EQ(lastPlugin, 1);
  {
    TransformDialog dialog(scan, memory);
    EXPECT_EQ(dialog.list()->currentRow(), 1);
    ASSERT_NE(DelayField(dialog), nullptr);
    EXPECT_EQ(DelayField(dialog)->value(), 0.25);
    // A plugin not used yet shows its defaults; a cancelled choice is forgotten.
    dialog.list()->setCurrentRow(0);
    EXPECT_TRUE(dialog.findChild<QCheckBox*>(QStringLiteral("Gain"))->isChecked());
    Press(dialog, QDialogButtonBox::Cancel);
  }
  // Cancel after choosing row 0 leaves the stored row at 1.
  EXPECT_EQ(lastPlugin, 1);
  // A setting past the end of the list (plugins removed since) falls back to the first plugin.
  lastPlugin = 2;
  TransformDialog dialog(scan, memory);
  EXPECT_EQ(dialog.list()->currentRow(), 0);
}

}  // namespace
}  // namespace davuvi::app
