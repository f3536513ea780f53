// davuvi-cli: MIDI Davuvi's work on songs without a screen, for scripts and batch jobs.

#include "cli/CommandLine.h"

int main(int argc, char** argv) {
  return davuvi::cli::RunCli(argc, argv);
}
