// The wave editor's core on real files in a private folder: opening with its checks, the
// operations with their flag rules, undo, and what is left on disk when a write fails or Cancel
// is pressed half way.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <functional>

#include "sampler/WaveInfoFile.h"
#include "support/ScriptedPrompter.h"
#include "support/WaveEditorDoubles.h"
#include "waveeditor/WaveDocument.h"
#include "waveeditor/WaveMixDrag.h"

namespace davuvi::testing {
namespace {

namespace fs = std::filesystem;

// An effect that delays its input by a number of frames: its tail comes out after the input ends.
class DelayEffect final : public SampleTransform {
 public:
  explicit DelayEffect(std::size_t frames) : delay_(frames) {}
  // Refills each channel's line with delay_ zeros, so the first delay_ output frames are silence
  // and every start begins from the same state.
  Status start(std::uint16_t channels) override {
    channels_ = channels;
    for (auto& line : lines_) line.assign(delay_, 0.0f);
    return {};
  }
  // Each input sample joins the back of its channel's line and the front one leaves as output,
  // keeping the line at delay_ samples, so output frame i is input frame i - delay_. channels_
  // must not exceed the two lines in lines_.
  void process(const float* const* in, float* const* out, std::size_t frames) override {
    for (std::uint16_t c = 0; c < channels_; ++c)
      for (std::size_t i = 0; i < frames; ++i) {
        lines_[c].push_back(in[c][i]);
        out[c][i] = lines_[c].front();
        lines_[c].erase(lines_[c].begin());
      }
  }
  void stop() override {}
  std::string name() const override { return "delay"; }

 private:
  std::size_t delay_;
  std::uint16_t channels_ = 1;
  std::vector<float> lines_[2];
};

class WaveDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so the writable buffer of pattern becomes the new
    // folder's name; each test gets a folder of its own.
    std::string pattern = (fs::temp_directory_path() / "davuvi-wave-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // The temporary folder holds the copy buffer and the undo files, so no test can run without
    // it.
    ASSERT_TRUE(temp_.ok());
  }
  void TearDown() override {
    // The error_code overload of remove_all keeps TearDown from throwing when removal fails.
    std::error_code error;
    fs::remove_all(dir_, error);
  }

  WaveEditorServices Services() { return {files_, temp_, prompter_, progress_}; }

  fs::path Write(std::string_view name, std::uint16_t channels,
                 const std::vector<std::int16_t>& samples) {
    // Samples are interleaved frame by frame when channels is 2, and the image gets its 44-byte
    // header.
    const fs::path path = dir_ / name;
    WriteBytes(path, WavImage(channels, samples));
    return path;
  }

  std::unique_ptr<WaveDocument> Open(const fs::path& path) {
    return WaveDocument::Open(path, Services());
  }

  std::vector<std::string> Messages() const {
    // The texts of every prompt shown so far, in order.
    std::vector<std::string> texts;
    for (const auto& record : prompter_.records) texts.push_back(record.text);
    return texts;
  }

  // Every group of the overview as the file's samples give it.
  void ExpectOverviewMatchesFile(const WaveDocument& document) {
    // Rebuilds the expected overview from the samples now on disk, which proves that an operation
    // kept the cached overview in step with the file.
    const auto samples = SamplesOf(ReadBytes(document.path()));
    EXPECT_EQ(document.overview().values(), ComputeQuickView(samples, document.channels()));
  }

  fs::path dir_;
  WaveTempFolder temp_;
  ScriptedPrompter prompter_;
  CancellingProgress progress_;
  FailingWaveFiles files_;
  // buffer_ is built from files_ and temp_, and members initialise in declaration order, so it
  // must stay declared after both.
  WaveCopyBuffer buffer_{files_, temp_.file(kCopyBufferName)};
};

TEST_F(WaveDocumentTest, OpenRefusesWhatItCannotEditWithItsMessage) {
  // Builds a header for 8 data bytes with the given channels, rate and bits and appends those 8
  // bytes, so only the field under test makes the file unacceptable.
  const auto headerWith = [](std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
    WavHeader header = MakeWavHeader(channels, 8);
    header.samplesPerSecond = rate;
    header.bitsPerSample = bits;
    auto bytes = EncodeWavHeader(header);
    std::vector<std::uint8_t> image(bytes.begin(), bytes.end());
    image.resize(image.size() + 8);
    return image;
  };
  struct Case {
    std::string name;
    std::vector<std::uint8_t> image;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"8-bit", headerWith(1, 44100, 8), "No 16 bit wave file !"},
      {"22 kHz", headerWith(1, 22050, 16), "No 44.1 kHz file !"},
      {"3 channels", headerWith(3, 44100, 16),
       "Waveheader says this file has 3 channels.\nOnly 1 or 2 are allowed in MIDI Davuvi."},
      {"empty", {}, "No 16 bit wave file !"},
      {"text", std::vector<std::uint8_t>(100, 'x'), "No 16 bit wave file !"},
  };
  // Each refusal shows exactly one message and leaves the file's bytes untouched; an empty file
  // and a text file get the same message as an 8-bit one.
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    prompter_.records.clear();
    const fs::path path = dir_ / "refused.wav";
    WriteBytes(path, test.image);
    EXPECT_EQ(Open(path), nullptr);
    EXPECT_EQ(Messages(), std::vector<std::string>{test.message});
    EXPECT_EQ(ReadBytes(path), test.image);
  }
  // A folder or a missing file does not open for reading and writing.
  for (const fs::path& path : {dir_, dir_ / "missing.wav"}) {
    prompter_.records.clear();
    EXPECT_EQ(Open(path), nullptr);
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"Can't open " + path.string() +
                                       "\nIn read/write mode. Check write protection !"});
  }
}

TEST_F(WaveDocumentTest, WrongHeaderLengthsWarnAndTheFirstChangeMendsThem) {
  // 1000 stereo frames make 4000 data bytes, so the correct RIFF length is 4036; byte 4 is the
  // lowest byte of the little-endian RIFF length field.
  auto image = WavImage(2, Ramp(1000, 2));
  image[4] += 100;  // RIFF length 100 too large
  const fs::path path = dir_ / "long.wav";
  WriteBytes(path, image);
  const auto document = Open(path);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(Messages(),
            std::vector<std::string>{"Waveheader corrupt (RIFF chunk length identifier)."});
  // The warning does not stop opening, and the data length comes from the data chunk, not from the
  // wrong RIFF field.
  EXPECT_EQ(document->dataLength(), 4000u);
  document->select(44, 44 + 400);
  ASSERT_EQ(document->changeVolume(10), WaveOutcome::Done);
  WavHeader header;
  ASSERT_TRUE(DecodeWavHeader(ReadBytes(path), header));
  // The first successful change rewrites the header with lengths that fit the file.
  EXPECT_EQ(header.riffLength, 4036u);
  EXPECT_EQ(header.dataLength, 4000u);
}

TEST_F(WaveDocumentTest, OverviewIsOneMeanPerThreeHundredFramesAndChannel) {
  std::vector<std::int16_t> samples(2 * 700);
  // 700 frames form the groups 0-299, 300-599 and 600-699, the last one partial. Samples of -100
  // give 100, so each value is a mean of sizes regardless of sign, stored group by group with the
  // left channel first.
  for (std::size_t frame = 0; frame < 700; ++frame) {
    samples[2 * frame] = frame < 300 ? -100 : 50;
    samples[2 * frame + 1] = 7;
  }
  const auto document = Open(Write("mean.wav", 2, samples));
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->overview().values(), (std::vector<std::int32_t>{100, 7, 50, 7, 50, 7}));
}

TEST_F(WaveDocumentTest, FlagsByAddressAreAlignedCheckedAndStoredAsFileOffsets) {
  const auto document = Open(Write("flags.wav", 2, Ramp(1000, 2)));
  ASSERT_NE(document, nullptr);
  const FlagId mark1{FlagKind::Mark, 0};
  // Address 1001 is not on a 4-byte stereo frame, so it is moved down to 1000 with a message. It
  // is stored as file offset 1044, while DescribeFlag shows the data address.
  EXPECT_EQ(DescribeFlag(document->flags(), mark1), "Mark 1 not set");
  EXPECT_TRUE(document->setFlagByAddress(mark1, 1001));
  EXPECT_EQ(document->flags().marks[0], 1044);
  EXPECT_EQ(DescribeFlag(document->flags(), mark1), "1000");
  EXPECT_EQ(Messages(), std::vector<std::string>{"1001 has been corrected to 1000"});

  struct Case {
    FlagId flag;
    std::int64_t address;
    std::string refusal;
  };
  const FlagId anchor{FlagKind::Anchor, 0}, loopStart{FlagKind::LoopStart, 0},
      loopEnd{FlagKind::LoopEnd, 0};
  // With the loop at 400..800, each case below breaks one rule and must leave every flag
  // unchanged.
  ASSERT_TRUE(document->setFlagByAddress(loopStart, 400));
  ASSERT_TRUE(document->setFlagByAddress(loopEnd, 800));
  // 4004 lies past the 4000 data bytes, and the huge address must not wrap into range. A loop
  // start of 800 equals the loop end, and it is refused with the loop-end message.
  for (const Case& test : std::vector<Case>{
           {mark1, 4004, "Byte address must not exceed wave's length !"},
           {mark1, 4294967296LL * 1000, "Byte address must not exceed wave's length !"},
           {anchor, 400, "Anchor has to be < loopstart !"},
           {loopEnd, 400, "Loop end has to be > loopstart !"},
           {loopStart, 800, "Loop end has to be > loopstart !"},
       }) {
    prompter_.records.clear();
    const WaveFlags before = document->flags();
    EXPECT_FALSE(document->setFlagByAddress(test.flag, test.address));
    EXPECT_EQ(Messages(), std::vector<std::string>{test.refusal});
    EXPECT_EQ(document->flags(), before);
  }
  EXPECT_TRUE(document->setFlagByAddress(mark1, 4000));  // the end of the data is a place
  // 396 is the last frame address below the loop start, so the anchor fits.
  EXPECT_TRUE(document->setFlagByAddress(anchor, 396));
  // With the mouse: the anchor before the loop, at most ten marks.
  prompter_.records.clear();
  // placeFlag takes file offsets: 44 + 400 is data address 400, the loop start itself, so the
  // anchor cannot go there.
  EXPECT_FALSE(document->placeFlag(FlagKind::Anchor, 44 + 400));
  // Mark 1 is already set, so nine more marks make ten and the next one is refused.
  for (int i = 0; i < 9; ++i) EXPECT_TRUE(document->placeFlag(FlagKind::Mark, 44 + 4 * i));
  EXPECT_FALSE(document->placeFlag(FlagKind::Mark, 44));
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "Can't place anchor, please move left loop-point more to the right.",
                            "Maximum of 10 marks set !"}));
}

TEST_F(WaveDocumentTest, DeleteClearsTheFlagsItRemovesAndMovesTheOnesBehind) {
  // Removing file offsets [100, 200).
  struct Case {
    std::string name;
    WaveFlags before;
    WaveFlags after;
  };
  const auto flags = [](std::int32_t anchor, std::int32_t loopStart, std::int32_t loopEnd,
                        std::int32_t mark) {
    WaveFlags result;
    result.anchor = anchor;
    result.loopStart = loopStart;
    result.loopEnd = loopEnd;
    result.marks[0] = mark;
    return result;
  };
  // Ranges are half open: a flag at 100 goes and one at 200 moves back by the 100 removed bytes. A
  // loop end exactly at 100 stays because its loop lies wholly before the range. A loop start or
  // end inside clears both loop flags.
  const std::vector<Case> cases = {
      {"before stays", flags(60, 64, 96, 96), flags(60, 64, 96, 96)},
      {"at the start goes", flags(100, -1, -1, 100), flags(-1, -1, -1, -1)},
      {"inside goes", flags(150, -1, -1, 196), flags(-1, -1, -1, -1)},
      {"at the end moves", flags(200, 200, 300, 200), flags(100, 100, 200, 100)},
      {"loop end at the start stays", flags(-1, 60, 100, -1), flags(-1, 60, 100, -1)},
      {"loop end inside clears the loop", flags(-1, 60, 150, -1), flags(-1, -1, -1, -1)},
      {"loop start inside clears the loop", flags(-1, 150, 300, -1), flags(-1, -1, -1, -1)},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    WaveFlags changed = test.before;
    FlagsAfterDelete(changed, 100, 200);
    EXPECT_EQ(changed, test.after);
  }
}

TEST_F(WaveDocumentTest, VolumeRoundsItsRemainderAwayFromZeroOnlyAboveOneHalf) {
  struct Case {
    std::int16_t sample;
    std::int32_t percent;
    std::int16_t result;
  };
  // The sample is scaled by (100 + percent) / 100: 5 * 1.10 = 5.5 stays 5, while 51 * 1.01 = 51.51
  // becomes 52. Results clip to the 16-bit range, and -100 percent gives 0.
  for (const Case& test : std::vector<Case>{{100, 10, 110},
                                            {5, 10, 5},       // +0.5 stays
                                            {51, 1, 52},      // +0.51 -> 1
                                            {151, 1, 153},    // +1.51 -> 2
                                            {-151, 1, -153},  // -1.51 -> -2
                                            {-150, 1, -151},  // -1.5 -> -1
                                            {30000, 50, 32767},
                                            {-30000, 50, -32768},
                                            {-32768, -100, 0},
                                            {12345, -100, 0}}) {
    SCOPED_TRACE(std::to_string(test.sample) + " " + std::to_string(test.percent));
    EXPECT_EQ(ChangeVolume(test.sample, test.percent), test.result);
    // The integer and the double overloads must agree on every case.
    EXPECT_EQ(ChangeVolume(test.sample, static_cast<double>(test.percent)), test.result);
  }
}

TEST_F(WaveDocumentTest, VolumeMinusHundredSilencesTheSelectionOnly) {
  const auto samples = Ramp(50000, 1);
  const auto document = Open(Write("quiet.wav", 1, samples));
  ASSERT_NE(document, nullptr);
  // Mono frames take 2 bytes, so this selects samples 1000 up to but not including 45000.
  document->select(44 + 2 * 1000, 44 + 2 * 45000);
  ASSERT_EQ(document->changeVolume(-100), WaveOutcome::Done);
  const auto after = SamplesOf(ReadBytes(document->path()));
  for (std::size_t i = 0; i < after.size(); ++i)
    ASSERT_EQ(after[i], i >= 1000 && i < 45000 ? 0 : samples[i]) << i;
  ExpectOverviewMatchesFile(*document);
}

TEST_F(WaveDocumentTest, AStereoBufferIntoAMonoFileIsHalvedAfterTheQuestion) {
  // Three stereo frames: (100, 300), (-5, -8) and (7, 8).
  const std::vector<std::int16_t> stereo = {100, 300, -5, -8, 7, 8};
  const auto source = Open(Write("stereo.wav", 2, stereo));
  ASSERT_NE(source, nullptr);
  source->select(44, 44 + 12);
  ASSERT_EQ(source->copy(buffer_), WaveOutcome::Done);

  const auto document = Open(Write("mono.wav", 1, {1, 2, 3}));
  ASSERT_NE(document, nullptr);
  // Offset 44 + 2 lies after the first mono sample.
  document->setCursor(44 + 2);
  // The first insert gets No and is cancelled, leaving the buffer stereo; the second insert gets
  // Yes.
  prompter_.answers = {Answer::No, Answer::Yes};
  EXPECT_EQ(document->insert(buffer_), WaveOutcome::Cancelled);
  EXPECT_EQ(buffer_.channels(), 2);
  ASSERT_EQ(document->insert(buffer_), WaveOutcome::Done);
  EXPECT_EQ(prompter_.records.back().text,
            "Current file is mono, but copy buffer is stereo\nConvert buffer to mono ?");
  EXPECT_EQ(prompter_.records.back().caption, "Channel confusion");
  // Each frame becomes the mean of its two samples, rounded toward zero: -13 / 2 = -6.5 gives -6
  // and 15 / 2 = 7.5 gives 7. The three samples go in after sample 1.
  EXPECT_EQ(SamplesOf(ReadBytes(document->path())),
            (std::vector<std::int16_t>{1, 200, -6, 7, 2, 3}));
  // The conversion changes the buffer itself, which now holds 3 mono samples of 2 bytes.
  EXPECT_EQ(buffer_.channels(), 1);
  EXPECT_EQ(buffer_.length(), 6u);
  // And back: a mono buffer into a stereo file doubles each sample.
  prompter_.answers = {Answer::Yes};
  source->setCursor(44);
  ASSERT_EQ(source->insert(buffer_), WaveOutcome::Done);
  EXPECT_EQ(SamplesOf(ReadBytes(source->path())),
            (std::vector<std::int16_t>{200, 200, -6, -6, 7, 7, 100, 300, -5, -8, 7, 8}));
}

// Each operation changes the file; undo gives it back byte for byte, with its flags, selection
// and overview.
TEST_F(WaveDocumentTest, EveryOperationFollowedByUndoGivesBackTheFile) {
  struct Case {
    std::string name;
    std::uint16_t channels;
    std::function<WaveOutcome(WaveDocument&, WaveCopyBuffer&)> run;
  };
  const std::uint32_t kFrames = 100000;  // several blocks of 131072 bytes
  // Writes source.wav with another ramp and copies all its frames into buffer_, giving insert and
  // mix something to add; each case that uses it rewrites the same file.
  const auto copyOf = [&](std::uint16_t channels, std::size_t frames) {
    const fs::path path = Write("source.wav", channels, Ramp(frames, channels, 7));
    auto source = Open(path);
    source->select(44, 44 + static_cast<std::uint32_t>(frames) * 2 * channels);
    EXPECT_EQ(source->copy(buffer_), WaveOutcome::Done);
  };
  const std::vector<Case> cases = {
      {"delete", 2,
       [](WaveDocument& d, WaveCopyBuffer&) {
         // Removes stereo frames 10000 to 69999 of the 100000.
         d.select(44 + 4 * 10000, 44 + 4 * 70000);
         return d.deleteSelection();
       }},
      {"delete to the end", 1,
       [](WaveDocument& d, WaveCopyBuffer&) {
         d.select(44 + 2 * 10, d.dataEnd());
         return d.deleteSelection();
       }},
      {"insert", 2,
       [&](WaveDocument& d, WaveCopyBuffer& b) {
         copyOf(2, 40000);
         d.setCursor(44 + 4 * 333);
         return d.insert(b);
       }},
      {"insert converted at the end", 1,
       [&](WaveDocument& d, WaveCopyBuffer& b) {
         // A stereo buffer into a mono file asks whether to convert, so Yes is queued first.
         copyOf(2, 70000);
         prompter_.answers = {Answer::Yes};
         d.setCursor(d.dataEnd());
         return d.insert(b);
       }},
      {"volume", 2,
       [](WaveDocument& d, WaveCopyBuffer&) {
         d.select(44 + 4 * 5, 44 + 4 * 90000);
         return d.changeVolume(37);
       }},
      {"volume curve", 1,
       [](WaveDocument& d, WaveCopyBuffer&) {
         d.select(44, d.dataEnd());
         return d.changeVolume(VolumeCurve{0, -100, 3});
       }},
      {"mix stretched", 2,
       [&](WaveDocument& d, WaveCopyBuffer& b) {
         copyOf(2, 20000);
         // The 20000-frame buffer goes in at frame 50000, stretched to 70000 frames so that it
         // ends at frame 120000, past the file's 100000 frames, with volumes 50 and -20 for the
         // two channels.
         return d.mix(b, MixPlacement{44 + 4 * 50000, 70000, {50, -20}});
       }},
      {"transform with delay release area", 1,
       [](WaveDocument& d, WaveCopyBuffer&) {
         // The tail runs up to mark 1, at frame 60000.
         d.select(44 + 2 * 1000, 44 + 2 * 2000);
         // A delay of 500 frames makes the effect's output outlast its input.
         DelayEffect delay(500);
         return d.transform(delay, true);
       }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const fs::path path = Write("edited.wav", test.channels, Ramp(kFrames, test.channels));
    const auto original = ReadBytes(path);
    const auto document = Open(path);
    ASSERT_NE(document, nullptr);
    const std::uint32_t frameBytes = document->frameBytes();
    // A mark at frame 60000 and a loop from 20000 to 80000 give each operation flags to move or
    // clear, and undo must bring them back.
    ASSERT_TRUE(document->placeFlag(FlagKind::Mark, 44 + frameBytes * 60000));
    ASSERT_TRUE(document->setFlagByAddress({FlagKind::LoopStart, 0}, frameBytes * 20000));
    ASSERT_TRUE(document->setFlagByAddress({FlagKind::LoopEnd, 0}, frameBytes * 80000));
    const WaveFlags flags = document->flags();
    const auto overview = document->overview().values();

    ASSERT_EQ(test.run(*document, buffer_), WaveOutcome::Done);
    // The operation must change the bytes, and the header must match the new size: the data length
    // is the size minus 44 and the RIFF length the size minus 8.
    EXPECT_NE(ReadBytes(path), original);
    ExpectOverviewMatchesFile(*document);
    const auto changed = ReadBytes(path);
    EXPECT_EQ(changed.size() - 44, document->dataLength());
    WavHeader header;
    ASSERT_TRUE(DecodeWavHeader(changed, header));
    EXPECT_EQ(header.dataLength, changed.size() - 44);
    EXPECT_EQ(header.riffLength, changed.size() - 8);
    // One operation leaves one undo entry; undo takes it, and a second undo has nothing left and
    // is refused.
    ASSERT_EQ(document->undoList().size(), 1u);

    ASSERT_EQ(document->undo(), WaveOutcome::Done);
    EXPECT_TRUE(ReadBytes(path) == original);
    EXPECT_EQ(document->overview().values(), overview);
    EXPECT_EQ(document->flags(), flags);
    EXPECT_TRUE(document->undoList().empty());
    EXPECT_EQ(document->undo(), WaveOutcome::Refused);
  }
}

TEST_F(WaveDocumentTest, TheEleventhOperationDeletesTheOldestUndoFile) {
  // Each volume change acts on the first 100 samples and adds one undo file.
  const auto document = Open(Write("eleven.wav", 1, Ramp(1000, 1)));
  ASSERT_NE(document, nullptr);
  document->select(44, 44 + 200);
  std::vector<fs::path> files;
  for (int i = 0; i < 11; ++i) {
    ASSERT_EQ(document->changeVolume(1), WaveOutcome::Done);
    files.push_back(document->undoList().entries().back().file);
  }
  // The list keeps ten entries, so the 11th change drops the oldest entry and deletes its file.
  EXPECT_EQ(files[0].filename(), "~orvwaundo0");
  EXPECT_EQ(files[10].filename(), "~orvwaundo10");
  EXPECT_FALSE(fs::exists(files[0]));
  for (int i = 1; i < 11; ++i) EXPECT_TRUE(fs::exists(files[i])) << i;
  EXPECT_EQ(document->undoList().size(), 10u);
  // Ten undos empty the list and delete every remaining undo file; the first change can no longer
  // be taken back.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(document->undo(), WaveOutcome::Done);
  EXPECT_EQ(document->undo(), WaveOutcome::Refused);
  for (const fs::path& file : files) EXPECT_FALSE(fs::exists(file));
  // Undone ten times: one volume change is left in the file.
  auto once = Ramp(1000, 1);
  for (std::size_t i = 0; i < 100; ++i) once[i] = ChangeVolume(once[i], 1);
  EXPECT_EQ(SamplesOf(ReadBytes(document->path())), once);
}

// A write that fails (a full disk) or Cancel at any block leaves the file as it was, with no
// undo entry for the operation and the earlier ones still working.
TEST_F(WaveDocumentTest, AnOperationStoppedAtAnyBlockLeavesTheFileAsItWas) {
  struct Case {
    std::string name;
    std::function<WaveOutcome(WaveDocument&, WaveCopyBuffer&)> run;
  };
  const std::vector<Case> cases = {
      {"delete",
       [](WaveDocument& d, WaveCopyBuffer&) {
         d.select(44 + 4 * 10000, 44 + 4 * 50000);
         return d.deleteSelection();
       }},
      {"insert",
       [](WaveDocument& d, WaveCopyBuffer& b) {
         d.setCursor(44 + 4 * 1000);
         return d.insert(b);
       }},
      {"volume",
       [](WaveDocument& d, WaveCopyBuffer&) {
         d.select(44, d.dataEnd());
         return d.changeVolume(-50);
       }},
      {"undo of a delete",
       [](WaveDocument& d, WaveCopyBuffer&) {
         d.select(44 + 4 * 100, 44 + 4 * 80000);
         EXPECT_EQ(d.deleteSelection(), WaveOutcome::Done);
         return WaveOutcome::Done;
       }},
  };
  // The same 100000-frame stereo image is written again before each attempt.
  const auto original = WavImage(2, Ramp(100000, 2));
  // 60000 frames are copied once into buffer_ for the insert case; the source document closes at
  // the end of the block.
  const fs::path source = Write("buffer.wav", 2, Ramp(60000, 2, 3));
  {
    const auto document = Open(source);
    document->select(44, document->dataEnd());
    ASSERT_EQ(document->copy(buffer_), WaveOutcome::Done);
  }
  for (const Case& test : cases) {
    for (const bool cancel : {false, true}) {
      // stopAt counts writes or progress steps from 1 upward, and the loop ends at the first value
      // the operation outlives, so every block boundary gets tried.
      for (int stopAt = 1;; ++stopAt) {
        SCOPED_TRACE(test.name + (cancel ? ": Cancel at block " : ": write failing: ") +
                     std::to_string(stopAt));
        const fs::path path = dir_ / "stopped.wav";
        WriteBytes(path, original);
        auto document = Open(path);
        ASSERT_NE(document, nullptr);
        // An earlier change that undo must still be able to take back.
        document->select(44, 44 + 400);
        // This earlier change gives undo an older entry that must survive the stopped operation.
        ASSERT_EQ(document->changeVolume(10), WaveOutcome::Done);
        const bool undoing = test.name.starts_with("undo");
        // In the undo case the delete runs unhindered first, and the operation that gets stopped
        // is its undo.
        if (undoing) {
          ASSERT_EQ(test.run(*document, buffer_), WaveOutcome::Done);
        }
        const auto before = ReadBytes(path);
        const auto overview = document->overview().values();
        const std::size_t entries = document->undoList().size();
        // Both counters restart, so stopAt counts from the operation under test.
        files_.writes = 0;
        progress_.advances = 0;
        (cancel ? progress_.cancelAt : files_.failAt) = stopAt;
        const WaveOutcome outcome = undoing ? document->undo() : test.run(*document, buffer_);
        // Both stops are disarmed before the checks, so the undos below run to the end.
        files_.failAt = progress_.cancelAt = 0;
        if (outcome == WaveOutcome::Done) break;  // stopped after the last block: nothing to see
        EXPECT_EQ(outcome, cancel ? WaveOutcome::Cancelled : WaveOutcome::Failed);
        // Once stopped, the file bytes, the overview and the number of undo entries are all as
        // they were before the operation.
        ASSERT_TRUE(ReadBytes(path) == before);
        EXPECT_EQ(document->overview().values(), overview);
        EXPECT_EQ(document->undoList().size(), entries);
        while (!document->undoList().empty()) ASSERT_EQ(document->undo(), WaveOutcome::Done);
        ASSERT_TRUE(ReadBytes(path) == original);
        // No undo file is left behind by the stopped operation.
        std::size_t files = 0;
        // Only the copy buffer may remain in the temporary folder.
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(temp_.path())) ++files;
        EXPECT_EQ(files, 1u);  // the copy buffer
      }
    }
  }
}

TEST_F(WaveDocumentTest, AFullDiskRefusesAnInsertBeforeAnythingMoved) {
  const fs::path path = Write("full.wav", 1, Ramp(1000, 1));
  const auto original = ReadBytes(path);
  const auto document = Open(path);
  document->select(44, 244);
  ASSERT_EQ(document->copy(buffer_), WaveOutcome::Done);
  // failReserve makes the space check fail. The insert must give up before its first write and
  // name the file and the system's error text.
  files_.failReserve = true;
  files_.writes = 0;
  EXPECT_EQ(document->insert(buffer_), WaveOutcome::Failed);
  EXPECT_EQ(files_.writes, 0);
  EXPECT_EQ(prompter_.records.back().text, "Can't change full.wav\n\nNo space left on device");
  EXPECT_TRUE(ReadBytes(path) == original);
}

TEST_F(WaveDocumentTest, AFileWithChunksBeforeItsDataIsCopiedBesideIt) {
  // RIFF, a LIST chunk, then fmt and data: the samples start at byte 70.
  const auto plain = WavImage(2, Ramp(500, 2));
  // The first 12 bytes are the RIFF header, and the 26-byte LIST chunk goes between them and the
  // fmt chunk, moving the data from byte 44 to byte 70.
  std::vector<std::uint8_t> image(plain.begin(), plain.begin() + 12);
  const std::vector<std::uint8_t> list = {'L', 'I', 'S', 'T', 18,  0,   0,   0, 'I',
                                          'N', 'F', 'O', 'I', 'N', 'A', 'M', 5, 0,
                                          0,   0,   'h', 'e', 'l', 'l', 'o', 0};
  image.insert(image.end(), list.begin(), list.end());
  image.insert(image.end(), plain.begin() + 12, plain.end());
  const fs::path path = dir_ / "tagged.wav";
  WriteBytes(path, image);

  // Answering No opens nothing and writes no copy.
  prompter_.answers = {Answer::No};
  EXPECT_EQ(Open(path), nullptr);
  EXPECT_FALSE(fs::exists(dir_ / "tagged.canonical.wav"));

  // Answering Yes writes the plain image beside the original and opens that copy, leaving the
  // tagged file as it was.
  prompter_.answers = {Answer::Yes};
  const auto document = Open(path);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->path(), dir_ / "tagged.canonical.wav");
  EXPECT_TRUE(ReadBytes(document->path()) == plain);
  EXPECT_TRUE(ReadBytes(path) == image);
  EXPECT_EQ(prompter_.records.back().text,
            "The sample data of tagged.wav does not start at byte 44:\nother chunks come before "
            "it.\n\nWrite a copy with the plain 44-byte header as\ntagged.canonical.wav\nand open "
            "that one ?\nThe original file is kept.");
}

TEST_F(WaveDocumentTest, NewFileIsSilentWithItsDefaultWaveInfo) {
  const fs::path path = dir_ / "new.wav";
  const auto document = WaveDocument::Create(path, 1, true, Services());
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(progress_.texts.front(), " Creating wave file ...");
  const auto image = ReadBytes(path);
  // The new file holds 5292000 zero samples, which are 2646000 stereo frames, or 60 seconds at
  // 44.1 kHz.
  ASSERT_EQ(image.size(), 44u + 2 * 5292000);
  EXPECT_TRUE(std::all_of(image.begin() + 44, image.end(), [](std::uint8_t b) { return b == 0; }));
  EXPECT_TRUE(ReadBytes(path) == WavImage(2, std::vector<std::int16_t>(2 * 2646000)));
  // The wave info is written at once: lengthId is the data length in bytes, the marks are unset,
  // and quickView holds 2646000 / 300 = 8820 values per channel, as the overview groups do.
  const auto fvi = ReadFviFile(FviPathFor(path));
  ASSERT_TRUE(fvi);
  EXPECT_EQ(fvi->lengthId, 2 * 5292000);
  EXPECT_EQ(fvi->tempo, 120.0);
  EXPECT_EQ(fvi->marks[9], -1);
  EXPECT_EQ(fvi->quickView.size(), 2u * 8820);
  // Its info file has just been written, so nothing counts as changed.
  EXPECT_FALSE(document->waveInfoChanged());
  EXPECT_EQ(document->title(), "Wave editor [new.wav]");

  // A folder cannot be created as a file.
  prompter_.records.clear();
  // A path naming a folder cannot be created, and the attempt shows one message.
  EXPECT_EQ(WaveDocument::Create(dir_, 1, false, Services()), nullptr);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Can't create file."});
}

TEST_F(WaveDocumentTest, SaveSelectionWritesAWaveWithItsOwnWaveInfo) {
  const fs::path path = Write("whole.wav", 1, Ramp(1000, 1));
  const auto document = Open(path);
  ASSERT_TRUE(document->placeFlag(FlagKind::Mark, 44 + 2 * 100));  // outside the part
  ASSERT_TRUE(document->placeFlag(FlagKind::Mark, 44 + 2 * 600));  // inside
  document->select(44 + 2 * 500, 44 + 2 * 700);
  // Saving the selection over the document's own file is refused.
  EXPECT_EQ(document->saveSelection(path), WaveOutcome::Refused);
  EXPECT_EQ(prompter_.records.back().text,
            "Please select another name,\nnot the current wave name !");
  const fs::path part = dir_ / "part.wav";
  ASSERT_EQ(document->saveSelection(part), WaveOutcome::Done);
  const auto samples = Ramp(1000, 1);
  // The part holds samples 500 to 699 with a header of its own.
  EXPECT_TRUE(ReadBytes(part) ==
              WavImage(1, std::vector<std::int16_t>(samples.begin() + 500, samples.begin() + 700)));
  const auto fvi = ReadFviFile(FviPathFor(part));
  ASSERT_TRUE(fvi);
  // The part has 400 data bytes. The mark at sample 100 lies outside it and becomes -1, while the
  // one at 600 becomes sample 100 of the part, offset 44 + 200, keeping its index 1.
  EXPECT_EQ(fvi->lengthId, 400);
  EXPECT_EQ(fvi->marks[0], -1);
  EXPECT_EQ(fvi->marks[1], 44 + 2 * 100);
}

TEST_F(WaveDocumentTest, RenameMovesTheWaveAndItsWaveInfoTogether) {
  const fs::path path = Write("old.wav", 1, Ramp(1000, 1));
  auto document = Open(path);
  ASSERT_TRUE(document->placeFlag(FlagKind::Anchor, 44 + 20));
  // The anchor at file offset 64 reaches the info file before the rename.
  ASSERT_TRUE(document->writeWaveInfo());
  const fs::path taken = Write("taken.wav", 1, {1});
  // An existing target is refused and left unchanged.
  EXPECT_EQ(document->rename(taken), WaveOutcome::Refused);
  EXPECT_TRUE(ReadBytes(taken) == WavImage(1, {1}));
  const fs::path renamed = dir_ / "new name.wav";
  // The wave and its info file move together, and the anchor read back is still file offset 64.
  ASSERT_EQ(document->rename(renamed), WaveOutcome::Done);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(fs::exists(FviPathFor(path)));
  EXPECT_EQ(document->path(), renamed);
  EXPECT_EQ(ReadFviFile(FviPathFor(renamed))->anchor, 64);
  // Still open for editing under the new name.
  document->select(44, 64);
  EXPECT_EQ(document->changeVolume(-100), WaveOutcome::Done);
  EXPECT_EQ(SamplesOf(ReadBytes(renamed))[0], 0);
}

TEST_F(WaveDocumentTest, ClosingAsksToUpdateAChangedWaveInfo) {
  const fs::path path = Write("info.wav", 2, Ramp(1000, 2));
  {
    // No .fvi yet: one is offered on closing, and written on Yes.
    auto document = Open(path);
    prompter_.answers = {Answer::Yes};
    // With no info file on disk, closing counts the info as changed and asks once.
    document->close();
    ASSERT_EQ(prompter_.records.size(), 1u);
    EXPECT_EQ(prompter_.records[0].text,
              "The wave info of info.wav has changed.\nUpdate its .fvi file ?");
    const auto fvi = ReadFviFile(FviPathFor(path));
    ASSERT_TRUE(fvi);
    EXPECT_EQ(fvi->lengthId, 4000);
    // The written info carries the data length and the overview computed from the samples.
    EXPECT_EQ(fvi->quickView, ComputeQuickView(Ramp(1000, 2), 2));
  }
  {
    // Unchanged: no question.
    auto document = Open(path);
    prompter_.records.clear();
    document->close();
    EXPECT_TRUE(prompter_.records.empty());
  }
  {
    // A deletion makes the .fvi stale; No leaves it as it was.
    auto document = Open(path);
    const auto before = ReadBytes(FviPathFor(path));
    document->select(44, 144);
    // Deleting 100 bytes changes the length, so closing asks again, and No keeps the old info file
    // byte for byte.
    ASSERT_EQ(document->deleteSelection(), WaveOutcome::Done);
    prompter_.answers = {Answer::No};
    document->close();
    EXPECT_EQ(prompter_.records.size(), 1u);
    EXPECT_TRUE(ReadBytes(FviPathFor(path)) == before);
  }
}

TEST_F(WaveDocumentTest, DraggingTheFloatingBufferMovesStretchesAndChangesItsVolume) {
  struct Case {
    MixHandle handle;
    std::int64_t delta;
    MixPlacement expected;
  };
  // A stereo buffer of 100 frames at frame 10 (offset 84), at its own length, volume 0 and 0.
  const MixPlacement start{44 + 40, 0, {0, 0}};
  // DragMix gets 4-byte frames and a 100-frame buffer. Zero frames means the buffer's own length,
  // which a move or stretch turns into 100. Moves step 4 bytes per frame and stop at offset 44.
  // Stretches shrink to at least 1 frame, and a left stretch keeps the end at frame 110. Each
  // volume handle adds delta on its own channel, a Down handle negates it, and volume stops at
  // -100.
  for (const Case& test : std::vector<Case>{
           {MixHandle::Nothing, 5, {84, 0, {0, 0}}},
           {MixHandle::Moving, 5, {104, 100, {0, 0}}},
           {MixHandle::Moving, -50, {44, 100, {0, 0}}},
           {MixHandle::StretchLeft, -4, {68, 104, {0, 0}}},
           {MixHandle::StretchLeft, 500, {44 + 4 * 109, 1, {0, 0}}},
           {MixHandle::StretchRight, 20, {84, 120, {0, 0}}},
           {MixHandle::StretchRight, -200, {84, 1, {0, 0}}},
           {MixHandle::VolumeUp1, 30, {84, 0, {30, 0}}},
           {MixHandle::VolumeDown1, 30, {84, 0, {-30, 0}}},
           {MixHandle::VolumeDown2, -30, {84, 0, {0, 30}}},
           {MixHandle::VolumeUp2, -300, {84, 0, {0, -100}}},
       }) {
    SCOPED_TRACE(std::string(MixHandleName(test.handle)) + " " + std::to_string(test.delta));
    const MixPlacement placed = DragMix(start, test.handle, test.delta, 4, 100);
    EXPECT_EQ(placed.offset, test.expected.offset);
    EXPECT_EQ(placed.frames, test.expected.frames);
    EXPECT_EQ(placed.volumePercent[0], test.expected.volumePercent[0]);
    EXPECT_EQ(placed.volumePercent[1], test.expected.volumePercent[1]);
  }
  EXPECT_EQ(MixHandleName(MixHandle::VolumeDown2), "voluming -2");
}

// Mixing adds the buffer, stretched and at its volume per channel, clipped to 16 bits.
TEST_F(WaveDocumentTest, MixAddsTheStretchedBufferAtItsVolume) {
  // A buffer of two stereo frames, (100, 1000) and (200, 2000), and a target of four frames of 1
  // followed by a frame of 32000.
  const auto source = Open(Write("buffer.wav", 2, {100, 1000, 200, 2000}));
  source->select(44, source->dataEnd());
  ASSERT_EQ(source->copy(buffer_), WaveOutcome::Done);
  const auto document = Open(Write("target.wav", 2, {1, 1, 1, 1, 1, 1, 1, 1, 32000, 32000}));
  // Placed at frame 1 over 4 frames, the first mixed frame is 1 + 2 * 100 = 201 and 1 + 1000 / 2 =
  // 501. The last is 32000 + 400 = 32400 and 32000 + 1000 = 33000, which clips to 32767.
  ASSERT_EQ(document->mix(buffer_, MixPlacement{44 + 4 * 1, 4, {100, -50}}), WaveOutcome::Done);
  // Stretched to 4 frames: 100, 133, 167, 200 (left doubled), 1000 .. 2000 (right halved).
  EXPECT_EQ(SamplesOf(ReadBytes(document->path())),
            (std::vector<std::int16_t>{1, 1, 201, 501, 267, 668, 335, 835, 32400, 32767}));
}

}  // namespace
}  // namespace davuvi::testing
