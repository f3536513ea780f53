#pragma once
// Opening the sampler's files for reading: only regular files. A name that leads to a FIFO, a
// device or a folder would hang the reader or feed it endless bytes, so it is refused as a file
// that does not open.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace davuvi {

// A read-only file descriptor of a regular file, or -1.
int OpenRegularFile(const std::filesystem::path& path);

// The whole file, when it is a regular file of at most maxBytes.
std::optional<std::vector<std::uint8_t>> ReadRegularFile(const std::filesystem::path& path,
                                                         std::uint64_t maxBytes = 1u << 26);

}  // namespace davuvi
