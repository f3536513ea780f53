/*
 * Judges a .wav header for the wave editor: the bit depth, the rate and the channel count refuse
 * the file, checked in that order, while RIFF and data lengths that disagree with the file's real
 * size only add warnings, and the real size becomes the data length.
 */
#include "sampler/WaveEditorOpenCheck.h"

#include <algorithm>
#include <array>
#include <limits>

#include "sampler/WavFormat.h"

namespace davuvi {

WaveEditorOpenCheck CheckWaveForEditor(std::span<const std::uint8_t> header,
                                       std::uint64_t fileLength) {
  std::array<std::uint8_t, kWavHeaderSize> bytes{};
  // Copied into 44 zeroed bytes, so a short header reads as zeros and fails the 16-bit check
  // instead of being read past its end.
  std::copy_n(header.begin(), std::min(header.size(), bytes.size()), bytes.begin());
  const auto get16 = [&bytes](std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
  };
  const auto get32 = [&bytes](std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
           std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
  };
  WaveEditorOpenCheck check;
  if (get16(34) != 16) {
    check.error = "No 16 bit wave file !";
    return check;
  }
  if (get32(24) != kSampleRate) {
    check.error = "No 44.1 kHz file !";
    return check;
  }
  check.channels = get16(22);
  if (check.channels == 0 || check.channels > 2) {
    check.error = "Waveheader says this file has " + std::to_string(check.channels) +
                  " channels.\nOnly 1 or 2 are allowed in MIDI Davuvi.";
    return check;
  }
  // What the file really holds after the header; the offsets of a .wav are 32-bit.
  const std::uint64_t held = fileLength > kWavHeaderSize ? fileLength - kWavHeaderSize : 0;
  const auto actual = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(held, std::numeric_limits<std::uint32_t>::max() - 36));
  const std::uint32_t riffLength = get32(4);
  check.dataLength = riffLength >= 36 ? riffLength - 36 : 0;
  // Example: RIFF length 1036 states 1000 bytes, but a 1000-byte file holds 956, so a warning is
  // added and 956 is used.
  if (riffLength < 36 || check.dataLength != actual) {
    check.warnings.push_back("Waveheader corrupt (RIFF chunk length identifier).");
    check.dataLength = actual;
  }
  if (get32(40) != actual)
    check.warnings.push_back("Waveheader corrupt (Data subchunk length identifier).");
  check.ok = true;
  return check;
}

}  // namespace davuvi
