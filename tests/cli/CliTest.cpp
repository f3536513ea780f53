// Runs the built davuvi-cli as a user's script would: arguments in, exit status, standard output
// and standard error out. Standard input is a pipe that is never written or closed while the tool
// runs, so a tool that waited for an answer would hang and be caught by the time limit.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "demokit/DemoKit.h"
#include "sampler/SamplerTestFiles.h"
#include "support/Corpus.h"
#include "support/SmfBuilder.h"

namespace davuvi::testing {
namespace {

namespace fs = std::filesystem;

struct CliRun {
  int status = -1;  // exit status; -1 when the tool did not exit normally in time
  std::string out;
  std::string err;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
  WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string Text(std::initializer_list<std::uint8_t> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "davuvi-cli-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code error;
    fs::remove_all(dir_, error);
  }

  fs::path Path(std::string_view name) const { return dir_ / name; }

  fs::path WriteSmf(std::string_view name, const Bytes& image) const {
    const fs::path path = Path(name);
    WriteFile(path, image);
    return path;
  }

  // The tool with a private settings folder, so the user's own settings never play a part.
  CliRun Run(const std::vector<std::string>& arguments) {
    Start(arguments);
    return Finish();
  }

  // The tool started, with its standard output and error going to files; Finish waits for it.
  void Start(const std::vector<std::string>& arguments) {
    const fs::path outFile = Path("stdout.txt");
    const fs::path errFile = Path("stderr.txt");
    // Nothing of an earlier run may be taken for this one's.
    std::error_code error;
    fs::remove(outFile, error);
    fs::remove(errFile, error);
    int input[2];
    if (::pipe(input) != 0) return;
    const pid_t child = ::fork();
    if (child == 0) {
      ::dup2(input[0], STDIN_FILENO);
      ::close(input[0]);
      ::close(input[1]);
      const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, STDOUT_FILENO);
      ::dup2(err, STDERR_FILENO);
      ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(DAVUVI_CLI_PATH));
      for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      ::execv(DAVUVI_CLI_PATH, argv.data());
      ::_exit(127);
    }
    ::close(input[0]);
    child_ = child;
    input_ = input[1];
  }

  CliRun Finish() {
    CliRun run;
    if (child_ <= 0) return run;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (true) {
      const pid_t done = ::waitpid(child_, &status, WNOHANG);
      if (done == child_) {
        if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
        break;
      }
      if (done < 0 || std::chrono::steady_clock::now() > deadline) {
        ::kill(child_, SIGKILL);
        ::waitpid(child_, &status, 0);
        ADD_FAILURE() << "davuvi-cli did not finish in time";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::close(input_);
    child_ = -1;
    run.out = ReadFile(Path("stdout.txt"));
    run.err = ReadFile(Path("stderr.txt"));
    return run;
  }

  // Sends the started tool a signal once ready() holds (checked every millisecond, 10 s at most).
  template <class Ready>
  bool SignalWhen(int signal, Ready&& ready) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ready()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return ::kill(child_, signal) == 0;
  }

  fs::path dir_;
  pid_t child_ = -1;
  int input_ = -1;
};

std::string Describe(const std::vector<std::string>& arguments) {
  std::string text = "davuvi-cli";
  for (const std::string& argument : arguments) text += " '" + argument + "'";
  return text;
}

// A format-1 file with a conductor track (copyright, tempo change, 3/4, D minor) and one track
// with a program change, a note, a lyric and a Sysex.
Bytes TinySong() {
  return Smf(1, 96,
             {TrackBuilder()
                  .meta(0, 0x03, "Tiny")
                  .meta(0, 0x02, "(c) me")
                  .meta(0, 0x51, Text({0x07, 0xA1, 0x20}))  // 500000 us: 120 bpm
                  .meta(0, 0x58, Text({0x03, 0x02, 0x18, 0x08}))
                  .meta(0, 0x59, Text({0xFF, 0x01}))          // one flat, minor
                  .meta(288, 0x51, Text({0x06, 0xDD, 0xD0}))  // 450000 us in measure 2
                  .end(),
              TrackBuilder()
                  .meta(0, 0x03, "Piano")
                  .event(0, {0xC0, 0x05})
                  .event(0, {0x90, 0x3C, 0x64})
                  .meta(0, 0x05, "Hel")
                  .event(0, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7})
                  .event(96, {0x80, 0x3C, 0x00})
                  .end()});
}

TEST_F(CliTest, ExitStatusAndMessages) {
  const std::string demo = std::string(DAVUVI_DATA_DIR) + "/demo.mid";
  const std::string missing = Path("missing.mid").string();
  const std::string format2 = WriteSmf("format2.mid", Smf(2, 96, {TrackBuilder().end()})).string();
  const std::string notMidi = Path("short.mid").string();
  WriteFile(notMidi, std::string_view("MThd"));
  // A ZIP archive named like a song: its format and division bytes would pass.
  const std::string zip = Path("archive.mid").string();
  WriteFile(zip, Text({'P', 'K', 3, 4, 20, 0, 0, 0, 8, 0, 0x6E, 0x8C, 0x21, 0x5A, 0, 0, 0, 0}));
  const std::string folder = dir_.string();
  // Opening a FIFO for reading waits for a writer that never comes.
  const std::string fifo = Path("fifo.mid").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string errContains;  // empty: standard error stays empty
  };
  const std::vector<Case> cases = {
      {{"info", demo}, 0, ""},
      {{"info", missing}, 1, "Can't open " + missing},
      {{"dump", format2}, 1, "Midi file not of format 0 or 1.\nThose files are not supported yet."},
      {{"convert", notMidi, Path("out.mid").string()}, 1, "This is not a midi file."},
      {{"convert", zip, Path("out.mid").string()},
       1,
       "No midi file header found.\nThis is not a midi file."},
      {{"info", folder}, 1, "Can't open " + folder},
      {{"dump", fifo}, 1, "Can't open " + fifo},
      {{}, 2, "no command"},
      {{"play", demo, "--from", "0"}, 2, "--from takes a measure number from 1"},
      {{"play", demo, "--loop", "2"}, 2, "--loop needs --to"},
      {{"play", demo, "--from", "999", "--port", "none", "--virtual-clock"}, 0, ""},
      {{"render", demo}, 2, "render FILE OUT.wav"},
      {{"render", demo, Path("silent.wav").string()}, 1, "Nothing found to render !"},
      {{"edit", "frobnicate", demo, demo}, 2, "unknown edit operation 'frobnicate'"},
      {{"record", demo, Path("take.mid").string()}, 2, "record needs --port"},
      {{"info"}, 2, "davuvi-cli info FILE"},
      {{"info", demo, demo}, 2, "davuvi-cli info FILE"},
      {{"convert", demo}, 2, "convert IN OUT"},
      {{"info", "--frobnicate", demo}, 2, "unknown option --frobnicate"},
      {{"dump", demo, "--values"}, 2, "unknown option --values"},
      {{"info", demo, "--settings"}, 2, "--settings needs a value"},
      {{"--set", "Karaoke/nosuchkey=1", "info", demo}, 2, "Karaoke/nosuchkey"},
      {{"describe-sysex"}, 2, "describe-sysex"},
      {{"describe-sysex", "7E 7G"}, 2, "'7G' is not a hex byte"},
      {{"describe-sysex", "7E7"}, 2, "not a hex byte"},
      {{"describe-sysex", "7E 7F 09 01"}, 1, "Skipped corrupt SYSEX data in this file !"},
      {{"describe-sysex", "F0"}, 1, "Skipped corrupt SYSEX data in this file !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.arguments));
    const CliRun run = Run(c.arguments);
    EXPECT_EQ(run.status, c.status);
    if (c.errContains.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_NE(run.err.find(c.errContains), std::string::npos) << run.err;
    }
    if (c.status != 0) {
      EXPECT_EQ(run.out, "");
    }
  }
  EXPECT_FALSE(fs::exists(Path("out.mid")));
}

TEST_F(CliTest, HelpAndVersion) {
  const CliRun help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("Usage: davuvi-cli", 0), 0u) << help.out;
  for (const char* listed : {"info FILE", "dump FILE", "convert IN OUT", "describe-sysex HEX",
                             "play FILE", "render FILE OUT.wav", "record FILE OUT.mid",
                             "--settings FILE", "--set Section/key=value", "--version"})
    EXPECT_NE(help.out.find(listed), std::string::npos) << listed;

  struct Case {
    std::vector<std::string> arguments;
    std::string usage;
  };
  const std::vector<Case> commands = {
      {{"info", "--help"}, "Usage: davuvi-cli info FILE"},
      {{"--help", "dump"}, "Usage: davuvi-cli dump FILE"},
      {{"convert", "-h"}, "Usage: davuvi-cli convert IN OUT"},
      {{"describe-sysex", "--help"}, "Usage: davuvi-cli describe-sysex"},
      // Help wins over a command line that is otherwise incomplete.
      {{"info", "--help", "a", "b"}, "Usage: davuvi-cli info FILE"},
  };
  for (const Case& c : commands) {
    SCOPED_TRACE(Describe(c.arguments));
    const CliRun run = Run(c.arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind(c.usage, 0), 0u) << run.out;
    EXPECT_EQ(run.err, "");
  }

  for (const auto& arguments :
       {std::vector<std::string>{"--version"}, std::vector<std::string>{"info", "--version"}}) {
    const CliRun version = Run(arguments);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "davuvi-cli " DAVUVI_VERSION "\n");
  }
}

TEST_F(CliTest, DumpOfASmallFileIsExact) {
  const fs::path file = WriteSmf("tiny.mid", TinySong());
  const CliRun run = Run({"dump", file.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            R"({"ppq":96, "format":1, "copyright":"(c) me",
 "tempo":[{"tick":0,"bpm":120.0},{"tick":288,"bpm":133.333}],
 "meter":[{"measure":0,"numerator":3,"denominator":4}],
 "key":[{"tick":0,"key":-1,"major":false}],
 "tracks":[{"slot":0,"name":"Tiny","label":"--","muted":false,"events":[]},
  {"slot":1,"name":"Piano","label":"1","muted":false,"events":[
   {"tick":0,"type":"ProgChg","status":192,"channel":1,"data1":5,"data2":0,"data3":27,"length":9999},
   {"tick":0,"type":"NoteOn","status":144,"channel":1,"data1":60,"data2":100,"data3":27,"length":96},
   {"tick":0,"type":"Lyric","status":112,"data1":0,"data2":0,"data3":27,"length":120,"text":"Hel"},
   {"tick":0,"type":"Sysex","status":64,"data1":0,"data2":0,"data3":27,"length":120,"sysex":"7E 7F 09 01 F7"}]}]}
)");
}

TEST_F(CliTest, DumpListsEveryUsedSlotWithChannelsAndEscapedTexts) {
  // Slot 0 carries a name with a quote, a backslash, a tab, a Latin-1 e-acute (E9) and a UTF-8
  // u-umlaut (C3 BC); slot 1 stays empty and unnamed; slot 2 plays on channel 10 with a Marker
  // whose bytes are a broken UTF-8 sequence (C3 followed by an ASCII letter).
  const Bytes image =
      Smf(1, 120,
          {TrackBuilder().meta(0, 0x03, "q\"b\\t\tcaf\xE9 \xC3\xBC").end(), TrackBuilder().end(),
           TrackBuilder()
               .event(0, {0x99, 0x24, 0x50})
               .meta(10, 0x06, "A\xC3Z")
               .event(60, {0x89, 0x24, 0x00})
               .event(0, {0xE9, 0x00, 0x40})
               .end()});
  const CliRun run = Run({"dump", WriteSmf("texts.mid", image).string()});
  ASSERT_EQ(run.status, 0) << run.err;
  for (
      const char* fragment : {
          R"("tracks":[{"slot":0,"name":"q\"b\\t\u0009café ü","label":"--","muted":false,"events":[]},)",
          "\n  {\"slot\":2,\"name\":\"\",\"label\":\"10\",\"muted\":false,\"events\":[\n",
          R"({"tick":0,"type":"NoteOn","status":153,"channel":10,"data1":36,"data2":80,"data3":27,"length":70})",
          R"({"tick":10,"type":"Marker","status":113,"data1":0,"data2":0,"data3":27,"length":120,"text":"AÃZ"})",
          R"("type":"PitchBend","status":233,"channel":10,"data1":0,"data2":64,)",
      })
    EXPECT_NE(run.out.find(fragment), std::string::npos) << fragment << "\n" << run.out;
  EXPECT_EQ(run.out.find("\"slot\":1"), std::string::npos);
}

TEST_F(CliTest, ConvertedFileDumpsLikeTheOriginal) {
  const std::string corpus = DAVUVI_CORPUS_DIR;
  std::vector<fs::path> inputs = {fs::path(DAVUVI_DATA_DIR) / "demo.mid",
                                  WriteSmf("tiny.mid", TinySong())};
  if (CorpusPresent()) {
    for (const char* name :
         {"/freedoom/d_e1m1.mid", "/jazz-soft-test-midi-files/test-karaoke-kar.mid",
          "/jazz-soft-test-midi-files/test-c-major-scale.mid",
          "/tonejs-midi/concerto_for_orchestra_1.mid"})
      inputs.push_back(corpus + name);
  }
  for (const fs::path& input : inputs) {
    SCOPED_TRACE(input.string());
    if (!fs::exists(input)) {
      ADD_FAILURE() << "missing test file";
      continue;
    }
    const fs::path output = Path("converted.mid");
    fs::remove(output);
    const CliRun convert = Run({"convert", input.string(), output.string()});
    ASSERT_EQ(convert.status, 0) << convert.err;
    EXPECT_EQ(convert.out, "");
    const std::string header = ReadFile(output).substr(0, 10);
    ASSERT_EQ(header.size(), 10u);
    EXPECT_EQ(header.substr(0, 4), "MThd");
    EXPECT_EQ(header[8], '\0');
    EXPECT_EQ(header[9], '\x01');

    CliRun original = Run({"dump", input.string()});
    const CliRun converted = Run({"dump", output.string()});
    ASSERT_EQ(original.status, 0);
    ASSERT_EQ(converted.status, 0);
    const std::string format0 = "\"format\":0,";
    if (const std::size_t at = original.out.find(format0); at != std::string::npos)
      original.out.replace(at, format0.size(), "\"format\":1,");
    EXPECT_EQ(converted.out, original.out);
  }
  if (!CorpusPresent()) GTEST_SKIP() << "the corpus files were skipped: the corpus is not here";
}

TEST_F(CliTest, ConvertReportsNoticesAndWriteFailuresOnStandardError) {
  const fs::path format0 = WriteSmf(
      "format0.mid",
      Smf(0, 96, {TrackBuilder().event(0, {0x90, 0x40, 0x40}).event(96, {0x80, 0x40, 0}).end()}));
  const CliRun notice = Run({"convert", format0.string(), Path("one.mid").string()});
  EXPECT_EQ(notice.status, 0);
  EXPECT_NE(notice.err.find("This file is of ONE TRACK format SMF0."), std::string::npos)
      << notice.err;
  EXPECT_TRUE(fs::exists(Path("one.mid")));

  const fs::path unwritable = Path("no-such-folder") / "out.mid";
  const CliRun failed = Run({"convert", format0.string(), unwritable.string()});
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("Can't open MIDI file for writing\n" + unwritable.string()),
            std::string::npos)
      << failed.err;
  EXPECT_FALSE(fs::exists(unwritable));
}

TEST_F(CliTest, DescribeSysexAcceptsTheBytesInEveryForm) {
  struct Case {
    std::vector<std::string> arguments;
    std::string out;
  };
  const std::vector<Case> cases = {
      {{"7E 7F 09 01 F7"}, "GM mode\n"},
      {{"F0 7E 7F 09 01 F7"}, "GM mode\n"},
      {{"F0", "7E", "7F", "09", "01", "F7"}, "GM mode\n"},
      {{"7e7f0901f7"}, "GM mode\n"},
      {{"F0 41 10 42 12 40 00 7F 00 41 F7"}, "GS mode\n"},
      {{"41104212", "40 00 7F", "00", "41F7"}, "GS mode\n"},
      // --values: the value list follows, one entry a line, wherever the option stands.
      {{"--values", "F0 41 10 42 12 40 00 7F 00 41 F7"}, "GS mode\nreset (on)\nre-reset (off)\n"},
      {{"F0 41 10 42 12 40 00 7F 00 41 F7", "--values"}, "GS mode\nreset (on)\nre-reset (off)\n"},
      {{"--values", "7E 7F 09 01 F7"}, "GM mode\nEnter\nExit\n"},
      // A message the describer does not name shows its bytes, and has no values.
      {{"7D 01 02 F7"}, "7D 01 02 F7\n"},
      {{"--values", "7D 01 02 F7"}, "7D 01 02 F7\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"describe-sysex"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    SCOPED_TRACE(Describe(arguments));
    const CliRun run = Run(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
  }

  // A numeric range prints every number, its ends with their labels: XG Reverb dry/wet.
  const CliRun range = Run({"describe-sysex", "--values", "F0 43 10 4C 02 01 0B 40 F7"});
  EXPECT_EQ(range.status, 0) << range.err;
  EXPECT_EQ(range.out.substr(0, range.out.find("-61\n")), "XG Reverb dry/wet\ndry (-63)\n-62\n");
  EXPECT_TRUE(range.out.ends_with("\n62\nwet (63)\n")) << range.out;
  EXPECT_EQ(std::count(range.out.begin(), range.out.end(), '\n'), 1 + 127);
}

TEST_F(CliTest, InfoSummarisesTracksMapsAndDuration) {
  // ppq 96, 4/4: a measure is 384 ticks. 120 bpm in measure 1 (2000 ms), 60 bpm from measure 2;
  // G major from tick 576 (0002:03:000), 6/8 from tick 768 (0003:01:000). The last note starts
  // at 960 and ends at 1008, after the Marker at 1000, so the song lasts
  // 2000 ms + (1008 - 384) / 96 * 1000 ms = 8500 ms.
  const Bytes image = Smf(1, 96,
                          {TrackBuilder()
                               .meta(0, 0x51, Text({0x07, 0xA1, 0x20}))
                               .meta(384, 0x51, Text({0x0F, 0x42, 0x40}))
                               .meta(192, 0x59, Text({0x01, 0x00}))
                               .meta(192, 0x58, Text({0x06, 0x03, 0x18, 0x08}))
                               .end(),
                           TrackBuilder()
                               .meta(0, 0x03, "Lead")
                               .event(0, {0x92, 0x40, 0x40})
                               .event(960, {0x82, 0x40, 0x00})
                               .event(0, {0x92, 0x41, 0x40})
                               .meta(40, 0x06, "end")
                               .event(8, {0x82, 0x41, 0x00})
                               .end()});
  const CliRun run = Run({"info", WriteSmf("lead.mid", image).string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  for (const char* line : {
           "File:               lead.mid\n",
           "Format:             1\n",
           "Ticks per quarter:  96\n",
           "Character:          GM\n",
           "Tracks:             1\n",
           "      2  3                3  Lead\n",
           "Tempo map:\n  0001:01:000  120.0 bpm\n  0002:01:000  60.0 bpm\n",
           "Meter map:\n  0001:01:000  4/4\n  0003:01:000  6/8\n",
           "Key map:\n  0001:01:000  C major\n  0002:03:000  G major\n",
           "Events:             3\n",
           "Duration:           0:08.500\n",
       })
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
}

TEST_F(CliTest, SettingsFileAndOverridesReachTheReader) {
  // 41 lyrics in track 2 while the settings name track 1 for song texts: reading asks whether to
  // change the settings; the tool answers No and goes on.
  TrackBuilder lyrics;
  lyrics.meta(0, 0x03, "Voice");
  for (int i = 0; i < 41; ++i) lyrics.meta(10, 0x05, "la");
  lyrics.end();
  const std::string song =
      WriteSmf("lyrics.mid", Smf(1, 96, {TrackBuilder().end(), lyrics})).string();
  const std::string question = "seems to contain song text events in track 2";

  const CliRun asked = Run({"info", song});
  EXPECT_EQ(asked.status, 0);
  EXPECT_NE(asked.err.find(question), std::string::npos) << asked.err;
  EXPECT_NE(asked.err.find("[answered No]"), std::string::npos) << asked.err;

  const fs::path settings = Path("other.conf");
  WriteFile(settings, std::string_view("[Karaoke]\nsongtexttrack=2\n"));
  const std::vector<std::vector<std::string>> quiet = {
      {"info", song, "--set", "Karaoke/songtexttrack=2"},
      {"--set=Karaoke/openwindow=n", "info", song},
      {"--settings", settings.string(), "info", song},
      {"info", "--settings=" + settings.string(), song},
      // Overrides apply after the file, in order.
      {"--settings", settings.string(), "--set", "Karaoke/songtexttrack=1", "--set",
       "Karaoke/songtexttrack=2", "info", song},
  };
  for (const auto& arguments : quiet) {
    SCOPED_TRACE(Describe(arguments));
    const CliRun run = Run(arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("Events:             41\n"), std::string::npos) << run.out;
  }
  const CliRun overridden =
      Run({"--settings", settings.string(), "--set", "Karaoke/songtexttrack=1", "info", song});
  EXPECT_NE(overridden.err.find(question), std::string::npos) << overridden.err;
}

TEST_F(CliTest, InfoOnTheDemoSong) {
  const CliRun run = Run({"info", std::string(DAVUVI_DATA_DIR) + "/demo.mid"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  for (const char* line : {"File:               demo.mid\n", "Format:             1\n",
                           "Ticks per quarter:  120\n", "Key map:\n  0001:01:000  G major\n"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
}

// Two notes on channel 1 of track 2, off the sixteenth grid (96 ticks per quarter, 4/4).
Bytes TwoNoteSong() {
  return Smf(1, 96,
             {TrackBuilder().meta(0, 0x03, "Conductor").end(), TrackBuilder()
                                                                   .event(5, {0x90, 0x3C, 0x64})
                                                                   .event(95, {0x80, 0x3C, 0x00})
                                                                   .event(100, {0x90, 0x40, 0x5A})
                                                                   .event(90, {0x80, 0x40, 0x00})
                                                                   .end()});
}

TEST_F(CliTest, EditRunsOneFunctionAndSavesTheResult) {
  const std::string in = WriteSmf("two.mid", TwoNoteSong()).string();
  const std::string out = Path("edited.mid").string();
  const auto note = [](int tick, int channel, int key, int velocity, int length) {
    return "{\"tick\":" + std::to_string(tick) +
           ",\"type\":\"NoteOn\",\"status\":" + std::to_string(143 + channel) +
           ",\"channel\":" + std::to_string(channel) + ",\"data1\":" + std::to_string(key) +
           ",\"data2\":" + std::to_string(velocity) +
           ",\"data3\":27,\"length\":" + std::to_string(length) + "}";
  };
  struct Case {
    std::vector<std::string> arguments;  // after "edit", with IN and OUT after the operation
    int status;
    std::string errContains;                  // status 0: standard error stays empty
    std::vector<std::string> notesAfterward;  // status 0: both notes in the saved file
  };
  const std::vector<Case> cases = {
      {{"quantize", "--grid", "24", "--length-grid", "48"},
       0,
       "",
       {note(0, 1, 60, 100, 96), note(192, 1, 64, 90, 96)}},
      {{"move", "--ticks", "10"}, 0, "", {note(15, 1, 60, 100, 95), note(210, 1, 64, 90, 90)}},
      // Only the second note lies inside From..thru.
      {{"move", "--ticks", "-20", "--from", "0001:01:050"},
       0,
       "",
       {note(5, 1, 60, 100, 95), note(180, 1, 64, 90, 90)}},
      {{"pitch", "--semitones", "2", "--tracks", "2", "--measures", "1"},
       0,
       "",
       {note(5, 1, 62, 100, 95), note(200, 1, 66, 90, 90)}},
      {{"channel", "--source", "1", "--destination", "3"},
       0,
       "",
       {note(5, 3, 60, 100, 95), note(200, 3, 64, 90, 90)}},
      // A track without Events in the Selection is left alone.
      {{"volume", "--fixed", "50", "--tracks", "1"},
       0,
       "",
       {note(5, 1, 60, 100, 95), note(200, 1, 64, 90, 90)}},
      // Measures past 65535 are measures of their own, not measure 1 again.
      {{"delete", "--measures", "65536"},
       0,
       "",
       {note(5, 1, 60, 100, 95), note(200, 1, 64, 90, 90)}},
      {{"insert", "--measures", "65536"},
       0,
       "",
       {note(5, 1, 60, 100, 95), note(200, 1, 64, 90, 90)}},
      {{"quantize", "--measures", "65536"},
       0,
       "",
       {note(5, 1, 60, 100, 95), note(200, 1, 64, 90, 90)}},
      {{"copy-paste", "--measures", "1", "--to-measure", "65537"},
       0,
       "",
       {note(5, 1, 60, 100, 95), note(65536 * 384 + 5, 1, 60, 100, 95)}},
      {{"move", "--from", "99999999999:01:000"}, 1, "measure maximum is 11184811", {}},
      {{"ctrlvalue", "--type", "DrumNRPN", "--index", "42"}, 1, "Wrong value '42'", {}},
      {{"quantize", "--grid", "1"}, 1, "Number of ticks must be at least 2", {}},
      {{"channel", "--destination", "17"}, 1, "Unknown channel !?!", {}},
      {{"move", "--from", "0002:01:000", "--thru", "0001:01:000"},
       1,
       "THRU must not be smaller than FROM",
       {}},
      {{"setevents", "--tracks", "1-2"}, 1, "can only be applied to a selection inside", {}},
      {{"move", "--ticks", "ten"}, 2, "--ticks takes a whole number", {}},
      {{"move", "--semitones", "2"}, 2, "edit move takes no option --semitones", {}},
      {{"pitch", "--tracks", "0-1"}, 2, "--tracks takes A-B", {}},
      {{"deletetrack"}, 2, "needs --track N", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"edit", c.arguments[0], in, out};
    arguments.insert(arguments.end(), c.arguments.begin() + 1, c.arguments.end());
    SCOPED_TRACE(Describe(arguments));
    fs::remove(out);
    const CliRun run = Run(arguments);
    EXPECT_EQ(run.status, c.status);
    if (c.status != 0) {
      EXPECT_NE(run.err.find(c.errContains), std::string::npos) << run.err;
      EXPECT_FALSE(fs::exists(out));
      continue;
    }
    EXPECT_EQ(run.err, "");
    const CliRun dump = Run({"dump", out});
    ASSERT_EQ(dump.status, 0) << dump.err;
    for (const std::string& expected : c.notesAfterward)
      EXPECT_NE(dump.out.find(expected), std::string::npos) << expected << "\n" << dump.out;
  }
}

TEST_F(CliTest, EditHelpListsTheOperationsAndEachOnesOptions) {
  const CliRun all = Run({"edit", "--help"});
  EXPECT_EQ(all.status, 0);
  for (const char* listed : {"quantize", "copy-paste", "deletetrack", "--tracks A-B", "--filter"})
    EXPECT_NE(all.out.find(listed), std::string::npos) << listed;
  const CliRun pitch = Run({"edit", "pitch", "--help"});
  EXPECT_EQ(pitch.status, 0);
  EXPECT_EQ(pitch.out.rfind("Usage: davuvi-cli edit pitch IN OUT", 0), 0u) << pitch.out;
  EXPECT_NE(pitch.out.find("--semitones N"), std::string::npos);
  EXPECT_EQ(pitch.out.find("--grid"), std::string::npos);
}

TEST_F(CliTest, EditTakesTheEventFilterFromAnIniFile) {
  const std::string in = WriteSmf("two.mid", TwoNoteSong()).string();
  const std::string out = Path("edited.mid").string();
  // Channel 1 off: nothing passes the filter, so nothing is transposed.
  const fs::path filter = Path("filter.ini");
  WriteFile(filter, std::string_view("[Eventfilter]\nch1=0\n"));
  const CliRun run =
      Run({"edit", "pitch", in, out, "--semitones", "5", "--filter", filter.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const CliRun dump = Run({"dump", out});
  EXPECT_NE(dump.out.find("\"data1\":60"), std::string::npos) << dump.out;
  EXPECT_EQ(dump.out.find("\"data1\":65"), std::string::npos) << dump.out;

  const CliRun missing = Run({"edit", "pitch", in, out, "--filter", Path("none.ini").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("none.ini"), std::string::npos);
}

}  // namespace
}  // namespace davuvi::testing

namespace davuvi::testing {
namespace {

// The demo song on the virtual clock sends exactly what it sent when the capture was checked by
// ear and eye; a change to the player or the output shows up here message by message.
TEST_F(CliTest, PlayOnTheVirtualClockGivesTheExpectedCapture) {
  const fs::path capture = Path("demo.capture");
  const CliRun run = Run({"play", std::string(DAVUVI_DATA_DIR) + "/demo.mid", "--virtual-clock",
                          "--capture", capture.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  std::ifstream got(capture), want(std::string(DAVUVI_FIXTURES_DIR) + "/demo.capture");
  std::string gotLine, wantLine;
  int line = 0;
  while (std::getline(want, wantLine)) {
    ++line;
    ASSERT_TRUE(std::getline(got, gotLine)) << "the capture ends before line " << line;
    ASSERT_EQ(gotLine, wantLine) << "line " << line;
  }
  EXPECT_FALSE(std::getline(got, gotLine)) << "the capture goes on after line " << line;
}

// The sampler demo rendered through the demo kit: the same file twice, with header lengths that
// match whole blocks covering the song.
TEST_F(CliTest, RenderIsRepeatableAndComplete) {
  const fs::path kit = Path("kit");
  ASSERT_TRUE(demokit::WriteDemoKit(kit).ok);
  fs::copy_file(std::string(DAVUVI_DATA_DIR) + "/sampler-demo.mid", kit / "sampler-demo.mid");
  std::vector<std::vector<char>> images;
  for (const char* name : {"a.wav", "b.wav"}) {
    const CliRun run = Run({"render", (kit / "sampler-demo.mid").string(), Path(name).string(),
                            "--igr", (kit / "demo.igr").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::ifstream in(Path(name), std::ios::binary);
    images.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_EQ(images[0], images[1]);
  const auto& image = images[0];
  ASSERT_GT(image.size(), 44u);
  const auto u32 = [&](std::size_t at) {
    return std::uint32_t(std::uint8_t(image[at])) |
           std::uint32_t(std::uint8_t(image[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(image[at + 2])) << 16 |
           std::uint32_t(std::uint8_t(image[at + 3])) << 24;
  };
  const std::uint32_t data = u32(40);
  EXPECT_EQ(data, image.size() - 44);
  EXPECT_EQ(u32(4), data + 36);
  EXPECT_EQ(data % 65536, 0u);
  EXPECT_GE(data, 20u * 176400);  // the song lasts more than 20 seconds
}

// play on the sampler without a sound device: "none" drives the sampler silently; a server that
// cannot be reached is told and the song plays on without sampler sound.
TEST_F(CliTest, PlayOnTheSamplerGoesOnWithoutASoundDevice) {
  testing::WriteSine(Path("sine.wav"), {.looped = true});
  std::ofstream(Path("g.igr")) << testing::IgrImage({{0, "sine.wav"}});
  TrackBuilder note;
  note.event(0, {0x90, 60, 100}).event(48, {0x80, 60, 0});
  const fs::path song = WriteSmf("one.mid", Smf(1, 96, {note.end()}));
  struct Case {
    const char* audio;
    const char* missing;  // the message of a device that is not there, if any
  };
  // No PulseAudio server listens on this socket.
  ::setenv("PULSE_SERVER", ("unix:" + Path("no-such.sock").string()).c_str(), 1);
  for (const Case c :
       {Case{"none", nullptr}, Case{"pulse", "The Virtual Sampler has no sound output (pulse: "}}) {
    SCOPED_TRACE(c.audio);
    const CliRun run = Run({"play", song.string(), "--port", "none", "--igr",
                            Path("g.igr").string(), "--sampler-channels", "1", "--audio", c.audio});
    EXPECT_EQ(run.status, 0) << run.err;
    if (c.missing != nullptr) {
      EXPECT_NE(run.err.find(c.missing), std::string::npos) << run.err;
    }
    EXPECT_NE(run.err.find("Virtual Sampler sound output: none at 44100 Hz, 441 frames a period"),
              std::string::npos)
        << run.err;
    // The note reached the engine, which the silent output drives as a device would.
    EXPECT_NE(run.err.find("Virtual Sampler: 0 xruns, at most 1 voices at once, the longest period mixed in"), std::string::npos)
        << run.err;
  }
  ::unsetenv("PULSE_SERVER");
}

// Counts the lines of text that end with tail.
int LinesEndingWith(const std::string& text, const std::string& tail) {
  int count = 0;
  for (std::size_t end = text.find('\n'), start = 0; end != std::string::npos;
       start = end + 1, end = text.find('\n', start))
    count += end - start >= tail.size() && text.compare(end - tail.size(), tail.size(), tail) == 0;
  return count;
}

// Ctrl-C or SIGTERM while a song plays ends the run as Stop does: every note that sounds ends,
// the capture is written, and the tool exits with 128 + the signal's number.
TEST_F(CliTest, ASignalStopsPlayAsStopDoes) {
  TrackBuilder notes;  // a note on every beat for four minutes
  for (int i = 0; i < 480; ++i) notes.event(0, {0x90, 60, 100}).event(120, {0x80, 60, 0});
  const fs::path song = WriteSmf("long.mid", Smf(1, 120, {notes.end()}));
  const fs::path capture = Path("signal.capture");
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    Start({"play", song.string(), "--monitor", "--capture", capture.string()});
    // Once the second note sounds (the monitor prints a line when the next one begins).
    ASSERT_TRUE(SignalWhen(
        signal, [&] { return LinesEndingWith(ReadFile(Path("stdout.txt")), "(NoteOn)") >= 2; }));
    const CliRun run = Finish();
    EXPECT_EQ(run.status, 128 + signal) << run.err;
    EXPECT_EQ(LinesEndingWith(run.out, "END OF SEQUENCE"), 1);
    const std::string sent = ReadFile(capture);
    const int onsets = LinesEndingWith(sent, "3C 64");
    EXPECT_GE(onsets, 2);
    EXPECT_LT(onsets, 400);
    EXPECT_EQ(LinesEndingWith(sent, "3C 00"), onsets);
  }
}

// A signal stops a render as Stop does: the file ends where the render stopped, with header
// lengths that say so.
TEST_F(CliTest, ASignalStopsARenderWithACompleteFile) {
  const fs::path kit = Path("kit");
  ASSERT_TRUE(demokit::WriteDemoKit(kit).ok);
  TrackBuilder notes;  // twenty minutes of notes: far longer than the render is given
  for (int i = 0; i < 2400; ++i) notes.event(0, {0x90, 60, 100}).event(120, {0x80, 60, 0});
  const fs::path song = WriteSmf("long.mid", Smf(1, 120, {notes.end()}));
  const fs::path wave = Path("stopped.wav");
  Start({"render", song.string(), wave.string(), "--igr", (kit / "demo.igr").string(),
         "--sampler-channels", "1"});
  ASSERT_TRUE(SignalWhen(SIGTERM, [&] {
    std::error_code error;
    return fs::file_size(wave, error) > 1000000 && !error;
  }));
  const CliRun run = Finish();
  EXPECT_EQ(run.status, 128 + SIGTERM) << run.err;
  const std::string image = ReadFile(wave);
  ASSERT_GT(image.size(), 44u);
  const auto u32 = [&](std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | std::uint8_t(image[at + std::size_t(i)]);
    return value;
  };
  EXPECT_EQ(u32(40), image.size() - 44);
  EXPECT_EQ(u32(4), u32(40) + 36);
  EXPECT_LT(u32(40), 20u * 60 * 176400);
}

}  // namespace
}  // namespace davuvi::testing
