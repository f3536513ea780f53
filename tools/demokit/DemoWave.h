#pragma once
// The short phrase that the demo song starts with a WaveOn: a bar of bells over a soft chord.

#include "demokit/Synth.h"

namespace davuvi::demokit {

// The phrase's tempo in beats per minute (one bar of four beats long, with its ring-out).
inline constexpr double kDemoWaveTempo = 100.0;

Sample MakeDemoWave();

}  // namespace davuvi::demokit
