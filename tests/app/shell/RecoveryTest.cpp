// Never losing work: the changed Song kept in this copy's recovery file, removed by a save, New
// and the exit, and offered again at the start after a crash.

#include <gtest/gtest.h>

#include <QTest>
#include <chrono>
#include <filesystem>

#include "app/AppDoubles.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ProgramState.h"
#include "app/shell/RecoveryFiles.h"
#include "song/RecoveryFile.h"
#include "support/SongTestUtil.h"

namespace davuvi::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Waits go through QTest::qWaitFor and a GoogleTest assertion: QTest's own QTRY_ macros report
// their failures to QTest, which GoogleTest does not see.
struct RecoveryRig : ProgramRig {
  RecoveryRig() {
    writeSettings("[Hardware]\noutput-device=0\ninput-device=0\n");
    midi.outputs = {"Synth"};
  }
  bool startKeepingEvery(std::chrono::milliseconds interval) {
    prompter.records().clear();
    if (!start()) return false;
    recovery().setInterval(interval);
    return true;
  }
  app::MainWindow& window() { return *program->window(); }
  Song& song() { return *program->state()->song; }
  app::RecoveryFiles& recovery() { return *program->recovery(); }
  // An edit: one more note.
  void change() {
    song().track(0).insertSorted(MakeChannelEvent(480 + song().eventCount(), 0x90, 64, 80, 30));
    song().songModified = true;
    window().updateTitle();
  }
  bool kept() { return fs::exists(recovery().songPath()); }
  bool waitUntilKept(bool expected) {
    return QTest::qWaitFor([&] { return kept() == expected; }, 5000);
  }
  // Ends the program without its exit, as a crash does.
  void crash() {
    window().hide();
    program.reset();
  }
  // The recovery files in the state folder.
  std::set<std::string> recoveryFiles() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(app::StateDirectory()))
      if (entry.path().filename().string().starts_with("recovery-"))
        names.insert(entry.path().filename());
    return names;
  }
  std::vector<std::string> questions() {
    std::vector<std::string> texts;
    for (const PromptRecord& record : prompter.records())
      if (record.question) texts.push_back(record.text);
    return texts;
  }
};

TEST(Recovery, TheChangedSongIsKeptUntilASaveNewOrTheExit) {
  RecoveryRig rig;
  ASSERT_TRUE(rig.startKeepingEvery(20ms));
  QTest::qWait(100);
  EXPECT_FALSE(rig.kept());  // nothing changed

  rig.change();
  ASSERT_TRUE(rig.waitUntilKept(true));
  rig.recovery().waitIdle();
  Settings settings;
  ScriptedPrompter quiet;
  Song back;
  ASSERT_TRUE(ReadSong(back, rig.recovery().songPath(), {}, settings, quiet).ok);
  ExpectSameContent(rig.song(), back);

  // Without a change it is not written again.
  fs::remove(rig.recovery().songPath());
  QTest::qWait(100);
  EXPECT_FALSE(rig.kept());
  rig.change();
  ASSERT_TRUE(rig.waitUntilKept(true));

  // A save removes it at once, not at the next turn of the timer.
  rig.recovery().setInterval(1h);
  ASSERT_TRUE(rig.window().saveAsPath(QString::fromStdString(rig.path("saved.mid").string())));
  EXPECT_TRUE(rig.waitUntilKept(false));
  rig.recovery().setInterval(20ms);
  QTest::qWait(100);
  EXPECT_FALSE(rig.kept());

  rig.change();
  ASSERT_TRUE(rig.waitUntilKept(true));
  rig.recovery().setInterval(1h);
  rig.prompter.script.answers = {Answer::No};  // "Save changes to saved.mid ?"
  ASSERT_TRUE(rig.window().newSong());
  EXPECT_TRUE(rig.waitUntilKept(false));
  rig.recovery().setInterval(20ms);

  rig.change();
  ASSERT_TRUE(rig.waitUntilKept(true));
  rig.prompter.script.answers = {Answer::No};
  rig.exit();
  EXPECT_TRUE(rig.recoveryFiles().empty());
}

TEST(Recovery, AWriteThatFailsIsOneNoteOnTheStatusLineAndNoQuestion) {
  RecoveryRig rig;
  ASSERT_TRUE(rig.startKeepingEvery(20ms));
  rig.prompter.records().clear();                   // the start's notices
  fs::create_directory(rig.recovery().songPath());  // in the way of every write
  rig.change();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return rig.window().statusText().startsWith("Could not keep a copy"); }, 5000));
  rig.window().showStatus(QStringLiteral("Ready."));
  rig.change();
  QTest::qWait(100);
  EXPECT_EQ(rig.window().statusText(), QStringLiteral("Ready."));
  EXPECT_TRUE(rig.prompter.records().empty());

  // Once a write succeeds again, a later failure is worth a note again.
  fs::remove(rig.recovery().songPath());
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return fs::is_regular_file(rig.recovery().songPath()); }, 5000));
  rig.recovery().waitIdle();
  fs::remove(rig.recovery().songPath());
  fs::create_directory(rig.recovery().songPath());
  rig.change();
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return rig.window().statusText().startsWith("Could not keep a copy"); }, 5000));
  rig.exit();
}

TEST(Recovery, ASongLeftByACrashIsOfferedAtTheNextStartButOneOfARunningCopyIsNot) {
  RecoveryRig rig;
  ASSERT_TRUE(rig.startKeepingEvery(20ms));
  WriteShortSong(rig.path("short.mid"));
  ASSERT_TRUE(rig.window().openFile(QString::fromStdString(rig.path("short.mid").string())));
  rig.change();
  ASSERT_TRUE(rig.waitUntilKept(true));
  rig.recovery().waitIdle();
  const Song changed = rig.song();
  rig.crash();

  // Another copy runs with a changed song of its own.
  Result<RecoverySlot> running = RecoverySlot::Claim(app::StateDirectory());
  ASSERT_TRUE(running);
  ASSERT_TRUE(running->write(EncodeSong(Song()), "/songs/other.mid"));

  rig.prompter.script.answers = {Answer::Yes};
  ASSERT_TRUE(rig.startKeepingEvery(20ms));
  const std::vector<std::string> asked = rig.questions();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("short.mid had unsaved changes"), std::string::npos) << asked[0];
  ExpectSameContent(changed, rig.song());
  EXPECT_EQ(rig.song().fileName, "short.mid");
  EXPECT_EQ(rig.song().filePath, rig.path("short.mid").string());
  EXPECT_TRUE(rig.song().songModified);
  EXPECT_TRUE(rig.window().windowTitle().endsWith(QStringLiteral("[short.mid] *")));
  // The restored song is this copy's recovery file now, under its own name.
  EXPECT_TRUE(rig.kept());
  EXPECT_EQ(rig.recoveryFiles().size(), 6u);

  // Crashed again, and not restored this time: it is gone for good.
  rig.crash();
  rig.prompter.script.answers = {Answer::No};
  ASSERT_TRUE(rig.startKeepingEvery(20ms));
  EXPECT_EQ(rig.questions().size(), 1u);
  EXPECT_EQ(rig.song().eventCount(), 0u);
  EXPECT_TRUE(rig.song().fileName.empty());
  rig.exit();
  const std::set<std::string> left{running->paths().song.filename(),
                                   running->paths().name.filename(),
                                   running->paths().lock.filename()};
  EXPECT_EQ(rig.recoveryFiles(), left);
}

}  // namespace
}  // namespace davuvi::testing
