/*
 * Parses davuvi-cli's arguments in a single pass into a ParsedCommandLine, and RunCli then acts on
 * the result. Help and version are handled first and need no valid argument count. After them the
 * count is checked against the command's limits, the settings are loaded and overridden, and the
 * command runs with a CliPrompter. General options are recognised anywhere. A command's own
 * options are known only after its command word, so such an option given before the command is
 * reported as unknown. The first non-option argument picks the command, and later ones become
 * positional arguments.
 */
#include "cli/CommandLine.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliPrompter.h"
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "platform/DataDirectory.h"
#include "platform/IniSettingsStore.h"

namespace davuvi::cli {

namespace {

constexpr std::string_view kGeneralOptionsHelp =
    "General options (before or after the command):\n"
    "  --settings FILE          read the settings from FILE instead of the user's settings file\n"
    "  --set Section/key=value  change one setting for this run (may be repeated)\n"
    "  --help                   show this help; after a command, the command's help\n"
    "  --version                show the version\n";

std::string ToolUsage() {
  std::string text = "Usage: davuvi-cli [general options] COMMAND [arguments]\n\nCommands:\n";
  for (const CommandInfo* command : CommandTable()) {
    std::string line = "  ";
    line += command->synopsis;
    // Pads the synopsis to 27 columns, or to one space past its end when it is longer. For
    // example, "  info FILE" (11 characters) gets 16 spaces before its summary.
    line.resize(std::max<std::size_t>(line.size() + 1, 27), ' ');
    line += command->summary;
    text += line + "\n";
  }
  text += "\n";
  text += kGeneralOptionsHelp;
  text +=
      "\nExit status: 0 done, 1 the command failed (the reason is shown on standard error),\n"
      "2 the command line is wrong. Ctrl-C or SIGTERM stops play, record and render as Stop\n"
      "does (notes are ended, files completed); they then exit with 128 + the signal's number.\n";
  return text;
}

// An argument that names an option: "--name" or "-h"; "-" alone and negative numbers are
// arguments.
bool IsOption(std::string_view argument) {
  if (argument.size() < 2 || argument[0] != '-') return false;
  // "--" alone is not an option here; Parse takes it as the end of the options before it calls
  // this.
  if (argument[1] == '-') return argument.size() > 2;
  // "-5" and "-.5" count as arguments, so negative numbers can be passed; any other "-x" is an
  // option.
  return !(argument[1] >= '0' && argument[1] <= '9') && argument[1] != '.';
}

std::string ArgumentCountText(int count) {
  // Zero gives "0 arguments".
  return count == 1 ? "1 argument" : std::to_string(count) + " arguments";
}

// Everything taken from one command line; RunCli reads it only after Parse reported no usage
// error.
struct ParsedCommandLine {
  std::optional<std::string> settingsFile;
  std::vector<std::string> overrides;
  bool help = false;
  bool version = false;
  const CommandInfo* command = nullptr;
  CommandArguments arguments;
};

// Parses the command line; returns the exit status of a usage error, or nothing.
std::optional<int> Parse(const std::vector<std::string_view>& arguments, ParsedCommandLine& out) {
  // After "--", every argument is either the command word or a positional argument, even one that
  // starts with a dash.
  bool endOfOptions = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (!endOfOptions && argument == "--") {
      endOfOptions = true;
      continue;
    }
    if (endOfOptions || !IsOption(argument)) {
      if (out.command == nullptr) {
        out.command = FindCommand(argument);
        if (out.command == nullptr)
          return UsageError("unknown command '" + std::string(argument) + "'", nullptr);
      } else {
        out.arguments.positional.emplace_back(argument);
      }
      continue;
    }

    // "--name=value" or "--name value".
    std::string_view name = argument;
    std::optional<std::string_view> inlineValue;
    // Splits at the first '=', so "--set=Audio/rate=48000" gives the value "Audio/rate=48000".
    if (const std::size_t equals = argument.find('='); equals != std::string_view::npos) {
      name = argument.substr(0, equals);
      inlineValue = argument.substr(equals + 1);
    }
    const auto takeValue = [&]() -> std::optional<std::string_view> {
      if (inlineValue) return inlineValue;
      // Takes the next argument whatever it looks like, even "--help". Advancing i makes the loop
      // skip it.
      if (i + 1 < arguments.size()) return arguments[++i];
      return std::nullopt;
    };
    const auto missingValue = [&] {
      return UsageError("option " + std::string(name) + " needs a value", out.command);
    };

    if (name == "--settings" || name == "--set") {
      const auto value = takeValue();
      if (!value) return missingValue();
      if (name == "--settings")
        out.settingsFile = std::string(*value);
      else
        out.overrides.emplace_back(*value);
      continue;
    }
    // With an inline value these names fall through to the command's options, where they are
    // rejected as unknown unless the command declares them.
    if ((name == "--help" || name == "-h" || name == "--version") && !inlineValue) {
      (name == "--version" ? out.version : out.help) = true;
      continue;
    }

    // The loop does not break, so with duplicate names in a command's table the last entry wins.
    const OptionInfo* option = nullptr;
    if (out.command != nullptr) {
      for (const OptionInfo& candidate : out.command->options)
        if (candidate.name == name) option = &candidate;
    }
    // Before the command word out.command is still null, so every option that is not general ends
    // here.
    if (option == nullptr) return UsageError("unknown option " + std::string(name), out.command);
    if (option->takesValue) {
      const auto value = takeValue();
      if (!value) return missingValue();
      // Repeated options are all kept in the order given; value() returns the last one.
      out.arguments.options.emplace_back(name, *value);
    } else {
      if (inlineValue)
        return UsageError("option " + std::string(name) + " takes no value", out.command);
      out.arguments.options.emplace_back(name, std::string());
    }
  }
  return std::nullopt;
}

}  // namespace

bool CommandArguments::has(std::string_view option) const {
  // A repeated switch is still reported once, as present.
  return std::any_of(options.begin(), options.end(),
                     [&](const auto& entry) { return entry.first == option; });
}

const std::string* CommandArguments::value(std::string_view option) const {
  // Searches from the back, so "--port 1 --port 2" gives "2".
  for (auto it = options.rbegin(); it != options.rend(); ++it)
    if (it->first == option) return &it->second;
  return nullptr;
}

int RunCli(int argc, const char* const* argv) {
  // Skips argv[0] when there is one; with argc 0 the list is empty and "no command given" follows.
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  ParsedCommandLine parsed;
  // The usage error was already printed on standard error; the status returned is kExitUsage.
  if (const auto error = Parse(arguments, parsed)) return *error;

  const CommandInfo* command = parsed.command;
  // Help comes before version and before the argument count, so "info --help" works without FILE.
  if (parsed.help) {
    if (command == nullptr) return WriteToStdout(ToolUsage()) ? kExitDone : kExitFailed;
    std::string text =
        command->help ? command->help(parsed.arguments) : std::string(command->usage);
    text += "\n";
    text += kGeneralOptionsHelp;
    return WriteToStdout(text) ? kExitDone : kExitFailed;
  }
  if (parsed.version)
    return WriteToStdout("davuvi-cli " DAVUVI_VERSION "\n") ? kExitDone : kExitFailed;
  if (command == nullptr) return UsageError("no command given", nullptr);

  const int count = static_cast<int>(parsed.arguments.positional.size());
  // For example, convert (2 to 2) given 1 argument reports "convert takes 2 arguments: davuvi-cli
  // convert IN OUT".
  if (count < command->minArguments ||
      (command->maxArguments != kUnlimited && count > command->maxArguments)) {
    std::string expected;
    if (command->maxArguments == kUnlimited)
      expected = "at least " + ArgumentCountText(command->minArguments);
    else if (command->minArguments == command->maxArguments)
      expected = ArgumentCountText(command->minArguments);
    else
      expected =
          std::to_string(command->minArguments) + " to " + ArgumentCountText(command->maxArguments);
    return UsageError(std::string(command->name) + " takes " + expected + ": davuvi-cli " +
                          std::string(command->synopsis),
                      command);
  }

  // Settings are read only once the command line has been accepted, so a usage error never touches
  // the settings file.
  const std::filesystem::path settingsFile =
      parsed.settingsFile ? std::filesystem::path(*parsed.settingsFile) : DefaultSettingsPath();
  Settings settings = LoadSettings(settingsFile, DataDirectory());
  // Overrides are applied in the order given, and the first one that fails ends the run with a
  // usage error.
  for (const std::string& assignment : parsed.overrides) {
    std::string error;
    if (!ApplySettingOverride(settings, assignment, &error))
      return UsageError("--set " + assignment + ": " + error, command);
  }

  // The default stream is standard error, so prompts never mix with a command's standard output.
  CliPrompter prompter;
  CommandContext context{settings, prompter};
  return command->run(parsed.arguments, context);
}

}  // namespace davuvi::cli
