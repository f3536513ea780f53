// The start-up of the program: the settings read and written back only after a complete start,
// the device dialogs and their loops, a machine without MIDI ports, the sound out of the box and
// the file named on the command line.

#include <gtest/gtest.h>

#include <QFile>
#include <QTest>
#include <chrono>

#include "app/AppDoubles.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ProgramState.h"
#include "platform/IniSettingsStore.h"

namespace davuvi::testing {
namespace {

using app::kNoSoundNotice;

// Substring test on the settings text and prompt texts.
bool Contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// With no settings file, both device dialogs are shown on the first start.
TEST(StartUp, FirstStartAsksForBothDevicesAndWritesTheDefaultsAtExit) {
  ProgramRig rig;
  rig.midi.outputs = {"Synth A", "Synth B"};
  rig.midi.inputs = {"Keys"};
  // Answers are queued, one per dialog shown. An empty queue cancels the dialog.
  rig.chooser.outputAnswers = {1};
  rig.chooser.inputAnswers = {1};  // "Pseudo if none installed": no input, and no message
  ASSERT_TRUE(rig.start());
  // Each dialog records the device names it listed.
  EXPECT_EQ(rig.chooser.outputAsked,
            (std::vector<std::vector<std::string>>{{"Synth A", "Synth B"}}));
  EXPECT_EQ(rig.chooser.inputAsked, (std::vector<std::vector<std::string>>{{"Keys"}}));
  const app::ProgramState& state = *rig.program->state();
  EXPECT_EQ(state.midiOutName, QStringLiteral("Capture"));
  EXPECT_EQ(state.midiIn, nullptr);
  EXPECT_FALSE(state.transientSamplerRouting);  // a MIDI device plays the songs
  // The settings are written only here, at exit, after a complete start.
  rig.exit();

  // Every key of the table with its default, yes/no as "j"/"n", the choices made.
  Settings expected = DefaultSettings(DAVUVI_DATA_DIR);
  // Apart from the two choices, the written file must load back exactly as the defaults.
  expected.hardware.outputDevice = 1;
  expected.hardware.inputDevice = 1;
  EXPECT_EQ(LoadSettings(rig.settingsPath().toStdString(), DAVUVI_DATA_DIR), expected);
  const std::string text = rig.settingsText();
  // The raw text pins the file format: yes/no as j/n, and one key per channel for ch and
  // samplechannel.
  for (const char* line : {"output-device=1", "input-device=1", "determine=j", "runningstatus=n",
                           "songtexttrack=1", "sofort_mixer=j", "ch16=1", "samplechannel15=n"})
    EXPECT_TRUE(Contains(text, line)) << line;
}

TEST(StartUp, AStartThatEndsEarlyLeavesTheSettingsFileUntouched) {
  ProgramRig rig;
  // output-device=-1 forces the output dialog. determine=n differs from the default, so a write at
  // exit would show in the text.
  rig.writeSettings("[Hardware]\noutput-device=-1\n[General]\ndetermine=n\n");
  const std::string before = rig.settingsText();
  rig.midi.outputs = {"Synth A"};  // the output dialog is cancelled
  // start fails, and no main window is made.
  EXPECT_FALSE(rig.start());
  EXPECT_EQ(rig.program->window(), nullptr);
  // finish() still runs, yet the file must keep its bytes, so only a completed start may write the
  // settings.
  rig.program->finish();
  EXPECT_EQ(rig.settingsText(), before);
}

TEST(StartUp, AMachineWithoutMidiStartsWithOneNoticeAndPlaysOnTheSampler) {
  ProgramRig rig;
  // No outputs and no inputs are offered, so neither dialog is shown.
  ASSERT_TRUE(rig.start());
  EXPECT_TRUE(rig.chooser.outputAsked.empty());
  EXPECT_TRUE(rig.chooser.inputAsked.empty());
  // Both the missing-MIDI text and the no-sound text arrive in a single prompt.
  ASSERT_EQ(rig.prompter.records().size(), 1u);
  EXPECT_TRUE(Contains(rig.prompter.records()[0].text, "No MIDI output devices found"));
  EXPECT_TRUE(Contains(rig.prompter.records()[0].text, kNoSoundNotice));
  app::ProgramState& state = *rig.program->state();
  EXPECT_EQ(state.midiOut, nullptr);
  // Sound out of the box: the bundled kit on every channel, for this session only.
  ASSERT_TRUE(std::filesystem::exists(app::BundledGmKit(DAVUVI_DATA_DIR)));
  EXPECT_TRUE(state.transientSamplerRouting);
  for (int channel = 0; channel < 16; ++channel)
    EXPECT_TRUE(state.sampler->voices().isRouted(channel)) << channel;
  rig.exit();
  const Settings saved = LoadSettings(rig.settingsPath().toStdString(), DAVUVI_DATA_DIR);
  EXPECT_EQ(saved.hardware.outputDevice, -1);  // a device plugged in later is offered
  // None of the session's sampler routing reaches the file: no sample channel on and no sample
  // file named.
  EXPECT_EQ(saved.audio.samplechannel, (std::array<bool, 16>{}));
  EXPECT_EQ(saved.audio.memigrfile, "");
}

TEST(StartUp, ASoundOutputThatOpensDrivesTheSamplerWithoutANotice) {
  ProgramRig rig;
  // The double's sound output now opens, so the sampler gets a live audio output.
  rig.midi.sound = true;
  ASSERT_TRUE(rig.start());
  // Only the MIDI notice: the sampler has sound.
  ASSERT_EQ(rig.prompter.records().size(), 1u);
  EXPECT_FALSE(Contains(rig.prompter.records()[0].text, kNoSoundNotice));
  app::ProgramState& state = *rig.program->state();
  ASSERT_NE(state.audio, nullptr);
  EXPECT_EQ(state.soundOutputName, "jack");  // the first one tried
  ASSERT_NE(state.live, nullptr);
  // The output's periods drive the sampler's engine.
  EXPECT_TRUE(state.audio->waitUntilReady(std::chrono::seconds(5)));
  rig.exit();
}

TEST(StartUp, DeviceChoicesAndFailures) {
  struct Case {
    const char* name;
    std::string stored;  // the settings file's Hardware section
    std::vector<std::string> outputs;
    // Pairs of device index and the error the MIDI double returns when that index is opened.
    std::vector<std::pair<int, MidiOpenError>> refuse;
    std::deque<std::optional<int>> outputAnswers;
    // The expected number of output dialogs shown during start.
    std::size_t outputDialogs;
    // Without a sound output device every start ends with its notice ("MIDI Davuvi").
    std::vector<std::string> messageCaptions;
    bool outputOpen;
  };
  const std::vector<Case> cases = {
      {"stored index opens without asking",
       "output-device=0",
       {"A"},
       {},
       {},
       0,
       {"MIDI Davuvi"},
       true},
      {"stored index beyond the devices asks",
       "output-device=2",
       {"A", "B"},
       {},
       {0},
       1,
       {"MIDI Davuvi"},
       true},
      {"7171 runs without a device",
       "output-device=7171",
       {"A"},
       {},
       {},
       0,
       {"MIDI Davuvi"},
       false},
      {"7171 on a machine without MIDI: no notice of it",
       "output-device=7171",
       {},
       {},
       {},
       0,
       {"MIDI Davuvi"},
       false},
      {"chosen in the dialog: no device",
       "output-device=-1",
       {"A"},
       {},
       {7171},
       1,
       {"MIDI Davuvi"},
       false},
      {"a busy device asks again",
       "output-device=0",
       {"A", "B"},
       {{0, MidiOpenError::Allocated}},
       {1},
       1,
       {"MIDI out open", "MIDI Davuvi"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRig rig;
    // Each case writes only the Hardware section. input-device=0 is added so that no input dialog
    // adds to the prompts.
    rig.writeSettings("[Hardware]\n" + c.stored + "\ninput-device=0\n");
    rig.midi.outputs = c.outputs;
    rig.midi.refuse = c.refuse;
    rig.chooser.outputAnswers = c.outputAnswers;
    ASSERT_TRUE(rig.start());
    EXPECT_EQ(rig.chooser.outputAsked.size(), c.outputDialogs);
    // The captions of every prompt, in the order shown.
    EXPECT_EQ(rig.prompter.script.captions(), c.messageCaptions);
    EXPECT_EQ(rig.program->state()->midiOut != nullptr, c.outputOpen);
    for (const PromptRecord& record : rig.prompter.records()) {
      // Devices exist in some cases and 7171 skips the search in the others, so the no-devices
      // text must never appear.
      EXPECT_FALSE(Contains(record.text, "No MIDI output devices found"));
      if (record.caption == "MIDI out open") {
        EXPECT_EQ(record.text,
                  "Can't open midi output device.\nThe specified resource is already "
                  "allocated.\nCheck your system's midi settings.");
      }
    }
  }
}

TEST(StartUp, CommandLineFileName) {
  // The cases show ".mid" appended unless the name already holds ".mid" or ".kar". For example
  // "song.txt" becomes "song.txt.mid" because ".txt" does not count.
  const std::pair<const char*, const char*> cases[] = {
      {"song", "song.mid"},
      {"song.kar", "song.kar"},
      {"song.mid", "song.mid"},
      {"my.midi.files/song", "my.midi.files/song"},  // ".mid" anywhere in the name counts
      {"song.txt", "song.txt.mid"},
  };
  for (const auto& [given, used] : cases)
    EXPECT_EQ(app::CommandLineFile(QString::fromLatin1(given)), QString::fromLatin1(used)) << given;
}

TEST(StartUp, TheCommandLineFileIsLoadedAndPlayed) {
  ProgramRig rig;
  rig.writeSettings("[Hardware]\noutput-device=0\ninput-device=0\n");
  rig.midi.outputs = {"Synth"};
  WriteShortSong(rig.path("short.mid"));
  // The name is given without extension, so start must add ".mid" to find short.mid.
  ASSERT_TRUE(rig.start(QString::fromStdString((rig.path("short")).string())));
  app::MainWindow& window = *rig.program->window();
  // The title carries the program name, the version and the loaded file name.
  EXPECT_EQ(window.windowTitle(), QStringLiteral("MIDI Davuvi " DAVUVI_VERSION " [short.mid]"));
  // Playback starts by itself. The wait ends when the player stops, bounded at ten seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.program->state()->player->isPlaying(); }, 10000));
  bool noteSent = false;
  for (const auto& message : rig.midi.capture->messages())
    noteSent |= message.bytes == std::vector<std::uint8_t>{0x90, 60, 100};
  EXPECT_TRUE(noteSent);
}

TEST(StartUp, ProtocolFileIsCreatedEmptyInTheStateFolder) {
  ProgramRig rig;
  const auto protocol = rig.path("state") / "MIDI Davuvi" / "ravuviz.txt";
  std::filesystem::create_directories(protocol.parent_path());
  // The file left by a previous session has content, so a zero size proves start empties it.
  std::ofstream(protocol) << "last session";
  ASSERT_TRUE(rig.start());
  ASSERT_TRUE(std::filesystem::exists(protocol));
  EXPECT_EQ(std::filesystem::file_size(protocol), 0u);
}

TEST(StartUp, SettingsSurviveARestart) {
  ProgramRig rig;
  // 7171 avoids any device dialog at both starts.
  rig.writeSettings("[Hardware]\noutput-device=7171\ninput-device=0\n");
  ASSERT_TRUE(rig.start());
  Settings& settings = rig.program->state()->settings;
  // The settings are changed in memory only. Exit must write them and the next start read them
  // back.
  settings.general.runningstatus = true;
  settings.general.splitkey = 60;
  settings.karaoke.songtexttrack = 3;
  // The last channel's entry in the two-dimensional table.
  settings.mixer.selectedtype[15][3] = 7;
  // A value holding a comma and spaces must come back unchanged.
  settings.wave.Directory = "/music/waves, old";
  settings.eventfilter.ch[4] = false;
  settings.display.soforttoolbar = false;
  const Settings changed = settings;
  rig.exit();
  ASSERT_TRUE(rig.start());
  EXPECT_EQ(rig.program->state()->settings, changed);
  // Yes is written as "j" in the file.
  EXPECT_TRUE(Contains(rig.settingsText(), "runningstatus=j"));
}

}  // namespace
}  // namespace davuvi::testing
