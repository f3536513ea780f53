#pragma once
// Listening with numbers: the measures the sampler tests put on rendered sound. Signal-to-noise
// of a sine (FFT of 32768 frames under a Kaiser window, beta 20; signal is the peak bin and 15
// bins either side, noise everything else above bin 2), the frequency of the strongest partial,
// RMS and mean.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

namespace davuvi::testing {

inline constexpr std::size_t kSnrFrames = 32768;

// In place, radix 2; size a power of two.
inline void Fft(std::vector<std::complex<double>>& x) {
  const std::size_t n = x.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  for (std::size_t length = 2; length <= n; length <<= 1) {
    const double angle = -2.0 * std::numbers::pi / static_cast<double>(length);
    const std::complex<double> unit(std::cos(angle), std::sin(angle));
    for (std::size_t start = 0; start < n; start += length) {
      std::complex<double> w(1.0);
      for (std::size_t k = 0; k < length / 2; ++k) {
        const auto a = x[start + k];
        const auto b = x[start + k + length / 2] * w;
        x[start + k] = a + b;
        x[start + k + length / 2] = a - b;
        w *= unit;
      }
    }
  }
}

// The modified Bessel function of the first kind, order 0.
inline double BesselI0(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; k < 200; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

// Power per bin of the windowed signal (the first half of the spectrum).
inline std::vector<double> PowerSpectrum(std::span<const double> signal, double beta = 20.0) {
  const std::size_t n = signal.size();
  std::vector<std::complex<double>> x(n);
  const double norm = BesselI0(beta);
  for (std::size_t i = 0; i < n; ++i) {
    const double r = 2.0 * static_cast<double>(i) / static_cast<double>(n - 1) - 1.0;
    x[i] = signal[i] * BesselI0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / norm;
  }
  Fft(x);
  std::vector<double> power(n / 2);
  for (std::size_t i = 0; i < n / 2; ++i) power[i] = std::norm(x[i]);
  return power;
}

struct ToneMeasure {
  double snrDb = 0.0;
  double peakHz = 0.0;  // of the strongest bin, refined between its neighbours
};

// signal: kSnrFrames values of one channel.
inline ToneMeasure MeasureTone(std::span<const double> signal, double rate = 44100.0) {
  const std::vector<double> power = PowerSpectrum(signal);
  std::size_t peak = 3;
  for (std::size_t i = 3; i < power.size(); ++i)
    if (power[i] > power[peak]) peak = i;
  double tone = 0.0, noise = 0.0;
  for (std::size_t i = 3; i < power.size(); ++i) {
    const std::size_t distance = i > peak ? i - peak : peak - i;
    (distance <= 15 ? tone : noise) += power[i];
  }
  ToneMeasure measure;
  measure.snrDb = 10.0 * std::log10(tone / std::max(noise, 1e-300));
  // The centre of gravity of the peak's bins.
  double weighted = 0.0, total = 0.0;
  for (std::size_t i = peak - 2; i <= peak + 2 && i < power.size(); ++i) {
    weighted += static_cast<double>(i) * power[i];
    total += power[i];
  }
  measure.peakHz = weighted / total * rate / static_cast<double>(signal.size());
  return measure;
}

// One channel of interleaved stereo samples, from frame `first` on, `count` frames.
inline std::vector<double> Channel(std::span<const std::int16_t> stereo, std::size_t first,
                                   std::size_t count, int side = 0) {
  std::vector<double> out(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = stereo[2 * (first + i) + side];
  return out;
}

inline double Rms(std::span<const double> x) {
  double sum = 0.0;
  for (const double v : x) sum += v * v;
  return x.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(x.size()));
}
inline double Mean(std::span<const double> x) {
  double sum = 0.0;
  for (const double v : x) sum += v;
  return x.empty() ? 0.0 : sum / static_cast<double>(x.size());
}

}  // namespace davuvi::testing
