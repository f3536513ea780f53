#pragma once
// Decaying sounds (pianos, plucked strings, mallets, basses, membranes): struck or plucked once,
// fading out by themselves, with no loop.

#include <cstdint>

#include "demokit/Synth.h"

namespace davuvi::demokit {

Sample MakePiano(int key, std::uint64_t seed);
Sample MakeElectricPiano(int key, std::uint64_t seed);
Sample MakeHarpsichord(int key, std::uint64_t seed);
Sample MakeBells(int key, std::uint64_t seed);
Sample MakeMarimba(int key, std::uint64_t seed);
Sample MakeGuitar(int key, std::uint64_t seed);
Sample MakeOverdrive(int key, std::uint64_t seed);
Sample MakeBass(int key, std::uint64_t seed);
Sample MakeMembrane(int key, std::uint64_t seed);

}  // namespace davuvi::demokit
