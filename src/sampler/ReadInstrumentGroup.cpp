/*
 * Turns a parsed .igr into an InstrumentGroup by checking every program and drum name against its
 * .wav and .fvi in the .igr's folder. CheckName stops at the first problem, in this order: a bare
 * name that opens, a playable .wav header, an .fvi that exists and decodes, an .fvi current for
 * the .wav's RIFF length, the right wave type, and for programs a key of 0..127.
 * ReadInstrumentGroup asks the user about each problem, going through all programs before all
 * drums.
 */
#include "sampler/ReadInstrumentGroup.h"

#include <array>
#include <string>

#include "sampler/OpenWaveInfo.h"
#include "sampler/RegularFile.h"
#include "sampler/WavFile.h"
#include "sampler/WaveInfoFile.h"
#include "song/SongText.h"

namespace davuvi {
namespace {

constexpr const char* kSkippedWav = "\n\nNow the .wav file belonging to it will be skipped.";
constexpr const char* kSkippedThis = "\n\nNow this .wav file will be skipped.";

// The check of one name; what the user is told when it cannot be used.
struct NameCheck {
  // Set when the name cannot be used; key has meaning only when this is empty.
  std::optional<std::string> problem;
  int key = 0;
};

// name: as the group names it; only a bare file name, found in the group's folder, is taken.
NameCheck CheckName(const std::filesystem::path& folder, const std::string& name, bool drum,
                    int index) {
  const std::string forWhat = drum ? "\nfor drum instrument #" + std::to_string(index)
                                   : "\nfor program " + std::to_string(index);
  const std::filesystem::path wavPath = folder / name;
  NameCheck check;
  WavFileReader wav;
  // A name with a folder part is refused before any file is opened, since || stops at the first
  // test.
  if (!IsBareFileName(name) || !wav.open(wavPath)) {
    check.problem = "Can't open " + wavPath.string() + forWhat +
                    ".\n\nBe sure your .wav files are in the .igr file's directory !";
    return check;
  }
  std::array<std::uint8_t, kWavHeaderSize> header{};
  const WavLayout layout =
      InspectWav(std::span(header).first(wav.readAt(0, header)), wav.fileSize());
  if (layout.problem != WavProblem::None) {
    check.problem = WavProblemText(layout.problem, wavPath.string()) + forWhat + "." + kSkippedThis;
    return check;
  }
  const std::uint32_t riffLength = layout.header.riffLength;

  const std::filesystem::path fviPath = FviPathFor(wavPath);
  WavFileReader fviFile(fviPath);
  if (!fviFile.isOpen()) {
    check.problem = wavPath.string() + forWhat + " has no relating .fvi file." + kSkippedWav;
    return check;
  }
  std::array<std::uint8_t, kFviHeadSize> head{};
  const auto fvi = fviFile.readAt(0, head) == head.size() ? DecodeFvi(head) : std::nullopt;
  if (!fvi) {
    check.problem = fviPath.string() + forWhat +
                    " is not a .fvi file of MIDI Davuvi or it is corrupt." + kSkippedWav;
    return check;
  }
  // The first test keeps riffLength - 36 from wrapping around as unsigned: a riffLength of 20
  // would otherwise become about four billion.
  if (riffLength < 36 || !FviIsCurrent(*fvi, riffLength - 36)) {
    check.problem = fviPath.string() + forWhat +
                    " does not fit to the current version of your .wav file." +
                    "\n\nThis could happen if you changed it in an external wave editor." +
                    "\n\nPlease open it at least one time in MIDI Davuvi's wave editor." +
                    "\nThen the .fvi file will be updated, automatically." + kSkippedThis;
    return check;
  }
  const WaveType wanted = drum ? WaveType::Drum : WaveType::Instrument;
  if (fvi->type != static_cast<std::int32_t>(wanted)) {
    const char* marked = drum ? " is not marked as type 'drum'."
                                "\nBut it is assigned to a drum instrument in the .igr file."
                              : " is not marked as type 'instrument'."
                                "\nBut it is assigned to an instrument program in the .igr file.";
    check.problem =
        fviPath.string() + forWhat + marked + "\nPlease check wave info settings." + kSkippedThis;
    return check;
  }
  // Drum samples are neither checked nor used for their key; a program sample's key is stored with
  // its path.
  if (!drum && (fvi->key < 0 || fvi->key > 127)) {
    check.problem = fviPath.string() + forWhat + " gives the key " + std::to_string(fvi->key) +
                    ", which no MIDI note has (0 to 127)." + kSkippedThis;
    return check;
  }
  check.key = fvi->key;
  return check;
}

}  // namespace

std::optional<InstrumentGroup> ReadInstrumentGroup(const std::filesystem::path& path,
                                                   Prompter& prompter) {
  const auto bytes = ReadRegularFile(path);
  if (!bytes) {
    // ReadRegularFile refuses non-regular files and, under its default limit, files above 64 MiB,
    // so these also get this message.
    prompter.showMessage("Can't open instrument group file : \n\n" + path.string(), kSamplerCaption,
                         Icon::Exclamation);
    return std::nullopt;
  }
  // A file that ends before its last drum entry is as unusable as one with the wrong magic.
  const IgrParseResult parsed = ParseInstrumentGroup(*bytes);
  // Every parse error, whatever its kind, gets the same message.
  if (parsed.error != IgrParseError::None) {
    prompter.showMessage("No .igr file of MIDI Davuvi or file corrupt..", kSamplerCaption,
                         Icon::Exclamation);
    return std::nullopt;
  }

  InstrumentGroup group;
  group.file = path;
  const std::filesystem::path folder = path.parent_path();
  // Every problem is put to the user: OK skips the name, Cancel gives up the group.
  const auto cancelled = [&prompter](const NameCheck& result) {
    return prompter.ask(*result.problem, kSamplerCaption, Buttons::OkCancel, Icon::Exclamation) ==
           Answer::Cancel;
  };
  for (int program = 0; program < kPrograms; ++program) {
    // Every name is checked, and may prompt, even after the program already holds
    // kMaxProgramSamples samples. The ones beyond that limit are dropped without a message.
    for (const std::string& name : parsed.names.programs[program]) {
      const NameCheck result = CheckName(folder, name, false, program);
      if (result.problem) {
        if (cancelled(result)) return std::nullopt;
        continue;
      }
      auto& samples = group.programs[program];
      if (samples.size() < kMaxProgramSamples) samples.push_back({folder / name, result.key});
    }
  }
  for (int key = 0; key < kDrumKeys; ++key) {
    for (const std::string& name : parsed.names.drums[key]) {
      const NameCheck result = CheckName(folder, name, true, key);
      if (result.problem) {
        if (cancelled(result)) return std::nullopt;
        continue;
      }
      // The first usable name of a drum key wins; later names are still checked and may still
      // prompt.
      if (!group.drums[key]) group.drums[key] = folder / name;
    }
  }
  return group;
}

}  // namespace davuvi
