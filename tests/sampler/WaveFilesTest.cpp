// .wav reading and writing, wave info (.fvi), OpenWaveInfo and the wave editor's open checks.

#include <gtest/gtest.h>

#include <bit>
#include <functional>

#include "sampler/OpenWaveInfo.h"
#include "sampler/SamplerTestFiles.h"
#include "sampler/WavFile.h"
#include "sampler/WaveEditorOpenCheck.h"
#include "sampler/WaveInfoFile.h"

namespace davuvi {
namespace {

using testing::ReadBytes;
using testing::SamplerFolder;
using testing::WriteBytes;
using testing::WriteSample;

// Little-endian 32-bit value at a byte offset; the top byte is widened before the shift so that a
// value of 0x80 or more does not overflow int.
std::uint32_t Le32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t(bytes[at + 3]) << 24;
}

// A 44-byte header of a mono file with dataLength bytes, changed by edit.
std::vector<std::uint8_t> Header(std::uint32_t dataLength,
                                 const std::function<void(WavHeader&)>& edit = {}) {
  // Mono header; edit runs before encoding, so the bytes carry the changed field, and an empty
  // edit leaves it as made.
  WavHeader header = MakeWavHeader(1, dataLength);
  if (edit) edit(header);
  const auto bytes = EncodeWavHeader(header);
  return {bytes.begin(), bytes.end()};
}

// Appends zero bytes; the header's data length may differ from dataBytes on purpose, to make cut
// or padded files.
std::vector<std::uint8_t> WithData(std::vector<std::uint8_t> header, std::size_t dataBytes) {
  header.resize(header.size() + dataBytes, 0);
  return header;
}

TEST(WavFile, WritesTheCanonicalHeaderAndReadsTheSamplesBack) {
  SamplerFolder folder;
  const std::vector<std::int16_t> samples = {0, -1, 32767, -32768, 1234, -1234};
  ASSERT_TRUE(WriteWavFile(folder / "s.wav", 2, samples).ok());

  const auto bytes = ReadBytes(folder / "s.wav");
  // 44-byte header plus six samples of 2 bytes each.
  ASSERT_EQ(bytes.size(), 44u + 12u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  // RIFF length is the data length plus the 36 header bytes after the RIFF tag and length field.
  EXPECT_EQ(Le32(bytes, 4), 12u + 36u);
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(Le32(bytes, 16), 16u);
  EXPECT_EQ(Le32(bytes, 20), 1u | 2u << 16);  // PCM, 2 channels
  EXPECT_EQ(Le32(bytes, 24), 44100u);
  // Byte rate 176400 = 44100 frames × 2 channels × 2 bytes.
  EXPECT_EQ(Le32(bytes, 28), 176400u);
  EXPECT_EQ(Le32(bytes, 32), 4u | 16u << 16);  // block align, bits
  EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
  EXPECT_EQ(Le32(bytes, 40), 12u);
  // Data starts at 44 with sample 0; bytes 46–51 are -1, 32767 and -32768 in little-endian order.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 46, bytes.begin() + 52),
            (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x80}));

  const WavFileData read = ReadWavFile(folder / "s.wav");
  ASSERT_EQ(read.error, WavReadError::None);
  EXPECT_EQ(read.header.channels, 2);
  EXPECT_EQ(read.samples, samples);

  // Streaming reads by file offset; a read at the end gives what is left.
  WavFileReader reader(folder / "s.wav");
  std::array<std::uint8_t, 4> chunk{};
  // Offset 48 is sample 2, so the four bytes are samples 2 and 3.
  EXPECT_EQ(reader.readAt(48, chunk), 4u);
  EXPECT_EQ(chunk, (std::array<std::uint8_t, 4>{0xFF, 0x7F, 0x00, 0x80}));
  // The file is 56 bytes long, so only sample 5's two bytes remain at 54.
  EXPECT_EQ(reader.readAt(54, chunk), 2u);
  // Past the end nothing is read.
  EXPECT_EQ(reader.readAt(100, chunk), 0u);
}

TEST(WavFile, ReadingRefusesFilesOfAnotherKind) {
  SamplerFolder folder;
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    WavReadError error;
  } cases[] = {
      {"8bit", WithData(Header(4, [](WavHeader& h) { h.bitsPerSample = 8; }), 4),
       WavReadError::NotSupported},
      {"48k", WithData(Header(4, [](WavHeader& h) { h.samplesPerSecond = 48000; }), 4),
       WavReadError::NotSupported},
      {"3ch", WithData(Header(6, [](WavHeader& h) { h.channels = 3; }), 6),
       WavReadError::NotSupported},
      {"short", {'R', 'I', 'F', 'F', 0, 0, 0, 0}, WavReadError::NotAWave},
  };
  // Each case is written under its own name, so every read sees only its own bytes.
  for (const auto& c : cases) {
    WriteBytes(folder / c.name, c.bytes);
    EXPECT_EQ(ReadWavFile(folder / c.name).error, c.error) << c.name;
  }
  EXPECT_EQ(ReadWavFile(folder / "missing").error, WavReadError::CannotOpen);

  // A file shorter than its header says gives the samples it holds.
  WriteBytes(folder / "cut.wav", WithData(Header(100), 6));
  const WavFileData cut = ReadWavFile(folder / "cut.wav");
  EXPECT_EQ(cut.error, WavReadError::None);
  EXPECT_EQ(cut.samples.size(), 3u);
}

TEST(OpenWaveInfo, FailureTexts) {
  SamplerFolder folder;
  WriteBytes(folder / "48k.wav",
             WithData(Header(4, [](WavHeader& h) { h.samplesPerSecond = 48000; }), 4));
  WriteBytes(folder / "8bit.wav",
             WithData(Header(4, [](WavHeader& h) { h.bitsPerSample = 8; }), 4));
  // The long text names the folder that relative names are looked up in, so the expectation is
  // built from it.
  const std::string dir = folder.path().string();
  const std::string absent = (folder / "absent.wav").string();
  const struct {
    std::string name;
    std::string text;
  } cases[] = {
      {"48k.wav",
       "Can't use wave file 48k.wav\n\nMIDI Davuvi only supports 44.1 kHz / 16 bit WAV files"},
      {"8bit.wav",
       "Can't use wave file 8bit.wav\n\nMIDI Davuvi only supports 44.1 kHz / 16 bit WAV files"},
      {"absent.wav",
       "Can't open wave file absent.wav\n\nBecause you didn't specify a path,\nMIDI Davuvi uses "
       "the "
       "current directory : \n\n" +
           dir +
           "\n\nThis is your last used MIDI file directory.\nTo change the search directory used "
           "in 'play mode'\nfor non-path wave names please save your MIDI file\nto the "
           "appropriate directory, or open it there."},
      {absent, "Can't open wave file " + absent},
  };
  for (const auto& c : cases) {
    const WaveInfoResult result = OpenWaveInfo(c.name, folder.path());
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_EQ(result.error, c.text);
  }
}

TEST(OpenWaveInfo, UsesTheFviOnlyWhileItFitsTheWave) {
  SamplerFolder folder;
  WriteSample(folder / "a.wav", {.type = 1, .key = 67, .samples = 500, .relativeVolume = 20});
  WaveInfoResult result = OpenWaveInfo("a.wav", folder.path());
  ASSERT_TRUE(result.ok) << result.error;
  // 500 mono samples of 2 bytes.
  EXPECT_EQ(result.info.dataLength, 1000u);
  EXPECT_EQ(result.info.fvi.key, 67);
  EXPECT_EQ(result.info.fvi.relativeVolume, 20);
  EXPECT_EQ(result.info.path, folder / "a.wav");

  // Changed elsewhere: the .fvi is stale and a new one stands in for it.
  ASSERT_TRUE(WriteWavFile(folder / "a.wav", 1, testing::Ramp(600)).ok());
  result = OpenWaveInfo("a.wav", folder.path());
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.info.fvi, FviContents{});

  // A .fvi without a length identifier is taken as it is; a file that is no .fvi is not.
  FviContents unbound;
  unbound.key = 50;
  ASSERT_TRUE(WriteFviFile(FviPathFor(folder / "a.wav"), unbound).ok());
  // A default FviContents carries no length identifier, so its key is kept for any wave.
  EXPECT_EQ(OpenWaveInfo("a.wav", folder.path()).info.fvi.key, 50);
  // 200 'x' bytes lack the "fvi" tag, so a default FviContents comes back.
  testing::WriteText(FviPathFor(folder / "a.wav"), std::string(200, 'x'));
  EXPECT_EQ(OpenWaveInfo("a.wav", folder.path()).info.fvi, FviContents{});
}

TEST(OpenWaveInfo, CacheAnswersKnownNamesAndHoldsAHundred) {
  SamplerFolder folder;
  WriteSample(folder / "a.wav");
  WaveInfoCache cache;
  // 101 names of the same file: "a.wav", "./a.wav", "././a.wav" ...
  std::vector<std::string> names;
  // kEntries + 1 spellings of one file; each is a different string, so each takes its own cache
  // entry.
  for (int i = 0; i <= WaveInfoCache::kEntries; ++i) {
    std::string name;
    for (int j = 0; j < i; ++j) name += "./";
    names.push_back(name + "a.wav");
    ASSERT_TRUE(OpenWaveInfo(names.back(), folder.path(), &cache).ok);
  }
  // With the file gone, only answers held in the cache can succeed.
  std::filesystem::remove(folder / "a.wav");
  EXPECT_TRUE(OpenWaveInfo(names[0], folder.path(), &cache).ok);
  EXPECT_TRUE(OpenWaveInfo(names[99], folder.path(), &cache).ok);
  // The last name found the cache full, so it was not kept.
  EXPECT_FALSE(OpenWaveInfo(names[100], folder.path(), &cache).ok);  // the cache was full
  EXPECT_FALSE(OpenWaveInfo(names[0], folder.path()).ok);            // without the cache
  // After clear even the first name has to go to the disk and fails.
  cache.clear();
  EXPECT_FALSE(OpenWaveInfo(names[0], folder.path(), &cache).ok);
}

TEST(WaveEditorOpenCheck, RefusesOrWarnsByTheHeader) {
  const struct {
    const char* what;
    std::vector<std::uint8_t> header;
    std::uint64_t fileLength;
    std::string error;
    std::vector<std::string> warnings;
    std::uint32_t dataLength;
  } cases[] = {
      {"sound", Header(100), 144, "", {}, 100},
      {"RIFF 100 too large",
       Header(100, [](WavHeader& h) { h.riffLength += 100; }),
       144,
       "",
       {"Waveheader corrupt (RIFF chunk length identifier)."},
       100},
      {"RIFF and file disagree",
       Header(100),
       120,
       "",
       {"Waveheader corrupt (RIFF chunk length identifier).",
        "Waveheader corrupt (Data subchunk length identifier)."},
       76},
      {"data chunk",
       Header(100, [](WavHeader& h) { h.dataLength = 50; }),
       144,
       "",
       {"Waveheader corrupt (Data subchunk length identifier)."},
       100},
      {"3 channels",
       Header(100, [](WavHeader& h) { h.channels = 3; }),
       144,
       "Waveheader says this file has 3 channels.\nOnly 1 or 2 are allowed in MIDI Davuvi.",
       {},
       0},
      {"0 channels",
       Header(100, [](WavHeader& h) { h.channels = 0; }),
       144,
       "Waveheader says this file has 0 channels.\nOnly 1 or 2 are allowed in MIDI Davuvi.",
       {},
       0},
      {"8 bit, 22 kHz",
       Header(100,
              [](WavHeader& h) {
                h.bitsPerSample = 8;
                h.samplesPerSecond = 22050;
              }),
       144,
       "No 16 bit wave file !",
       {},
       0},
      {"22 kHz",
       Header(100, [](WavHeader& h) { h.samplesPerSecond = 22050; }),
       144,
       "No 44.1 kHz file !",
       {},
       0},
      {"no header", {}, 10, "No 16 bit wave file !", {}, 0},
  };
  for (const auto& c : cases) {
    const WaveEditorOpenCheck check = CheckWaveForEditor(c.header, c.fileLength);
    EXPECT_EQ(check.ok, c.error.empty()) << c.what;
    EXPECT_EQ(check.error, c.error) << c.what;
    EXPECT_EQ(check.warnings, c.warnings) << c.what;
    // The data length is compared only for files that pass.
    if (check.ok) {
      EXPECT_EQ(check.dataLength, c.dataLength) << c.what;
    }
  }
}

TEST(WaveInfoFile, EveryFieldAtItsOffsetAndBackByteForByte) {
  FviContents fvi;
  fvi.relativeVolume = -25;
  fvi.reserved7 = 0x11223344;
  fvi.reserved11 = -5;
  fvi.type = 2;
  fvi.key = 38;
  fvi.tempoNumerator = 3;
  fvi.marks = {44, 48, 52, 56, 60, 64, 68, 72, 76, -1};
  fvi.anchor = 80;
  fvi.loopStart = 84;
  fvi.loopEnd = 1000;
  fvi.comment = "kick" + std::string(36, ' ');
  fvi.lengthId = 956;
  fvi.checkBox = 1;
  fvi.quickView = {7, 8, 9, 10};
  fvi.tempo = 97.5;

  const auto bytes = EncodeFvi(fvi);
  // 131 bytes of fixed fields, four quickView values of 4 bytes, and the 8-byte tempo.
  ASSERT_EQ(bytes.size(), 131u + 16u + 8u);
  const struct {
    std::size_t offset;
    std::uint32_t value;
  } fields[] = {{3, std::uint32_t(-25)},
                {7, 0x11223344},
                {11, std::uint32_t(-5)},
                {15, 2},
                {19, 38},
                {23, 3},
                {27, 4},
                {31, 44},
                {67, std::uint32_t(-1)},
                {71, 80},
                {75, 84},
                {79, 1000},
                {123, 956},
                {127, 1},
                {131, 7},
                {143, 10}};
  for (const auto& field : fields)
    EXPECT_EQ(Le32(bytes, field.offset), field.value) << "offset " << field.offset;
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "fvi");
  EXPECT_EQ(std::string(bytes.begin() + 83, bytes.begin() + 123), fvi.comment);
  std::uint64_t tempoBits = 0;
  // The tempo double is rebuilt from its eight little-endian bytes and compared bit for bit.
  for (int i = 0; i < 8; ++i) tempoBits |= std::uint64_t(bytes[147 + i]) << (8 * i);
  EXPECT_EQ(std::bit_cast<double>(tempoBits), 97.5);

  SamplerFolder folder;
  ASSERT_TRUE(WriteFviFile(folder / "k.wav.fvi", fvi).ok());
  const auto read = ReadFviFile(folder / "k.wav.fvi");
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, fvi);
  // Re-encoding what was read gives the file's exact bytes.
  EXPECT_EQ(EncodeFvi(*read), ReadBytes(folder / "k.wav.fvi"));

  // Only quarter-note tempos exist: a stored denominator reads as 4.
  fvi.tempoDenominator = 8;
  // The encoded denominator of 8 decodes as 4.
  EXPECT_EQ(DecodeFvi(EncodeFvi(fvi))->tempoDenominator, 4);
}

TEST(WaveInfoFile, ShortOrForeignFiles) {
  auto bytes = EncodeFvi(FviContents{});
  bytes.resize(kFviHeadSize);  // up to the length identifier only
  // A file cut at kFviHeadSize still decodes, with tempo 120 and no quickView.
  const auto head = DecodeFvi(bytes);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->tempo, 120.0);
  EXPECT_TRUE(head->quickView.empty());
  bytes.pop_back();
  // One byte less than the head fails.
  EXPECT_FALSE(DecodeFvi(bytes));
  bytes = EncodeFvi(FviContents{});
  // Changing the third tag byte makes the file foreign.
  bytes[2] = 'x';
  EXPECT_FALSE(DecodeFvi(bytes));
}

TEST(WaveInfoFile, QuickViewIsTheMeanLoudnessOf300Frames) {
  std::vector<std::int16_t> mono;
  // Alternating 10 and -20 over 300 frames: the mean magnitude is (150 × 10 + 150 × 20) / 300 =
  // 15.
  for (int i = 0; i < 300; ++i) mono.push_back(i % 2 ? -20 : 10);
  mono.push_back(-7);  // a shorter last block
  EXPECT_EQ(ComputeQuickView(mono, 1), (std::vector<std::int32_t>{15, 7}));
  // The magnitude of -32768 is 32768, which needs the int32 result.
  EXPECT_EQ(ComputeQuickView(std::vector<std::int16_t>{-32768}, 1),
            (std::vector<std::int32_t>{32768}));
  // Stereo: left then right per block; the mean is truncated.
  EXPECT_EQ(ComputeQuickView(std::vector<std::int16_t>{100, -1, -300, 0}, 2),
            (std::vector<std::int32_t>{200, 0}));
  // 1200 values are 600 stereo frames, two blocks of two sides each.
  EXPECT_EQ(ComputeQuickView(std::vector<std::int16_t>(1200, 1), 2).size(), 4u);

  const FviContents fresh = NewFviFor(mono, 1);
  // 301 mono samples give 602, the data length in bytes.
  EXPECT_EQ(fresh.lengthId, 602);
  EXPECT_EQ(fresh.quickView, (std::vector<std::int32_t>{15, 7}));
  EXPECT_EQ(fresh.tempo, 120.0);
  EXPECT_EQ(fresh.tempoNumerator, 4);
  EXPECT_EQ(fresh.type, 0);
  EXPECT_EQ(fresh.anchor, -1);
  EXPECT_EQ(fresh.comment, std::string(40, ' '));
}

}  // namespace
}  // namespace davuvi
