#include "demokit/DecayingSounds.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace davuvi::demokit {
namespace {

// Fades at the ends keep the start and the cut-off end free of clicks.
constexpr int kFadeIn = 16;
constexpr int kFadeOut = Frames(0.05);

// Low notes ring longer than high ones; the kit keeps every sample about a second or less.
int LengthFor(int key, double longest) {
  const double seconds = std::clamp(longest - (key - 40) * 0.012, 0.45, longest);
  return Frames(seconds);
}

// One period of noise as a string's excitation, low-passed for a softer pluck, with the notch of a
// pluck at `position` along the string.
std::vector<double> PluckBurst(Noise& noise, double frequency, double cutoffHz, double position) {
  const auto period = static_cast<std::size_t>(kRate / frequency);
  std::vector<double> burst(period);
  for (double& x : burst) x = noise.next();
  LowPass(burst, cutoffHz);
  const auto offset = static_cast<std::size_t>(static_cast<double>(period) * position);
  for (std::size_t n = burst.size(); n-- > offset;) burst[n] -= burst[n - offset];
  return burst;
}

Sample Unlooped(std::vector<double> signal) {
  RemoveDc(signal);
  return {ToFrames(std::move(signal), kFadeIn, kFadeOut)};
}

}  // namespace

Sample MakePiano(int key, std::uint64_t seed) {
  Noise noise(seed);
  const double f0 = KeyFrequency(key);
  const int frames = LengthFor(key, 1.0);
  // Stiff strings: overtones a little sharp of the harmonics; two strings a cent apart beat.
  constexpr double kStiffness = 0.0003;
  std::vector<Mode> modes;
  for (int m = 1; m <= 30; ++m) {
    const double hz = f0 * m;
    if (hz > 10000.0) break;
    const double stretch = m * std::sqrt(1.0 + kStiffness * m * m);
    const double level =
        (std::abs(std::sin(3.14159265358979 * m / 7.5)) + 0.15) / m * (1.0 / (1.0 + hz / 3000.0));
    const double decay = 1.2 + 0.0025 * hz;
    modes.push_back({stretch * 1.0003, level, decay});
    modes.push_back({stretch * 0.9997, level, decay * 1.1});
  }
  std::vector<double> signal = RingModes(f0, modes, frames);
  Mix(signal, Thump(noise, Frames(0.03), 150.0, 1200.0), 0.15);
  return Unlooped(std::move(signal));
}

Sample MakeElectricPiano(int key, std::uint64_t seed) {
  Noise noise(seed);
  const double f0 = KeyFrequency(key);
  const int frames = LengthFor(key, 0.9);
  // A sine carrier whose modulator at the same frequency fades from bright to mellow, and the
  // short ping of the tine.
  std::vector<double> signal(static_cast<std::size_t>(frames));
  for (int n = 0; n < frames; ++n) {
    const double t = n / kRate;
    const double index = 1.6 * std::exp(-6.0 * t) + 0.25;
    const double phase = kTwoPi * f0 * t;
    signal[static_cast<std::size_t>(n)] =
        std::exp(-1.6 * t) * std::sin(phase + index * std::sin(phase));
    if (f0 * 14.0 < 12000.0)
      signal[static_cast<std::size_t>(n)] += 0.12 * std::exp(-40.0 * t) * std::sin(14.0 * phase);
  }
  Mix(signal, Thump(noise, Frames(0.01), 400.0, 3000.0), 0.05);
  return Unlooped(std::move(signal));
}

Sample MakeHarpsichord(int key, std::uint64_t seed) {
  Noise noise(seed);
  const double f0 = KeyFrequency(key);
  const std::vector<double> burst = PluckBurst(noise, f0, 9000.0, 0.12);
  return Unlooped(PluckedString(f0, LengthFor(key, 0.8), burst, 0.997, 0.55));
}

Sample MakeGuitar(int key, std::uint64_t seed) {
  Noise noise(seed);
  const double f0 = KeyFrequency(key);
  const std::vector<double> burst = PluckBurst(noise, f0, 3500.0, 0.2);
  return Unlooped(PluckedString(f0, LengthFor(key, 0.9), burst, 0.996, 0.25));
}

Sample MakeOverdrive(int key, std::uint64_t seed) {
  Noise noise(seed);
  const double f0 = KeyFrequency(key);
  const std::vector<double> burst = PluckBurst(noise, f0, 5000.0, 0.2);
  std::vector<double> signal = PluckedString(f0, LengthFor(key, 0.9), burst, 0.9985, 0.35);
  double peak = 0.0;
  for (const double x : signal) peak = std::max(peak, std::abs(x));
  // Soft clipping, then the speaker's roll-off.
  for (double& x : signal) x = std::tanh(6.0 * x / peak);
  LowPass(signal, 4000.0);
  return Unlooped(std::move(signal));
}

Sample MakeBass(int key, std::uint64_t seed) {
  Noise noise(seed);
  const double f0 = KeyFrequency(key);
  const std::vector<double> burst = PluckBurst(noise, f0, 900.0, 0.25);
  std::vector<double> signal = PluckedString(f0, LengthFor(key, 0.8), burst, 0.997, 0.1);
  // A sine at the fundamental gives the body that a short pluck lacks.
  std::vector<double> body = RingModes(f0, {{1.0, 1.0, 2.5}}, static_cast<int>(signal.size()));
  double peak = 0.0;
  for (const double x : signal) peak = std::max(peak, std::abs(x));
  Mix(signal, body, 0.6 * peak);
  return Unlooped(std::move(signal));
}

Sample MakeBells(int key, std::uint64_t seed) {
  Noise noise(seed);
  const double f0 = KeyFrequency(key);
  // The modes of a free bar, as in a glockenspiel or celesta.
  std::vector<double> signal =
      RingModes(f0, {{1.0, 1.0, 2.0}, {2.756, 0.45, 4.5}, {5.404, 0.25, 9.0}, {8.933, 0.1, 14.0}},
                LengthFor(key, 0.9));
  Mix(signal, Thump(noise, Frames(0.005), 900.0, 8000.0), 0.1);
  return Unlooped(std::move(signal));
}

Sample MakeMarimba(int key, std::uint64_t seed) {
  Noise noise(seed);
  const double f0 = KeyFrequency(key);
  // A bar tuned so that its overtones lie near 4 and 10 times the fundamental.
  std::vector<double> signal =
      RingModes(f0, {{1.0, 1.0, 5.0}, {3.93, 0.3, 14.0}, {9.94, 0.08, 30.0}}, LengthFor(key, 0.6));
  Mix(signal, Thump(noise, Frames(0.006), 600.0, 2500.0), 0.15);
  return Unlooped(std::move(signal));
}

Sample MakeMembrane(int key, std::uint64_t seed) {
  Noise noise(seed);
  const double f0 = KeyFrequency(key);
  // A tuned drumhead: the modes of a circular membrane over a strong fundamental, whose pitch
  // drops a little just after the stroke.
  std::vector<double> signal = RingModes(
      f0,
      {{1.0, 1.0, 4.0}, {1.593, 0.3, 6.0}, {2.0, 0.2, 6.0}, {2.136, 0.2, 8.0}, {2.653, 0.1, 10.0}},
      LengthFor(key, 0.7), 0.05, 20.0);
  Mix(signal, Thump(noise, Frames(0.03), 120.0, 1500.0), 0.3);
  return Unlooped(std::move(signal));
}

}  // namespace davuvi::demokit
