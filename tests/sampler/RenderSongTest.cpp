// Songs rendered as davuvi-cli render renders them: played through the output path into the
// Virtual Sampler on a virtual clock. Program changes and drum parts take effect at their ticks,
// every sample file of a group plays, drum one-shots ring on, muted tracks stay silent, WaveOn
// anchors apply without a group, Sustain holds, a General MIDI song plays each program from its
// own samples through the demo kit, and files the sampler cannot play are refused with a message
// and play nothing.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "demokit/DemoKit.h"
#include "demokit/GmSong.h"
#include "playback/ModeMessages.h"
#include "playback/PartMode.h"
#include "sampler/ReadInstrumentGroup.h"
#include "sampler/SamplerTestFiles.h"
#include "sampler/SongRenderer.h"
#include "song/Song.h"
#include "support/ScriptedPrompter.h"
#include "support/SignalMeasures.h"

namespace davuvi {
namespace {

using testing::IgrImage;
using testing::SamplerFolder;
using testing::WriteSine;

constexpr std::uint32_t kBeat = 120;  // ticks; 500 ms at 120 bpm
// Frames of one beat at 44100 frames per second (500 ms), so beat n of the rendered output starts
// at frame n * 22050.
constexpr int kBeatFrames = 22050;

// What one render yields: the outcome SongRenderer reports, the output file read back, and the
// records gathered while reading the group and while playing.
struct Rendered {
  RenderOutcome outcome;
  std::vector<std::int16_t> samples;  // interleaved, from the start tick
  std::vector<std::string> played;    // "channel program key sample-file-name" per voice
  std::vector<std::string> prompts;   // what reading the group put to the user
};

// A temporary sampler folder with the song, settings and channel routing that go to SongRenderer;
// tests build the song through note, event and sysex, then call render, and may change the song
// and render again into the same folder.
struct SongRig {
  SamplerFolder folder;
  Song song;
  Settings settings;
  std::array<bool, 16> routed{};

  // The channel (index 0 to 15) is ORed into the NoteOn type as in a MIDI status byte, and key and
  // velocity are narrowed to bytes, so callers pass MIDI-range values.
  void note(int track, std::uint32_t tick, int channel, int key, std::uint32_t length,
            int velocity = 100) {
    song.track(track).insertSorted(MakeChannelEvent(
        tick, static_cast<std::uint8_t>(EventType::NoteOn | channel),
        static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(velocity), length));
  }
  // Any two-byte channel event, such as a program change or a controller, with the channel ORed
  // into the type the same way.
  void event(int track, std::uint32_t tick, int type, int channel, int data1, int data2 = 0) {
    song.track(track).insertSorted(MakeChannelEvent(tick, static_cast<std::uint8_t>(type | channel),
                                                    static_cast<std::uint8_t>(data1),
                                                    static_cast<std::uint8_t>(data2)));
  }
  // The message is passed with its leading byte and that first byte is dropped before the event is
  // made, so kGsReset, kXgSystemOn and PartModeMessage can be passed whole.
  void sysex(int track, std::uint32_t tick, const std::vector<std::uint8_t>& withF0) {
    song.track(track).insertSorted(MakeSysexEvent(tick, std::span(withF0).subspan(1)));
  }

  // Writes the group text, if there is any, to g.igr and reads it back, then renders the song from
  // tick 0 to endTick into the output file and reads that file back.
  Rendered render(const std::string& igr = {}, std::uint32_t endTick = 0,
                  const std::string& output = "out.wav") {
    Rendered rendered;
    std::shared_ptr<const InstrumentGroup> group;
    // An empty igr leaves group null, so the song renders with no instrument group at all.
    if (!igr.empty()) {
      testing::WriteText(folder / "g.igr", igr);
      testing::ScriptedPrompter prompter;
      auto read = ReadInstrumentGroup(folder / "g.igr", prompter);
      for (const auto& record : prompter.records) rendered.prompts.push_back(record.text);
      // Only a successful read becomes the group; the prompts are kept in both cases, so a test
      // can check why files were skipped.
      if (read) group = std::make_shared<const InstrumentGroup>(std::move(*read));
    }
    // With no end given, the render runs four beats past the latest event. For example, a last
    // event at tick 1200 gives an endTick of 1680, so sounds still ringing after that event are
    // captured.
    if (endTick == 0)
      for (const Track& track : song.tracks)
        for (const Event& event : track.events())
          endTick = std::max(endTick, event.tick + kBeat * 4);
    RenderSetup setup;
    setup.routed = routed;
    setup.songDirectory = folder.path();
    setup.output = folder / output;
    setup.endTick = endTick;
    SongRenderer renderer(song, group, setup, settings);
    // Only the sample's file name is kept, so the expected strings do not depend on the temporary
    // folder's path.
    renderer.sampler().voices().setVoiceObserver(
        [&](int channel, int program, int key, const std::string& sample) {
          rendered.played.push_back(std::to_string(channel) + " " + std::to_string(program) + " " +
                                    std::to_string(key) + " " +
                                    std::filesystem::path(sample).filename().string());
        });
    rendered.outcome = renderer.run(0);
    // The output is read back even when the render failed; the tests that expect a failure look
    // only at the outcome.
    const WavFileData wav = ReadWavFile(setup.output);
    rendered.samples = wav.samples;
    return rendered;
  }
};

// The strongest frequency of the left side over 32768 frames from a frame on.
double PeakHz(const Rendered& rendered, std::size_t first) {
  // Callers start the window 2000 frames after a note's beat, so it begins after the note has
  // started.
  return testing::MeasureTone(testing::Channel(rendered.samples, first, testing::kSnrFrames))
      .peakHz;
}
// RMS of the left channel over a number of frames; the tests treat above 1000 as sounding and
// below 1 as silent.
double RmsOf(const Rendered& rendered, std::size_t first, std::size_t frames) {
  return testing::Rms(testing::Channel(rendered.samples, first, frames));
}

TEST(RenderSong, ProgramChangesAndDrumPartsTakeEffectAtTheirTicks) {
  SongRig rig;
  WriteSine(rig.folder / "low.wav", {.hz = 300.0, .key = 60, .looped = true});
  WriteSine(rig.folder / "high.wav", {.hz = 600.0, .key = 60, .looped = true});
  // 88200 frames is enough to cover the window measured after beat 9. That window spans frames
  // 200450 to 233218, while the sample runs from 198450 to 286650.
  WriteSine(rig.folder / "drum.wav", {.hz = 1200.0, .frames = 88200, .type = 2});
  // Program 0 plays low.wav, program 1 plays high.wav, and drum key 60 plays drum.wav; low and
  // high are keyed at 60, so note 60 plays them at their written 300 and 600 Hz.
  const std::string igr = IgrImage({{0, "low.wav"}, {1, "high.wav"}}, {{60, "drum.wav"}});
  // GS: channel 1 plays program 0, then program 1, then, made a drum part, the drum.
  rig.sysex(0, 0, std::vector<std::uint8_t>(kGsReset.begin(), kGsReset.end()));
  // Only channel 1 (index 0) is routed to the sampler.
  rig.routed[0] = true;
  // Notes fall at beats 1, 5 and 9, each three beats long. Each one therefore ends by the change
  // at beat 4 or 8 that comes after it.
  for (int bar = 0; bar < 3; ++bar) rig.note(1, (1 + 4 * bar) * kBeat, 0, 60, 3 * kBeat);
  rig.event(1, 4 * kBeat, EventType::ProgChg, 0, 1);
  rig.sysex(1, 8 * kBeat, PartModeMessage(DeviceMode::GS, 0, 1));
  const Rendered gs = rig.render(igr);
  ASSERT_TRUE(gs.outcome.result.ok) << gs.outcome.result.error;
  // Beat 1 plus 2000 is frame 24050, well before the program change at beat 4 (frame 88200).
  EXPECT_NEAR(PeakHz(gs, 1 * kBeatFrames + 2000), 300.0, 1.0);
  EXPECT_NEAR(PeakHz(gs, 5 * kBeatFrames + 2000), 600.0, 2.0);
  EXPECT_NEAR(PeakHz(gs, 9 * kBeatFrames + 2000), 1200.0, 3.0);

  // XG: bank 127 before a program change makes the channel a drum part.
  SongRig xg;
  WriteSine(xg.folder / "low.wav", {.hz = 300.0, .key = 60, .looped = true});
  WriteSine(xg.folder / "drum.wav", {.hz = 1200.0, .frames = 88200, .type = 2});
  xg.sysex(0, 0, std::vector<std::uint8_t>(kXgSystemOn.begin(), kXgSystemOn.end()));
  xg.routed[0] = true;
  xg.note(1, kBeat, 0, 60, 3 * kBeat);
  xg.event(1, 4 * kBeat, EventType::ContrChg, 0, ControllerIndex::kBankMsb, 127);
  xg.event(1, 4 * kBeat, EventType::ProgChg, 0, 0);
  // This second note at beat 5 follows the bank and program change at beat 4, so it must play
  // drum.wav at 1200 Hz.
  xg.note(1, 5 * kBeat, 0, 60, 3 * kBeat);
  const Rendered drums = xg.render(IgrImage({{0, "low.wav"}}, {{60, "drum.wav"}}));
  ASSERT_TRUE(drums.outcome.result.ok) << drums.outcome.result.error;
  EXPECT_NEAR(PeakHz(drums, 1 * kBeatFrames + 2000), 300.0, 1.0);
  EXPECT_NEAR(PeakHz(drums, 5 * kBeatFrames + 2000), 1200.0, 3.0);
}

TEST(RenderSong, EverySampleFileOfTheGroupPlays) {
  // 110 programs, each with a sample of its own: more files than the wave-info cache holds.
  SongRig rig;
  std::vector<std::pair<int, std::string>> programs;
  for (int program = 0; program < 110; ++program) {
    const std::string name = std::string("p").append(std::to_string(program)).append(".wav");
    // Each sample is 4410 frames (100 ms), shorter than the half-beat note that plays it.
    WriteSine(rig.folder / name, {.frames = 4410});
    programs.emplace_back(program, name);
    // Program change n and its note share the tick of beat n.
    rig.event(1, static_cast<std::uint32_t>(program) * kBeat, EventType::ProgChg, 0, program);
    rig.note(1, static_cast<std::uint32_t>(program) * kBeat, 0, 60, kBeat / 2);
  }
  rig.routed[0] = true;
  const Rendered rendered = rig.render(IgrImage(programs));
  ASSERT_TRUE(rendered.outcome.result.ok);
  // One voice per note, recorded in start order, so entry n must be program n playing its own
  // file.
  ASSERT_EQ(rendered.played.size(), 110u);
  for (int program = 0; program < 110; ++program) {
    EXPECT_EQ(rendered.played[static_cast<std::size_t>(program)],
              std::string("0 ")
                  .append(std::to_string(program))
                  .append(" 60 p")
                  .append(std::to_string(program))
                  .append(".wav"));
    // 2000 frames from 100 frames into each beat must sound, which shows that every file really
    // played.
    EXPECT_GT(RmsOf(rendered, static_cast<std::size_t>(program) * kBeatFrames + 100, 2000), 1000)
        << program;
  }
}

TEST(RenderSong, DrumOneShotsRingPastTheEndOfTheirNote) {
  SongRig rig;
  WriteSine(rig.folder / "cymbal.wav", {.hz = 2000.0, .frames = 26460, .type = 2});  // 0.6 s
  // Only channel 10 (index 9) is routed; key 49 is looked up in the drum map.
  rig.routed[9] = true;
  rig.note(1, kBeat, 9, 49, 1);  // one tick: 4 ms
  const Rendered rendered = rig.render(IgrImage({}, {{49, "cymbal.wav"}}));
  // The note starts at frame 22050 and the 26460-frame sample runs to frame 48510. The window at
  // 42050 therefore lies inside the sample and the one at 49050 lies after it.
  ASSERT_TRUE(rendered.outcome.result.ok);
  EXPECT_GT(RmsOf(rendered, kBeatFrames + 20000, 2000), 1000.0);  // 450 ms in
  EXPECT_LT(RmsOf(rendered, kBeatFrames + 27000, 2000), 1.0);     // after its end
}

TEST(RenderSong, MutedTracksAreNotRendered) {
  SongRig rig;
  WriteSine(rig.folder / "s.wav", {.hz = 441.0, .key = 60, .looped = true});
  // A one-second wave that the WaveOn on track 2 starts at beat 4 on channel index 0.
  WriteSine(rig.folder / "wave.wav", {.hz = 882.0, .frames = 44100, .type = 0});
  rig.routed[0] = true;
  rig.note(1, 0, 0, 60, 2 * kBeat);
  rig.song.track(2).insertSorted(
      MakeWaveOnEvent(4 * kBeat, 0, (rig.folder / "wave.wav").string(), 100, 1.0, 0xFFFFFFFF));
  const std::string igr = IgrImage({{0, "s.wav"}});
  // Both tracks sound: the note from frame 0 and the wave from beat 4 (frame 88200).
  const Rendered both = rig.render(igr);
  EXPECT_GT(RmsOf(both, 1000, 2000), 1000.0);
  EXPECT_GT(RmsOf(both, 4 * kBeatFrames + 1000, 2000), 1000.0);
  rig.song.track(1).muted = true;
  rig.song.track(2).muted = true;
  // With every sounding track muted, the outcome reports nothing to render.
  const Rendered muted = rig.render(igr);
  EXPECT_FALSE(muted.outcome.somethingToRender);
  rig.song.track(1).muted = false;
  // Only the WaveOn track is muted: the note sounds and beat 4 stays silent.
  const Rendered notesOnly = rig.render(igr);
  EXPECT_GT(RmsOf(notesOnly, 1000, 2000), 1000.0);
  EXPECT_LT(RmsOf(notesOnly, 4 * kBeatFrames + 1000, 2000), 1.0);
}

// A wave silent for its first 100 ms, then loud; its anchor marks where the sound begins.
void WriteAnchored(const std::filesystem::path& path, int type) {
  // One second of mono samples, zero for the first 4410 frames (100 ms) and then a constant 10000.
  std::vector<std::int16_t> samples(44100, 0);
  for (std::size_t i = 4410; i < samples.size(); ++i) samples[i] = 10000;
  ASSERT_TRUE(WriteWavFile(path, 1, samples).ok());
  FviContents fvi = NewFviFor(samples, 1);
  fvi.type = type;
  fvi.key = 60;
  // The anchor is a byte offset: 44 header bytes plus 2 bytes for each of the 4410 mono frames,
  // which is byte 8864, where the loud part begins.
  fvi.anchor = 44 + 2 * 4410;
  ASSERT_TRUE(WriteFviFile(FviPathFor(path), fvi).ok());
}

// Counts the leading frames whose left sample is zero, which gives the first sounding frame, or
// the frame count when all of them are silent.
std::size_t Onset(const Rendered& rendered) {
  std::size_t onset = 0;
  while (onset < rendered.samples.size() / 2 && rendered.samples[2 * onset] == 0) ++onset;
  return onset;
}

TEST(RenderSong, AnchorsPlaceTheSoundOfWaveOnsAndNotesOnTheirTick) {
  // A WaveOn's anchor applies without an instrument group.
  SongRig waveOn;
  WriteAnchored(waveOn.folder / "hit.wav", 0);
  waveOn.routed[0] = true;
  waveOn.song.track(1).insertSorted(MakeWaveOnEvent(4 * kBeat, 0, "hit.wav", 127, 1.0, 0xFFFFFFFF));
  // No group text is given, so the render has a null group and only the sidecar's anchor can place
  // the sound.
  const Rendered rendered = waveOn.render();
  ASSERT_TRUE(rendered.outcome.result.ok) << rendered.outcome.result.error;
  // The sound begins at the WaveOn's tick (2 s), give or take the tick the shift rounds to.
  EXPECT_NEAR(static_cast<double>(Onset(rendered)), 4.0 * kBeatFrames, 184.0);  // a tick: 4.2 ms

  // A note's sample with an anchor: the note starts early by the anchor.
  SongRig note;
  WriteAnchored(note.folder / "hit.wav", 1);
  note.routed[0] = true;
  note.note(1, 4 * kBeat, 0, 60, kBeat);
  const Rendered played = note.render(IgrImage({{0, "hit.wav"}}));
  ASSERT_TRUE(played.outcome.result.ok) << played.outcome.result.error;
  // The same target as the WaveOn. Beat 4 is frame 88200, and one tick of 500/120 ms is 183.75
  // frames at 44100, hence the tolerance of 184.
  EXPECT_NEAR(static_cast<double>(Onset(played)), 4.0 * kBeatFrames, 184.0);
}

TEST(RenderSong, SustainHoldsNotesUntilThePedalLifts) {
  SongRig rig;
  WriteSine(rig.folder / "s.wav", {.key = 60, .looped = true});
  rig.routed[0] = true;
  // The pedal goes down at tick 0, before the note; the note lasts a quarter beat (30 ticks), but
  // the pedal holds it until beat 4.
  rig.event(1, 0, EventType::ContrChg, 0, ControllerIndex::kSustain, 127);
  rig.note(1, 0, 0, 60, kBeat / 4);
  rig.event(1, 4 * kBeat, EventType::ContrChg, 0, ControllerIndex::kSustain, 0);
  // Five beats plus 5000 frames is more than a beat after the pedal lifts at beat 4.
  const Rendered rendered = rig.render(IgrImage({{0, "s.wav"}}));
  EXPECT_GT(RmsOf(rendered, 3 * kBeatFrames, 2000), 1000.0);      // held long after its note-off
  EXPECT_LT(RmsOf(rendered, 5 * kBeatFrames + 5000, 2000), 1.0);  // released at the pedal
}

TEST(RenderSong, AGeneralMidiSongPlaysEachProgramFromItsOwnSamples) {
  SongRig rig;
  ASSERT_TRUE(demokit::WriteDemoKit(rig.folder.path()).ok);
  demokit::BuildGmSong(rig.song, 180);
  // All 16 channels are routed, so every channel the song uses loads its samples.
  rig.routed.fill(true);
  const auto image = testing::ReadBytes(rig.folder / "demo.igr");
  const std::string igr(image.begin(), image.end());
  const Rendered rendered = rig.render(igr);
  ASSERT_TRUE(rendered.outcome.result.ok) << rendered.outcome.result.error;
  std::set<int> programs;
  // Each voice record is parsed back into its four fields. The drum channel (index 9) must play a
  // file named drum-<key>-, and every other channel a file named after its program's set.
  for (const std::string& voice : rendered.played) {
    std::istringstream fields(voice);
    int channel = 0, program = 0, key = 0;
    std::string sample;
    fields >> channel >> program >> key >> sample;
    if (channel == 9) {
      EXPECT_EQ(sample.rfind("drum-" + std::to_string(key) + "-", 0), 0u) << voice;
      continue;
    }
    programs.insert(program);
    EXPECT_EQ(sample.rfind(std::string(demokit::ProgramSetName(program)) + "-", 0), 0u) << voice;
  }
  // Every one of the 128 programs must have sounded on a melodic channel.
  EXPECT_EQ(programs.size(), 128u);
}

TEST(RenderSong, TheOutputFileIsNeverOneTheSongPlays) {
  SongRig rig;
  WriteSine(rig.folder / "s.wav", {.key = 60, .looped = true});
  WriteSine(rig.folder / "wave.wav", {.type = 0});
  rig.routed[0] = true;
  rig.note(1, 0, 0, 60, kBeat);
  rig.song.track(2).insertSorted(MakeWaveOnEvent(0, 0, "wave.wav", 127, 1.0, 0xFFFFFFFF));
  const std::string igr = IgrImage({{0, "s.wav"}});
  // The output is aimed in turn at the file a WaveOn plays and at the file the group maps; both
  // must be refused before anything is written.
  for (const char* played : {"wave.wav", "s.wav"}) {
    const auto before = testing::ReadBytes(rig.folder / played);
    const Rendered rendered = rig.render(igr, 0, played);
    EXPECT_FALSE(rendered.outcome.result.ok);
    EXPECT_EQ(rendered.outcome.result.error, "Can't create wave file " +
                                                 (rig.folder / played).string() +
                                                 "\n\nThe song plays this file.");
    // The file the song plays must be left byte for byte as it was.
    EXPECT_EQ(testing::ReadBytes(rig.folder / played), before) << played;
  }
}

// ---- files the sampler cannot play ----

// A one-second tone as a .wav image with the canonical header, for spoiling.
std::vector<std::uint8_t> ToneImage() {
  // 44100 mono frames at amplitude 10000, stepping 0.06 radians per frame.
  std::vector<std::int16_t> samples(44100);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::int16_t>(10000 * std::sin(double(i) * 0.06));
  return EncodeWavFile(1, samples);
}

TEST(RenderSong, AHeaderLongerThanItsFilePlaysWhatTheFileHolds) {
  SongRig rig;
  auto image = ToneImage();
  image[4] = image[5] = image[6] = image[7] = 0xFF;  // RIFF length 0xFFFFFFFF
  testing::WriteBytes(rig.folder / "long.wav", image);
  rig.routed[0] = true;
  rig.song.track(1).insertSorted(MakeWaveOnEvent(0, 0, "long.wav", 127, 1.0, 0xFFFFFFFF));
  const Rendered rendered = rig.render();
  ASSERT_TRUE(rendered.outcome.result.ok);
  EXPECT_TRUE(rendered.outcome.waveOnError.empty());
  // The tone sounds over frames 1000 to 21000, and at frame 45000, past the file's 44100 frames,
  // nothing plays.
  EXPECT_GT(RmsOf(rendered, 1000, 20000), 1000.0);
  EXPECT_LT(RmsOf(rendered, 45000, 2000), 1.0);  // and no more
}

TEST(RenderSong, FilesTheSamplerCannotPlayAreRefusedWithTheirMessage) {
  SongRig rig;
  // A LIST chunk before the data: the data no longer starts at byte 44.
  auto image = ToneImage();
  // A 12-byte LIST chunk (an 8-byte chunk header and a 4-byte body) is inserted at byte 36, where
  // the canonical header's data chunk begins, and pushes the data past byte 44.
  const std::vector<std::uint8_t> list = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'};
  image.insert(image.begin() + 36, list.begin(), list.end());
  testing::WriteBytes(rig.folder / "list.wav", image);
  // Opening a FIFO for reading blocks while no writer exists; the five-second limit below turns
  // such a block into a failure.
  ASSERT_EQ(::mkfifo((rig.folder / "fifo.wav").c_str(), 0600), 0);
  // Channel index 0 plays list.wav and channel index 1 plays fifo.wav.
  rig.routed[0] = rig.routed[1] = true;
  rig.song.track(1).insertSorted(MakeWaveOnEvent(0, 0, "list.wav", 127, 1.0, 0xFFFFFFFF));
  rig.song.track(2).insertSorted(MakeWaveOnEvent(0, 1, "fifo.wav", 127, 1.0, 0xFFFFFFFF));
  const auto started = std::chrono::steady_clock::now();
  const Rendered rendered = rig.render();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_FALSE(rendered.outcome.somethingToRender);
  // Although both WaveOns are refused, the error holds exactly the LIST message, and with both
  // refused nothing is left to render.
  EXPECT_EQ(rendered.outcome.waveOnError,
            "Can't use wave file list.wav\n\nIts sample data does not start at byte 44: another "
            "chunk comes before it.\nMIDI Davuvi only plays WAV files whose data follows the "
            "44-byte header.");

  // The FIFO alone: refused as a file that does not open, at once.
  rig.song.track(1) = Track{};
  // Track 1 is emptied, so only the FIFO's WaveOn remains; only the start of its message is
  // checked.
  const Rendered fifo = rig.render();
  EXPECT_FALSE(fifo.outcome.somethingToRender);
  EXPECT_EQ(fifo.outcome.waveOnError.rfind("Can't open wave file fifo.wav", 0), 0u);
}

TEST(RenderSong, GroupNamesOutsideTheGroupsFolderOrKeysBeyondMidiAreRefused) {
  SongRig rig;
  SamplerFolder elsewhere;
  WriteSine(elsewhere / "far.wav", {});
  std::filesystem::create_directory(rig.folder / "sub");
  WriteSine(rig.folder / "sub" / "deep.wav", {});
  WriteSine(rig.folder / "wild.wav", {.key = 2147483647});
  rig.routed[0] = true;
  rig.note(1, 0, 0, 60, kBeat);
  // Four names for program 0: an absolute path to another folder, a ../ path to the same place, a
  // file in a subfolder, and a file in the group's folder whose sidecar key is the largest 32-bit
  // int.
  const std::string names = (elsewhere / "far.wav").string() + ",../" +
                            elsewhere.path().filename().string() + "/far.wav,sub/deep.wav,wild.wav";
  const auto started = std::chrono::steady_clock::now();
  const Rendered rendered = rig.render(IgrImage({{0, names}}));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  // There is one prompt per refused name, in list order: three for lying outside the .igr's own
  // folder, and the last for the key.
  ASSERT_EQ(rendered.prompts.size(), 4u);
  for (int i = 0; i < 3; ++i)
    EXPECT_NE(rendered.prompts[static_cast<std::size_t>(i)].find(
                  "Be sure your .wav files are in the .igr file's directory !"),
              std::string::npos)
        << rendered.prompts[static_cast<std::size_t>(i)];
  EXPECT_EQ(rendered.prompts[3],
            (rig.folder / "wild.wav.fvi").string() +
                "\nfor program 0 gives the key 2147483647, which no MIDI note has (0 to 127)."
                "\n\nNow this .wav file will be skipped.");
  // With all four names skipped, the note at tick 0 starts no voice.
  EXPECT_TRUE(rendered.played.empty());
}

}  // namespace
}  // namespace davuvi
