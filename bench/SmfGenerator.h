#pragma once
// A deterministic, musically plausible Standard MIDI File of any size, for the reader and writer
// benchmarks and the tool that writes the benchmark song to disk.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace davuvi {

// A format-1 file with 480 ticks per quarter and 16 tracks. Track 0 holds the song name, the
// tempo, meter and key changes, markers, lyrics and a few Sysex messages; tracks 1..15 play
// channels 1..15, channel 10 being the drums. Reading it gives about targetEvents Song Events
// (notes, controllers, RPN/NRPN/drum NRPN sequences, pitch bends, program changes, channel
// pressure, lyrics, markers, instrument names and Sysex). The same arguments always give the same
// bytes.
std::vector<std::uint8_t> GenerateBenchmarkSmf(std::size_t targetEvents = 1'000'000,
                                               unsigned seed = 1);

}  // namespace davuvi
