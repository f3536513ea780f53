#include <algorithm>
#include <array>

#include "cli/Commands.h"

namespace davuvi::cli {

std::span<const CommandSpec* const> CommandTable() {
  static const std::array table = {&InfoCommand(),          &DumpCommand(), &ConvertCommand(),
                                   &DescribeSysexCommand(), &PlayCommand(), &RenderCommand(),
                                   &RecordCommand(),        &EditCommand()};
  return table;
}

const CommandSpec* FindCommand(std::string_view name) {
  const auto table = CommandTable();
  const auto found = std::find_if(table.begin(), table.end(),
                                  [&](const CommandSpec* spec) { return spec->name == name; });
  return found == table.end() ? nullptr : *found;
}

}  // namespace davuvi::cli
