// The sampler's content: master samples loaded per channel into the voice table, shared between
// channels, released when no channel needs them; and loading instrument groups.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>

#include "sampler/MasterSampleLoader.h"
#include "sampler/SamplerContent.h"
#include "sampler/SamplerTestFiles.h"
#include "support/ScriptedPrompter.h"

namespace davuvi {
namespace {

using namespace std::chrono_literals;
using testing::IgrImage;
using testing::SamplerFolder;
using testing::ScriptedPrompter;
using testing::WriteSample;
using testing::WriteText;

// The status texts are collected under a mutex, because the content worker reports from its own
// thread while the test reads them.
class RecordedStatus : public SamplerStatusListener {
 public:
  void samplerStatus(std::string_view text) override {
    std::lock_guard lock(mutex_);
    texts_.emplace_back(text);
  }
  // The texts since the last call.
  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    // std::exchange empties the list as it returns it, so each take sees only the new texts.
    return std::exchange(texts_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> texts_;
};

// Samples keyed 60, 64 and 70, plus a drum sample. In g.igr, program 0 maps to a and b, program 1
// to b and c, and drum key 36 to k, so b is shared by both programs.
class SamplerContentTest : public ::testing::Test {
 protected:
  SamplerContentTest() {
    WriteSample(folder / "a.wav", {.key = 60});
    WriteSample(folder / "b.wav", {.key = 64});
    WriteSample(folder / "c.wav", {.key = 70});
    WriteSample(folder / "k.wav", {.type = 2});
    WriteText(folder / "g.igr",
              IgrImage({{0, "a.wav,b.wav"}, {1, "b.wav,c.wav"}}, {{36, "k.wav"}}));
  }

  // Loads g.igr, lets the worker settle with one update, and discards the status texts, so each
  // test starts from an empty record.
  void loadGroup() {
    ASSERT_EQ(content.LoadInstrumentGroup(folder / "g.igr", settings, prompter),
              GroupLoadOutcome::Loaded);
    update();
    status.take();
  }
  // Runs an update on the content worker and waits for it.
  void update() {
    std::promise<void> done;
    // The callback fires when the worker finishes; the ten-second wait turns a stuck worker into a
    // failure instead of a hang.
    content.UpdateSamplerContent([&done] { done.set_value(); });
    ASSERT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
  }
  std::string nameAt(int slot) const {
    return std::filesystem::path(table.slot(slot).master.fileName).filename().string();
  }
  // loadedFor is a bitmask of channels: bit n set means channel index n uses the slot, for example
  // 0b11 for channels 1 and 2.
  std::uint32_t usersOf(int slot) const { return table.slot(slot).loadedFor.load(); }

  SamplerFolder folder;
  Settings settings;
  ScriptedPrompter prompter;
  VoiceTable table;
  RecordedStatus status;
  SamplerChannelView view;
  std::vector<int> stoppedChannels;
  // The content reads channel state through the view lambda, so the tests change view and then
  // call update; the channels it stops are recorded in order.
  SamplerContent content{table, status, [this] { return view; },
                         [this](int channel) { stoppedChannels.push_back(channel); }};
};

TEST_F(SamplerContentTest, ChannelsShareMastersAndReleaseThemWhenUnused) {
  loadGroup();
  view.routed[0] = view.routed[1] = true;
  view.program = {0, 1};
  update();
  EXPECT_EQ(status.take(),
            (std::vector<std::string>{"Loading samples ch1", "Loading samples ch2"}));
  // Three slots, because b.wav is loaded once for both channels.
  ASSERT_EQ(table.freeSlots(), kVoiceSlots - 3);
  EXPECT_EQ(nameAt(0), "a.wav");
  EXPECT_EQ(nameAt(1), "b.wav");
  EXPECT_EQ(nameAt(2), "c.wav");
  EXPECT_EQ(usersOf(1), 0b11u);
  EXPECT_EQ(content.loadedProgram(0), 0);
  EXPECT_EQ(content.loadedProgram(1), 1);

  update();  // nothing changed: nothing happens
  EXPECT_TRUE(status.take().empty());

  // Unrouting channel 1 frees a.wav, which only it used, and clears bit 0 of b.wav's users.
  view.routed[0] = false;
  update();
  EXPECT_EQ(status.take(), (std::vector<std::string>{"Releasing channel 1"}));
  EXPECT_EQ(stoppedChannels, (std::vector<int>{0}));
  EXPECT_EQ(table.state(0), SlotState::Free);
  EXPECT_EQ(table.state(1), SlotState::Master);
  EXPECT_EQ(usersOf(1), 0b10u);
  EXPECT_EQ(content.loadedProgram(0), -1);

  // A new program: the old samples go, the new ones take the lowest free slots.
  view.program[1] = 0;
  update();
  EXPECT_EQ(status.take(),
            (std::vector<std::string>{"Releasing channel 2", "Loading samples ch2"}));
  EXPECT_EQ(nameAt(0), "a.wav");
  EXPECT_EQ(nameAt(1), "b.wav");
  EXPECT_EQ(table.freeSlots(), kVoiceSlots - 2);

  // A drum part takes the drum samples instead.
  view.drumPart[1] = 1;
  update();
  EXPECT_EQ(status.take(), (std::vector<std::string>{"Releasing channel 2", "Loading drums ch2"}));
  EXPECT_TRUE(content.drumsLoaded(1));
  EXPECT_EQ(content.loadedProgram(1), -1);
  // The kit's single sample, k.wav, takes slot 0, the lowest free slot.
  EXPECT_EQ(nameAt(0), "k.wav");

  view.routed[1] = false;
  update();
  // With no channel routed, every slot is free again.
  EXPECT_EQ(table.freeSlots(), kVoiceSlots);
}

TEST_F(SamplerContentTest, AFullTableLeavesTheChannelEmpty) {
  loadGroup();
  // Takes every slot but one from the top, leaving only slot 0 free.
  for (int i = 0; i < kVoiceSlots - 1; ++i) ASSERT_GE(table.takeHighestFree(), 1);
  view.routed[0] = true;
  update();
  // Program 0 needs two samples but only one slot is free, so the partial load is released and the
  // channel stays without samples.
  EXPECT_EQ(status.take(), (std::vector<std::string>{"Loading samples ch1", "Releasing channel 1",
                                                     "No free Mastervoices"}));
  EXPECT_EQ(content.loadedProgram(0), -1);
  EXPECT_EQ(table.state(0), SlotState::Free);
  // The slots the test took stay as voices; the content does not take them back.
  for (int slot = 1; slot < kVoiceSlots; ++slot) EXPECT_EQ(table.state(slot), SlotState::Voice);
}

TEST_F(SamplerContentTest, AMasterIsNotFreedWhileAVoiceCopiesIt) {
  loadGroup();
  view.routed[0] = true;
  update();
  // acquireMaster looks up by file name and channel, and succeeds only for a channel the master is
  // loaded for.
  MasterCopy copy = table.acquireMaster((folder / "a.wav").string(), 0);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy.slot(), 0);
  EXPECT_EQ(copy.sample().sound->frames(), 1000);
  EXPECT_FALSE(table.acquireMaster((folder / "a.wav").string(), 1));  // not loaded for channel 2

  // The release runs on its own thread, because it waits until the copy is dropped.
  auto release = std::async(std::launch::async, [this] { content.releaseAllSamples(); });
  // After 150 ms it is still waiting: slot 0 is Unpublishing and refuses new copies.
  EXPECT_EQ(release.wait_for(150ms), std::future_status::timeout);
  EXPECT_EQ(table.state(0), SlotState::Unpublishing);
  EXPECT_FALSE(table.acquireMaster((folder / "a.wav").string(), 0));
  // Dropping the copy lets the release finish.
  copy.reset();
  ASSERT_EQ(release.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(table.freeSlots(), kVoiceSlots);
}

TEST_F(SamplerContentTest, LoadingAGroupFallsBackToThePreviousOne) {
  loadGroup();
  // A successful load records the group's path in the settings.
  EXPECT_EQ(settings.audio.memigrfile, (folder / "g.igr").string());
  EXPECT_EQ(content.LoadInstrumentGroup(folder / "g.igr", settings, prompter),
            GroupLoadOutcome::Unchanged);
  EXPECT_EQ(status.take(), (std::vector<std::string>{"- nothing changed -"}));

  view.routed[0] = true;
  update();
  // A group that cannot be read makes the content reload the previous one, g.igr.
  WriteText(folder / "bad.igr", "rur:igr?");
  EXPECT_EQ(content.LoadInstrumentGroup(folder / "bad.igr", settings, prompter),
            GroupLoadOutcome::OldReloaded);
  update();
  // In order: channel 1's first load, the failed load, the release, the reload of the old group,
  // and channel 1 loaded again.
  EXPECT_EQ(status.take(), (std::vector<std::string>{"Loading samples ch1", "Loading .igr file",
                                                     "Releasing channel 1", "Old content reloaded",
                                                     "Loading samples ch1"}));
  EXPECT_EQ(content.group()->file, folder / "g.igr");
  EXPECT_EQ(settings.audio.memigrfile, (folder / "g.igr").string());
  EXPECT_EQ(content.loadedProgram(0), 0);

  // With g.igr gone, the failed load has no old content to fall back on.
  std::filesystem::remove(folder / "g.igr");
  EXPECT_EQ(content.LoadInstrumentGroup(folder / "bad.igr", settings, prompter),
            GroupLoadOutcome::NoContent);
  update();
  EXPECT_EQ(status.take().back(), "Err load old content");
  EXPECT_FALSE(content.contentLoaded());
  EXPECT_EQ(table.freeSlots(), kVoiceSlots);

  WriteText(folder / "g.igr", IgrImage({{0, "a.wav"}}));
  ASSERT_EQ(content.LoadInstrumentGroup(folder / "g.igr", settings, prompter),
            GroupLoadOutcome::Loaded);
  update();
  EXPECT_EQ(table.freeSlots(), kVoiceSlots - 1);
  // The release takes effect before the call returns, with no update needed.
  content.ReleaseSamplesAndGroup();
  EXPECT_EQ(status.take().back(), "Samples & .igr released");
  EXPECT_FALSE(content.group());
  EXPECT_EQ(table.freeSlots(), kVoiceSlots);
}

TEST(MasterSampleLoader, HoldsTheWholeSampleWithItsGuardFrames) {
  SamplerFolder folder;
  const struct {
    const char* name;
    testing::SampleSetup setup;
    std::int64_t frames;  // that play: up to the loop end when looping
    bool looping;
    std::int64_t loopStart;
  } cases[] = {
      {"short.wav", {.samples = 1000}, 1000, false, 0},
      {"stereo.wav", {.samples = 1000, .channels = 2}, 500, false, 0},
      {"long.wav", {.samples = 300000}, 300000, false, 0},
      // 1000 bytes; the loop from frame 200 to frame 500 (bytes 444 to 1044).
      {"loop.wav", {.samples = 500, .loopStart = 444, .loopEnd = 1044}, 500, true, 200},
      {"inner.wav", {.samples = 500, .loopStart = 444, .loopEnd = 844}, 400, true, 200},
      // A loop whose end is not behind its start, or lies beyond the data, is not played.
      {"badloop.wav", {.samples = 500, .loopStart = 444, .loopEnd = 444}, 500, false, 0},
      {"farloop.wav", {.samples = 500, .loopStart = 444, .loopEnd = 5000}, 500, false, 0},
  };
  // Each case gives the frames that play, whether the loop is kept, and where the loop starts.
  for (const auto& c : cases) {
    WriteSample(folder / c.name, c.setup);
    const auto master = LoadMasterSample(folder / c.name);
    ASSERT_TRUE(master && master->sound) << c.name;
    const SampleData& sound = *master->sound;
    // 1000 stereo samples make 500 frames; an inner loop ending at byte 844 cuts the playing
    // frames to (844 - 44) / 2 = 400.
    EXPECT_EQ(sound.frames(), c.frames) << c.name;
    EXPECT_EQ(sound.looping(), c.looping) << c.name;
    EXPECT_EQ(master->looping, c.looping) << c.name;
    EXPECT_EQ(sound.channels(), c.setup.channels) << c.name;
    const int width = sound.channels();
    // The samples of the ramp, silence before them, and after them the loop's first frames or
    // silence.
    for (std::int64_t i = 0; i < c.frames * width; ++i)
      ASSERT_EQ(sound.data()[i], static_cast<std::int16_t>(i)) << c.name << " " << i;
    // One frame of silence sits before the data: index -1, and -2 for stereo, reads zero.
    for (int i = 1; i <= width; ++i) EXPECT_EQ(sound.data()[-i], 0) << c.name;
    // After the played frames, kTrailGuard frames repeat the loop from its start (200, 201 and on
    // for loop.wav), so reads just past the end find the loop's start; without a loop they are
    // zero.
    for (std::int64_t guard = 0; guard < SampleData::kTrailGuard; ++guard) {
      const std::int16_t expected =
          c.looping ? static_cast<std::int16_t>(c.loopStart + guard) : std::int16_t{0};
      EXPECT_EQ(sound.data()[(c.frames + guard) * width], expected) << c.name << " " << guard;
    }
    if (c.looping) {
      EXPECT_EQ(sound.loopStart(), c.loopStart) << c.name;
    }
  }

  // A header that claims more data than the file holds: what the file holds is loaded.
  WriteSample(folder / "cut.wav", {.samples = 1000});
  auto image = testing::ReadBytes(folder / "cut.wav");
  image[4] = image[5] = image[6] = image[7] = 0xFF;
  testing::WriteBytes(folder / "cut.wav", image);
  const auto cut = LoadMasterSample(folder / "cut.wav");
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->sound->frames(), 1000);

  WriteSample(folder / "loud.wav", {.relativeVolume = 50});
  // The relativeVolume written with the sample comes back on the loaded master.
  EXPECT_EQ(LoadMasterSample(folder / "loud.wav")->relativeVolume, 50);
  // A missing file yields no master.
  EXPECT_FALSE(LoadMasterSample(folder / "none.wav"));
}

}  // namespace
}  // namespace davuvi
