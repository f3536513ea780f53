// The Virtual Sampler's sound in the program: the output it opens, notes played outside a run
// and songs played from the window reaching that output, and a run the sampler stops.

#include <gtest/gtest.h>

#include <QTest>
#include <chrono>

#include "app/AppDoubles.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ProgramState.h"
#include "app/waveeditor/WaveEditorWindow.h"
#include "app/waveeditor/WaveEditorWindows.h"
#include "support/WaveEditorDoubles.h"

namespace davuvi::testing {
namespace {

using app::Command;

// A program with a sound output that opens and MIDI keys at its input, and no MIDI output: the
// bundled kit plays every channel.
struct SoundRig : ProgramRig {
  SoundRig() {
    midi.sound = true;
    midi.inputs = {"Keys"};
    writeSettings("[Hardware]\ninput-device=0\n");
  }
  app::ProgramState& state() { return *program->state(); }
  app::MainWindow& window() { return *program->window(); }
  ListeningOutput& sound() { return *midi.soundOutputs.front(); }
  void key(std::uint8_t status, std::uint8_t key, std::uint8_t velocity) {
    const std::uint8_t bytes[] = {status, key, velocity};
    midi.input(bytes, std::chrono::steady_clock::now());
  }
};

TEST(SamplerSound, NotesFromTheKeysAndASongFromTheWindowReachTheSoundOutput) {
  SoundRig rig;
  ASSERT_TRUE(rig.start());
  ASSERT_EQ(rig.midi.soundOutputs.size(), 1u);
  // The bundled kit's piano is loaded for channel 1 without any run having played.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return rig.state().sampler->content().loadedProgram(0) >= 0; }, 5000));
  EXPECT_EQ(rig.sound().loudest.load(), 0);

  rig.key(0x90, 60, 100);  // through MIDI Thru, outside any run
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return rig.state().sampler->engine().playingVoices() > 0; }, 5000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return rig.sound().loudest.load() > 0; }, 5000));
  rig.key(0x80, 60, 0);

  WriteShortSong(rig.path("short.mid"));
  ASSERT_TRUE(rig.window().openFile(QString::fromStdString(rig.path("short.mid").string())));
  const std::int64_t framesBefore = rig.sound().frames.load();
  rig.window().play();
  ASSERT_TRUE(rig.state().player->isPlaying());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.state().player->isPlaying(); }, 10000));
  // The song's notes sounded on the sampler, through the same output, and nothing stopped it.
  EXPECT_GT(rig.state().audio->mostVoices(), 0);
  EXPECT_GT(rig.sound().frames.load() - framesBefore, 44100 / 4);
  EXPECT_EQ(rig.window().statusText(), QStringLiteral("Ready."));
  rig.exit();
}

TEST(SamplerSound, TheFirstOutputThatOpensIsKept) {
  SoundRig rig;
  rig.midi.soundRefusals = {{"jack", "no server"}, {"pulse", "no daemon"}};
  ASSERT_TRUE(rig.start());
  EXPECT_EQ(rig.midi.soundAsked, (std::vector<std::string>{"jack", "pulse", "alsa"}));
  EXPECT_EQ(rig.state().soundOutputName, "alsa");
  ASSERT_NE(rig.state().audio, nullptr);
  EXPECT_TRUE(rig.state().audio->waitUntilReady(std::chrono::seconds(5)));
  rig.exit();
}

TEST(SamplerSound, AWaveWindowPlaysThroughAnOutputOfItsOwnBesideTheSampler) {
  SoundRig rig;
  MessageBoxes boxes;
  ASSERT_TRUE(rig.start());
  WriteBytes(rig.path("tone.wav"), WavImage(1, Ramp(44100, 1)));
  rig.prompter.openPaths = {rig.path("tone.wav")};
  ASSERT_TRUE(rig.window().openWaveEditor());
  app::WaveEditorWindow& wave = *rig.window().waveWindows().windows().at(0);

  // While a song plays on the sampler, the window plays too: each through its own output.
  WriteShortSong(rig.path("short.mid"));
  ASSERT_TRUE(rig.window().openFile(QString::fromStdString(rig.path("short.mid").string())));
  rig.window().play();
  wave.togglePlayback();
  ASSERT_EQ(rig.midi.waveOutputs.size(), 1u);
  EXPECT_TRUE(QTest::qWaitFor([&] { return rig.midi.waveOutputs[0]->loudest.load() > 0; }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.state().player->isPlaying(); }, 10000));
  EXPECT_GT(rig.state().audio->mostVoices(), 0);
  EXPECT_EQ(rig.window().statusText(), QStringLiteral("Ready."));
  wave.stopPlayback();
  EXPECT_TRUE(rig.state().audio->isOpen());
  // Nothing else plays: the window plays alone.
  wave.togglePlayback();
  ASSERT_EQ(rig.midi.waveOutputs.size(), 2u);
  EXPECT_TRUE(QTest::qWaitFor([&] { return rig.midi.waveOutputs[1]->loudest.load() > 0; }, 5000));
  wave.stopPlayback();

  // An output that refuses a second stream: the window says why, the sampler plays on.
  rig.midi.waveRefusal = "Device or resource busy";
  wave.togglePlayback();
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], "Unable to prepare DirectSound playback !\n\nDevice or resource busy");
  EXPECT_FALSE(wave.player().active());
  EXPECT_TRUE(rig.state().audio->isOpen());
  rig.exit();
}

TEST(SamplerSound, ARunTheSamplerStopsEndsWithTheReasonShown) {
  struct Case {
    const char* name;
    bool lose;           // the output goes away; else it stalls
    const char* status;  // the status line's text once the run stopped
    bool message;        // the text is shown in a message too
  };
  for (const Case c :
       {Case{"gone", true, "The Virtual Sampler's sound output went away: gone", true},
        Case{"stalled", false, "Out of sync", false}}) {
    SCOPED_TRACE(c.name);
    SoundRig rig;
    ASSERT_TRUE(rig.start());
    // One note now and one a minute later.
    Song song;
    song.InsertTempo(0, 120.0);
    song.track(0).insertSorted(MakeChannelEvent(0, 0x90, 60, 100, 60));
    song.track(0).insertSorted(MakeChannelEvent(120 * 120, 0x90, 62, 100, 60));
    const std::vector<std::uint8_t> bytes = EncodeSong(song);
    std::ofstream(rig.path("long.mid"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(rig.window().openFile(QString::fromStdString(rig.path("long.mid").string())));
    rig.window().play();
    ASSERT_TRUE(rig.state().player->isPlaying());
    QTest::qWait(300);
    if (c.lose)
      rig.sound().lose("gone");
    else
      rig.sound().stalled.store(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !rig.state().player->isPlaying(); }, 5000));
    rig.sound().stalled.store(false);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return rig.window().toolbarImage() == ToolbarImage::Idle; }, 5000));
    EXPECT_EQ(rig.window().statusText().toStdString(), c.status);
    bool shown = false;
    for (const auto& record : rig.prompter.records()) shown |= record.text == c.status;
    EXPECT_EQ(shown, c.message);
    rig.exit();
  }
}

TEST(SamplerSound, TheEmergencySoundStopperReopensTheSoundOutputAndStopsEveryVoice) {
  SoundRig rig;
  ASSERT_TRUE(rig.start());
  SamplerEngine& engine = rig.state().sampler->engine();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return rig.state().sampler->content().loadedProgram(0) >= 0; }, 5000));
  rig.key(0x90, 60, 100);  // a voice that hangs: no note-off follows
  ASSERT_TRUE(QTest::qWaitFor([&] { return engine.playingVoices() > 0; }, 5000));
  rig.prompter.script.answers = {Answer::Ok};
  rig.window().action(Command::EmergencyStopper)->trigger();
  EXPECT_EQ(rig.sound().opens, 2);
  EXPECT_TRUE(rig.state().audio->waitUntilReady(std::chrono::seconds(5)));
  EXPECT_EQ(engine.playingVoices(), 0);
  // The samples are loaded again, and the keys sound once more.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return rig.state().sampler->content().loadedProgram(0) >= 0; }, 5000));
  rig.key(0x90, 64, 100);
  EXPECT_TRUE(QTest::qWaitFor([&] { return engine.playingVoices() > 0; }, 5000));
  rig.exit();
}

TEST(SamplerSound, ARunFindsTheWaveOnFilesBesideTheSongOpened) {
  SoundRig rig;
  ASSERT_TRUE(rig.start());
  const std::filesystem::path folder = rig.path("songs");
  std::filesystem::create_directories(folder);
  WriteBytes(folder / "w.wav", WavImage(2, Ramp(4410, 2)));
  Song song;
  song.InsertTempo(0, 600.0);
  song.track(0).insertSorted(MakeWaveOnEvent(0, 0, "w.wav", 100, 1.0, 0xFFFFFFFF));
  song.track(0).insertSorted(MakeChannelEvent(120, 0x90, 60, 100, 60));
  const std::vector<std::uint8_t> bytes = EncodeSong(song);
  WriteBytes(folder / "waves.mid", bytes);
  ASSERT_TRUE(rig.window().openFile(QString::fromStdString((folder / "waves.mid").string())));
  rig.window().play();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.state().player->isPlaying(); }, 10000));
  EXPECT_EQ(rig.state().live->streams().size(), 1u);
  rig.exit();
}

}  // namespace
}  // namespace davuvi::testing
