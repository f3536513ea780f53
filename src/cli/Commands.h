#pragma once
// The table of davuvi-cli's commands. Each command lives in its own file and describes itself
// with a CommandSpec; adding a command means one file and one line in CommandTable().

#include <span>
#include <string_view>

#include "cli/Command.h"

namespace davuvi::cli {

const CommandSpec& InfoCommand();
const CommandSpec& DumpCommand();
const CommandSpec& ConvertCommand();
const CommandSpec& DescribeSysexCommand();
const CommandSpec& PlayCommand();
const CommandSpec& EditCommand();
const CommandSpec& RenderCommand();
const CommandSpec& RecordCommand();

// Every command, in the order the usage lists them.
std::span<const CommandSpec* const> CommandTable();
const CommandSpec* FindCommand(std::string_view name);

}  // namespace davuvi::cli
