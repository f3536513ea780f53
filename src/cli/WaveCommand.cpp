// davuvi-cli wave OP FILE: the wave editor's operations on a .wav file, for scripts that prepare
// samples. Each run is one operation that either finishes or leaves the file as it was: a failed
// write or Ctrl-C puts back what was done. The .fvi beside the file follows every change.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/CliPrompter.h"
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/PlaybackOptions.h"
#include "cli/SignalWatcher.h"
#include "platform/LadspaPlugins.h"
#include "sampler/WavFormat.h"
#include "waveeditor/WaveDocument.h"

namespace davuvi::cli {

namespace {

// The text UsageError prints for this command through WaveCommand().usage.
constexpr std::string_view kUsage =
    "Usage: davuvi-cli wave OP FILE [ARGUMENT] [options]\n"
    "\n"
    "Runs one operation of the wave editor on the .wav file FILE (16 bit, 44.1 kHz, mono or\n"
    "stereo), in place. Each run either finishes or leaves the file as it was: when a write fails\n"
    "(a full disk) or Ctrl-C comes half way, what was done is put back first. After a change the\n"
    "wave info (FILE.fvi) is written with the flags moved as the editor moves them.\n"
    "\n"
    "Operations:\n"
    "  info FILE                   format, length, flags and wave info\n"
    "  new FILE                    a new silent file: --minutes N [--stereo]\n"
    "  delete FILE                 remove --from POS --to POS\n"
    "  insert FILE SOURCE          insert SOURCE (or its --from/--to part) at --at POS;\n"
    "                              --convert converts it when its channels differ\n"
    "  volume FILE                 --percent P, or --curve START,END[,CURVE] (percent at the\n"
    "                              range's start and end, CURVE 0 straight, 3 a slow start);\n"
    "                              over --from/--to (default the whole file)\n"
    "  transform FILE              through a LADSPA plugin: --plugin LABEL|NAME, its controls\n"
    "                              with --control NAME=VALUE (repeated), over --from/--to;\n"
    "                              --delay-release mixes the plugin's tail onto the audio up to\n"
    "                              the first mark behind the range\n"
    "  flags FILE                  --anchor POS, --loop-start POS, --loop-end POS, --mark N=POS\n"
    "                              (repeated; POS 'none' clears), --type instrument|drum|neither,\n"
    "                              --key 0-127, --tempo BPM\n"
    "  save-selection FILE OUT     write --from/--to as the .wav OUT with its own .fvi\n"
    "  plugins                     the LADSPA plugins found on LADSPA_PATH (default\n"
    "                              /usr/lib/ladspa, /usr/local/lib/ladspa, ~/.ladspa); with\n"
    "                              --plugin, that plugin's control ports\n"
    "\n"
    "Positions (POS) count from the first sample: N bytes, Nf frames, Ns seconds (1.5s), or\n"
    "'end'. They are aligned down to a whole frame.\n"
    "\n"
    "Other options:\n"
    "  --canonical-copy            a file whose samples do not start at byte 44 is copied with\n"
    "                              the plain header beside it (NAME.canonical.wav), and the copy\n"
    "                              is edited; the original stays as it is\n"
    "\n"
    "Exit status: 0 done, 1 failed or refused (the editor's message on standard error, the file\n"
    "as it was), 2 wrong command line, 128 + the signal's number when a signal stopped the\n"
    "operation (the file as it was).\n";

// The bool marks options that take a value (--from POS) apart from plain switches (--stereo);
// AllOptions joins this list with kMoreOptions.
constexpr std::array<OptionInfo, 18> kOptions = {OptionInfo{"--from", true},
                                                 OptionInfo{"--to", true},
                                                 OptionInfo{"--at", true},
                                                 OptionInfo{"--minutes", true},
                                                 OptionInfo{"--stereo", false},
                                                 OptionInfo{"--convert", false},
                                                 OptionInfo{"--percent", true},
                                                 OptionInfo{"--curve", true},
                                                 OptionInfo{"--plugin", true},
                                                 OptionInfo{"--control", true},
                                                 OptionInfo{"--delay-release", false},
                                                 OptionInfo{"--anchor", true},
                                                 OptionInfo{"--loop-start", true},
                                                 OptionInfo{"--loop-end", true},
                                                 OptionInfo{"--mark", true},
                                                 OptionInfo{"--type", true},
                                                 OptionInfo{"--key", true},
                                                 OptionInfo{"--tempo", true}};

constexpr std::array<OptionInfo, 1> kMoreOptions = {OptionInfo{"--canonical-copy", false}};

// Answers the editor's questions as the command line asked: Yes to the channel conversion with
// --convert, Yes to the canonical copy with --canonical-copy; every other question its default.
class WavePrompter final : public Prompter {
 public:
  WavePrompter(Prompter& inner, bool convert, bool canonicalCopy)
      : inner_(inner), convert_(convert), canonicalCopy_(canonicalCopy) {}
  void showMessage(std::string_view text, std::string_view caption, Icon icon) override {
    inner_.showMessage(text, caption, icon);
  }
  Answer ask(std::string_view text, std::string_view caption, Buttons buttons, Icon icon) override {
    // The conversion question is recognised by its caption, the canonical-copy question by a
    // phrase in its text; only these two are ever answered without asking inner_.
    const bool yes = (convert_ && caption == "Channel confusion") ||
                     (canonicalCopy_ && text.find("does not start at byte 44") != text.npos);
    if (!yes) return inner_.ask(text, caption, buttons, icon);
    // The question is still shown, with the answer appended, so that the output records what was
    // decided on the user's behalf.
    inner_.showMessage(std::string(text) + "\n[answered Yes]", caption, icon);
    return Answer::Yes;
  }
  std::optional<std::filesystem::path> chooseSavePath(std::string_view name) override {
    return inner_.chooseSavePath(name);
  }

 private:
  Prompter& inner_;
  bool convert_;
  bool canonicalCopy_;
};

// Progress on a terminal; Cancel once a signal came.
class CliWaveProgress final : public WaveProgress {
 public:
  // Set by the SignalWatcher callback while the operation reads it in advance(), hence atomic.
  std::atomic<bool> cancelled{false};
  void begin(std::string_view text) override { text_ = text; }
  bool advance(std::uint64_t done, std::uint64_t total) override {
    // Total is clamped to 1 so that an empty job does not divide by zero; the line is redrawn only
    // when the whole percent changes, not on every call.
    const int percent = static_cast<int>(done * 100 / std::max<std::uint64_t>(total, 1));
    if (percent != shown_) {
      shown_ = percent;
      ShowProgress(text_ + " " + std::to_string(percent) + " %");
    }
    // Returning false is the Cancel press that makes the operation put the file back.
    return !cancelled.load();
  }
  void end() override {
    EndProgress();
    // Resetting to -1 makes the first advance() of the next job draw even if its percent matches
    // the last one shown.
    shown_ = -1;
  }

 private:
  std::string text_;
  int shown_ = -1;
};

template <class Number>
std::optional<Number> ParseNumber(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing characters count as failure, so "12x" is refused rather than read as 12; overflow
  // also fails here.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A position as a data address in bytes (not yet aligned), or nothing when it is not one. A
// number too large for any file gives a position past every end, which is refused as such.
std::optional<std::int64_t> ParsePosition(std::string_view text, std::uint32_t frameBytes,
                                          std::uint32_t dataLength) {
  // A cap above any 32-bit data length, so that an oversized number is clamped to a position that
  // the length checks refuse.
  constexpr std::int64_t kPastEveryEnd = std::int64_t{1} << 40;
  if (text == "end") return dataLength;
  if (text.empty()) return std::nullopt;
  const auto whole = [&](std::string_view digits) -> std::optional<std::int64_t> {
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
      return std::nullopt;
    const auto value = ParseNumber<std::int64_t>(digits);
    // ParseNumber fails only on overflow here, since the digits were checked first, so an overlong
    // number also becomes kPastEveryEnd.
    return value ? std::min(*value, kPastEveryEnd) : kPastEveryEnd;
  };
  if (text.back() == 's') {
    const auto seconds = ParseNumber<double>(text.substr(0, text.size() - 1));
    // Written as !(x >= 0) so that NaN is refused along with negatives.
    if (!seconds || !(*seconds >= 0)) return std::nullopt;
    // Seconds are capped at 1e9 so that the product stays inside int64. With kSampleRate at 44100
    // and stereo frameBytes 4, "1.5s" gives floor(66150.0) * 4 = 264600 bytes.
    return static_cast<std::int64_t>(std::floor(std::min(*seconds, 1e9) * kSampleRate)) *
           frameBytes;
  }
  if (text.back() == 'f') {
    const auto frames = whole(text.substr(0, text.size() - 1));
    if (!frames) return std::nullopt;
    // "10f" with 4-byte frames gives 40; the cap in whole() keeps this product far from overflow.
    return *frames * frameBytes;
  }
  return whole(text);
}

// Holds the references one run works with, plus the services handed to every WaveDocument call; it
// must not outlive the arguments, context and progress it names.
struct WaveRun {
  const CommandArguments& arguments;
  CommandContext& context;
  WaveEditorServices services;
  CliWaveProgress& progress;
};

int Usage(const std::string& reason) {
  // UsageError receives this command's CommandInfo, so the reason is reported together with the
  // wave usage.
  return UsageError(reason, &WaveCommand());
}

int Refused(WaveRun& run, std::string_view text) {
  // Shown through the prompter as the editor's exclamation box, then exit status kExitFailed.
  run.services.prompter.showMessage(text, "Wave editor", Icon::Exclamation);
  return kExitFailed;
}

// --from/--to as a selection of document; false after the message.
bool SelectRange(WaveRun& run, WaveDocument& document, bool wholeByDefault, int& status) {
  const std::string* from = run.arguments.value("--from");
  const std::string* to = run.arguments.value("--to");
  if (!from && !to && wholeByDefault) {
    // Document addresses count from the file start, with the samples starting at byte 44, so the
    // whole data runs from 44 to dataEnd().
    document.select(44, document.dataEnd());
    return true;
  }
  // Only one end given is a usage error, even when wholeByDefault is set.
  if (!from || !to) {
    status = Usage("wave needs the range as --from POS --to POS");
    return false;
  }
  const auto start = ParsePosition(*from, document.frameBytes(), document.dataLength());
  const auto end = ParsePosition(*to, document.frameBytes(), document.dataLength());
  if (!start || !end) {
    // The message names the text that failed: --from when it failed (also when both did),
    // otherwise --to.
    status = Usage("a position is N (bytes), Nf (frames), Ns (seconds) or 'end', not '" +
                   (start ? *to : *from) + "'");
    return false;
  }
  // A position equal to dataLength ('end') is allowed; anything past it, including kPastEveryEnd,
  // is refused with the editor's own message.
  if (*start > document.dataLength() || *end > document.dataLength()) {
    status = Refused(run, "Byte address must not exceed wave's length !");
    return false;
  }
  if (*end <= *start) {
    status = Refused(run, "No selection");
    return false;
  }
  // For example, --from 0 --to 1s on a mono file (2-byte frames) selects 44 .. 44 + 88200.
  document.select(static_cast<std::uint32_t>(44 + *start), static_cast<std::uint32_t>(44 + *end));
  return true;
}

// After a change: the .fvi with it. When that cannot be written, the change is taken back, so
// the .wav and its .fvi stay in step.
int Finish(WaveDocument& document, WaveOutcome outcome) {
  // A failed or cancelled operation writes no .fvi at all.
  if (outcome != WaveOutcome::Done) return kExitFailed;
  if (!document.writeWaveInfo()) {
    // Only one step is undone, the change just made; when undo is unavailable or fails, no message
    // is printed and the exit is still kExitFailed.
    if (!document.undoList().empty() && document.undo() == WaveOutcome::Done)
      PrintError("the change was taken back, so that " + document.path().filename().string() +
                 " and its .fvi stay in step");
    return kExitFailed;
  }
  return kExitDone;
}

// As the flags-by-address dialog shows them: "Anchor: 1000", "No loop set", "Mark 3 not set".
std::string DescribeFlags(const WaveDocument& document) {
  const WaveFlags& flags = document.flags();
  const auto line = [&](std::string label, FlagId id) {
    const std::string text = DescribeFlag(flags, id);
    // DescribeFlag's text begins with a digit when the flag is set (an address) and gets the
    // label; otherwise its own wording, such as "Mark 3 not set", stands alone.
    return (text.front() >= '0' && text.front() <= '9' ? label + ": " + text : text) + "\n";
  };
  std::string text = line("Anchor", {FlagKind::Anchor, 0});
  // A loop is shown only when both ends are set; a single end prints as "No loop set".
  if (flags.loopStart != kFlagNotSet && flags.loopEnd != kFlagNotSet)
    text += "Loop: " + DescribeFlag(flags, {FlagKind::LoopStart, 0}) + " - " +
            DescribeFlag(flags, {FlagKind::LoopEnd, 0}) + "\n";
  else
    text += "No loop set\n";
  for (int mark = 0; mark < kWaveMarks; ++mark)
    text += line("Mark " + std::to_string(mark + 1), {FlagKind::Mark, mark});
  return text;
}

int RunInfo(const WaveDocument& document) {
  // Whole frames only: a trailing partial frame is left out of the count.
  const std::uint32_t frames = document.dataLength() / document.frameBytes();
  char duration[32];
  // Minutes, then seconds padded to six characters with three decimals. At 44100 frames per
  // second, 3,000,000 frames gives "1:08.027".
  std::snprintf(duration, sizeof duration, "%u:%06.3f", frames / kSampleRate / 60,
                std::fmod(static_cast<double>(frames) / kSampleRate, 60.0));
  const FviContents info = document.waveInfo();
  std::string text = "File: " + document.path().string() + "\n";
  text += "Format: 16 bit, 44100 Hz, ";
  text += document.channels() == 2 ? "stereo\n" : "mono\n";
  text += "Data: " + std::to_string(document.dataLength()) + " bytes, " + std::to_string(frames) +
          " frames, " + duration + "\n";
  text += "Wave info: ";
  // waveInfoChanged() reports whether the .fvi on disk differs from what the document would write.
  text +=
      document.waveInfoChanged() ? "to be written (missing, stale or incomplete)\n" : "current\n";
  text += "Type: ";
  // Type codes 1 and 2 are the same ones RunFlags stores for --type instrument and drum; any other
  // value prints as "neither".
  text += info.type == 1 ? "instrument" : info.type == 2 ? "drum" : "neither";
  text += "\nKey: " + std::to_string(info.key) + "\n";
  char tempo[32];
  std::snprintf(tempo, sizeof tempo, "%.2f", info.tempo);
  text += "Tempo: " + std::string(tempo) + " BPM, " + std::to_string(info.tempoNumerator) + "/4\n";
  text += "Relative volume: " + std::to_string(info.relativeVolume) + " %\n";
  text += DescribeFlags(document);
  std::string comment = info.comment;
  while (!comment.empty() && comment.back() == ' ') comment.pop_back();
  text += "Comment: " + comment + "\n";
  return WriteToStdout(text) ? kExitDone : kExitFailed;
}

int RunFlags(WaveRun& run, WaveDocument& document) {
  // "none" clears the flag and always succeeds; any other value must parse as a position and then
  // pass setFlagByAddress's checks.
  const auto set = [&](FlagId id, const std::string& value) {
    if (value == "none") {
      document.clearFlag(id);
      return true;
    }
    const auto address = ParsePosition(value, document.frameBytes(), document.dataLength());
    if (!address) return false;
    // The flags-by-address dialog's own checks and messages.
    return document.setFlagByAddress(id, *address);
  };
  bool any = false;
  // Each recognised option is applied as soon as it is reached, in the order options holds them,
  // so a later flag is checked against the earlier ones; unknown names are skipped without setting
  // any.
  for (const auto& [name, value] : run.arguments.options) {
    bool ok = true;
    if (name == "--anchor") {
      ok = set({FlagKind::Anchor, 0}, value);
    } else if (name == "--loop-start") {
      ok = set({FlagKind::LoopStart, 0}, value);
    } else if (name == "--loop-end") {
      ok = set({FlagKind::LoopEnd, 0}, value);
    } else if (name == "--mark") {
      const std::size_t equals = value.find('=');
      const auto number = ParseNumber<int>(std::string_view(value).substr(0, equals));
      // Without '=', substr(0, npos) takes the whole value, so the equals check is what refuses
      // "--mark 3".
      if (equals == std::string::npos || !number || *number < 1 || *number > kWaveMarks)
        return Usage("--mark takes N=POS with N from 1 to 10, not '" + value + "'");
      ok = set({FlagKind::Mark, *number - 1}, value.substr(equals + 1));
    } else if (name == "--type") {
      const int type = value == "instrument" ? 1
                       : value == "drum"     ? 2
                       : value == "neither"  ? 0
                                             : -1;
      if (type < 0) return Usage("--type takes instrument, drum or neither");
      document.infoFields().type = type;
    } else if (name == "--key") {
      const auto key = ParseNumber<int>(value);
      if (!key || *key < 0 || *key > 127) return Usage("--key takes 0 to 127");
      document.infoFields().key = *key;
    } else if (name == "--tempo") {
      const auto bpm = ParseNumber<double>(value);
      if (!bpm || !(*bpm > 0 && *bpm < 1000)) return Usage("--tempo takes beats per minute");
      document.infoFields().tempo = *bpm;
    } else {
      continue;
    }
    if (!ok) {
      // When a flag fails, the value is parsed again only to tell a malformed position (usage
      // error) from one the editor refused. For options other than --mark, find returns npos, and
      // npos + 1 wraps to 0, so the whole value is tested.
      if (!ParsePosition(value.substr(value.find('=') + 1), 2, 0))
        return Usage("a position is N (bytes), Nf (frames), Ns (seconds) or 'end'");
      return kExitFailed;  // refused, with the dialog's message
    }
    any = true;
  }
  // Only a recognised flag option sets any, so a run with none of them is a usage error.
  if (!any)
    return Usage(
        "flags needs at least one of --anchor, --loop-start, --loop-end, --mark, "
        "--type, --key, --tempo");
  // Flags change only the .fvi, so this writes it directly instead of going through Finish and its
  // undo.
  return document.writeWaveInfo() ? kExitDone : kExitFailed;
}

int RunInsert(WaveRun& run, WaveDocument& document) {
  // The positionals are the operation, FILE and SOURCE.
  if (run.arguments.positional.size() != 3) return Usage("insert takes FILE SOURCE");
  const std::string* at = run.arguments.value("--at");
  if (!at) return Usage("insert needs --at POS");
  const auto position = ParsePosition(*at, document.frameBytes(), document.dataLength());
  if (!position) return Usage("a position is N (bytes), Nf (frames), Ns (seconds) or 'end'");
  // Equal to dataLength is allowed, which appends SOURCE at the end.
  if (*position > document.dataLength())
    return Refused(run, "Byte address must not exceed wave's length !");
  // The source is opened as the editor opens a file, and its part copied into the buffer.
  auto source =
      WaveDocument::Open(run.arguments.positional[2], run.services, 'b', WaveOpenMode::Read);
  if (!source) return kExitFailed;
  int status = kExitDone;
  // SOURCE's --from/--to select its part, defaulting to the whole of SOURCE; these range options
  // are read against SOURCE, not FILE.
  if (!SelectRange(run, *source, true, status)) return status;
  // The copied samples go through a buffer file inside the run's temporary folder.
  WaveCopyBuffer buffer(run.services.files, run.services.temp.file(kCopyBufferName));
  if (const WaveOutcome copied = source->copy(buffer); copied != WaveOutcome::Done)
    return kExitFailed;
  // The cursor is the insertion point, in the same 44-based addresses as the selection.
  document.setCursor(static_cast<std::uint32_t>(44 + *position));
  return Finish(document, document.insert(buffer));
}

int RunVolume(WaveRun& run, WaveDocument& document) {
  int status = kExitDone;
  const std::string* percent = run.arguments.value("--percent");
  const std::string* curve = run.arguments.value("--curve");
  // True when both options or neither are given; exactly one is required.
  if ((percent != nullptr) == (curve != nullptr))
    return Usage("volume takes either --percent P or --curve START,END[,CURVE]");
  if (percent) {
    const auto value = ParseNumber<std::int32_t>(*percent);
    // A percent of -100 is the lowest accepted and 10000 the highest.
    if (!value || *value < -100 || *value > 10000)
      return Usage("--percent takes a whole number from -100 to 10000");
    if (!SelectRange(run, document, true, status)) return status;
    return Finish(document, document.changeVolume(*value));
  }
  VolumeCurve shape;
  // Fields are filled in order, so "100,50" sets the start and end percents and leaves the curve
  // at VolumeCurve's own default.
  double* parts[3] = {&shape.startPercent, &shape.endPercent, &shape.curve};
  std::string_view rest = *curve;
  int count = 0;
  // At most three values are read; anything left after the third makes rest non-empty and fails
  // below. An empty field, as in "1,,2", fails ParseNumber above.
  while (!rest.empty() && count < 3) {
    const std::size_t comma = rest.find(',');
    const auto value = ParseNumber<double>(rest.substr(0, comma));
    if (!value || !std::isfinite(*value)) return Usage("--curve takes START,END[,CURVE]");
    *parts[count++] = *value;
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
  }
  if (count < 2 || !rest.empty() || shape.startPercent < -100 || shape.endPercent < -100)
    return Usage("--curve takes START,END[,CURVE] with percentages from -100");
  if (!SelectRange(run, document, true, status)) return status;
  return Finish(document, document.changeVolume(shape));
}

int RunTransform(WaveRun& run, WaveDocument& document) {
  const std::string* label = run.arguments.value("--plugin");
  if (!label) return Usage("transform needs --plugin LABEL");
  std::vector<LadspaControlValue> values;
  // Every --control is collected in order; the NAME part is passed on unchecked here and matched
  // against the plugin's ports by MakeLadspaTransform.
  for (const auto& [name, value] : run.arguments.options) {
    if (name != "--control") continue;
    const std::size_t equals = value.find('=');
    const auto number = equals == std::string::npos
                            ? std::nullopt
                            : ParseNumber<float>(std::string_view(value).substr(equals + 1));
    if (!number) return Usage("--control takes NAME=VALUE, not '" + value + "'");
    values.push_back({value.substr(0, equals), *number});
  }
  int status = kExitDone;
  // The range is checked before the plugin scan, so a bad selection is reported without loading
  // any library.
  if (!SelectRange(run, document, true, status)) return status;
  LadspaCatalogue catalogue;
  // Libraries the scan could not use are listed on standard error, but they do not stop the run.
  for (const std::string& skipped : catalogue.plugins().skipped) PrintError(skipped);
  if (catalogue.plugins().plugins.empty())
    return Refused(run, "No Direct X transformfilters found in your System !");
  const LadspaPluginInfo* plugin = catalogue.find(*label);
  if (!plugin) {
    PrintError("no LADSPA plugin '" + *label + "' (davuvi-cli wave plugins lists them)");
    return kExitFailed;
  }
  auto effect = MakeLadspaTransform(*plugin, values);
  // effect holds either the transform or an error text, and the text is shown as the editor's
  // refusal.
  if (!effect) return Refused(run, effect.error());
  // --delay-release is passed as a flag; the usage describes the tail it mixes in.
  return Finish(document, document.transform(**effect, run.arguments.has("--delay-release")));
}

int RunPlugins(WaveRun& run) {
  LadspaCatalogue catalogue;
  const LadspaScan& scan = catalogue.plugins();
  for (const std::string& skipped : scan.skipped) PrintError(skipped);
  std::string text;
  if (const std::string* label = run.arguments.value("--plugin")) {
    const LadspaPluginInfo* plugin = catalogue.find(*label);
    if (!plugin) {
      PrintError("no LADSPA plugin '" + *label + "'");
      return kExitFailed;
    }
    text += plugin->name + " (" + plugin->label + ", " + plugin->library.string() + ")\n";
    text += "Audio: " + std::to_string(plugin->audioInputs) + " in, " +
            std::to_string(plugin->audioOutputs) + " out\n";
    for (const LadspaControlPort& control : plugin->controls) {
      // Only input controls are listed, since output ports cannot be set with --control.
      if (control.output) continue;
      char line[160];
      // An unbounded side prints as -inf or inf through %g.
      std::snprintf(line, sizeof line, "  %s: %g .. %g, default %g%s%s\n", control.name.c_str(),
                    control.boundedBelow ? control.lower : -INFINITY,
                    control.boundedAbove ? control.upper : INFINITY, control.defaultValue,
                    control.toggled ? ", on/off" : "", control.integer ? ", whole numbers" : "");
      text += line;
    }
  } else {
    // Without --plugin, one tab-separated line per plugin: label first, so that it can be given to
    // --plugin.
    for (const LadspaPluginInfo& plugin : scan.plugins)
      text += plugin.label + "\t" + plugin.name + "\n";
  }
  return WriteToStdout(text) ? kExitDone : kExitFailed;
}

int RunWave(const CommandArguments& arguments, CommandContext& context) {
  // positional[0] is the operation; the files follow it.
  const std::string& op = arguments.positional[0];
  static const std::array<std::string_view, 9> kOps = {
      "info",      "new",   "delete",         "insert", "volume",
      "transform", "flags", "save-selection", "plugins"};
  if (std::find(kOps.begin(), kOps.end(), op) == kOps.end())
    return Usage("unknown wave operation '" + op + "'");
  const std::size_t files = arguments.positional.size() - 1;
  // plugins takes no file, insert and save-selection take two, the rest take one.
  const std::size_t wanted = op == "plugins" ? 0 : op == "insert" || op == "save-selection" ? 2 : 1;
  if (files != wanted)
    return Usage("wave " + op + " takes " + std::to_string(wanted) +
                 (wanted == 1 ? " file" : " files"));

  // Made before any operation, since copy buffers and the editor's work files live in it.
  WaveTempFolder temp;
  if (!temp.ok()) {
    PrintError("can't make a temporary folder");
    return kExitFailed;
  }
  CliWaveProgress progress;
  WavePrompter prompter(context.prompter, arguments.has("--convert"),
                        arguments.has("--canonical-copy"));
  // The same progress object is handed to the editor through services and kept in run so that the
  // signal callback's cancel reaches it.
  WaveRun run{arguments, context, {SystemWaveFiles(), temp, prompter, progress}, progress};
  // A signal presses Cancel: the operation puts the file back and the run ends with 128 + it.
  const SignalWatcher signals([&progress] { progress.cancelled = true; });

  // Every path after the watcher is made goes through exitStatus, which gives 128 plus the
  // signal's number when a signal stopped the operation.
  if (op == "plugins") return signals.exitStatus(RunPlugins(run));
  const std::filesystem::path path = arguments.positional[1];
  if (op == "new") {
    const std::string* minutes = arguments.value("--minutes");
    const auto count = minutes ? ParseNumber<int>(*minutes) : std::nullopt;
    // Zero minutes is accepted; a missing, non-numeric or negative value is a usage error.
    if (!count || *count < 0) return Usage("new needs --minutes N");
    // A script that names an existing sample by mistake must not silence it.
    std::error_code error;
    if (std::filesystem::exists(path, error)) {
      PrintError(path.string() + " exists already; new writes only new files");
      return kExitFailed;
    }
    auto created = WaveDocument::Create(path, *count, arguments.has("--stereo"), run.services);
    return signals.exitStatus(created ? kExitDone : kExitFailed);
  }
  // info only looks: a write-protected file shows its info too.
  auto document = WaveDocument::Open(path, run.services, 'a',
                                     op == "info" ? WaveOpenMode::Read : WaveOpenMode::ReadWrite);
  // The editor's open reports its own reason, so only the status is returned.
  if (!document) return signals.exitStatus(kExitFailed);
  int status = kExitDone;
  if (op == "info") {
    status = RunInfo(*document);
  } else if (op == "flags") {
    status = RunFlags(run, *document);
  } else if (op == "delete") {
    // delete and save-selection take no whole-file default, so --from and --to are required.
    if (SelectRange(run, *document, false, status))
      status = Finish(*document, document->deleteSelection());
  } else if (op == "insert") {
    status = RunInsert(run, *document);
  } else if (op == "volume") {
    status = RunVolume(run, *document);
  } else if (op == "transform") {
    status = RunTransform(run, *document);
  } else if (op == "save-selection") {
    if (SelectRange(run, *document, false, status))
      status = document->saveSelection(arguments.positional[2]) == WaveOutcome::Done ? kExitDone
                                                                                     : kExitFailed;
  }
  return signals.exitStatus(status);
}

// Joins the two option lists into one fixed array for CommandInfo::options.
std::array<OptionInfo, kOptions.size() + kMoreOptions.size()> AllOptions() {
  std::array<OptionInfo, kOptions.size() + kMoreOptions.size()> all{};
  std::copy(kOptions.begin(), kOptions.end(), all.begin());
  std::copy(kMoreOptions.begin(), kMoreOptions.end(), all.begin() + kOptions.size());
  return all;
}

}  // namespace

const CommandInfo& WaveCommand() {
  // Both locals are static, so the options array lives as long as info refers to it, and Usage()
  // gets the same CommandInfo each time.
  static const auto options = AllOptions();
  static const CommandInfo info{.name = "wave",
                                .synopsis = "wave OP FILE",
                                .summary = "edit a .wav file in place as the wave editor does",
                                .usage = kUsage,
                                .options = options,
                                .minArguments = 1,
                                .maxArguments = 3,
                                .run = RunWave};
  return info;
}

}  // namespace davuvi::cli
