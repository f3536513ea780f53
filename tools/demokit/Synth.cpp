/*
 * Shared synthesis helpers for the kit: a seeded noise generator, key-to-frequency conversion,
 * loop planning, a sine table, decaying modes, a plucked-string loop, simple filters and the final
 * conversion to 16-bit frames. They all return or change plain vectors of doubles at kRate. Each
 * filter starts from zero state on every call, so filtering a buffer twice cascades two stages.
 */
#include "demokit/Synth.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace davuvi::demokit {

double Noise::next() {
  state_ ^= state_ >> 12;
  state_ ^= state_ << 25;
  state_ ^= state_ >> 27;
  // An xorshift step followed by a multiply; the top 53 bits are then mapped onto -1 up to just
  // below 1.
  const std::uint64_t bits = (state_ * 2685821657736338717ull) >> 11;
  return static_cast<double>(bits) * (2.0 / 9007199254740992.0) - 1.0;
}

double KeyFrequency(int key) {
  // Equal temperament with key 69 at 440 Hz: key 81 gives 880 Hz and key 45 gives 110 Hz.
  return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

LoopPlan PlanLoop(double frequency, int minFrames, int maxFrames) {
  LoopPlan best;
  double bestError = std::numeric_limits<double>::max();
  for (int frames = minFrames; frames <= maxFrames; ++frames) {
    // Tries every length in range and keeps the one whose whole-cycle count comes closest to the
    // wanted frequency; only a strictly smaller error replaces it, so ties keep the shortest.
    const auto cycles = std::max<std::int64_t>(1, std::llround(frequency * frames / kRate));
    const double error = std::abs(static_cast<double>(cycles) * kRate / frames - frequency);
    if (error < bestError) {
      bestError = error;
      best = {frames, cycles};
    }
  }
  return best;
}

std::vector<double> SineTable(int n) {
  std::vector<double> table(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) table[static_cast<std::size_t>(k)] = std::sin(kTwoPi * k / n);
  return table;
}

double Rise(double t, double length) {
  if (t <= 0.0) return 0.0;
  if (t >= length) return 1.0;
  return 0.5 - 0.5 * std::cos(kTwoPi * 0.5 * t / length);
}

std::vector<double> PluckedString(double frequency, int frames, const std::vector<double>& burst,
                                  double loss, double brightness) {
  // The averaging part of the loop filter delays by half a frame; the all-pass makes up the
  // fraction that the whole-frame delay line cannot.
  const double period = kRate / frequency - 0.5 * (1.0 - brightness);
  // Taking 0.1 off before the floor keeps the fraction between 0.1 and 1.1: a period of 100.05
  // gives delay 99 and fraction 1.05.
  const int delay = static_cast<int>(std::floor(period - 0.1));
  const double fraction = period - delay;
  const double allPass = (1.0 - fraction) / (1.0 + fraction);
  std::vector<double> out(static_cast<std::size_t>(frames), 0.0);
  double allPassIn = 0.0;
  double allPassOut = 0.0;
  for (int n = 0; n < frames; ++n) {
    const auto at = static_cast<std::size_t>(n);
    // The burst excites the string; once it ends, only the feedback keeps the note going.
    double value = at < burst.size() ? burst[at] : 0.0;
    if (n >= delay) {
      const double delayed = out[at - static_cast<std::size_t>(delay)];
      const double before = n > delay ? out[at - static_cast<std::size_t>(delay) - 1] : 0.0;
      // brightness 1 passes the delayed frame unchanged; 0 averages it with the frame before,
      // damping the highs.
      const double filtered = brightness * delayed + (1.0 - brightness) * 0.5 * (delayed + before);
      const double shifted = allPass * filtered + allPassIn - allPass * allPassOut;
      allPassIn = filtered;
      allPassOut = shifted;
      // loss scales each trip round the loop and so sets how fast the note dies away.
      value += loss * shifted;
    }
    out[at] = value;
  }
  return out;
}

std::vector<double> RingModes(double fundamental, const std::vector<Mode>& modes, int frames,
                              double glide, double glideRate) {
  std::vector<double> signal(static_cast<std::size_t>(frames), 0.0);
  for (const Mode& mode : modes) {
    const double hz = fundamental * mode.ratio;
    // Modes above 12 kHz are skipped.
    if (hz > 12000.0) continue;
    double phase = 0.0;
    for (int n = 0; n < frames; ++n) {
      const double t = n / kRate;
      signal[static_cast<std::size_t>(n)] +=
          mode.level * std::exp(-mode.decay * t) * std::sin(phase);
      // glide raises the pitch at the start by the factor 1 + glide, which falls away at
      // glideRate.
      phase += kTwoPi * hz * (1.0 + glide * std::exp(-glideRate * t)) / kRate;
    }
  }
  return signal;
}

std::vector<double> Thump(Noise& noise, int frames, double decay, double cutoffHz) {
  std::vector<double> burst(static_cast<std::size_t>(frames), 0.0);
  for (int n = 0; n < frames; ++n)
    burst[static_cast<std::size_t>(n)] = noise.next() * std::exp(-decay * n / kRate);
  LowPass(burst, cutoffHz);
  return burst;
}

void Mix(std::vector<double>& into, const std::vector<double>& part, double level) {
  // Only the overlap is mixed: `into` keeps its length and any extra frames of `part` are dropped.
  for (std::size_t n = 0; n < std::min(into.size(), part.size()); ++n) into[n] += level * part[n];
}

void LowPass(std::vector<double>& signal, double cutoffHz) {
  // One-pole smoothing; a higher cutoff gives a smaller a and follows the input more closely.
  const double a = std::exp(-kTwoPi * cutoffHz / kRate);
  double state = 0.0;
  for (double& x : signal) {
    state = (1.0 - a) * x + a * state;
    x = state;
  }
}

void HighPass(std::vector<double>& signal, double cutoffHz) {
  const double rc = 1.0 / (kTwoPi * cutoffHz);
  // A one-pole high-pass in RC form, passing changes and letting a steady level decay away.
  const double a = rc / (rc + 1.0 / kRate);
  double previousIn = 0.0;
  double previousOut = 0.0;
  for (double& x : signal) {
    const double out = a * (previousOut + x - previousIn);
    previousIn = x;
    previousOut = out;
    x = out;
  }
}

void BandPass(std::vector<double>& signal, double centreHz, double q) {
  const double w0 = kTwoPi * centreHz / kRate;
  // With b0 = alpha / a0 and feed-forward x - x2, the gain at centreHz is 1, and a larger q
  // narrows the band.
  const double alpha = std::sin(w0) / (2.0 * q);
  const double a0 = 1.0 + alpha;
  const double b0 = alpha / a0;
  const double a1 = -2.0 * std::cos(w0) / a0;
  const double a2 = (1.0 - alpha) / a0;
  double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
  for (double& x : signal) {
    const double y = b0 * (x - x2) - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    x = y;
  }
}

void RemoveDc(std::vector<double>& signal) {
  // Two 20 Hz high-pass stages take out the offset and slow drift.
  HighPass(signal, 20.0);
  HighPass(signal, 20.0);
}

std::vector<std::int16_t> ToFrames(std::vector<double> signal, int fadeInFrames,
                                   int fadeOutFrames) {
  const int count = static_cast<int>(signal.size());
  for (int n = 0; n < std::min(fadeInFrames, count); ++n)
    signal[static_cast<std::size_t>(n)] *= static_cast<double>(n) / fadeInFrames;
  for (int n = 0; n < std::min(fadeOutFrames, count); ++n)
    signal[static_cast<std::size_t>(count - 1 - n)] *= static_cast<double>(n) / fadeOutFrames;
  double peak = 0.0;
  for (const double x : signal) peak = std::max(peak, std::abs(x));
  // Normalises so the loudest frame reaches kPeakLevel of full scale; a silent signal gets scale 0
  // instead of dividing by zero.
  const double scale = peak > 0.0 ? kPeakLevel * 32767.0 / peak : 0.0;
  std::vector<std::int16_t> frames(signal.size());
  for (std::size_t n = 0; n < signal.size(); ++n) {
    const long value = std::lround(signal[n] * scale);
    // Clamping to ±32767 leaves -32768 unused, keeping the range symmetric.
    frames[n] = static_cast<std::int16_t>(std::clamp(value, -32767L, 32767L));
  }
  return frames;
}

}  // namespace davuvi::demokit
