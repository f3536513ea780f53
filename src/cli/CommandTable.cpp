/*
 * Holds the fixed list of commands, in the order the tool's usage lists them, and finds a command
 * by its name. The table is built once, on the first call, from the static CommandInfo of each
 * command.
 */
#include <algorithm>
#include <array>

#include "cli/Commands.h"

namespace davuvi::cli {

std::span<const CommandInfo* const> CommandTable() {
  static const std::array table = {&InfoCommand(),          &DumpCommand(), &ConvertCommand(),
                                   &DescribeSysexCommand(), &PlayCommand(), &RenderCommand(),
                                   &RecordCommand(),        &EditCommand(), &WaveCommand()};
  return table;
}

const CommandInfo* FindCommand(std::string_view name) {
  const auto table = CommandTable();
  const auto found = std::find_if(table.begin(), table.end(),
                                  [&](const CommandInfo* info) { return info->name == name; });
  // The comparison is exact and case-sensitive. An unknown name gives null, which Parse reports as
  // an unknown command.
  return found == table.end() ? nullptr : *found;
}

}  // namespace davuvi::cli
