#pragma once
// The table of davuvi-cli's commands. Each command lives in its own file and describes itself
// with a CommandInfo; adding a command means one file and one line in CommandTable().

#include <span>
#include <string_view>

#include "cli/Command.h"

namespace davuvi::cli {

const CommandInfo& InfoCommand();
const CommandInfo& DumpCommand();
const CommandInfo& ConvertCommand();
const CommandInfo& DescribeSysexCommand();
const CommandInfo& PlayCommand();
const CommandInfo& EditCommand();
const CommandInfo& RenderCommand();
const CommandInfo& RecordCommand();
const CommandInfo& WaveCommand();

// Every command, in the order the usage lists them.
std::span<const CommandInfo* const> CommandTable();
const CommandInfo* FindCommand(std::string_view name);

}  // namespace davuvi::cli
