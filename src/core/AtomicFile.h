#pragma once
// Replaces a file whole or not at all: the bytes go to a new file in the same folder, are flushed
// to the disk, and the new file is renamed over the old one. A failure at any step leaves the old
// file as it was and says why.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "core/Result.h"

namespace davuvi {

// Success, or the system's reason for the failure.
using FileWriteResult = Status;

// A symbolic link is written through, not replaced. The new file gets the old file's permissions,
// or newFileMode (less the umask) when there was none.
FileWriteResult ReplaceFileAtomically(const std::filesystem::path& path,
                                      std::span<const std::uint8_t> bytes,
                                      unsigned newFileMode = 0666);

}  // namespace davuvi
