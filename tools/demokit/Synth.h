#pragma once
// The building blocks of the demo kit's sounds: a seeded noise source, key frequencies, loop
// planning for exactly periodic sustains, a plucked string, simple filters and the step that turns
// a signal into 16-bit samples at a fixed level.

#include <cstdint>
#include <vector>

namespace davuvi::demokit {

inline constexpr double kRate = 44100.0;
inline constexpr double kTwoPi = 6.283185307179586476925;
// Every sample peaks here: about -6 dBFS.
inline constexpr double kPeakLevel = 0.5;

// A generated sound: 16-bit mono frames and, for sustaining sounds, the loop in frames (the end
// is exclusive: after the frame before loopEnd, playback goes on at loopStart).
struct Sample {
  std::vector<std::int16_t> frames;
  int loopStart = -1;
  int loopEnd = -1;
  bool looped() const { return loopStart >= 0; }
};

// Uniform noise in [-1, 1) from a 64-bit xorshift generator: the same numbers for the same seed
// on every machine.
class Noise {
 public:
  explicit Noise(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  double next();

 private:
  std::uint64_t state_;
};

double KeyFrequency(int key);
constexpr int Frames(double seconds) {
  return static_cast<int>(seconds * kRate + 0.5);
}

// The loop of a sustaining sound: loopFrames long, holding exactly `cycles` periods of the
// fundamental. Every partial at a whole multiple of the fundamental, and every component at a
// whole number of cycles per loop, repeats seamlessly.
struct LoopPlan {
  int loopFrames = 0;
  std::int64_t cycles = 0;
  double frequency() const { return static_cast<double>(cycles) * kRate / loopFrames; }
};

// The loop length between minFrames and maxFrames whose whole number of cycles comes nearest to
// the frequency (the shortest such loop on a tie).
LoopPlan PlanLoop(double frequency, int minFrames, int maxFrames);

// sin(2 pi k / n) for k = 0 .. n-1, so that periodic components are read exactly.
std::vector<double> SineTable(int n);

// A raised-cosine rise from 0 at t = 0 to exactly 1 at t >= length.
double Rise(double t, double length);

// A plucked string (delay line with a loss filter, tuned by a fractional all-pass) excited by the
// given burst; `loss` is the gain per period (just below 1 for long sustains), `brightness` the
// share of the unfiltered signal in the loop filter (0 dull .. 1 bright).
std::vector<double> PluckedString(double frequency, int frames, const std::vector<double>& burst,
                                  double loss, double brightness);

// A sine mode of a struck or plucked body.
struct Mode {
  double ratio;  // to the fundamental
  double level;
  double decay;  // per second
};

// The modes summed, with a pitch that starts `glide` (a share) above the fundamental and settles
// at `glideRate` per second. Modes above 12 kHz are left out.
std::vector<double> RingModes(double fundamental, const std::vector<Mode>& modes, int frames,
                              double glide = 0.0, double glideRate = 0.0);

// A burst of noise decaying at `decay` per second, low-passed at cutoffHz.
std::vector<double> Thump(Noise& noise, int frames, double decay, double cutoffHz);

// Adds level times part to the start of into.
void Mix(std::vector<double>& into, const std::vector<double>& part, double level);

// A one-pole low-pass filter run over the signal in place.
void LowPass(std::vector<double>& signal, double cutoffHz);
// A one-pole high-pass filter run over the signal in place.
void HighPass(std::vector<double>& signal, double cutoffHz);
// A two-pole band-pass (constant peak gain) run over the signal in place.
void BandPass(std::vector<double>& signal, double centreHz, double q);

// Takes the signal's DC away: two one-pole high-pass filters at 20 Hz. For sounds that do not
// loop (a filter would break a loop's seam). A plucked or distorted sound carries an offset
// that a mixer would add up and a speaker would not play.
void RemoveDc(std::vector<double>& signal);

// Scales the signal so that its peak sits at kPeakLevel of full scale, with linear fades of the
// given lengths at both ends (0 for none; a looped sound must not fade at its end), and rounds it
// to 16 bits.
std::vector<std::int16_t> ToFrames(std::vector<double> signal, int fadeInFrames, int fadeOutFrames);

}  // namespace davuvi::demokit
