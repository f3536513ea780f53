// LADSPA plugins from the SDK's package (/usr/lib/ladspa): found, described and run through the
// wave editor as its effects. Skipped where the package is not installed.

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/LadspaPlugins.h"
#include "support/ScriptedPrompter.h"
#include "support/WaveEditorDoubles.h"
#include "waveeditor/WaveDocument.h"

namespace davuvi::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kSdkFolder = "/usr/lib/ladspa";

class LadspaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kSdkFolder / "delay.so"))
      GTEST_SKIP() << "the LADSPA SDK's plugins are not installed";
    std::string pattern = (fs::temp_directory_path() / "davuvi-ladspa-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code error;
    if (!dir_.empty()) fs::remove_all(dir_, error);
  }

  const LadspaPluginInfo& Delay() {
    const LadspaPluginInfo* delay = catalogue_.find("delay_5s");
    EXPECT_NE(delay, nullptr);
    return *delay;
  }

  fs::path dir_;
  LadspaCatalogue catalogue_{{kSdkFolder}};
};

TEST_F(LadspaTest, PluginsAreListedByNameWithTheirControlPorts) {
  // The scan runs on its own thread; the list waits for it.
  catalogue_.scan();
  catalogue_.scan();
  const LadspaScan& scan = catalogue_.plugins();
  EXPECT_TRUE(std::is_sorted(scan.plugins.begin(), scan.plugins.end(),
                             [](const auto& a, const auto& b) { return a.name < b.name; }));
  const LadspaPluginInfo& delay = Delay();
  EXPECT_EQ(delay.name, "Simple Delay Line");
  EXPECT_EQ(delay.uniqueId, 1043u);
  EXPECT_EQ(delay.audioInputs, 1);
  EXPECT_EQ(delay.audioOutputs, 1);
  ASSERT_EQ(delay.controls.size(), 2u);
  EXPECT_EQ(delay.controls[0].name, "Delay (Seconds)");
  EXPECT_EQ(delay.controls[0].lower, 0.0f);
  EXPECT_EQ(delay.controls[0].upper, 5.0f);
  EXPECT_EQ(delay.controls[0].defaultValue, 1.0f);
  EXPECT_EQ(delay.controls[1].name, "Dry/Wet Balance");
  EXPECT_EQ(delay.controls[1].defaultValue, 0.5f);
  EXPECT_EQ(catalogue_.find("simple delay line"), &delay);
}

TEST_F(LadspaTest, ALibraryThatDoesNotLoadIsSkippedWithTheReason) {
  WriteBytes(dir_ / "broken.so", {'n', 'o', 't', ' ', 'E', 'L', 'F'});
  fs::copy_file(kSdkFolder / "amp.so", dir_ / "amp.so");
  const LadspaScan scan = ScanLadspaPlugins({dir_, dir_ / "missing"});
  ASSERT_EQ(scan.skipped.size(), 1u);
  EXPECT_TRUE(scan.skipped[0].starts_with((dir_ / "broken.so").string() + ": ")) << scan.skipped[0];
  EXPECT_FALSE(scan.plugins.empty());
  for (const auto& plugin : scan.plugins) EXPECT_EQ(plugin.library, dir_ / "amp.so");
}

TEST_F(LadspaTest, ThePathComesFromLadspaPathOrTheDefaults) {
  const char* old = std::getenv("LADSPA_PATH");
  const std::string saved = old ? old : "";
  ::setenv("LADSPA_PATH", "/a::/b/c", 1);
  EXPECT_EQ(LadspaFolders(), (std::vector<fs::path>{"/a", "/b/c"}));
  ::unsetenv("LADSPA_PATH");
  const auto defaults = LadspaFolders();
  ASSERT_GE(defaults.size(), 2u);
  EXPECT_EQ(defaults[0], "/usr/lib/ladspa");
  EXPECT_EQ(defaults[1], "/usr/local/lib/ladspa");
  if (old) ::setenv("LADSPA_PATH", saved.c_str(), 1);
}

// The delay plugin through the wave editor: an impulse in the selection comes out later by the
// delay, in every channel, every other sample silent; with the delay release area the echo of an
// impulse near the selection's end lands behind it, on top of what is there.
TEST_F(LadspaTest, TheDelayPluginMovesAnImpulseByItsDelay) {
  struct Case {
    std::string name;
    std::uint16_t channels;
    float seconds;
    std::size_t impulse;   // frame
    std::size_t expected;  // frame of the echo
  };
  for (const Case& test : std::vector<Case>{{"10 ms mono", 1, 0.01f, 0, 441},
                                            {"10 ms stereo, across blocks", 2, 0.01f, 32700, 33141},
                                            {"zero delay", 1, 0.0f, 5, 5},
                                            {"clamped at 5 s", 1, 9.0f, 0, 220500}}) {
    SCOPED_TRACE(test.name);
    const std::size_t frames = 230000;
    std::vector<std::int16_t> samples(frames * test.channels, 0);
    for (std::uint16_t c = 0; c < test.channels; ++c)
      samples[test.impulse * test.channels + c] = 16384;
    const fs::path path = dir_ / "impulse.wav";
    WriteBytes(path, WavImage(test.channels, samples));
    WaveTempFolder temp;
    ScriptedPrompter prompter;
    SilentProgress progress;
    auto document = WaveDocument::Open(path, {SystemWaveFiles(), temp, prompter, progress});
    ASSERT_NE(document, nullptr);
    document->select(44, document->dataEnd());
    auto effect = MakeLadspaTransform(Delay(), {{"Delay (Seconds)", test.seconds}, {"1", 1.0f}});
    ASSERT_TRUE(effect) << effect.error();
    ASSERT_EQ(document->transform(**effect, false), WaveOutcome::Done);
    const auto result = SamplesOf(ReadBytes(path));
    for (std::size_t i = 0; i < result.size(); ++i)
      ASSERT_EQ(result[i], i / test.channels == test.expected ? 16384 : 0) << i;
  }

  // Delay release area: the selection [800, 1000) goes through a fully wet 441-frame delay that
  // starts empty; behind it, up to the mark at 1500, the plugin's tail (the selection's constant
  // and its impulse at 900) is added to the constant that was there.
  std::vector<std::int16_t> samples(2000, 1000);
  samples[900] = 16384;
  const fs::path path = dir_ / "tail.wav";
  WriteBytes(path, WavImage(1, samples));
  WaveTempFolder temp;
  ScriptedPrompter prompter;
  SilentProgress progress;
  auto document = WaveDocument::Open(path, {SystemWaveFiles(), temp, prompter, progress});
  ASSERT_NE(document, nullptr);
  document->select(44 + 2 * 800, 44 + 2 * 1000);
  auto effect = MakeLadspaTransform(Delay(), {{"delay (seconds)", 0.01f}, {"Dry/Wet Balance", 1}});
  ASSERT_TRUE(effect);
  EXPECT_EQ(document->transform(**effect, true), WaveOutcome::Refused);
  EXPECT_EQ(prompter.records.back().text,
            "Delay release area :\nThere is no mark right beside the selection !");
  ASSERT_TRUE(document->placeFlag(FlagKind::Mark, 44 + 2 * 1500));
  ASSERT_EQ(document->transform(**effect, true), WaveOutcome::Done);
  const auto result = SamplesOf(ReadBytes(path));
  for (std::size_t i = 0; i < result.size(); ++i) {
    std::int16_t expected = 1000;
    if (i >= 800 && i < 1000) expected = 0;
    if (i >= 1241 && i < 1441) expected = i == 1341 ? 1000 + 16384 : 2000;
    ASSERT_EQ(result[i], expected) << i;
  }
}

}  // namespace
}  // namespace davuvi::testing
