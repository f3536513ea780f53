#pragma once
// The program's data folder: the demo song, the instrument groups, the interface sounds.

#include <filesystem>

namespace davuvi {

// share/midi-davuvi/ under the prefix the running executable is installed in (PREFIX/bin/..),
// when that folder exists; otherwise the data folder of the source tree the program was built
// from, so a program run from its build folder finds its data too.
std::filesystem::path DataDirectory();

}  // namespace davuvi
