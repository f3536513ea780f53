// davuvi-cli wave as a script uses it: each run one operation on a .wav in place, the editor's
// messages on standard error, the .fvi kept in step, and a signal that leaves the file as it was.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "sampler/WaveInfoFile.h"
#include "support/WaveEditorDoubles.h"

namespace davuvi::testing {
namespace {

namespace fs = std::filesystem;

struct WaveRun {
  int status = -1;  // exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

std::string Text(const fs::path& path) {
  const auto bytes = ReadBytes(path);
  return {bytes.begin(), bytes.end()};
}

class WaveCliTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the XXXXXX in place, so the unique folder name is read back from the pattern;
  // the tmp subfolder becomes the tool's TMPDIR, which lets the signal test watch for and count
  // its temporary files.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "davuvi-wave-cli-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::create_directory(dir_ / "tmp");
  }
  // The error_code overload keeps a failed removal from throwing out of TearDown.
  void TearDown() override {
    std::error_code error;
    fs::remove_all(dir_, error);
  }

  // Starts the tool with its own settings and temporary folders; standard input stays open.
  pid_t Start(const std::vector<std::string>& arguments) {
    // Only the child branch redirects and execs; the parent gets the pid back at once, so a caller
    // can act on the run (as the signal test does) before calling Finish.
    const pid_t child = ::fork();
    if (child == 0) {
      // Output goes to files rather than pipes, so the child cannot block on a full pipe while the
      // parent only polls waitpid; Finish reads both files after the child is gone.
      const int out = ::open((dir_ / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open((dir_ / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, STDOUT_FILENO);
      ::dup2(err, STDERR_FILENO);
      ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
      ::setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
      ::setenv("LADSPA_PATH", "/usr/lib/ladspa", 1);
      // argv[0] is the tool's path and "wave" selects the subcommand, followed by the test's
      // arguments; the const_casts only satisfy execv's char* signature, and the strings outlive
      // the call because the child execs or exits before returning.
      std::vector<char*> argv = {const_cast<char*>(DAVUVI_CLI_PATH), const_cast<char*>("wave")};
      for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
      // execv needs a null-terminated argument array.
      argv.push_back(nullptr);
      ::execv(DAVUVI_CLI_PATH, argv.data());
      ::_exit(127);
    }
    return child;
  }

  // Polls every millisecond for up to 60 seconds; on timeout the child is killed and reaped, the
  // test fails, and the returned run keeps status -1 with empty out and err.
  WaveRun Finish(pid_t child) {
    WaveRun run;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (::waitpid(child, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        ADD_FAILURE() << "davuvi-cli wave did not finish in time";
        return run;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Only a normal exit sets status, so a child ended by an uncaught signal also leaves -1; 128 +
    // SIGINT can only appear when the tool exits with that code itself.
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.out = Text(dir_ / "out.txt");
    run.err = Text(dir_ / "err.txt");
    return run;
  }

  WaveRun Run(const std::vector<std::string>& arguments) { return Finish(Start(arguments)); }

  fs::path Write(std::string_view name, std::uint16_t channels,
                 const std::vector<std::int16_t>& samples) {
    const fs::path path = dir_ / name;
    WriteBytes(path, WavImage(channels, samples));
    return path;
  }

  fs::path dir_;
};

// Each case breaks exactly one of bit depth, sample rate and channel count while keeping the other
// two valid, so the message shows which check refused the header.
TEST_F(WaveCliTest, InfoRefusesWhatTheEditorRefusesWithItsText) {
  struct Case {
    std::uint16_t channels;
    std::uint32_t rate;
    std::uint16_t bits;
    std::string message;
  };
  for (const Case& test : std::vector<Case>{{1, 44100, 8, "No 16 bit wave file !"},
                                            {2, 22050, 16, "No 44.1 kHz file !"},
                                            {3, 44100, 16,
                                             "Waveheader says this file has 3 channels.\nOnly 1 or "
                                             "2 are allowed in MIDI Davuvi."}}) {
    SCOPED_TRACE(test.message);
    WavHeader header = MakeWavHeader(test.channels, 0);
    header.samplesPerSecond = test.rate;
    header.bitsPerSample = test.bits;
    const auto bytes = EncodeWavHeader(header);
    const fs::path path = dir_ / "refused.wav";
    WriteBytes(path, {bytes.begin(), bytes.end()});
    const WaveRun run = Run({"info", path.string()});
    // Editor refusals exit with 1, print "Wave editor:" and the message to standard error, and
    // print nothing to standard output.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Wave editor:\n" + test.message + "\n");
    EXPECT_EQ(run.out, "");
  }
}

TEST_F(WaveCliTest, OperationsEditTheFileAndItsWaveInfo) {
  const fs::path path = dir_ / "sample.wav";
  ASSERT_EQ(Run({"new", path.string(), "--minutes", "1"}).status, 0);
  // One minute of 16-bit mono at 44100 Hz is 60 * 44100 * 2 = 5292000 data bytes after the 44-byte
  // header.
  EXPECT_EQ(fs::file_size(path), 44u + 5292000);
  // new refuses to overwrite an existing file, and the size check shows the first file was left
  // untouched.
  EXPECT_EQ(Run({"new", path.string(), "--minutes", "2"}).status, 1);
  EXPECT_EQ(fs::file_size(path), 44u + 5292000);

  // Flags: the dialog's alignment and its message; a refused one changes nothing.
  WaveRun run = Run({"flags", path.string(), "--mark", "1=1001", "--loop-start", "1s", "--loop-end",
                     "2s", "--type", "instrument", "--key", "60"});
  EXPECT_EQ(run.status, 0);
  // Mark positions are byte offsets and 1001 falls inside a 16-bit sample, so it is moved down to
  // the even offset 1000.
  EXPECT_EQ(run.err, "Wave editor:\n1001 has been corrected to 1000\n");
  run = Run({"flags", path.string(), "--anchor", "2s"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Wave editor:\nAnchor has to be < loopstart !\n");
  auto fvi = ReadFviFile(FviPathFor(path));
  ASSERT_TRUE(fvi);
  // The .fvi stores offsets counted from the start of the file: mark 1000 + 44 header bytes =
  // 1044, and the loop start at 1 s is 88200 bytes + 44.
  EXPECT_EQ(fvi->marks[0], 1044);
  EXPECT_EQ(fvi->loopStart, 44 + 88200);
  // The anchor at 2 s was refused because the loop starts at 1 s, and -1 here shows the refused
  // run wrote nothing.
  EXPECT_EQ(fvi->anchor, -1);
  EXPECT_EQ(fvi->type, 1);
  EXPECT_EQ(fvi->key, 60);

  // Another file's part inserted at frame 10: the flags behind it move.
  const fs::path other = Write("other.wav", 1, {1000, 2000, 3000, 4000});
  // --from 1f --to 3f takes frames 1 and 2 of other.wav (2000 and 3000), so the end is exclusive
  // and two samples, i.e. 4 bytes, go in at frame 10.
  run = Run({"insert", path.string(), other.string(), "--at", "10f", "--from", "1f", "--to", "3f"});
  EXPECT_EQ(run.status, 0) << run.err;
  auto samples = SamplesOf(ReadBytes(path));
  ASSERT_EQ(samples.size(), 2646000u + 2);
  EXPECT_EQ(samples[10], 2000);
  EXPECT_EQ(samples[11], 3000);
  fvi = ReadFviFile(FviPathFor(path));
  // The mark lay behind the insert point, so it moves by the 4 inserted bytes, and lengthId grows
  // from 5292000 to 5292004.
  EXPECT_EQ(fvi->marks[0], 1044 + 4);
  EXPECT_EQ(fvi->lengthId, 5292004);

  // Volume over a range; -100 % silences it.
  run = Run({"volume", path.string(), "--percent", "50", "--from", "10f", "--to", "11f"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(SamplesOf(ReadBytes(path))[10], 3000);
  // Without a range the whole file is scaled, and -100 % leaves every sample at 0.
  run = Run({"volume", path.string(), "--percent", "-100"});
  EXPECT_EQ(run.status, 0) << run.err;
  samples = SamplesOf(ReadBytes(path));
  EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](std::int16_t s) { return s == 0; }));

  // Delete: the loop that began inside goes with it; the .fvi stays current.
  run = Run({"delete", path.string(), "--from", "0", "--to", "1.5s"});
  EXPECT_EQ(run.status, 0) << run.err;
  fvi = ReadFviFile(FviPathFor(path));
  EXPECT_EQ(fvi->loopStart, -1);
  EXPECT_EQ(fvi->marks[0], -1);
  EXPECT_EQ(fvi->lengthId, static_cast<std::int32_t>(fs::file_size(path) - 44));
  // The quick view holds one entry per 300 samples plus one.
  EXPECT_EQ(fvi->quickView.size(), (fs::file_size(path) - 44) / 2 / 300 + 1);

  // Save selection beside it.
  const fs::path part = dir_ / "part.wav";
  EXPECT_EQ(
      Run({"save-selection", path.string(), part.string(), "--from", "0", "--to", "100f"}).status,
      0);
  // 100 mono frames are 200 data bytes; save-selection also writes a .fvi for the new file.
  EXPECT_EQ(fs::file_size(part), 44u + 200);
  EXPECT_TRUE(ReadFviFile(FviPathFor(part)));

  run = Run({"info", path.string()});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("Format: 16 bit, 44100 Hz, mono\n"), std::string::npos) << run.out;
  // "current" shows the .fvi matches the edited file; type and key survive the edits while anchor,
  // loop and mark stay cleared.
  EXPECT_NE(run.out.find("Wave info: current\nType: instrument\nKey: 60\n"), std::string::npos);
  EXPECT_NE(run.out.find("No anchor set\nNo loop set\nMark 1 not set\n"), std::string::npos);
}

TEST_F(WaveCliTest, WrongCommandLinesAndRangesChangeNothing) {
  // Two channels of 100 frames give 400 data bytes, which is the limit the byte-address cases test
  // against.
  const fs::path path = Write("few.wav", 2, Ramp(100, 2));
  const auto original = ReadBytes(path);
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string err;  // the start of standard error
  };
  // Command-line errors exit with 2 and a "davuvi-cli:" message; refusals by the editor exit with
  // 1.
  for (const Case& test : std::vector<Case>{
           {{"shuffle", path.string()}, 2, "davuvi-cli: unknown wave operation 'shuffle'"},
           {{"delete", path.string()}, 2, "davuvi-cli: wave needs the range"},
           {{"delete", path.string(), "--from", "0", "--to", "401"},
            1,
            "Wave editor:\nByte address must not exceed wave's length !\n"},
           {{"delete", path.string(), "--from", "0", "--to", "99999999999999f"},
            1,
            "Wave editor:\nByte address must not exceed wave's length !\n"},
           {{"delete", path.string(), "--from", "8", "--to", "8"},
            1,
            "Wave editor:\nNo selection\n"},
           {{"delete", path.string(), "--from", "x", "--to", "8"}, 2, "davuvi-cli: a position is"},
           {{"volume", path.string(), "--percent", "-101"}, 2, "davuvi-cli: --percent takes"},
           {{"flags", path.string(), "--mark", "11=0"}, 2, "davuvi-cli: --mark takes"},
           {{"insert", path.string(), (dir_ / "missing.wav").string(), "--at", "0"},
            1,
            "Wave editor:\nCan't open "},
           {{"info", dir_.string()}, 1, "Wave editor:\nCan't open "},
       }) {
    SCOPED_TRACE(test.arguments[0] + " " + test.arguments.back());
    const WaveRun run = Run(test.arguments);
    EXPECT_EQ(run.status, test.status);
    EXPECT_TRUE(run.err.starts_with(test.err)) << run.err;
    // Every failed run must leave the wave byte for byte as it was and create no .fvi beside it.
    EXPECT_TRUE(ReadBytes(path) == original);
    EXPECT_FALSE(fs::exists(FviPathFor(path)));
  }
}

TEST_F(WaveCliTest, TransformRunsALadspaPluginWithItsControls) {
  // The test depends on the delay_5s plugin from the LADSPA SDK in the folder set as LADSPA_PATH.
  if (!fs::exists("/usr/lib/ladspa/delay.so")) GTEST_SKIP() << "no LADSPA SDK plugins";
  std::vector<std::int16_t> samples(1000, 0);
  samples[0] = 8192;
  const fs::path path = Write("impulse.wav", 1, samples);
  WaveRun run = Run({"plugins"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("delay_5s\tSimple Delay Line\n"), std::string::npos) << run.out;
  run = Run({"plugins", "--plugin", "delay_5s"});
  EXPECT_NE(run.out.find("  Delay (Seconds): 0 .. 5, default 1\n"), std::string::npos) << run.out;
  run = Run({"transform", path.string(), "--plugin", "delay_5s", "--control",
             "Delay (Seconds)=0.01", "--control", "Dry/Wet Balance=1"});
  EXPECT_EQ(run.status, 0) << run.err;
  const auto result = SamplesOf(ReadBytes(path));
  // A delay of 0.01 s at 44100 Hz is 441 samples, and a balance of 1 drops the dry signal, so only
  // sample 441 carries the impulse.
  for (std::size_t i = 0; i < result.size(); ++i) ASSERT_EQ(result[i], i == 441 ? 8192 : 0) << i;
  run = Run({"transform", path.string(), "--plugin", "delay_5s", "--control", "Feedback=1"});
  EXPECT_EQ(run.status, 1);
  // An unknown control name is refused with the plugin's name in the message, and the run exits
  // with 1.
  EXPECT_EQ(run.err, "Wave editor:\nSimple Delay Line has no control \"Feedback\"\n");
}

// Ctrl-C half way: the operation puts back what it did, the run ends with 128 + SIGINT, and its
// temporary files are gone.
TEST_F(WaveCliTest, ASignalHalfWayLeavesTheFileAsItWas) {
  // Two minutes of stereo gives an operation long enough to be interrupted while it runs.
  const fs::path path = Write("long.wav", 2, Ramp(44100 * 120, 2));  // two minutes
  const auto original = ReadBytes(path);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"volume", path.string(), "--percent", "20"},
        std::vector<std::string>{"delete", path.string(), "--from", "1s", "--to", "3s"}}) {
    SCOPED_TRACE(arguments[0]);
    const pid_t child = Start(arguments);
    // Once the operation has begun its undo file.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool begun = false;
    while (!begun && std::chrono::steady_clock::now() < deadline) {
      std::error_code error;
      for (const auto& entry : fs::recursive_directory_iterator(dir_ / "tmp", error))
        if (entry.path().filename().string().starts_with("~orvw")) begun = true;
      if (!begun) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(begun);
    ::kill(child, SIGINT);
    const WaveRun run = Finish(child);
    // The tool catches SIGINT and exits with 128 + SIGINT itself; this is the only way Finish can
    // record that value.
    EXPECT_EQ(run.status, 128 + SIGINT) << run.err;
    // Because each interrupted run restores the file, the delete case starts from the same bytes
    // as the volume case.
    EXPECT_TRUE(ReadBytes(path) == original);
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
  }
}

}  // namespace
}  // namespace davuvi::testing
