#include "sampler/MasterSampleLoader.h"

#include <algorithm>
#include <cstdint>

#include "sampler/OpenWaveInfo.h"
#include "sampler/WavFile.h"

namespace davuvi {

std::optional<MasterSample> LoadMasterSample(const std::filesystem::path& path) {
  const WaveInfoResult opened = OpenWaveInfo(path.string(), {});
  if (!opened.ok) return std::nullopt;
  const WaveInfo& info = opened.info;
  WavFileReader file(path);
  if (!file.isOpen()) return std::nullopt;

  MasterSample master;
  master.fileName = path.string();
  master.channels = info.header.channels;
  master.relativeVolume = info.fvi.relativeVolume;
  const std::uint32_t frameBytes = master.channels * 2u;
  // Offsets in a .wav are 32-bit.
  const std::uint64_t dataEnd =
      std::min<std::uint64_t>(std::uint64_t{kWavHeaderSize} + info.dataLength, UINT32_MAX);
  const FviContents& fvi = info.fvi;
  // A loop that does not lie inside the data (end not behind start) would never reach its end;
  // such a sample plays unlooped.
  master.looping = fvi.hasLoop() && fvi.loopStart >= static_cast<std::int32_t>(kWavHeaderSize) &&
                   fvi.loopEnd > fvi.loopStart &&
                   static_cast<std::uint64_t>(fvi.loopEnd) <= dataEnd;
  master.loopStart = master.looping ? static_cast<std::uint32_t>(fvi.loopStart) : kWavHeaderSize;
  master.end = master.looping ? static_cast<std::uint32_t>(fvi.loopEnd)
                              : static_cast<std::uint32_t>(dataEnd);
  master.ringPosition = 0;

  if (!master.looping && info.dataLength <= kMasterDataBytes) {
    // Short and unlooped: all of it in memory. A file shorter than its header says holds less.
    master.data.resize(info.dataLength);
    std::size_t read = file.readAt(kWavHeaderSize, master.data);
    read -= read % frameBytes;
    master.data.resize(read);
    master.resident = true;
    master.end = kWavHeaderSize + static_cast<std::uint32_t>(read);
    master.readOffset = master.end;
    master.endCountdown = read <= kRingHalfBytes ? 1 : 2;
    return master;
  }

  // Streamed: the first two halves of the ring. Bytes the file lacks stay silent.
  master.data.assign(kMasterDataBytes, 0);
  const std::uint32_t firstRun = std::min(kMasterDataBytes, master.end - kWavHeaderSize);
  file.readAt(kWavHeaderSize, std::span(master.data).first(firstRun));
  std::uint32_t filled = firstRun;
  std::uint32_t position = kWavHeaderSize + firstRun;
  if (master.looping) {
    // The loop lies wholly in what was read: repeat it from memory until the ring is full.
    while (filled < kMasterDataBytes) {
      if (position == master.end) position = master.loopStart;
      const std::uint32_t from = position - kWavHeaderSize;
      const std::uint32_t run = std::min(kMasterDataBytes - filled, master.end - position);
      std::copy_n(master.data.begin() + from, run, master.data.begin() + filled);
      filled += run;
      position += run;
    }
    if (position == master.end) position = master.loopStart;
  }
  master.readOffset = position;
  return master;
}

}  // namespace davuvi
