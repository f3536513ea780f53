#include "sampler/OpenWaveInfo.h"

#include "sampler/WavFile.h"

namespace davuvi {

void WaveInfoCache::clear() {
  for (Entry& entry : entries_) entry = Entry{};
}

const WaveInfo* WaveInfoCache::find(std::string_view name) const {
  for (const Entry& entry : entries_)
    if (entry.used && entry.name == name) return &entry.info;
  return nullptr;
}

void WaveInfoCache::store(std::string_view name, const WaveInfo& info) {
  for (Entry& entry : entries_) {
    if (entry.used) continue;
    entry.name = name;
    entry.info = info;
    entry.used = true;
    return;
  }
}

std::filesystem::path WaveOnFilePath(std::string_view name,
                                     const std::filesystem::path& currentDirectory) {
  const std::filesystem::path path{name};
  return path.is_absolute() ? path : currentDirectory / path;
}

std::string CantOpenWaveText(std::string_view name, const std::filesystem::path& currentDirectory) {
  std::string text = "Can't open wave file ";
  text += name;
  if (!std::filesystem::path{name}.is_absolute()) {
    text += "\n\nBecause you didn't specify a path,";
    text += "\nMIDI Davuvi uses the current directory : \n\n";
    text += currentDirectory.string();
    text += "\n\nThis is your last used MIDI file directory.";
    text += "\nTo change the search directory used in 'play mode'";
    text += "\nfor non-path wave names please save your MIDI file";
    text += "\nto the appropriate directory, or open it there.";
  }
  return text;
}

std::string CantUseWaveText(std::string_view name) {
  std::string text = "Can't use wave file ";
  text += name;
  text += "\n\nMIDI Davuvi only supports 44.1 kHz / 16 bit WAV files";
  return text;
}

WaveInfoResult OpenWaveInfo(std::string_view name, const std::filesystem::path& currentDirectory,
                            WaveInfoCache* cache) {
  WaveInfoResult result;
  if (cache) {
    if (const WaveInfo* known = cache->find(name)) {
      result.ok = true;
      result.info = *known;
      return result;
    }
  }
  WaveInfo& info = result.info;
  info.path = WaveOnFilePath(name, currentDirectory);

  // Only the fields up to the length identifier matter here; the quick view stays on disk.
  WavFileReader fviFile(FviPathFor(info.path));
  std::array<std::uint8_t, kFviHeadSize> fviHead{};
  if (fviFile.isOpen() && fviFile.readAt(0, fviHead) == fviHead.size()) {
    if (auto fvi = DecodeFvi(fviHead)) info.fvi = std::move(*fvi);
  }

  WavFileReader wav(info.path);
  if (!wav.isOpen()) {
    result.error = CantOpenWaveText(name, currentDirectory);
    return result;
  }
  std::array<std::uint8_t, kWavHeaderSize> headerBytes{};
  // A file without a readable header, or with a channel count the mixer cannot play, is refused
  // like any other format the sampler does not support.
  if (wav.readAt(0, headerBytes) != headerBytes.size() ||
      !DecodeWavHeader(headerBytes, info.header) || info.header.bitsPerSample != 16 ||
      info.header.samplesPerSecond != kSampleRate || info.header.channels < 1 ||
      info.header.channels > 2) {
    result.error = CantUseWaveText(name);
    return result;
  }
  info.dataLength = info.header.dataLengthFromRiff();
  // A .wav changed elsewhere after its .fvi was written: the .fvi no longer describes it.
  if (info.fvi.lengthId != -1 && !FviIsCurrent(info.fvi, info.dataLength)) info.fvi = FviContents{};

  if (cache) cache->store(name, info);
  result.ok = true;
  return result;
}

}  // namespace davuvi
