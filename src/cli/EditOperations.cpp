/*
 * Each edit operation is one entry of a fixed table of fifteen, holding a name, a summary, how it
 * uses the range, the options it accepts, help text and a run function. RunEdit looks the entry
 * up, prepares the Selection and the From/thru text, and calls the run function. A run function
 * reads its options through an OptionReader, which keeps only the first bad value. It then calls
 * the edit module's Check functions and, for most operations, applies the change through
 * PerformEdit as the dialogs do. A refusal shows the dialog's message and returns kExitFailed. The
 * lookups at the end (the list, the search by name, the option check and the merged option list
 * for the parser) all read the same table.
 */
#include "cli/EditOperations.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "edit/ChannelChange.h"
#include "edit/Clipboard.h"
#include "edit/ClipboardMeasures.h"
#include "edit/ClipboardPaste.h"
#include "edit/ControllerValue.h"
#include "edit/DeleteDoubles.h"
#include "edit/Move.h"
#include "edit/Notelength.h"
#include "edit/Pitch.h"
#include "edit/Quantize.h"
#include "edit/SetControllerEvents.h"
#include "edit/SplitChannels.h"
#include "edit/TrackInsertDelete.h"
#include "edit/Volume.h"

namespace davuvi::cli {

namespace {

// Reads option values; the first wrong one is kept as the usage error to report.
class OptionReader {
 public:
  // Holds a reference to the arguments; each run function keeps its reader local, so it never
  // outlives them.
  explicit OptionReader(const CommandArguments& arguments) : arguments_(arguments) {}

  bool has(std::string_view name) const { return arguments_.has(name); }
  const std::string* text(std::string_view name) const { return arguments_.value(name); }

  // A whole number within min..max, into value; value stays when the option is absent.
  void integer(std::string_view name, int& value, int min = INT32_MIN, int max = INT32_MAX) {
    const std::string* given = arguments_.value(name);
    if (!given) return;
    int parsed = 0;
    const char* end = given->data() + given->size();
    const auto result = std::from_chars(given->data(), end, parsed);
    // The end check rejects "12abc". from_chars also rejects a leading '+', so "+5" fails.
    if (result.ec != std::errc() || result.ptr != end || parsed < min || parsed > max) {
      fail(std::string(name) + " takes a whole number" +
           (min == INT32_MIN ? std::string()
                             : " from " + std::to_string(min) + " to " + std::to_string(max)) +
           ", not '" + *given + "'");
      return;
    }
    value = parsed;
  }

  // A measure from 1 (a position the song may not reach), into value.
  void measure(std::string_view name, std::int64_t& value) {
    const std::string* given = arguments_.value(name);
    if (!given) return;
    std::int64_t parsed = 0;
    const char* end = given->data() + given->size();
    const auto result = std::from_chars(given->data(), end, parsed);
    if (result.ec != std::errc() || result.ptr != end || parsed < 1 || parsed > kMeasureLimit) {
      fail(std::string(name) + " takes a measure from 1 to " + std::to_string(kMeasureLimit) +
           ", not '" + *given + "'");
      return;
    }
    value = parsed;
  }

  // A switch pair: --name turns on, --no-name off; the later one wins.
  void flag(std::string_view on, std::string_view off, bool& value) const {
    for (const auto& [name, text] : arguments_.options) {
      if (name == on) value = true;
      if (name == off) value = false;
    }
  }

  // Later failures are dropped, so the message names the first wrong option read, not the first
  // one on the command line.
  void fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
  }
  // kExitUsage after printing the first error, or nothing.
  std::optional<int> usageError() const {
    if (error_.empty()) return std::nullopt;
    return UsageError(error_, &EditCommand());
  }

 private:
  const CommandArguments& arguments_;
  std::string error_;
};

// Shows a dialog's message; the run has failed.
int Refuse(EditInput& input, std::string_view text, std::string_view caption = {}) {
  input.context.prompter.showMessage(text, caption, Icon::Exclamation);
  return kExitFailed;
}
// Shows a field check's text with its caption.
int Refuse(EditInput& input, const FieldError& error) {
  return Refuse(input, error.text, error.caption);
}

// Runs the checked edit as the dialogs run it.
template <class Change>
int Perform(EditInput& input, const UndoLabel& label, Change&& change) {
  PerformEdit(input.edit, label, std::forward<Change>(change));
  return kExitDone;
}

// --- quantize, move, notelength, pitch ---

int RunQuantizeOperation(EditInput& input) {
  OptionReader reader(input.arguments);
  QuantizeOptions options = DefaultQuantizeOptions(input.song.ticksPerQuarter);
  if (const std::string* grid = reader.text("--grid")) options.positionGrid = *grid;
  if (const std::string* grid = reader.text("--length-grid")) options.lengthGrid = *grid;
  reader.flag("--positions", "--no-positions", options.positions);
  reader.flag("--lengths", "--no-lengths", options.lengths);
  reader.flag("--only-notes-and-text", "--all-events", options.onlyNotesAndText);
  const RangeCheck check = CheckQuantize(input.song, options, input.fromText, input.thruText);
  if (!check) return Refuse(input, check.error());
  return Perform(input, kQuantizeLabel, [&] {
    return RunQuantize(input.song, *input.selection, *check, input.filter, options);
  });
}

// Reads the tick offset, then checks it against the Selection, filter and range. The checked range
// in the result is what RunMove works on.
int RunMoveOperation(EditInput& input) {
  OptionReader reader(input.arguments);
  MoveOptions options;
  reader.integer("--ticks", options.ticks);
  if (auto usage = reader.usageError()) return *usage;
  const MoveCheck check = CheckMove(input.song, *input.selection, input.filter, options,
                                    input.fromText, input.thruText);
  if (!check) return Refuse(input, check.error());
  // Nothing to move is a success, so RunEdit still saves OUT unchanged.
  if (check->changesNothing) return kExitDone;
  return Perform(input, kMoveLabel, [&] {
    return RunMove(input.song, *input.selection, check->range, input.filter, options);
  });
}

// The length stays text, so a word such as WaveEnd reaches CheckNotelength, which decides what it
// accepts.
int RunNotelengthOperation(EditInput& input) {
  OptionReader reader(input.arguments);
  NotelengthOptions options = DefaultNotelengthOptions(input.song.ticksPerQuarter);
  if (const std::string* length = reader.text("--length")) options.length = *length;
  const RangeCheck check = CheckNotelength(input.song, options, input.fromText, input.thruText);
  if (!check) return Refuse(input, check.error());
  return Perform(input, kNotelengthLabel, [&] {
    return RunNotelength(input.song, *input.selection, *check, input.filter, options);
  });
}

// Only --semitones is bounded here. --single is a plain switch with no --no- form, and the note
// names are checked by CheckPitch.
int RunPitchOperation(EditInput& input) {
  OptionReader reader(input.arguments);
  PitchOptions options;
  reader.integer("--semitones", options.semitones, -127, 127);
  if (auto usage = reader.usageError()) return *usage;
  options.single = reader.has("--single");
  if (const std::string* note = reader.text("--note")) options.sourceNote = *note;
  if (const std::string* note = reader.text("--to-note")) options.targetNote = *note;
  const PitchCheck check =
      CheckPitch(input.song, *input.selection, options, input.fromText, input.thruText);
  if (!check) return Refuse(input, check.error());
  // As with move, a pitch change that changes nothing ends with success and the song is saved as
  // read.
  if (check->changesNothing) return kExitDone;
  return Perform(input, kPitchLabel, [&] {
    return RunPitch(input.song, *input.selection, check->range, input.filter, options);
  });
}

// --- volume, ctrlvalue, setevents ---

// The fields of the value dialog: the switches first, then a preset, then the values typed.
void ReadValueOptions(OptionReader& reader, ValueOptions& options) {
  if (reader.has("--relative")) SetRelative(options, true);
  options.linear = reader.has("--linear");
  if (const std::string* curve = reader.text("--curve")) {
    // Parses straight into the five curve fields: "-50,1.07,50,0,-1" gives scale -50, base 1.07,
    // offset 50, p 0, q -1. It needs exactly four commas. "1,2,3,4" fails at the fourth number
    // because no comma follows the others, and "1,2,3,4,5,6" fails at the fifth because a comma
    // still follows it.
    std::array<double*, 5> fields = {&options.curve.scale, &options.curve.base,
                                     &options.curve.offset, &options.curve.p, &options.curve.q};
    std::string_view rest = *curve;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const std::size_t comma = rest.find(',');
      const std::string_view part = rest.substr(0, comma);
      const auto result = std::from_chars(part.data(), part.data() + part.size(), *fields[i]);
      const bool last = i + 1 == fields.size();
      if (result.ec != std::errc() || result.ptr != part.data() + part.size() ||
          (comma == std::string_view::npos) != last) {
        reader.fail("--curve takes five numbers S,E,O,P,Q, not '" + *curve + "'");
        break;
      }
      if (!last) rest.remove_prefix(comma + 1);
    }
  }
  int preset = 0;
  // 0 means no preset; any given value must be 1..4.
  reader.integer("--preset", preset, 1, 4);
  if (preset != 0) ApplyValuePreset(options, preset);
  reader.integer("--fixed", options.fixedValue);
}

// The index in this list is cast to ValueEventType, so the order must match that enum's values.
constexpr std::array<std::string_view, 3> kTypeNames = {"Controller", "NRPN", "DrumNRPN"};

// --controller is read after --type and --index and overrides both. "--type NRPN --controller 7"
// ends as type Controller with the list entry of controller number 7. A controller number not in
// the list records an error.
void ReadTarget(OptionReader& reader, ControllerTarget& target) {
  if (const std::string* name = reader.text("--type")) {
    const auto found = std::find(kTypeNames.begin(), kTypeNames.end(), *name);
    if (found == kTypeNames.end())
      reader.fail("--type takes Controller, NRPN or DrumNRPN, not '" + *name + "'");
    else
      target.type = static_cast<ValueEventType>(found - kTypeNames.begin());
  }
  reader.integer("--index", target.index);
  if (reader.has("--controller")) {
    int number = 0;
    reader.integer("--controller", number, 0, 127);
    const std::uint8_t index = ControllerIndexOfNumber(static_cast<std::uint8_t>(number));
    if (index == kNoIndex)
      reader.fail("--controller " + std::to_string(number) + " is not a controller of the list");
    target.type = ValueEventType::Controller;
    target.index = index;
  }
  reader.integer("--drum-key", target.drumKey);
}

// Reads the value options, checks them with the range, and applies the velocity change to the
// Selection.
int RunVolumeOperation(EditInput& input) {
  OptionReader reader(input.arguments);
  ValueOptions options;
  ReadValueOptions(reader, options);
  if (auto usage = reader.usageError()) return *usage;
  const RangeCheck check =
      CheckValueDialog(input.song, input.fromText, input.thruText, false, options);
  if (!check) return Refuse(input, check.error());
  return Perform(input, kVolumeLabel, [&] {
    return RunVolume(input.song, *input.selection, *check, input.filter, options, nullptr);
  });
}

// The same value options as volume, plus the target that says which controller, NRPN or drum NRPN
// is set.
int RunControllerValueOperation(EditInput& input) {
  OptionReader reader(input.arguments);
  ControllerValueOptions options;
  ReadValueOptions(reader, options.value);
  ReadTarget(reader, options.target);
  if (auto usage = reader.usageError()) return *usage;
  const RangeCheck check =
      CheckControllerValue(input.song, input.fromText, input.thruText, false, options);
  if (!check) return Refuse(input, check.error());
  return Perform(input, kControllerValueLabel, [&] {
    return RunControllerValue(input.song, *input.selection, *check, input.filter, options, nullptr);
  });
}

// The channel is read 1-based and stored 0-based, so "--channel 16" becomes 15. Its range is left
// to CheckSetEvents. The checks run in this order: Selection, range, fields; the first refusal is
// the one shown. No event filter is passed to RunSetControllerEvents.
int RunSetEventsOperation(EditInput& input) {
  OptionReader reader(input.arguments);
  SetEventsOptions options;
  reader.integer("--count", options.count);
  int channel = options.channel + 1;
  reader.integer("--channel", channel);
  options.channel = channel - 1;
  ReadTarget(reader, options.target);
  if (auto usage = reader.usageError()) return *usage;
  if (Status selection = CheckSetEventsSelection(*input.selection); !selection)
    return Refuse(input, selection.error());
  const RangeCheck check = CheckEditRange(input.song, input.fromText, input.thruText);
  if (!check) return Refuse(input, check.error());
  if (FieldCheck fields = CheckSetEvents(options); !fields) return Refuse(input, fields.error());
  return Perform(input, kSetEventsLabel, [&] {
    return RunSetControllerEvents(input.song, *input.selection, *check, options, nullptr);
  });
}

// --- channel, deletedoubles ---

int RunChannelOperation(EditInput& input) {
  OptionReader reader(input.arguments);
  ChannelChangeOptions options = ChannelChangeDefaults(input.song, *input.selection);
  int source = options.source + 1;
  int destination = options.destination + 1;
  reader.integer("--source", source);
  reader.integer("--destination", destination);
  if (auto usage = reader.usageError()) return *usage;
  options = {source - 1, destination - 1};
  const RangeCheck check = CheckEditRange(input.song, input.fromText, input.thruText);
  if (!check) return Refuse(input, check.error());
  if (FieldCheck fields = CheckChannelChange(options); !fields)
    return Refuse(input, fields.error());
  return Perform(input, kChannelChangeLabel, [&] {
    return RunChannelChange(input.song, *input.selection, *check, input.filter, options, nullptr);
  });
}

// Answers "Yes, all" to the first question, and shows each question with that answer.
class YesAllPrompter : public Prompter {
 public:
  explicit YesAllPrompter(Prompter& shown) : shown_(shown) {}
  void showMessage(std::string_view text, std::string_view caption, Icon icon) override {
    shown_.showMessage(text, caption, icon);
  }
  Answer ask(std::string_view text, std::string_view caption, Buttons buttons, Icon icon) override {
    if (buttons != Buttons::YesNoAllCancel) return shown_.ask(text, caption, buttons, icon);
    std::string shown(text);
    // A newline is added only when the text does not already end with one; empty text gets none.
    if (!shown.empty() && shown.back() != '\n') shown += '\n';
    shown += "[answered Yes, all]";
    shown_.showMessage(shown, caption, icon);
    return Answer::YesAll;
  }
  std::optional<std::filesystem::path> chooseSavePath(std::string_view name) override {
    return shown_.chooseSavePath(name);
  }

 private:
  Prompter& shown_;
};

// Without --yes-all the run's own prompter answers each question. The change stores its result
// outside the lambda so the counts can be printed after PerformEdit, for example "3 doubles found,
// 0 deleted".
int RunDeleteDoublesOperation(EditInput& input) {
  const RangeCheck check = CheckEditRange(input.song, input.fromText, input.thruText);
  if (!check) return Refuse(input, check.error());
  YesAllPrompter yesAll(input.context.prompter);
  Prompter& prompter =
      input.arguments.has("--yes-all") ? static_cast<Prompter&>(yesAll) : input.context.prompter;
  DeleteDoublesResult result;
  PerformEdit(input.edit, kDeleteDoublesLabel, [&] {
    result =
        RunDeleteDoubles(input.song, *input.selection, *check, input.filter, prompter, nullptr);
    return result.changed();
  });
  const std::string summary = std::to_string(result.found.size()) + " doubles found, " +
                              std::to_string(result.deleted) + " deleted\n";
  // A failed write to standard output returns kExitFailed, so RunEdit skips the save even though
  // the edit ran.
  return WriteToStdout(summary) ? kExitDone : kExitFailed;
}

// --- delete, insert, copy-paste ---

int RunDeleteMeasuresOperation(EditInput& input) {
  // DeleteCommand gets a local copy of the Selection, so whatever it does with it does not reach
  // input.selection. Its result is not checked, and the run always succeeds.
  MaybeSelection selection = input.selection;
  DeleteCommand(input.edit, selection, 0, 0);
  return kExitDone;
}

// Inserts measures at the Selection; an error from InsertCommand is shown as the dialog's message.
int RunInsertMeasuresOperation(EditInput& input) {
  const Result<bool> inserted = InsertCommand(input.edit, input.selection, 0, 0);
  if (!inserted) return Refuse(input, inserted.error());
  return kExitDone;
}

int RunCopyPasteOperation(EditInput& input) {
  OptionReader reader(input.arguments);
  // Defaults to the first selected track, 1-based.
  int track = input.selection->firstTrack + 1;
  std::int64_t measure = 0;
  reader.integer("--to-track", track, 1, kTrackSlots);
  reader.measure("--to-measure", measure);
  // --to-measure is required; without it measure stays 0 and this message becomes the usage error.
  if (!reader.has("--to-measure")) reader.fail("copy-paste needs --to-measure M");
  if (auto usage = reader.usageError()) return *usage;
  const RangeCheck check = CheckEditRange(input.song, input.fromText, input.thruText);
  if (!check) return Refuse(input, check.error());
  // Copies into a fresh clipboard of its own.
  const auto clipboard = std::make_unique<MidiClipboard>();
  RunCopy(input.song, *input.selection, *check, input.filter, *clipboard, nullptr);
  // An empty copy is a success with nothing pasted, and the song is saved unchanged.
  if (!clipboard->holdsEvents()) return kExitDone;
  const Result<PasteResult> pasted =
      PasteCommand(input.edit, *clipboard, PasteTarget{std::nullopt, track - 1, measure - 1});
  if (!pasted) return Refuse(input, pasted.error());
  return kExitDone;
}

// --- split, inserttrack, deletetrack ---

std::optional<int> CursorTrack(EditInput& input, int& track) {
  OptionReader reader(input.arguments);
  reader.integer("--track", track, 1, kTrackSlots);
  if (!reader.has("--track")) reader.fail("edit needs --track N for this operation");
  if (auto usage = reader.usageError()) return usage;
  track -= 1;
  return std::nullopt;
}

// The flags are read by a second reader, since CursorTrack's reader is already gone. The settings'
// power-on mode is clamped into 0..2 before the cast, so a stored 5 becomes 2.
int RunSplitOperation(EditInput& input) {
  int track = 0;
  if (auto usage = CursorTrack(input, track)) return *usage;
  SplitOptions options = SplitDefaults(input.song);
  OptionReader reader(input.arguments);
  reader.flag("--drums", "--no-drums", options.drums);
  reader.flag("--sfx", "--no-sfx", options.sfx);
  const auto powerOn =
      static_cast<DeviceMode>(std::clamp(input.context.settings.hardware.poweronmode, 0, 2));
  // The split is planned first; a plan error is shown, and the song is changed only after a plan
  // succeeds.
  const Result<SplitPlan> plan = PlanSplitChannels(input.song, track, options, powerOn);
  if (!plan) return Refuse(input, plan.error());
  return Perform(input, kSplitChannelsLabel,
                 [&] { return RunSplitChannels(input.song, *plan, nullptr); });
}

// Inserts an empty track at the given slot; the change always reports true to PerformEdit.
int RunInsertTrackOperation(EditInput& input) {
  int track = 0;
  if (auto usage = CursorTrack(input, track)) return *usage;
  return Perform(input, kInsertTrackLabel, [&] {
    RunInsertTrack(input.song, track, nullptr);
    return true;
  });
}

// Deletes the given slot's track; the change always reports true to PerformEdit.
int RunDeleteTrackOperation(EditInput& input) {
  int track = 0;
  if (auto usage = CursorTrack(input, track)) return *usage;
  return Perform(input, kDeleteTrackLabel, [&] {
    RunDeleteTrack(input.song, track, nullptr);
    return true;
  });
}

// --- the table ---

constexpr std::array<std::string_view, 8> kQuantizeOptions = {
    "--grid",    "--length-grid", "--positions",  "--no-positions",
    "--lengths", "--no-lengths",  "--all-events", "--only-notes-and-text"};
// Each operation's list is what AcceptsOption checks and EditOptionInfos merges. RunEdit rejects
// any option missing here, even one the run function reads, and each switch listed must also be in
// kSwitches.
constexpr std::array<std::string_view, 1> kMoveOptions = {"--ticks"};
constexpr std::array<std::string_view, 1> kNotelengthOptions = {"--length"};
constexpr std::array<std::string_view, 4> kPitchOptions = {"--semitones", "--single", "--note",
                                                           "--to-note"};
constexpr std::array<std::string_view, 5> kVolumeOptions = {"--fixed", "--relative", "--linear",
                                                            "--curve", "--preset"};
constexpr std::array<std::string_view, 9> kControllerValueOptions = {
    "--fixed", "--relative", "--linear",     "--curve",   "--preset",
    "--type",  "--index",    "--controller", "--drum-key"};
constexpr std::array<std::string_view, 6> kSetEventsOptions = {
    "--count", "--channel", "--type", "--index", "--controller", "--drum-key"};
constexpr std::array<std::string_view, 2> kChannelOptions = {"--source", "--destination"};
constexpr std::array<std::string_view, 5> kSplitOptions = {"--track", "--drums", "--no-drums",
                                                           "--sfx", "--no-sfx"};
constexpr std::array<std::string_view, 1> kDeleteDoublesOptions = {"--yes-all"};
constexpr std::array<std::string_view, 2> kCopyPasteOptions = {"--to-track", "--to-measure"};
constexpr std::array<std::string_view, 1> kTrackOptions = {"--track"};

// Shared by volume and ctrlvalue, since both read their values through ReadValueOptions.
constexpr std::string_view kValueHelp =
    "  --fixed N          the fixed value: 0..127, or -100..100 percent with --relative\n"
    "                     (default 127, or 100 with --relative)\n"
    "  --relative         \"relative\": a percentage of the old value\n"
    "  --linear           \"Value linear\": the values follow the curve instead of --fixed\n"
    "  --curve S,E,O,P,Q  the curve: height at column k (0..199) is S*(1/E)^(P-Q*k)+O\n"
    "                     (default -50,1.07,50,0,-1)\n"
    "  --preset 1..4      one of the dialog's four preset buttons\n";

constexpr std::string_view kTargetHelp =
    "  --type T           \"Event type\": Controller (default), NRPN or DrumNRPN\n"
    "  --index N          the entry of the type's list, from 0 (default 7)\n"
    "  --controller N     the Controller type's entry for MIDI controller number N\n"
    "  --drum-key N       DrumNRPN: the drum instrument key (default 35)\n";

// Kept in a function-local static, so the string the table refers to stays alive for the whole
// run.
const std::string& ControllerValueHelp() {
  static const std::string help = std::string(kValueHelp) + std::string(kTargetHelp);
  return help;
}

// Also a function-local static, for the same reason.
const std::string& SetEventsHelp() {
  static const std::string help =
      "  --count N          \"Number of events\", 1..100000 (default 4)\n"
      "  --channel N        \"Midi channel\", 1..16 (default 1)\n" +
      std::string(kTargetHelp);
  return help;
}

// Built once on first use. Table order is the order EditUsage lists, and FindEditOperation returns
// the first name that matches, so names must be unique. delete and insert have no options and no
// help text.
const std::array<EditOperation, 15>& Table() {
  static const std::array<EditOperation, 15> table = {{
      {"quantize", "move Events onto a grid and round note lengths", RangeUse::Full,
       kQuantizeOptions,
       "  --grid TICKS        the position grid in ticks (default a sixteenth)\n"
       "  --length-grid TICKS the length grid in ticks (default a thirty-second)\n"
       "  --no-positions      \"Quantize POSITIONS of events\" off\n"
       "  --no-lengths        \"Quantize LENGTH of NoteOn/WaveOn events\" off\n"
       "  --all-events        \"Only affect NoteOn, WaveOn and text -events\" off\n",
       RunQuantizeOperation},
      {"move", "move Events some ticks to the left or right", RangeUse::Full, kMoveOptions,
       "  --ticks N          \"ticks\": negative to the left, positive to the right (default -3)\n",
       RunMoveOperation},
      {"notelength", "give NoteOn and WaveOn Events one length", RangeUse::Full, kNotelengthOptions,
       "  --length TICKS     the length in ticks, or WaveEnd (default a sixteenth)\n",
       RunNotelengthOperation},
      {"pitch", "transpose notes, or change one note into another", RangeUse::Full, kPitchOptions,
       "  --semitones N      \"semitones (-127 to 127)\" for All (default -12)\n"
       "  --single           \"Single\": change one note instead of all\n"
       "  --note NAME        \"Change pitch of note\", e.g. C#4 or Db4 (default E5)\n"
       "  --to-note NAME     \"to\" (default E5)\n",
       RunPitchOperation},
      {"volume", "set the velocity of NoteOn and the volume of WaveOn Events", RangeUse::Full,
       kVolumeOptions, kValueHelp, RunVolumeOperation},
      {"ctrlvalue", "set the value of one controller, NRPN or drum NRPN", RangeUse::Full,
       kControllerValueOptions, ControllerValueHelp(), RunControllerValueOperation},
      {"setevents", "spread controller Events over the range of one track", RangeUse::FullNoFilter,
       kSetEventsOptions, SetEventsHelp(), RunSetEventsOperation},
      {"channel", "move the Events of one MIDI channel to another", RangeUse::Full, kChannelOptions,
       "  --source N         \"Source channel\", 1..16 (default the least used one)\n"
       "  --destination N    \"Destination channel\", 1..16 (default the most used one)\n",
       RunChannelOperation},
      {"split", "spread a track's Events over one track per channel", RangeUse::Cursor,
       kSplitOptions,
       "  --track N          the track to split, from 1 (required)\n"
       "  --drums, --no-drums  own track for each drum instrument of a drum set (default on)\n"
       "  --sfx, --no-sfx    XG: own track for each SFX instrument (default on for XG songs)\n",
       RunSplitOperation},
      {"deletedoubles", "delete Events that change nothing", RangeUse::Full, kDeleteDoublesOptions,
       "  --yes-all          answer \"Yes, all\" to the first \"Found MIDI event\" question;\n"
       "                     without it every question is answered No and nothing is deleted.\n"
       "                     The questions are shown on standard error, the count on standard\n"
       "                     output.\n",
       RunDeleteDoublesOperation},
      {"delete",
       "delete the selected measures and move later Events up",
       RangeUse::Measures,
       {},
       {},
       RunDeleteMeasuresOperation},
      {"insert",
       "insert free measures in front of the selected ones",
       RangeUse::Measures,
       {},
       {},
       RunInsertMeasuresOperation},
      {"copy-paste", "copy the range and paste it at another place", RangeUse::Full,
       kCopyPasteOptions,
       "  --to-track N       the first track pasted into, from 1 (default the first selected)\n"
       "  --to-measure M     the measure the paste starts at, from 1 (required)\n"
       "The copy's tracks go to consecutive tracks from N; the paste is not limited to a\n"
       "Selection.\n",
       RunCopyPasteOperation},
      {"inserttrack", "insert an empty track", RangeUse::Cursor, kTrackOptions,
       "  --track N          the new track's place, from 1 (required); the last track is lost\n",
       RunInsertTrackOperation},
      {"deletetrack", "delete a track", RangeUse::Cursor, kTrackOptions,
       "  --track N          the track to delete, from 1 (required)\n", RunDeleteTrackOperation},
  }};
  return table;
}

// AcceptsOption uses the first 5, 4 or 2 of these, so the order decides what each RangeUse allows:
// Full all five, FullNoFilter all but --filter, Measures only --tracks and --measures.
constexpr std::array<std::string_view, 5> kRangeOptions = {"--tracks", "--measures", "--from",
                                                           "--thru", "--filter"};

// The switches among all options; every other option takes a value.
constexpr std::array<std::string_view, 14> kSwitches = {"--positions",  "--no-positions",
                                                        "--lengths",    "--no-lengths",
                                                        "--all-events", "--single",
                                                        "--relative",   "--linear",
                                                        "--drums",      "--no-drums",
                                                        "--sfx",        "--no-sfx",
                                                        "--yes-all",    "--only-notes-and-text"};

}  // namespace

// All fifteen operations in table order.
std::span<const EditOperation> EditOperations() {
  return Table();
}

// A linear search by exact name; an unknown name gives nullptr.
const EditOperation* FindEditOperation(std::string_view name) {
  for (const EditOperation& operation : Table())
    if (operation.name == name) return &operation;
  return nullptr;
}

// quantize (Full) accepts "--filter", setevents (FullNoFilter) does not, and split (Cursor)
// accepts no range option at all.
bool AcceptsOption(const EditOperation& operation, std::string_view option) {
  if (std::find(operation.options.begin(), operation.options.end(), option) !=
      operation.options.end())
    return true;
  const std::size_t rangeOptions = operation.range == RangeUse::Full           ? 5
                                   : operation.range == RangeUse::FullNoFilter ? 4
                                   : operation.range == RangeUse::Measures     ? 2
                                                                               : 0;
  return std::find(kRangeOptions.begin(), kRangeOptions.begin() + rangeOptions, option) !=
         kRangeOptions.begin() + rangeOptions;
}

// Built once: the range options first, then each operation's options in table order. Duplicates
// are dropped, so --fixed, which volume and ctrlvalue share, appears once. The span points into
// the static vector and stays valid.
std::span<const OptionInfo> EditOptionInfos() {
  static const std::vector<OptionInfo> specs = [] {
    std::vector<OptionInfo> all;
    const auto add = [&](std::string_view name) {
      if (std::none_of(all.begin(), all.end(), [&](const OptionInfo& s) { return s.name == name; }))
        all.push_back(OptionInfo{
            name, std::find(kSwitches.begin(), kSwitches.end(), name) == kSwitches.end()});
    };
    for (const std::string_view name : kRangeOptions) add(name);
    for (const EditOperation& operation : Table())
      for (const std::string_view name : operation.options) add(name);
    return all;
  }();
  return specs;
}

}  // namespace davuvi::cli
