/*
 * Synthesises the demo kit, assigns its samples to General MIDI programs and drum keys, and writes
 * it out. Each of the 19 sample sets renders one sound at three keys. `KitBuilder` turns every
 * sample into a .wav followed by its .fvi, filling in `group_` as it goes, and encodes the
 * instrument group only in `finish`. Every seed is fixed by the set index or drum key, so each run
 * makes the same samples. `WriteDemoKit` then writes the files in the order they were built and
 * stops at the first failure.
 */
#include "demokit/DemoKit.h"

#include <array>
#include <system_error>
#include <vector>

#include "core/AtomicFile.h"
#include "demokit/DecayingSounds.h"
#include "demokit/DemoWave.h"
#include "demokit/DrumSounds.h"
#include "demokit/SustainedSounds.h"
#include "sampler/InstrumentGroup.h"
#include "sampler/WavFile.h"
#include "sampler/WaveInfoFile.h"

namespace davuvi::demokit {
namespace {

// The sustained sets share `MakeSustained` and differ only by recipe; these wrappers give them the
// same signature as the decaying makers so they fit `SampleSet::make`.
Sample MakeOrgan(int key, std::uint64_t seed) {
  return MakeSustained(OrganRecipe(), key, seed);
}
Sample MakeAccordion(int key, std::uint64_t seed) {
  return MakeSustained(AccordionRecipe(), key, seed);
}
Sample MakeStrings(int key, std::uint64_t seed) {
  return MakeSustained(StringsRecipe(), key, seed);
}
Sample MakeChoir(int key, std::uint64_t seed) {
  return MakeSustained(ChoirRecipe(), key, seed);
}
Sample MakeBrass(int key, std::uint64_t seed) {
  return MakeSustained(BrassRecipe(), key, seed);
}
Sample MakeReed(int key, std::uint64_t seed) {
  return MakeSustained(ReedRecipe(), key, seed);
}
Sample MakePipe(int key, std::uint64_t seed) {
  return MakeSustained(PipeRecipe(), key, seed);
}
Sample MakeLead(int key, std::uint64_t seed) {
  return MakeSustained(LeadRecipe(), key, seed);
}
Sample MakePad(int key, std::uint64_t seed) {
  return MakeSustained(PadRecipe(), key, seed);
}
Sample MakeNoiseBand(int key, std::uint64_t seed) {
  return MakeSustained(NoiseBandRecipe(), key, seed);
}

// One sample set: a sound synthesised at three keys, shared by the programs that sound alike. A
// note plays the set's sample nearest to it, shifted at most about ten semitones; the top key lies
// within 14 semitones of the highest notes the programs usually play.
struct SampleSet {
  std::string_view name;
  // Each key is rendered once by `make`, becomes the .fvi's key, and appears in the sample's file
  // name.
  std::array<int, 3> keys;
  Sample (*make)(int key, std::uint64_t seed);
};

// The values index `kSets` directly, so the order here must match its rows, and `kSetCount` sizes
// that array.
enum Set : std::uint8_t {
  Piano,
  EPiano,
  Harpsichord,
  Bells,
  Marimba,
  Organ,
  Accordion,
  Guitar,
  Overdrive,
  Bass,
  Strings,
  Choir,
  Brass,
  Reed,
  Pipe,
  Lead,
  Pad,
  Membrane,
  NoiseBand,
  kSetCount
};

constexpr std::array<SampleSet, kSetCount> kSets = {{
    {"piano", {43, 62, 81}, MakePiano},
    {"epiano", {43, 62, 81}, MakeElectricPiano},
    {"harpsichord", {43, 62, 81}, MakeHarpsichord},
    {"bells", {62, 81, 100}, MakeBells},
    {"marimba", {48, 67, 86}, MakeMarimba},
    {"organ", {43, 62, 81}, MakeOrgan},
    {"accordion", {43, 62, 81}, MakeAccordion},
    {"guitar", {40, 59, 78}, MakeGuitar},
    {"overdrive", {40, 59, 78}, MakeOverdrive},
    {"bass", {28, 40, 52}, MakeBass},
    {"strings", {43, 62, 81}, MakeStrings},
    {"choir", {43, 62, 81}, MakeChoir},
    {"brass", {40, 59, 78}, MakeBrass},
    {"reed", {43, 62, 81}, MakeReed},
    {"pipe", {60, 79, 96}, MakePipe},
    {"lead", {48, 67, 86}, MakeLead},
    {"pad", {43, 62, 81}, MakePad},
    {"membrane", {36, 48, 60}, MakeMembrane},
    {"noise", {48, 67, 86}, MakeNoiseBand},
}};

// The set of every General MIDI program, eight programs (one family) to a row.
constexpr std::array<Set, 128> kProgramSets = {
    Piano,   Piano,   Piano,     Piano,   EPiano,   EPiano,    Harpsichord, Harpsichord,
    Bells,   Bells,   Bells,     Marimba, Marimba,  Marimba,   Bells,       Guitar,
    Organ,   Organ,   Organ,     Organ,   Organ,    Accordion, Accordion,   Accordion,
    Guitar,  Guitar,  Guitar,    Guitar,  Guitar,   Overdrive, Overdrive,   Overdrive,
    Bass,    Bass,    Bass,      Bass,    Bass,     Bass,      Bass,        Bass,
    Strings, Strings, Strings,   Strings, Strings,  Guitar,    Guitar,      Membrane,
    Strings, Strings, Strings,   Strings, Choir,    Choir,     Choir,       Brass,
    Brass,   Brass,   Brass,     Brass,   Brass,    Brass,     Brass,       Brass,
    Reed,    Reed,    Reed,      Reed,    Reed,     Reed,      Reed,        Reed,
    Pipe,    Pipe,    Pipe,      Pipe,    Pipe,     Pipe,      Pipe,        Pipe,
    Lead,    Lead,    Lead,      Lead,    Lead,     Choir,     Lead,        Lead,
    Pad,     Pad,     Pad,       Choir,   Pad,      Pad,       Pad,         Pad,
    Pad,     Pad,     Bells,     Pad,     Pad,      Pad,       Pad,         Lead,
    Guitar,  Guitar,  Guitar,    Guitar,  Marimba,  Reed,      Strings,     Reed,
    Bells,   Bells,   Marimba,   Marimba, Membrane, Membrane,  Membrane,    NoiseBand,
    Guitar,  Pipe,    NoiseBand, Pipe,    Lead,     NoiseBand, NoiseBand,   Membrane,
};

// For example, the piano set at key 43 gives "piano-43.wav", which is the prefix `ProgramSetName`
// promises.
std::string SetSampleName(const SampleSet& set, int key) {
  return std::string(set.name) + "-" + std::to_string(key) + ".wav";
}

std::string DrumSampleName(int key) {
  return "drum-" + std::to_string(key) + "-" + std::string(DrumName(key)) + ".wav";
}

// Longer text is cut and shorter text is padded with spaces, so every comment is exactly
// `kFviCommentSize` characters.
std::string Comment(std::string_view text) {
  std::string comment(text.substr(0, kFviCommentSize));
  comment.resize(kFviCommentSize, ' ');
  return comment;
}

class KitBuilder {
 public:
  // Adds the .wav and its .fvi; the fvi's type, key, tempo and comment come from the caller.
  void add(const std::string& name, const Sample& sample, FviContents fvi) {
    // Only the length id and quick view are taken from the fresh .fvi, so the type, key, tempo and
    // comment set by the caller survive.
    const FviContents fresh = NewFviFor(sample.frames, 1);
    fvi.lengthId = fresh.lengthId;
    fvi.quickView = fresh.quickView;
    if (sample.looped()) {
      // Loop points are stored as byte offsets into the .wav: the header size plus 2 bytes per
      // frame. A loop start at frame 1000 becomes `kWavHeaderSize` + 2000.
      fvi.loopStart = static_cast<std::int32_t>(kWavHeaderSize) + 2 * sample.loopStart;
      fvi.loopEnd = static_cast<std::int32_t>(kWavHeaderSize) + 2 * sample.loopEnd;
    }
    // Each .wav is pushed immediately before its .fvi, which gives `BuildDemoKit` its promised
    // order.
    files_.push_back({name, EncodeWavFile(1, sample.frames)});
    files_.push_back({FviPathFor(name).string(), EncodeFvi(fvi)});
  }

  void addSets() {
    for (std::size_t s = 0; s < kSets.size(); ++s) {
      const SampleSet& set = kSets[s];
      std::vector<std::string> names;
      for (const int key : set.keys) {
        FviContents fvi;
        fvi.type = static_cast<std::int32_t>(WaveType::Instrument);
        fvi.key = key;
        fvi.comment = Comment("demo kit " + std::string(set.name));
        names.push_back(SetSampleName(set, key));
        // The seed is 1000 × (set index + 1) + key. Piano at 62 gets 1062 and epiano at 62 gets
        // 2062, so no two sets' seeds collide while keys stay below 1000, and none reach the
        // drums' seeds from 50000 up.
        add(names.back(), set.make(key, 1000 * (s + 1) + static_cast<std::uint64_t>(key)), fvi);
      }
      // Every program mapped to this set receives the same three names; `s` compares directly with
      // the enum because the `Set` values follow `kSets`' order.
      for (std::size_t program = 0; program < kProgramSets.size(); ++program)
        if (kProgramSets[program] == s) group_.programs[program] = names;
    }
  }

  void addDrums() {
    for (int key = kFirstDrumKey; key <= kLastDrumKey; ++key) {
      FviContents fvi;
      fvi.type = static_cast<std::int32_t>(WaveType::Drum);
      fvi.key = key;
      fvi.comment = Comment("demo kit " + std::string(DrumName(key)));
      const std::string name = DrumSampleName(key);
      add(name, MakeDrum(key, 50000 + static_cast<std::uint64_t>(key)), fvi);
      // Drum entries are indexed by the MIDI key itself, so `group_.drums` must reach
      // `kLastDrumKey`.
      group_.drums[static_cast<std::size_t>(key)] = {name};
    }
  }

  void addPhrase() {
    // The phrase gets only a tempo and a comment; its type and key keep the `FviContents`
    // defaults.
    FviContents music;
    music.tempo = kDemoWaveTempo;
    music.comment = Comment("demo kit phrase");
    add(std::string(kDemoWaveFileName), MakeDemoWave(), music);
  }

  std::vector<KitFile> finish() {
    // The names are the kit's own and never hold a separator, so the group always encodes.
    if (auto group = EncodeInstrumentGroup(group_))
      files_.push_back({std::string(kGroupFileName), std::move(*group)});
    // Moving `files_` out leaves the builder spent, so `finish` is called once, after every `add`.
    return std::move(files_);
  }

 private:
  InstrumentGroupNames group_;
  std::vector<KitFile> files_;
};

}  // namespace

std::string_view ProgramSetName(int program) {
  // Out-of-range programs give an empty view. For example, program 0 gives "piano" and program 128
  // gives "".
  if (program < 0 || program >= static_cast<int>(kProgramSets.size())) return {};
  return kSets[kProgramSets[static_cast<std::size_t>(program)]].name;
}

// The call order fixes the file order: the sets, then the drums, then the phrase, with the group
// appended by `finish` last.
std::vector<KitFile> BuildDemoKit() {
  KitBuilder builder;
  builder.addSets();
  builder.addDrums();
  builder.addPhrase();
  return builder.finish();
}

KitResult WriteDemoKit(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // If the folder cannot be created, nothing is written and `files` stays 0.
  if (error) return {false, "cannot create " + folder.string() + ": " + error.message()};
  KitResult result;
  result.ok = true;
  // Files are written in order, so a kit with its group (the last file) is a whole kit.
  for (const KitFile& file : BuildDemoKit()) {
    const FileWriteResult written = ReplaceFileAtomically(folder / file.name, file.bytes);
    // A failed write ends the loop with earlier files already replaced. The result then carries
    // only the error, without the counts so far.
    if (!written)
      return {false, "cannot write " + (folder / file.name).string() + ": " + written.error()};
    ++result.files;
    result.bytes += file.bytes.size();
  }
  return result;
}

}  // namespace davuvi::demokit
