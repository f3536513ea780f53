#pragma once
// The operations of davuvi-cli edit: each maps its dialog's fields to options, makes the dialog's
// checks and runs the edit function on the song that EditCommand.cpp read.

#include <span>
#include <string>
#include <string_view>

#include "cli/Command.h"
#include "edit/EditRun.h"
#include "edit/EventFilter.h"
#include "edit/Selection.h"
#include "song/Song.h"

namespace davuvi::cli {

// Which range options an operation takes.
enum class RangeUse {
  Full,          // --tracks, --measures, --from, --thru, --filter
  FullNoFilter,  // the same without --filter
  Measures,      // --tracks and --measures only
  Cursor,        // none: the operation works on one track given by --track
};

// What an operation gets: the song read, the command line, and the range worked out from it.
struct EditInput {
  Song& song;
  EditContext edit;  // the song, no undo stack, no listener
  const CommandArguments& arguments;
  CommandContext& context;
  MaybeSelection selection;  // set for every operation but the Cursor ones
  std::string fromText;      // the From and thru fields
  std::string thruText;
  EventFilter filter;
};

struct EditOperation {
  std::string_view name;
  std::string_view summary;
  RangeUse range = RangeUse::Full;
  std::span<const std::string_view> options;  // its own options, besides the range's
  std::string_view help;                      // the lines describing them
  // kExitDone when the song is to be saved; kExitFailed after the dialog's message;
  // kExitUsage after a usage error.
  int (*run)(EditInput& input) = nullptr;
};

std::span<const EditOperation> EditOperations();
const EditOperation* FindEditOperation(std::string_view name);
bool AcceptsOption(const EditOperation& operation, std::string_view option);
// Every option of every operation, for the command line's parser.
std::span<const OptionInfo> EditOptionInfos();

}  // namespace davuvi::cli
