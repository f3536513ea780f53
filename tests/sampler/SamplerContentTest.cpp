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

class RecordedStatus : public SamplerStatusListener {
 public:
  void samplerStatus(std::string_view text) override {
    std::lock_guard lock(mutex_);
    texts_.emplace_back(text);
  }
  // The texts since the last call.
  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(texts_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> texts_;
};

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

  void loadGroup() {
    ASSERT_EQ(content.LoadInstrumentGroup(folder / "g.igr", settings, prompter),
              GroupLoadOutcome::Loaded);
    update();
    status.take();
  }
  // Runs an update on the content worker and waits for it.
  void update() {
    std::promise<void> done;
    content.UpdateSamplerContent([&done] { done.set_value(); });
    ASSERT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
  }
  std::string nameAt(int slot) const {
    return std::filesystem::path(table.slot(slot).master.fileName).filename().string();
  }
  std::uint32_t usersOf(int slot) const { return table.slot(slot).loadedFor.load(); }

  SamplerFolder folder;
  Settings settings;
  ScriptedPrompter prompter;
  VoiceTable table;
  RecordedStatus status;
  SamplerChannelView view;
  std::vector<int> stoppedChannels;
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
  ASSERT_EQ(table.freeSlots(), kVoiceSlots - 3);
  EXPECT_EQ(nameAt(0), "a.wav");
  EXPECT_EQ(nameAt(1), "b.wav");
  EXPECT_EQ(nameAt(2), "c.wav");
  EXPECT_EQ(usersOf(1), 0b11u);
  EXPECT_EQ(content.loadedProgram(0), 0);
  EXPECT_EQ(content.loadedProgram(1), 1);

  update();  // nothing changed: nothing happens
  EXPECT_TRUE(status.take().empty());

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
  EXPECT_EQ(nameAt(0), "k.wav");

  view.routed[1] = false;
  update();
  EXPECT_EQ(table.freeSlots(), kVoiceSlots);
}

TEST_F(SamplerContentTest, AFullTableLeavesTheChannelEmpty) {
  loadGroup();
  for (int i = 0; i < kVoiceSlots - 1; ++i) ASSERT_GE(table.takeHighestFree(), 1);
  view.routed[0] = true;
  update();
  EXPECT_EQ(status.take(), (std::vector<std::string>{"Loading samples ch1", "Releasing channel 1",
                                                     "No free Mastervoices"}));
  EXPECT_EQ(content.loadedProgram(0), -1);
  EXPECT_EQ(table.state(0), SlotState::Free);
  for (int slot = 1; slot < kVoiceSlots; ++slot) EXPECT_EQ(table.state(slot), SlotState::Voice);
}

TEST_F(SamplerContentTest, AMasterIsNotFreedWhileAVoiceCopiesIt) {
  loadGroup();
  view.routed[0] = true;
  update();
  MasterCopy copy = table.acquireMaster((folder / "a.wav").string(), 0);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy.slot(), 0);
  EXPECT_EQ(copy.sample().data.size(), 2000u);
  EXPECT_FALSE(table.acquireMaster((folder / "a.wav").string(), 1));  // not loaded for channel 2

  auto release = std::async(std::launch::async, [this] { content.releaseAllSamples(); });
  EXPECT_EQ(release.wait_for(150ms), std::future_status::timeout);
  EXPECT_EQ(table.state(0), SlotState::Unpublishing);
  EXPECT_FALSE(table.acquireMaster((folder / "a.wav").string(), 0));
  copy.reset();
  ASSERT_EQ(release.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(table.freeSlots(), kVoiceSlots);
}

TEST_F(SamplerContentTest, LoadingAGroupFallsBackToThePreviousOne) {
  loadGroup();
  EXPECT_EQ(settings.audio.memigrfile, (folder / "g.igr").string());
  EXPECT_EQ(content.LoadInstrumentGroup(folder / "g.igr", settings, prompter),
            GroupLoadOutcome::Unchanged);
  EXPECT_EQ(status.take(), (std::vector<std::string>{"- nothing changed -"}));

  view.routed[0] = true;
  update();
  WriteText(folder / "bad.igr", "rur:igr?");
  EXPECT_EQ(content.LoadInstrumentGroup(folder / "bad.igr", settings, prompter),
            GroupLoadOutcome::OldReloaded);
  update();
  EXPECT_EQ(status.take(), (std::vector<std::string>{"Loading samples ch1", "Loading .igr file",
                                                     "Releasing channel 1", "Old content reloaded",
                                                     "Loading samples ch1"}));
  EXPECT_EQ(content.group()->file, folder / "g.igr");
  EXPECT_EQ(settings.audio.memigrfile, (folder / "g.igr").string());
  EXPECT_EQ(content.loadedProgram(0), 0);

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
  content.ReleaseSamplesAndGroup();
  EXPECT_EQ(status.take().back(), "Samples & .igr released");
  EXPECT_FALSE(content.group());
  EXPECT_EQ(table.freeSlots(), kVoiceSlots);
}

TEST(MasterSampleLoader, ShortSamplesStayResidentLongAndLoopedOnesAreStreamed) {
  SamplerFolder folder;
  const struct {
    const char* name;
    testing::SampleSetup setup;
    bool resident;
    std::size_t size;
    int countdown;
    std::uint32_t end;
    std::uint32_t readOffset;
  } cases[] = {
      {"half.wav", {.samples = 65536}, true, 131072, 1, 44 + 131072, 44 + 131072},
      {"ring.wav", {.samples = 131072, .channels = 2}, true, 262144, 2, 44 + 262144, 44 + 262144},
      {"long.wav", {.samples = 140000}, false, 262144, 2, 44 + 280000, 44 + 262144},
      // 1000 bytes, then the loop of 600 bytes from offset 444 over and over.
      {"loop.wav",
       {.samples = 500, .loopStart = 444, .loopEnd = 1044},
       false,
       262144,
       2,
       1044,
       444 + (262144 - 1000) % 600},
      // A loop whose end is not behind its start is not played as a loop.
      {"badloop.wav",
       {.samples = 500, .loopStart = 444, .loopEnd = 444},
       true,
       1000,
       1,
       1044,
       1044},
  };
  for (const auto& c : cases) {
    WriteSample(folder / c.name, c.setup);
    const auto master = LoadMasterSample(folder / c.name);
    ASSERT_TRUE(master) << c.name;
    EXPECT_EQ(master->resident, c.resident) << c.name;
    EXPECT_EQ(master->data.size(), c.size) << c.name;
    if (c.resident) {
      EXPECT_EQ(master->endCountdown, c.countdown) << c.name;
    }
    EXPECT_EQ(master->end, c.end) << c.name;
    EXPECT_EQ(master->readOffset, c.readOffset) << c.name;
    EXPECT_EQ(master->channels, c.setup.channels) << c.name;
  }

  const auto looped = LoadMasterSample(folder / "loop.wav");
  ASSERT_TRUE(looped->looping);
  EXPECT_EQ(looped->loopStart, 444u);
  for (std::size_t at : {1000u, 1001u, 1599u, 1600u, 262143u})
    EXPECT_EQ(looped->data[at], looped->data[400 + (at - 1000) % 600]) << at;

  WriteSample(folder / "loud.wav", {.relativeVolume = 50});
  EXPECT_EQ(LoadMasterSample(folder / "loud.wav")->relativeVolume, 50);
  EXPECT_FALSE(LoadMasterSample(folder / "none.wav"));
}

}  // namespace
}  // namespace davuvi
