#pragma once
// davuvi-cli's command line: the general options, the choice of command, the command's own
// options and arguments, and the run.

namespace davuvi::cli {

// Runs the tool; returns the exit status (0 done, 1 the command failed, 2 the command line is
// wrong).
int RunCli(int argc, const char* const* argv);

}  // namespace davuvi::cli
