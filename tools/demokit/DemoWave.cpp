/*
 * Renders one bar of ringing bell notes over a slowly swelling chord, then removes DC and converts
 * it to a 16-bit Sample. Each bell is laid at its eighth-note offset and rings to the end of the
 * buffer, so later notes are cut shorter.
 */
#include "demokit/DemoWave.h"

#include <cmath>
#include <vector>

namespace davuvi::demokit {

Sample MakeDemoWave() {
  // At 100 bpm an eighth lasts 30/100 = 0.3 s, so the bar is 2.4 s and the buffer is 3.0 s with
  // the ring-out.
  const double eighth = 30.0 / kDemoWaveTempo;
  const int total = Frames(8 * eighth + 0.6);
  std::vector<double> signal(static_cast<std::size_t>(total), 0.0);
  // An A minor arpeggio up and down, in eighths.
  constexpr int kArpeggio[] = {69, 72, 76, 81, 84, 81, 76, 72};
  for (int step = 0; step < 8; ++step) {
    const int start = Frames(step * eighth);
    const std::vector<double> bell =
        RingModes(KeyFrequency(kArpeggio[step]),
                  {{1.0, 1.0, 3.0}, {2.756, 0.35, 7.0}, {5.404, 0.12, 12.0}}, total - start);
    for (std::size_t n = 0; n < bell.size(); ++n)
      signal[static_cast<std::size_t>(start) + n] += bell[n];
  }
  // The chord beneath swells in and out over the bar.
  for (const int key : {45, 52, 57, 60}) {
    const double hz = KeyFrequency(key);
    for (int n = 0; n < total; ++n) {
      const double t = n / kRate;
      // The swell is half a sine cycle across the whole buffer, and squaring it makes the chord
      // start and end at zero.
      const double swell = std::sin(3.14159265358979 * t / (total / kRate));
      signal[static_cast<std::size_t>(n)] +=
          0.25 * swell * swell * (std::sin(kTwoPi * hz * t) + 0.3 * std::sin(kTwoPi * 2 * hz * t));
    }
  }
  RemoveDc(signal);
  return {ToFrames(std::move(signal), 16, Frames(0.05))};
}

}  // namespace davuvi::demokit
