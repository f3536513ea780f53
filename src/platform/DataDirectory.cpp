/*
 * Finds the data folder once and caches it, preferring an installed folder next to the executable.
 */
#include "platform/DataDirectory.h"

#include <system_error>

namespace davuvi {

namespace {

std::filesystem::path FindDataDirectory() {
  std::error_code error;
  // If the link cannot be read, or the installed folder is missing, the source tree's folder is
  // used.
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error && executable.has_parent_path()) {
    // An absolute data folder given at configuration replaces the prefix.
    const std::filesystem::path installed =
        executable.parent_path().parent_path() / DAVUVI_INSTALLED_DATA_DIR;
    if (std::filesystem::is_directory(installed, error)) return installed;
  }
  return std::filesystem::path(DAVUVI_SOURCE_DATA_DIR);
}

}  // namespace

std::filesystem::path DataDirectory() {
  // Computed on the first call only; every later call returns the same path.
  static const std::filesystem::path directory = FindDataDirectory();
  return directory;
}

}  // namespace davuvi
