/*
 * Builds a WaveInfo for a .wav. The path is resolved against the current directory and the .fvi
 * head is decoded when present. InspectWav checks the .wav header, a stale .fvi is replaced by a
 * default record, and SanitizeFvi bounds what is left. Successful results can be kept in a
 * WaveInfoCache, a fixed array of 100 entries searched linearly by name, so a playback's pre-scan
 * opens each file once.
 */
#include "sampler/OpenWaveInfo.h"

#include <algorithm>
#include <cmath>

#include "sampler/WavFile.h"

namespace davuvi {

void WaveInfoCache::clear() {
  for (Entry& entry : entries_) entry = Entry{};
}

// Names are compared as written, so one file reached by two different names takes two entries.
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

std::string WavProblemText(WavProblem problem, std::string_view name) {
  if (problem != WavProblem::DataNotAt44) return CantUseWaveText(name);
  std::string text = "Can't use wave file ";
  text += name;
  text +=
      "\n\nIts sample data does not start at byte 44: another chunk comes before it."
      "\nMIDI Davuvi only plays WAV files whose data follows the 44-byte header.";
  return text;
}

void SanitizeFvi(FviContents& fvi, std::uint32_t heldLength, std::uint32_t frameBytes) {
  fvi.relativeVolume = std::clamp(fvi.relativeVolume, -100, 1000);
  fvi.key = std::clamp(fvi.key, 0, 127);
  // The negated test also catches NaN, which compares false with 0.
  if (!(fvi.tempo > 0.0) || !std::isfinite(fvi.tempo)) fvi.tempo = 120.0;
  const std::int64_t first = kWavHeaderSize;
  const std::int64_t end = first + heldLength;
  // Rounds an offset down to a frame boundary counted from byte 44: with 4-byte frames, 47 becomes
  // 44 and 50 becomes 48.
  const auto onFrame = [&](std::int32_t offset) {
    return first + (std::int64_t{offset} - first) / frameBytes * frameBytes;
  };
  if (fvi.hasLoop()) {
    const std::int64_t start = onFrame(fvi.loopStart);
    const std::int64_t stop = onFrame(fvi.loopEnd);
    // The range test uses the raw offsets. A loop whose two ends fall in the same frame, such as
    // 44 and 46 in stereo, is dropped as empty.
    if (fvi.loopStart < first || fvi.loopEnd > end || stop <= start) {
      fvi.loopStart = fvi.loopEnd = -1;
    } else {
      fvi.loopStart = static_cast<std::int32_t>(start);
      fvi.loopEnd = static_cast<std::int32_t>(stop);
    }
  }
  // -1 means no anchor. Unlike a loop end, an anchor at the very end of the data is out of range.
  if (fvi.anchor != -1) {
    if (fvi.anchor < first || fvi.anchor >= end)
      fvi.anchor = -1;
    else
      fvi.anchor = static_cast<std::int32_t>(onFrame(fvi.anchor));
  }
}

WaveInfoResult OpenWaveInfo(std::string_view name, const std::filesystem::path& currentDirectory,
                            WaveInfoCache* cache) {
  WaveInfoResult result;
  if (cache) {
    // A cached name is answered without touching the disk, so a file changed after it was stored
    // keeps its old info.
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
  const std::size_t headerRead = wav.readAt(0, headerBytes);
  // A file shorter than the header gives InspectWav only the bytes read, for it to judge.
  const WavLayout layout = InspectWav(std::span(headerBytes).first(headerRead), wav.fileSize());
  if (layout.problem != WavProblem::None) {
    result.error = WavProblemText(layout.problem, name);
    return result;
  }
  info.header = layout.header;
  info.dataLength = layout.dataLength;
  info.heldLength = layout.heldLength;
  // A .wav changed elsewhere after its .fvi was written: the .fvi no longer describes it.
  if (info.fvi.lengthId != -1 && !FviIsCurrent(info.fvi, info.dataLength)) info.fvi = FviContents{};
  SanitizeFvi(info.fvi, info.heldLength, layout.frameBytes());

  // Only successful opens are stored, so a failing name is opened again and reports its error each
  // time.
  if (cache) cache->store(name, info);
  result.ok = true;
  return result;
}

}  // namespace davuvi
