/*
 * Synthesises one percussion hit per General MIDI drum key from a few building blocks: pitch-swept
 * sines, decaying noise, a six-square metallic clang, and the shared filters and ring modes. Hit
 * picks a recipe by key and draws every random value from the one Noise passed down, so the order
 * of calls inside a recipe fixes the sound for a given seed. MakeDrum seeds that Noise, removes DC
 * and converts to 16-bit frames with short fades. DrumName maps the same key range onto
 * kDrumNames.
 */
#include "demokit/DrumSounds.h"

#include <array>
#include <cmath>
#include <vector>

namespace davuvi::demokit {
namespace {

// Indexed by key - kFirstDrumKey, so entry 0 is key 35 and entry 46 is key 81; the order must
// follow the keys.
constexpr std::array<std::string_view, kLastDrumKey - kFirstDrumKey + 1> kDrumNames = {
    "kick2",        "kick1",       "sidestick",    "snare1",       "clap",        "snare2",
    "lowfloortom",  "closedhat",   "highfloortom", "pedalhat",     "lowtom",      "openhat",
    "lowmidtom",    "highmidtom",  "crash1",       "hightom",      "ride1",       "chinese",
    "ridebell",     "tambourine",  "splash",       "cowbell",      "crash2",      "vibraslap",
    "ride2",        "highbongo",   "lowbongo",     "mutehiconga",  "openhiconga", "lowconga",
    "hightimbale",  "lowtimbale",  "highagogo",    "lowagogo",     "cabasa",      "maracas",
    "shortwhistle", "longwhistle", "shortguiro",   "longguiro",    "claves",      "highwoodblock",
    "lowwoodblock", "mutecuica",   "opencuica",    "mutetriangle", "opentriangle"};

using Signal = std::vector<double>;

// Every buffer here is sized through Frames, so lengths follow the shared sample rate.
Signal Silence(double seconds) {
  return Signal(static_cast<std::size_t>(Frames(seconds)), 0.0);
}

// A sine falling from `from` to `to` Hz (the difference shrinking at `rate` per second), decaying
// at `decay` per second.
Signal Sweep(double seconds, double from, double to, double rate, double decay) {
  Signal signal = Silence(seconds);
  double phase = 0.0;
  for (std::size_t n = 0; n < signal.size(); ++n) {
    const double t = static_cast<double>(n) / kRate;
    signal[n] = std::exp(-decay * t) * std::sin(phase);
    // The pitch starts at `from` and after 1/rate seconds the gap to `to` has shrunk to about 37%.
    // Phase is accumulated frame by frame rather than computed from t, so the glide leaves no
    // jumps.
    phase += kTwoPi * (to + (from - to) * std::exp(-rate * t)) / kRate;
  }
  return signal;
}

// White noise decaying at `decay` per second.
Signal NoiseHit(Noise& noise, double seconds, double decay) {
  Signal signal = Silence(seconds);
  for (std::size_t n = 0; n < signal.size(); ++n)
    signal[n] = noise.next() * std::exp(-decay * static_cast<double>(n) / kRate);
  return signal;
}

// Six square waves at unrelated frequencies: the metallic clang of hi-hats and cymbals.
Signal Metal(double seconds, double scale, double decay) {
  // All six bases are multiplied by the same `scale`, so it moves the whole clang up or down and
  // keeps its spacing.
  constexpr double kBase[] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
  Signal signal = Silence(seconds);
  for (const double base : kBase) {
    const double step = base * scale / kRate;
    double position = 0.0;
    for (double& x : signal) {
      // position is the fraction of the current cycle: the first half gives +1, the second half
      // -1.
      x += position < 0.5 ? 1.0 : -1.0;
      position += step;
      // Subtracting the floor keeps position within 0 to 1, however large `step` is.
      position -= std::floor(position);
    }
  }
  for (std::size_t n = 0; n < signal.size(); ++n)
    signal[n] *= std::exp(-decay * static_cast<double>(n) / kRate) / 6.0;
  return signal;
}

// A decay that holds for `hold` seconds before falling at `decay` per second.
void Envelope(Signal& signal, double hold, double decay) {
  for (std::size_t n = 0; n < signal.size(); ++n) {
    const double t = static_cast<double>(n) / kRate;
    // Frames up to `hold` keep their level; with hold 0 this is a plain exponential decay laid
    // over whatever envelope the signal already has.
    if (t > hold) signal[n] *= std::exp(-decay * (t - hold));
  }
}

Signal Kick(Noise& noise, double from, double to, double decay, double seconds) {
  // A 4 ms low-passed noise click is added at 0.3 on top of the falling body.
  Signal signal = Sweep(seconds, from, to, 35.0, decay);
  Mix(signal, Thump(noise, Frames(0.004), 800.0, 6000.0), 0.3);
  return signal;
}

Signal Snare(Noise& noise, double tone, double snap, double seconds) {
  // Two bodies, one falling from 1.3 times `tone` to `tone` and a quieter one from 2 to 1.8 times,
  // with high-passed noise as the wires; `snap` sets how fast the wires die.
  Signal signal = Sweep(seconds, tone * 1.3, tone, 60.0, 22.0);
  Mix(signal, Sweep(seconds, tone * 2.0, tone * 1.8, 60.0, 30.0), 0.4);
  Signal wires = NoiseHit(noise, seconds, snap);
  HighPass(wires, 1500.0);
  Mix(signal, wires, 1.2);
  return signal;
}

Signal Tom(Noise& noise, double hz) {
  // Lower toms ring longer: 82 Hz gives 0.25 + 20/82 ≈ 0.49 s, 175 Hz about 0.36 s.
  const double seconds = 0.25 + 20.0 / hz;
  Signal signal = Sweep(seconds, hz * 1.5, hz, 20.0, 7.0);
  // The skin noise lasts 50 ms; Mix stops at the shorter buffer, so it colours only the start.
  Signal skin = NoiseHit(noise, 0.05, 60.0);
  LowPass(skin, 2500.0);
  Mix(signal, skin, 0.3);
  return signal;
}

Signal Cymbal(Noise& noise, double seconds, double scale, double decay, double cutoffHz) {
  Signal signal = Metal(seconds, scale, decay);
  Mix(signal, NoiseHit(noise, seconds, decay * 1.3), 0.35);
  HighPass(signal, cutoffHz);
  // Running the one-pole high-pass twice gives a steeper cut below cutoffHz.
  HighPass(signal, cutoffHz);
  return signal;
}

Signal HiHat(Noise& noise, double seconds, double decay) {
  Signal signal = Metal(seconds, 1.0, decay);
  Mix(signal, NoiseHit(noise, seconds, decay * 1.5), 0.2);
  // A band around 10 kHz followed by a 6.5 kHz high-pass leaves only the top of the clang and
  // noise.
  BandPass(signal, 10000.0, 1.0);
  HighPass(signal, 6500.0);
  return signal;
}

// Drumheads played by hand: a sine near the head's pitch with the slap of the palm.
Signal HandDrum(Noise& noise, double hz, double decay, double seconds) {
  Signal signal = Sweep(seconds, hz * 1.15, hz, 40.0, decay);
  Signal slap = NoiseHit(noise, 0.02, 200.0);
  // The slap is centred at four times the head pitch, for example 1680 Hz on the 420 Hz drum.
  BandPass(slap, hz * 4.0, 1.5);
  Mix(signal, slap, 0.8);
  return signal;
}

Signal Bell(Noise& noise, double hz, std::vector<Mode> modes, double seconds) {
  // Lengths are given in seconds here and converted by Frames; a 3 ms click is mixed under the
  // modes.
  Signal signal = RingModes(hz, modes, Frames(seconds));
  Mix(signal, Thump(noise, Frames(0.003), 1500.0, 8000.0), 0.2);
  return signal;
}

Signal Shaker(Noise& noise, double seconds, double decay, double cutoffHz, double swell) {
  Signal signal = NoiseHit(noise, seconds, decay);
  for (std::size_t n = 0; n < signal.size(); ++n)
    signal[n] *= Rise(static_cast<double>(n) / kRate, swell);
  HighPass(signal, cutoffHz);
  HighPass(signal, cutoffHz);
  return signal;
}

// A whistle with the trill of the pea inside it.
Signal Whistle(double seconds) {
  Signal signal = Silence(seconds);
  double phase = 0.0;
  for (std::size_t n = 0; n < signal.size(); ++n) {
    const double t = static_cast<double>(n) / kRate;
    // seconds - t counts down to zero, so the second Rise fades the last 20 ms out as the first
    // fades the first 10 ms in.
    signal[n] = std::sin(phase) * Rise(t, 0.01) * Rise(seconds - t, 0.02);
    // The frequency wobbles by ±3% around 2500 Hz, 35 times a second.
    phase += kTwoPi * 2500.0 * (1.0 + 0.03 * std::sin(kTwoPi * 35.0 * t)) / kRate;
  }
  return signal;
}

// A stick scraped over ridges: noise let through in short pulses.
Signal Guiro(Noise& noise, double seconds) {
  Signal signal = NoiseHit(noise, seconds, 0.0);
  BandPass(signal, 3000.0, 2.0);
  for (std::size_t n = 0; n < signal.size(); ++n) {
    const double t = static_cast<double>(n) / kRate;
    // ridge climbs from 0 to 1 forty-five times a second, and exp(-12 · ridge) turns each climb
    // into a sharp pulse at its start.
    const double ridge = t * 45.0 - std::floor(t * 45.0);
    signal[n] *= std::exp(-12.0 * ridge) * Rise(seconds - t, 0.02);
  }
  return signal;
}

// A friction drum: a rod rubbed inside, the pitch gliding from `from` to `to`.
Signal Cuica(double seconds, double from, double to) {
  Signal signal = Silence(seconds);
  double phase = 0.0;
  for (std::size_t n = 0; n < signal.size(); ++n) {
    const double t = static_cast<double>(n) / kRate;
    // The glide is linear: halfway through, Cuica(0.12, 420, 600) sounds at 510 Hz.
    const double hz = from + (to - from) * t / seconds;
    signal[n] =
        (std::sin(phase) + 0.3 * std::sin(2.0 * phase)) * Rise(t, 0.01) * Rise(seconds - t, 0.04);
    phase += kTwoPi * hz / kRate;
  }
  return signal;
}

Signal Vibraslap(Noise& noise) {
  Signal signal = NoiseHit(noise, 0.5, 6.0);
  BandPass(signal, 3000.0, 4.0);
  for (std::size_t n = 0; n < signal.size(); ++n) {
    const double rattle = std::sin(kTwoPi * 28.0 * static_cast<double>(n) / kRate);
    // The fourth power of a 28 Hz sine peaks on every half cycle, giving 56 short bursts a second
    // with near-silent gaps.
    signal[n] *= rattle * rattle * rattle * rattle;
  }
  return signal;
}

Signal Clap(Noise& noise) {
  Signal signal = Silence(0.3);
  // Three bursts about 11 to 12 ms apart make the spread of several hands; the tail joins at 30
  // ms, after the last burst has ended.
  for (const double start : {0.0, 0.011, 0.023}) {
    const Signal burst = NoiseHit(noise, 0.012, 250.0);
    for (std::size_t n = 0; n < burst.size(); ++n)
      signal[static_cast<std::size_t>(Frames(start)) + n] += burst[n];
  }
  Signal tail = NoiseHit(noise, 0.27, 22.0);
  for (std::size_t n = 0; n < tail.size(); ++n)
    signal[static_cast<std::size_t>(Frames(0.03)) + n] += 0.7 * tail[n];
  BandPass(signal, 1200.0, 1.2);
  return signal;
}

Signal Tambourine(Noise& noise) {
  // A scale of 2.2 lifts the clang for small jingles.
  Signal signal = Metal(0.3, 2.2, 14.0);
  Mix(signal, NoiseHit(noise, 0.3, 16.0), 0.5);
  BandPass(signal, 8500.0, 2.0);
  return signal;
}

// Keys outside 35 to 81 reach the default case and give 0.1 s of silence.
Signal Hit(Noise& noise, int key) {
  switch (key) {
    case 35:
      return Kick(noise, 120.0, 45.0, 8.0, 0.4);
    case 36:
      return Kick(noise, 160.0, 52.0, 10.0, 0.35);
    case 37: {
      Signal signal = Bell(noise, 1700.0, {{1.0, 1.0, 60.0}, {1.47, 0.5, 80.0}}, 0.12);
      Signal click = NoiseHit(noise, 0.12, 90.0);
      BandPass(click, 2500.0, 2.0);
      Mix(signal, click, 1.0);
      return signal;
    }
    case 38:
      return Snare(noise, 185.0, 14.0, 0.3);
    case 39:
      return Clap(noise);
    case 40:
      return Snare(noise, 225.0, 20.0, 0.25);
    case 41:
      return Tom(noise, 82.0);
    case 42:
      return HiHat(noise, 0.12, 45.0);
    case 43:
      return Tom(noise, 98.0);
    case 44: {
      Signal signal = HiHat(noise, 0.15, 30.0);
      // The pedal hat takes an extra decay of 5 per second on top of HiHat's own, and a 6 ms rise
      // softens its onset.
      Envelope(signal, 0.0, 5.0);
      for (std::size_t n = 0; n < signal.size(); ++n)
        signal[n] *= Rise(static_cast<double>(n) / kRate, 0.006);
      return signal;
    }
    case 45:
      return Tom(noise, 110.0);
    case 46:
      return HiHat(noise, 0.45, 7.0);
    case 47:
      return Tom(noise, 131.0);
    case 48:
      return Tom(noise, 147.0);
    case 49:
      return Cymbal(noise, 0.6, 1.1, 4.5, 3500.0);
    case 50:
      return Tom(noise, 175.0);
    case 51: {
      Signal signal = Cymbal(noise, 0.5, 0.8, 6.0, 4500.0);
      // A faint ring at 620 Hz is added; both parts last 0.5 s, so Mix covers the whole hit.
      Mix(signal, RingModes(620.0, {{1.0, 0.08, 6.0}, {2.3, 0.06, 7.0}}, Frames(0.5)), 1.0);
      return signal;
    }
    case 52: {
      Signal signal = Metal(0.5, 0.7, 6.5);
      // tanh(3x) drives the clang into soft clipping, flattening its peaks near ±1.
      for (double& x : signal) x = std::tanh(3.0 * x);
      Mix(signal, NoiseHit(noise, 0.5, 8.0), 0.3);
      HighPass(signal, 2500.0);
      return signal;
    }
    case 53:
      return Bell(noise, 740.0,
                  {{1.0, 1.0, 5.0}, {2.33, 0.6, 6.0}, {3.1, 0.3, 8.0}, {4.7, 0.2, 10.0}}, 0.5);
    case 54:
      return Tambourine(noise);
    case 55:
      return Cymbal(noise, 0.45, 1.4, 9.0, 5000.0);
    case 56: {
      Signal signal = RingModes(562.0, {{1.0, 1.0, 12.0}, {3.0, 0.3, 20.0}}, Frames(0.3));
      Mix(signal, RingModes(845.0, {{1.0, 0.8, 12.0}, {3.0, 0.25, 20.0}}, Frames(0.3)), 1.0);
      BandPass(signal, 900.0, 1.0);
      return signal;
    }
    case 57:
      return Cymbal(noise, 0.6, 1.25, 4.2, 3000.0);
    case 58:
      return Vibraslap(noise);
    case 59: {
      Signal signal = Cymbal(noise, 0.5, 0.9, 6.0, 5000.0);
      Mix(signal, RingModes(700.0, {{1.0, 0.06, 6.0}, {2.3, 0.05, 7.0}}, Frames(0.5)), 1.0);
      return signal;
    }
    case 60:
      return HandDrum(noise, 420.0, 18.0, 0.2);
    case 61:
      return HandDrum(noise, 300.0, 15.0, 0.25);
    case 62:
      return HandDrum(noise, 340.0, 35.0, 0.15);
    case 63:
      return HandDrum(noise, 330.0, 11.0, 0.3);
    case 64:
      return HandDrum(noise, 220.0, 10.0, 0.35);
    case 65:
    case 66: {
      // Keys 65 and 66 share one recipe; only the pitch differs.
      const double hz = key == 65 ? 520.0 : 390.0;
      Signal signal = Bell(noise, hz, {{1.0, 1.0, 8.0}, {1.72, 0.4, 10.0}, {2.3, 0.3, 12.0}}, 0.4);
      Signal shell = NoiseHit(noise, 0.05, 80.0);
      HighPass(shell, 3000.0);
      Mix(signal, shell, 0.5);
      return signal;
    }
    case 67:
      return Bell(noise, 900.0, {{1.0, 1.0, 10.0}, {2.8, 0.4, 14.0}, {4.5, 0.2, 18.0}}, 0.35);
    case 68:
      return Bell(noise, 660.0, {{1.0, 1.0, 10.0}, {2.8, 0.4, 14.0}, {4.5, 0.2, 18.0}}, 0.35);
    case 69:
      return Shaker(noise, 0.15, 30.0, 5000.0, 0.015);
    case 70:
      return Shaker(noise, 0.1, 50.0, 6000.0, 0.004);
    case 71:
      return Whistle(0.15);
    case 72:
      return Whistle(0.45);
    case 73:
      return Guiro(noise, 0.12);
    case 74:
      return Guiro(noise, 0.4);
    case 75:
      return Bell(noise, 2500.0, {{1.0, 1.0, 55.0}}, 0.12);
    case 76:
      return Bell(noise, 1200.0, {{1.0, 1.0, 45.0}, {2.6, 0.3, 70.0}}, 0.12);
    case 77:
      return Bell(noise, 850.0, {{1.0, 1.0, 45.0}, {2.6, 0.3, 70.0}}, 0.12);
    case 78:
      return Cuica(0.12, 420.0, 600.0);
    case 79:
      return Cuica(0.35, 620.0, 340.0);
    case 80:
      return Bell(noise, 1600.0,
                  {{1.0, 1.0, 30.0}, {2.1, 0.5, 35.0}, {3.3, 0.4, 40.0}, {4.7, 0.3, 45.0}}, 0.15);
    case 81:
      return Bell(noise, 1600.0,
                  {{1.0, 1.0, 3.0}, {2.1, 0.5, 3.5}, {3.3, 0.4, 4.0}, {4.7, 0.3, 4.5}}, 0.5);
    default:
      return Silence(0.1);
  }
}

}  // namespace

std::string_view DrumName(int key) {
  // Keys outside the table give an empty view.
  if (key < kFirstDrumKey || key > kLastDrumKey) return {};
  return kDrumNames[static_cast<std::size_t>(key - kFirstDrumKey)];
}

Sample MakeDrum(int key, std::uint64_t seed) {
  // Each call starts a fresh Noise from `seed`, so the same key and seed render the same hit.
  Noise noise(seed);
  std::vector<double> signal = Hit(noise, key);
  RemoveDc(signal);
  // A 4-frame fade-in and a 15 ms fade-out pull the ends to zero before scaling.
  return {ToFrames(std::move(signal), 4, Frames(0.015))};
}

}  // namespace davuvi::demokit
