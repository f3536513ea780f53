// The demo instrument kit: a sample for every program and drum key that the sampler's own reader
// accepts, sane levels, loops on whole frames that repeat without a seam, samples that sound at
// their keys, and the same bytes on every run.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>

#include "demokit/DemoKit.h"
#include "sampler/ReadInstrumentGroup.h"
#include "sampler/SamplerTestFiles.h"
#include "sampler/WavFile.h"
#include "sampler/WaveInfoFile.h"
#include "support/ScriptedPrompter.h"

namespace davuvi {
namespace {

using demokit::kDemoWaveFileName;
using demokit::kGroupFileName;

class DemoKit : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<testing::SamplerFolder>();
    result_ = demokit::WriteDemoKit(folder_->path());
  }
  static void TearDownTestSuite() { folder_.reset(); }

  static std::filesystem::path Path(const std::string& name) { return folder_->path() / name; }

  // The group as the sampler reads it; no name may be refused.
  static InstrumentGroup Group() {
    testing::ScriptedPrompter prompter;
    auto group = ReadInstrumentGroup(Path(std::string(kGroupFileName)), prompter);
    EXPECT_TRUE(prompter.records.empty()) << prompter.records.front().text;
    return group ? std::move(*group) : InstrumentGroup{};
  }

  static inline std::unique_ptr<testing::SamplerFolder> folder_;
  static inline demokit::KitResult result_;
};

// The pitch of the frames from `start` on: the first clear dip of the normalised difference
// function between 30 Hz and 4 kHz.
double Pitch(const std::vector<std::int16_t>& x, std::size_t start) {
  constexpr std::size_t kWindow = 2048, kMinLag = 44100 / 4000, kMaxLag = 44100 / 30;
  std::vector<double> cumulative(kMaxLag + 2, 1.0);
  double running = 0.0;
  for (std::size_t lag = 1; lag <= kMaxLag + 1; ++lag) {
    double sum = 0.0;
    for (std::size_t i = 0; i < kWindow; ++i) {
      const double d = double(x[start + i]) - double(x[start + i + lag]);
      sum += d * d;
    }
    running += sum;
    cumulative[lag] = running > 0 ? sum * double(lag) / running : 1.0;
  }
  std::size_t best = kMinLag;
  for (std::size_t lag = kMinLag; lag <= kMaxLag; ++lag) {
    if (cumulative[lag] < cumulative[best]) best = lag;
    if (cumulative[lag] < 0.15 && cumulative[lag] <= cumulative[lag + 1]) {
      best = lag;
      break;
    }
  }
  const double a = cumulative[best - 1], b = cumulative[best], c = cumulative[best + 1];
  const double bend = a - 2 * b + c;
  return 44100.0 / (double(best) + (bend != 0 ? 0.5 * (a - c) / bend : 0.0));
}

TEST_F(DemoKit, TheSamplerReadsASampleForEveryProgramAndDrumKey) {
  ASSERT_TRUE(result_.ok) << result_.error;
  const InstrumentGroup group = Group();
  for (int program = 0; program < kPrograms; ++program) {
    const auto& samples = group.programs[program];
    ASSERT_GE(samples.size(), 3u) << "program " << program;
    for (std::size_t i = 1; i < samples.size(); ++i)
      EXPECT_GE(samples[i].key - samples[i - 1].key, 12) << "program " << program;
  }
  for (int key = 0; key < kDrumKeys; ++key)
    EXPECT_EQ(group.drums[key].has_value(), key >= 35 && key <= 81) << "drum key " << key;
}

TEST_F(DemoKit, SamplesHaveSaneLevelsAndSustainsLoopSeamlessly) {
  ASSERT_TRUE(result_.ok) << result_.error;
  int waves = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder_->path())) {
    if (entry.path().extension() != ".wav") continue;
    ++waves;
    const std::string name = entry.path().filename().string();
    const WavFileData wav = ReadWavFile(entry.path());
    const auto fvi = ReadFviFile(FviPathFor(entry.path()));
    ASSERT_EQ(wav.error, WavReadError::None) << name;
    ASSERT_TRUE(fvi && FviIsCurrent(*fvi, wav.header.dataLengthFromRiff())) << name;
    EXPECT_EQ(wav.header.channels, 1) << name;
    int peak = 0;
    for (const std::int16_t s : wav.samples) peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 32768 / 4) << name;      // louder than -12 dBFS
    EXPECT_LT(peak, 32768 * 3 / 4) << name;  // well below full scale
    if (!fvi->hasLoop()) continue;
    const std::int32_t dataEnd = 44 + std::int32_t(wav.samples.size() * 2);
    ASSERT_TRUE(fvi->loopStart >= 44 && fvi->loopStart < fvi->loopEnd && fvi->loopEnd <= dataEnd)
        << name;
    ASSERT_EQ((fvi->loopStart - 44) % 2, 0) << name;
    ASSERT_EQ((fvi->loopEnd - 44) % 2, 0) << name;
    // After the last frame of the loop playback goes on at its start: the frames that lead up
    // to the end must be those that lead up to the start.
    const std::size_t start = (fvi->loopStart - 44) / 2, end = (fvi->loopEnd - 44) / 2;
    ASSERT_GE(start, 64u) << name;
    for (std::size_t i = 1; i <= 64; ++i)
      ASSERT_EQ(wav.samples[start - i], wav.samples[end - i]) << name << " frame " << end - i;
  }
  EXPECT_EQ(waves, 19 * 3 + 47 + 1);

  // Sustaining programs loop, decaying ones end by themselves.
  const InstrumentGroup group = Group();
  const std::map<int, bool> loops = {{0, false},  {12, false}, {16, true}, {24, false},
                                     {33, false}, {40, true},  {52, true}, {56, true},
                                     {65, true},  {73, true},  {80, true}, {88, true}};
  for (const auto& [program, looped] : loops)
    for (const InstrumentSample& sample : group.programs[program])
      EXPECT_EQ(ReadFviFile(FviPathFor(sample.path))->hasLoop(), looped) << sample.path;
  const auto phrase = ReadFviFile(FviPathFor(Path(std::string(kDemoWaveFileName))));
  ASSERT_TRUE(phrase);
  EXPECT_EQ(phrase->type, 0);
}

TEST_F(DemoKit, SamplesCarryNoOffset) {
  ASSERT_TRUE(result_.ok) << result_.error;
  for (const auto& entry : std::filesystem::directory_iterator(folder_->path())) {
    if (entry.path().extension() != ".wav") continue;
    const WavFileData wav = ReadWavFile(entry.path());
    double sum = 0.0, squares = 0.0;
    for (const std::int16_t s : wav.samples) {
      sum += s;
      squares += double(s) * s;
    }
    const double count = static_cast<double>(wav.samples.size());
    EXPECT_LT(std::abs(sum / count), 0.01 * std::sqrt(squares / count))
        << entry.path().filename() << " mean " << sum / count;
  }
}

TEST_F(DemoKit, SamplesSoundAtTheirKeys) {
  ASSERT_TRUE(result_.ok) << result_.error;
  const InstrumentGroup group = Group();
  // Piano, electric piano, harpsichord, organ, guitar, bass, brass, flute.
  for (const int program : {0, 4, 6, 16, 24, 33, 56, 73}) {
    for (const InstrumentSample& sample : group.programs[program]) {
      const WavFileData wav = ReadWavFile(sample.path);
      ASSERT_GT(wav.samples.size(), 8000u);
      const double expected = 440.0 * std::pow(2.0, (sample.key - 69) / 12.0);
      const double cents = 1200.0 * std::log2(Pitch(wav.samples, 6615) / expected);
      EXPECT_LT(std::abs(cents), 15.0) << sample.path << " is " << cents << " cents off";
    }
  }
}

TEST_F(DemoKit, EveryRunGivesTheSameBytes) {
  ASSERT_TRUE(result_.ok) << result_.error;
  const std::vector<demokit::KitFile> files = demokit::BuildDemoKit();
  EXPECT_EQ(int(files.size()), result_.files);
  ASSERT_FALSE(files.empty());
  EXPECT_EQ(files.back().name, kGroupFileName);
  std::uint64_t bytes = 0;
  for (const demokit::KitFile& file : files) {
    bytes += file.bytes.size();
    EXPECT_EQ(testing::ReadBytes(Path(file.name)), file.bytes) << file.name;
  }
  EXPECT_EQ(bytes, result_.bytes);
  EXPECT_LT(bytes, 6u << 20);  // a small kit
}

}  // namespace
}  // namespace davuvi
