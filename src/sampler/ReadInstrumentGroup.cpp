#include "sampler/ReadInstrumentGroup.h"

#include <array>
#include <fstream>
#include <iterator>
#include <string>

#include "sampler/WavFile.h"
#include "sampler/WaveInfoFile.h"

namespace davuvi {
namespace {

constexpr const char* kSkippedWav = "\n\nNow the .wav file belonging to it will be skipped.";
constexpr const char* kSkippedThis = "\n\nNow this .wav file will be skipped.";

// The check of one name; what the user is told when it cannot be used.
struct NameCheck {
  std::optional<std::string> problem;
  int key = 0;
};

NameCheck CheckName(const std::filesystem::path& wavPath, bool drum, int index) {
  const std::string forWhat = drum ? "\nfor drum instrument #" + std::to_string(index)
                                   : "\nfor program " + std::to_string(index);
  NameCheck check;
  WavFileReader wav(wavPath);
  if (!wav.isOpen()) {
    check.problem = "Can't open " + wavPath.string() + forWhat +
                    ".\n\nBe sure your .wav files are in the .igr file's directory !";
    return check;
  }
  std::array<std::uint8_t, 8> riff{};
  wav.readAt(0, riff);
  const std::uint32_t riffLength = std::uint32_t{riff[4]} | std::uint32_t{riff[5]} << 8 |
                                   std::uint32_t{riff[6]} << 16 | std::uint32_t{riff[7]} << 24;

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
  check.key = fvi->key;
  return check;
}

}  // namespace

std::optional<InstrumentGroup> ReadInstrumentGroup(const std::filesystem::path& path,
                                                   Prompter& prompter) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    prompter.showMessage("Can't open instrument group file : \n\n" + path.string(), kSamplerCaption,
                         Icon::Exclamation);
    return std::nullopt;
  }
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
  // A file that ends before its last drum entry is as unusable as one with the wrong magic.
  const IgrParseResult parsed = ParseInstrumentGroup(bytes);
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
    for (const std::string& name : parsed.names.programs[program]) {
      const NameCheck result = CheckName(folder / name, false, program);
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
      const NameCheck result = CheckName(folder / name, true, key);
      if (result.problem) {
        if (cancelled(result)) return std::nullopt;
        continue;
      }
      if (!group.drums[key]) group.drums[key] = folder / name;
    }
  }
  return group;
}

}  // namespace davuvi
