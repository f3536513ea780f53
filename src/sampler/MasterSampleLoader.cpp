/*
 * Reads a sample's .wav into memory for the sampler. OpenWaveInfo first checks the header and the
 * .fvi and the data size is bounded. The held data is then read from byte 44, trimmed to whole
 * frames and decoded into 16-bit samples. The .fvi's loop is given as byte offsets in the file; it
 * becomes frame indexes for SampleData, while the MasterSample keeps byte offsets.
 */
#include "sampler/MasterSampleLoader.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "sampler/OpenWaveInfo.h"
#include "sampler/WavFile.h"

namespace davuvi {

std::optional<MasterSample> LoadMasterSample(const std::filesystem::path& path) {
  const WaveInfoResult opened = OpenWaveInfo(path.string(), {});
  if (!opened.ok) return std::nullopt;
  const WaveInfo& info = opened.info;
  if (info.heldLength > kMaxMasterDataBytes) return std::nullopt;
  WavFileReader file(path);
  if (!file.isOpen()) return std::nullopt;

  const int channels = info.header.channels;
  const std::uint32_t frameBytes = 2u * static_cast<std::uint32_t>(channels);
  std::vector<std::uint8_t> bytes(info.heldLength);
  // The file may have become shorter since it was looked at: what is read counts.
  std::size_t read = file.readAt(kWavHeaderSize, bytes);
  // Only whole frames are kept: stereo has 4-byte frames, so 1003 bytes read become 1000, that is
  // 500 samples.
  read -= read % frameBytes;
  std::vector<std::int16_t> samples(read / 2);
  // Each sample is two bytes, low byte first.
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);

  std::optional<SampleLoop> loop;
  const FviContents& fvi = info.fvi;  // its loop lies on frames inside the data
  if (fvi.hasLoop())
    loop = SampleLoop{(fvi.loopStart - std::int64_t{kWavHeaderSize}) / frameBytes,
                      (fvi.loopEnd - std::int64_t{kWavHeaderSize}) / frameBytes};

  MasterSample master;
  master.fileName = path.string();
  master.channels = static_cast<std::uint16_t>(channels);
  master.relativeVolume = fvi.relativeVolume;
  master.sound = SampleData::FromFrames(samples, channels, loop);
  master.looping = master.sound->looping();
  // These are byte offsets in the file. They are the loop's offsets when SampleData kept the loop;
  // otherwise they run from 44 to the end of what was read.
  master.loopStart = master.looping ? static_cast<std::uint32_t>(fvi.loopStart) : kWavHeaderSize;
  master.end = master.looping ? static_cast<std::uint32_t>(fvi.loopEnd)
                              : kWavHeaderSize + static_cast<std::uint32_t>(read);
  return master;
}

}  // namespace davuvi
