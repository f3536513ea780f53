// davuvi-cli edit OP IN OUT: read a song, run one edit function on it, save it. This file reads
// the range every operation shares (the Selection, From and thru, the event filter) and saves
// the result; EditOperations.cpp holds the operations themselves.

#include <cctype>
#include <charconv>
#include <filesystem>
#include <memory>
#include <string>

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/EditOperations.h"
#include "edit/EditRange.h"
#include "platform/DataDirectory.h"
#include "platform/IniSettingsStore.h"
#include "song/WriteSong.h"

namespace davuvi::cli {

namespace {

// First part of the general edit help; EditUsage adds the operation list and kRangeHelp after it.
constexpr std::string_view kUsageHead =
    "Usage: davuvi-cli edit OP IN OUT [range] [options]\n"
    "\n"
    "Reads the MIDI file IN, runs the edit function OP on it and saves the song as the format-1\n"
    "MIDI file OUT. Options left out keep the value the function's dialog opens with. A value the\n"
    "dialog refuses is reported with the dialog's message and exit status 1; nothing is saved.\n";

// OperationUsage cuts this text at the "  --from" and "  --filter" lines. The options therefore
// must stay in this order, which is also the order of kRangeOptions that AcceptsOption counts from
// the front.
constexpr std::string_view kRangeHelp =
    "Range:\n"
    "  --tracks A-B       the selected tracks, from 1 (one number: a single track)\n"
    "  --measures A-B     the selected measures, from 1; both default to Select All\n"
    "  --from POS         the first tick worked on, as MMMM:BB:TTT (0001:01:000)\n"
    "  --thru POS         the last tick worked on; both default to the selected measures\n"
    "  --filter FILE      the event filter: the \"Eventfilter\" section of the INI file FILE\n"
    "                     (default: the event filter of the settings)\n";

// The general help: the head, one line per operation in table order, then the range help.
std::string EditUsage() {
  std::string text(kUsageHead);
  text += "\nOperations (davuvi-cli edit OP --help shows the options of one):\n";
  for (const EditOperation& operation : EditOperations()) {
    std::string line = "  ";
    line += operation.name;
    // Pads the name column to 18 characters, always with at least one space. "  move" (6
    // characters) gets 12 spaces, while a name of 16 or more characters gets just one.
    line.resize(std::max<std::size_t>(line.size() + 1, 18), ' ');
    line += operation.summary;
    text += line + "\n";
  }
  text += "\n";
  text += kRangeHelp;
  return text;
}

// Help for one operation. Cursor operations show no [range]. Full shows all of the range help,
// FullNoFilter stops before --filter, and Measures shows only --tracks and --measures. The summary
// is capitalised and given a period: "delete a track" becomes "Delete a track.". Operations
// without option help get no Options section.
std::string OperationUsage(const EditOperation& operation) {
  std::string text = "Usage: davuvi-cli edit " + std::string(operation.name) + " IN OUT";
  if (operation.range != RangeUse::Cursor) text += " [range]";
  text += " [options]\n\n";
  std::string summary(operation.summary);
  summary[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(summary[0])));
  text += summary + ".\n";
  if (operation.range == RangeUse::Full || operation.range == RangeUse::FullNoFilter) {
    text += "\n";
    text += operation.range == RangeUse::Full ? kRangeHelp
                                              : kRangeHelp.substr(0, kRangeHelp.find("  --filter"));
  } else if (operation.range == RangeUse::Measures) {
    text += "\n";
    text += kRangeHelp.substr(0, kRangeHelp.find("  --from"));
  }
  if (!operation.help.empty()) {
    text += "\nOptions:\n";
    text += operation.help;
  }
  return text;
}

// Shows an operation's own help when the first argument names a known operation; otherwise,
// including for an unknown name, it shows the general help.
std::string EditHelp(const CommandArguments& arguments) {
  if (!arguments.positional.empty())
    if (const EditOperation* operation = FindEditOperation(arguments.positional[0]))
      return OperationUsage(*operation);
  return EditUsage();
}

// "A-B" or "A", counted from 1, within 1..limit; the 0-based pair.
template <class Number>
std::optional<std::pair<Number, Number>> ParseSpan(std::string_view text, Number limit) {
  const auto number = [&](std::string_view part) -> std::optional<Number> {
    Number value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // The end check rejects trailing text such as "3x", which from_chars alone would read as 3.
    if (error != std::errc() || end != part.data() + part.size() || value < 1 || value > limit)
      return std::nullopt;
    return value - 1;
  };
  const std::size_t dash = text.find('-');
  const auto first = number(text.substr(0, dash));
  const auto last = dash == std::string_view::npos ? first : number(text.substr(dash + 1));
  if (!first || !last || *last < *first) return std::nullopt;
  return std::pair{*first, *last};
}

// Checks run before the song is loaded: the operation, each option, --tracks, --measures and the
// filter file. Only then is IN read, the range prepared, the operation run and OUT written. Any
// failure ends the run without writing OUT.
int RunEdit(const CommandArguments& arguments, CommandContext& context) {
  const EditOperation* operation = FindEditOperation(arguments.positional[0]);
  if (operation == nullptr)
    return UsageError("unknown edit operation '" + arguments.positional[0] + "'", &EditCommand());
  // Each option must be in the operation's own list or among the range options its RangeUse
  // allows.
  for (const auto& [name, value] : arguments.options)
    if (!AcceptsOption(*operation, name))
      return UsageError("edit " + std::string(operation->name) + " takes no option " + name,
                        &EditCommand());

  // The range's own values first, so a wrong command line is reported before the file is read.
  std::optional<std::pair<int, int>> tracks;
  std::optional<std::pair<Measure, Measure>> measures;
  if (const std::string* text = arguments.value("--tracks")) {
    tracks = ParseSpan(*text, kTrackSlots);
    if (!tracks)
      return UsageError("--tracks takes A-B with 1 <= A <= B <= 256, not '" + *text + "'",
                        &EditCommand());
  }
  if (const std::string* text = arguments.value("--measures")) {
    measures = ParseSpan(*text, kMeasureLimit);
    if (!measures)
      return UsageError("--measures takes A-B with 1 <= A <= B, not '" + *text + "'",
                        &EditCommand());
  }
  // By default the settings' event filter is used. --filter replaces the whole filter with the one
  // read from the file. The error_code form of is_regular_file does not throw, and a missing path
  // or a directory ends the run before the song is read.
  EventFilter filter = context.settings.eventfilter;
  if (const std::string* file = arguments.value("--filter")) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(*file, error)) {
      PrintError("can't read the filter file " + *file);
      return kExitFailed;
    }
    filter = LoadSettings(*file, DataDirectory()).eventfilter;
  }

  const auto song = std::make_unique<Song>();
  if (!LoadSong(*song, arguments.positional[1], context).ok) return kExitFailed;

  // Cursor operations get no Selection and empty From and thru text; they read their target from
  // --track instead.
  EditInput input{*song, EditContext{*song}, arguments, context, std::nullopt, "", "", filter};
  if (operation->range != RangeUse::Cursor) {
    MaybeSelection selection = SelectAll(*song);
    // With both --tracks and --measures given, SelectAll's result is not needed, so the run goes
    // on even when SelectAll finds nothing. With only one of them, the other half comes from
    // SelectAll, which must then succeed.
    if (tracks && measures) selection = Selection{};
    if (!selection) {
      context.prompter.showMessage(kNoSelection, "", Icon::Exclamation);
      return kExitFailed;
    }
    if (tracks) std::tie(selection->firstTrack, selection->lastTrack) = *tracks;
    if (measures) std::tie(selection->firstMeasure, selection->lastMeasure) = *measures;
    input.selection = selection;
    // Computed after the overrides, so the default From and thru follow the Selection as given on
    // the command line.
    const EditRange range = DefaultEditRange(*song, *selection);
    const std::string* from = arguments.value("--from");
    const std::string* thru = arguments.value("--thru");
    // From and thru stay as text; each operation's Check function parses them, as the dialog's
    // fields are parsed.
    input.fromText = from ? *from : FormatPosition(*song, range.from);
    input.thruText = thru ? *thru : FormatPosition(*song, range.thru);
  }

  const int status = operation->run(input);
  // A refused or wrong operation skips the save, so OUT is not created or changed.
  if (status != kExitDone) return status;
  // A failed save asks Retry/Cancel; the tool's answer is Cancel, after the message was shown.
  if (!WriteSong(*song, arguments.positional[2], context.prompter)) return kExitFailed;
  return kExitDone;
}

}  // namespace

// Has no fixed usage text; help is built by EditHelp. The option list is the merged list of every
// operation's options, and exactly three arguments are taken: OP, IN and OUT.
const CommandInfo& EditCommand() {
  static const CommandInfo info{.name = "edit",
                                .synopsis = "edit OP IN OUT",
                                .summary = "run an edit function and save the result",
                                .usage = {},
                                .options = EditOptionInfos(),
                                .minArguments = 3,
                                .maxArguments = 3,
                                .run = RunEdit,
                                .help = EditHelp};
  return info;
}

}  // namespace davuvi::cli
