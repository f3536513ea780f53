#pragma once
// The program's data folder: the demo songs, the demo instrument kit, the manual.

#include <filesystem>

namespace davuvi {

// The data folder the build was configured to install to (share/midi-davuvi/) under the prefix
// the running executable is installed in (PREFIX/bin/..), when that folder exists; otherwise the
// data folder of the source tree the program was built from, so a program run from its build
// folder finds its data too.
std::filesystem::path DataDirectory();

}  // namespace davuvi
