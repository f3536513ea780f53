// Instrument groups: the .igr file written byte for byte, and read with every name checked.

#include <gtest/gtest.h>

#include "sampler/InstrumentGroup.h"
#include "sampler/ReadInstrumentGroup.h"
#include "sampler/SamplerTestFiles.h"
#include "support/ScriptedPrompter.h"

namespace davuvi {
namespace {

using testing::IgrImage;
using testing::SamplerFolder;
using testing::ScriptedPrompter;
using testing::WriteSample;
using testing::WriteText;

TEST(InstrumentGroupFile, WritesEveryEntryInOrder) {
  InstrumentGroupNames names;
  names.programs[0] = {"Piano C3.wav", "piano c5.WAV"};
  names.programs[127] = {"shot.wav"};
  names.drums[36] = {"kick.wav"};
  SamplerFolder folder;
  ASSERT_TRUE(WriteInstrumentGroup(folder / "g.igr", names).ok());

  // The file is "rur:igr|", then 128 program entries and 128 drum entries, each closed by ';' with
  // names joined by ','. One more ';' ends the file. Here that is 126 empty entries between
  // programs 0 and 127, 36 before drum 36 and 91 after it. Names keep their case as given.
  const std::string expected = "rur:igr|Piano C3.wav,piano c5.WAV;" + std::string(126, ';') +
                               "shot.wav;" + std::string(36, ';') + "kick.wav;" +
                               std::string(91, ';') + ";";
  const auto bytes = testing::ReadBytes(folder / "g.igr");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
  // Parsing the written bytes gives back the same names, so writing and reading are a round trip.
  const IgrParseResult parsed = ParseInstrumentGroup(bytes);
  EXPECT_EQ(parsed.error, IgrParseError::None);
  EXPECT_EQ(parsed.names, names);

  // A separator inside a name would split it on reading: such a group is not written.
  names.drums[40] = {"a,b.wav"};
  // The refused write leaves the previous file byte for byte as it was.
  EXPECT_FALSE(WriteInstrumentGroup(folder / "g.igr", names).ok());
  EXPECT_EQ(testing::ReadBytes(folder / "g.igr"), bytes);
}

TEST(ReadInstrumentGroup, OkSkipsAMissingWaveAndCancelGivesUp) {
  SamplerFolder folder;
  WriteSample(folder / "low.wav", {.key = 48});
  WriteSample(folder / "high.wav", {.key = 72});
  WriteSample(folder / "kick.wav", {.type = 2});
  WriteSample(folder / "kick2.wav", {.type = 2});
  // Each sample's key comes from its WriteSample setting, not from its name; drums are written
  // with type 2.
  WriteText(folder / "g.igr",
            IgrImage({{5, "low.wav,gone.wav,high.wav"}}, {{36, "kick.wav,kick2.wav"}}));
  const std::string message = "Can't open " + (folder / "gone.wav").string() +
                              "\nfor program 5.\n\nBe sure your .wav files are in the .igr "
                              "file's directory !";

  // With no scripted answer the read goes on after the one question and gone.wav is left out.
  ScriptedPrompter prompter;
  const auto group = ReadInstrumentGroup(folder / "g.igr", prompter);
  ASSERT_TRUE(group);
  ASSERT_EQ(prompter.records.size(), 1u);
  EXPECT_EQ(prompter.records[0].text, message);
  EXPECT_EQ(prompter.records[0].caption, "MIDI Davuvi");
  EXPECT_TRUE(prompter.records[0].question);
  // The two readable names keep their order and their keys 48 and 72.
  EXPECT_EQ(group->programs[5],
            (std::vector<InstrumentSample>{{folder / "low.wav", 48}, {folder / "high.wav", 72}}));
  EXPECT_EQ(group->drums[36], folder / "kick.wav");  // a second drum name is not used
  EXPECT_FALSE(group->drums[35]);
  EXPECT_TRUE(group->programs[4].empty());

  // Answering Cancel to the same single question makes the whole read return nothing.
  ScriptedPrompter cancelling;
  cancelling.answers = {Answer::Cancel};
  EXPECT_FALSE(ReadInstrumentGroup(folder / "g.igr", cancelling));
  EXPECT_EQ(cancelling.records.size(), 1u);
}

TEST(ReadInstrumentGroup, TellsWhyANameIsSkipped) {
  SamplerFolder folder;
  WriteSample(folder / "nofvi.wav");
  // Each sample gets one fault. nofvi loses its .fvi. foreign's .fvi becomes 200 'x' bytes.
  // stale.wav is rewritten as a 10-frame ramp after its .fvi was made. A type-2 drum sample is put
  // in a program, and a type-1 sample on a drum key.
  std::filesystem::remove(folder / "nofvi.wav.fvi");
  WriteSample(folder / "foreign.wav");
  WriteText(folder / "foreign.wav.fvi", std::string(200, 'x'));
  WriteSample(folder / "stale.wav");
  ASSERT_TRUE(WriteWavFile(folder / "stale.wav", 1, testing::Ramp(10)).ok());
  WriteSample(folder / "drum.wav", {.type = 2});
  WriteSample(folder / "tone.wav", {.type = 1});
  const std::string skippedWav = "\n\nNow the .wav file belonging to it will be skipped.";
  const std::string skippedThis = "\n\nNow this .wav file will be skipped.";
  const auto at = [&folder](const char* name) { return (folder / name).string(); };

  const struct {
    std::string image;
    std::string text;
  } cases[] = {
      {IgrImage({{3, "nofvi.wav"}}),
       at("nofvi.wav") + "\nfor program 3 has no relating .fvi file." + skippedWav},
      {IgrImage({}, {{40, "nofvi.wav"}}),
       at("nofvi.wav") + "\nfor drum instrument #40 has no relating .fvi file." + skippedWav},
      {IgrImage({{3, "foreign.wav"}}),
       at("foreign.wav.fvi") +
           "\nfor program 3 is not a .fvi file of MIDI Davuvi or it is corrupt." + skippedWav},
      {IgrImage({{3, "stale.wav"}}),
       at("stale.wav.fvi") +
           "\nfor program 3 does not fit to the current version of your .wav file.\n\nThis "
           "could happen if you changed it in an external wave editor.\n\nPlease open it at "
           "least one time in MIDI Davuvi's wave editor.\nThen the .fvi file will be updated, "
           "automatically." +
           skippedThis},
      {IgrImage({{3, "drum.wav"}}),
       at("drum.wav.fvi") +
           "\nfor program 3 is not marked as type 'instrument'.\nBut it is assigned to an "
           "instrument program in the .igr file.\nPlease check wave info settings." +
           skippedThis},
      {IgrImage({}, {{40, "tone.wav"}}),
       at("tone.wav.fvi") +
           "\nfor drum instrument #40 is not marked as type 'drum'.\nBut it is assigned to a "
           "drum instrument in the .igr file.\nPlease check wave info settings." +
           skippedThis},
  };
  // A missing or unreadable .fvi reports that the wave "belonging to it" is skipped. A stale .fvi
  // or a wrong type says "this .wav file" is skipped and names the .fvi path. Each case asks once
  // and still returns a group with the entry empty.
  for (const auto& c : cases) {
    WriteText(folder / "g.igr", c.image);
    ScriptedPrompter prompter;
    const auto group = ReadInstrumentGroup(folder / "g.igr", prompter);
    ASSERT_TRUE(group);
    ASSERT_EQ(prompter.records.size(), 1u) << c.text;
    EXPECT_EQ(prompter.records[0].text, c.text);
    EXPECT_TRUE(group->programs[3].empty());
    EXPECT_FALSE(group->drums[40]);
  }
}

// 45 copies of one name: duplicates are accepted, but only the first 40 samples of a program are
// kept.
TEST(ReadInstrumentGroup, UsesTheFirst40SamplesOfAProgram) {
  SamplerFolder folder;
  WriteSample(folder / "a.wav");
  std::string names = "a.wav";
  for (int i = 1; i < 45; ++i) names += ",a.wav";
  WriteText(folder / "g.igr", IgrImage({{0, names}}));
  ScriptedPrompter prompter;
  const auto group = ReadInstrumentGroup(folder / "g.igr", prompter);
  ASSERT_TRUE(group);
  EXPECT_EQ(group->programs[0].size(), 40u);
}

TEST(ReadInstrumentGroup, RefusesFilesThatAreNoGroup) {
  SamplerFolder folder;
  const std::string good = IgrImage({});
  std::vector<std::string> images;
  // The first eight bytes are the "rur:igr|" header. Flipping bit 0x20 in any one of them changes
  // that byte, and every such image must be refused.
  for (std::size_t byte = 0; byte < 8; ++byte) {
    std::string image = good;
    image[byte] ^= 0x20;
    images.push_back(image);
  }
  images.push_back(good.substr(0, good.size() - 2));  // ends before the last drum entry
  // Every refused image asks exactly once, with the same text and caption.
  for (const std::string& image : images) {
    WriteText(folder / "g.igr", image);
    ScriptedPrompter prompter;
    EXPECT_FALSE(ReadInstrumentGroup(folder / "g.igr", prompter)) << image.substr(0, 8);
    ASSERT_EQ(prompter.records.size(), 1u);
    EXPECT_EQ(prompter.records[0].text, "No .igr file of MIDI Davuvi or file corrupt..");
    EXPECT_EQ(prompter.records[0].caption, "MIDI Davuvi");
  }
  ScriptedPrompter prompter;
  // A file that can't be opened gets a different message that names its path.
  EXPECT_FALSE(ReadInstrumentGroup(folder / "none.igr", prompter));
  ASSERT_EQ(prompter.records.size(), 1u);
  EXPECT_EQ(prompter.records[0].text,
            "Can't open instrument group file : \n\n" + (folder / "none.igr").string());
}

}  // namespace
}  // namespace davuvi
