#pragma once
// The editor works on files whose samples start at byte 44, since every flag is a byte address
// of the file. A .wav with other chunks first (a LIST, a longer "fmt ") is not changed: the
// editor offers to write a copy with the plain 44-byte header beside it and opens that.

#include <filesystem>

#include "core/Result.h"
#include "sampler/WavFormat.h"
#include "waveeditor/WaveFileIo.h"

namespace davuvi {

// "name.wav" -> "name.canonical.wav" in the same folder.
std::filesystem::path CanonicalCopyPath(const std::filesystem::path& original);

// The chunks of a file, read through the file layer.
WavChunks FindWavChunks(WaveFileIo& file);

// Writes the canonical copy of original to copy; an existing copy is not overwritten.
Status WriteCanonicalWavCopy(WaveFileSystem& files, const std::filesystem::path& original,
                             const std::filesystem::path& copy);

}  // namespace davuvi
