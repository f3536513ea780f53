#pragma once
// What every davuvi-cli command shares: the parsed command line it is given, the objects of the
// run (settings, prompter), and its entry in the command table.

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Prompter.h"
#include "core/Settings.h"

namespace davuvi::cli {

// Exit statuses of the tool.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// An option a command accepts, such as "--values" or "--port INDEX".
struct OptionInfo {
  std::string_view name;  // with the leading dashes
  bool takesValue = false;
};

// A command's own part of the command line, after the general options were taken out.
struct CommandArguments {
  std::vector<std::string> positional;
  // Options in the order given, with their value (empty for switches).
  std::vector<std::pair<std::string, std::string>> options;

  bool has(std::string_view option) const;
  // The last value given for an option, or nullptr.
  const std::string* value(std::string_view option) const;
};

// The objects a command works with; created once per run.
struct CommandContext {
  Settings& settings;
  Prompter& prompter;
};

struct CommandInfo {
  std::string_view name;
  std::string_view synopsis;  // "info FILE": the command and its arguments, for the tool's usage
  std::string_view summary;   // what it does, in a few words after the synopsis
  std::string_view usage;     // the text of "COMMAND --help", ending with a line break
  std::span<const OptionInfo> options;
  int minArguments = 0;
  int maxArguments = 0;  // kUnlimited for any number
  int (*run)(const CommandArguments& arguments, CommandContext& context) = nullptr;
  // When set, the text of "COMMAND ... --help" instead of usage, for commands whose help depends
  // on their arguments (such as "edit OP --help").
  std::string (*help)(const CommandArguments& arguments) = nullptr;
};

inline constexpr int kUnlimited = -1;

}  // namespace davuvi::cli
