/*
 * Builds looped sustaining samples additively. PlanLoop picks a loop length holding a whole number
 * of fundamental cycles, and every partial, detuned voice, vibrato cycle and breath component is
 * rounded to whole cycles per loop and read from one sine table of that length. The buffer runs
 * through the attack, a margin and exactly one loop, and the Sample's loop points span that last
 * stretch. The recipe functions only fill SustainRecipe fields; MakeSustained interprets them.
 */
#include "demokit/SustainedSounds.h"

#include <algorithm>
#include <cmath>

namespace davuvi::demokit {
namespace {

// The loop is 0.40 to 0.48 s long: short enough to keep the kit small, long enough that the
// detuned voices beat slowly.
constexpr double kLoopMin = 0.40;
constexpr double kLoopMax = 0.48;
// The loop starts a little after everything is steady, so that the frames before the loop start
// equal the last frames of the loop.
constexpr int kSteadyMargin = 256;
// Partials stop at the 40th harmonic or at recipe.maxHz, whichever comes first.
constexpr int kMaxHarmonics = 40;
// The breath band is the sum of this many equal-level sine components.
constexpr int kBreathComponents = 160;

struct Component {
  // Since index = (cycles · n + phase) % loopFrames, each component returns to the same table
  // entry after loopFrames frames.
  std::int64_t cycles = 0;  // whole cycles per loop
  std::int64_t phase = 0;   // starting offset in the sine table
  double level = 0.0;
  double attack = 0.0;      // seconds
  double vibratoIndex = 0;  // phase deviation in radians at full vibrato depth
};

// A peak of 1 at the centre, halving at one width away from it.
double Resonance(double hz, double centre, double width) {
  const double x = (hz - centre) / width;
  return 1.0 / (1.0 + x * x);
}

// 0.5 at the corner and falling as the square above it: 0.2 at twice the corner.
double RollOff(double hz, double corner) {
  return 1.0 / (1.0 + (hz / corner) * (hz / corner));
}

}  // namespace

Sample MakeSustained(const SustainRecipe& recipe, int key, std::uint64_t seed) {
  Noise noise(seed);
  const double target = KeyFrequency(key);
  const LoopPlan plan = PlanLoop(target, Frames(kLoopMin), Frames(kLoopMax));
  const int loopFrames = plan.loopFrames;
  // Every envelope is steady by recipe.attack: component attacks never exceed it, vibrato depth
  // and breath reach full at it, and the chiff ends there.
  const int loopStart = Frames(recipe.attack) + kSteadyMargin;
  const int total = loopStart + loopFrames;
  const double fundamental = plan.frequency();
  const std::int64_t vibratoCycles =
      std::max<std::int64_t>(1, std::llround(recipe.vibratoHz * loopFrames / kRate));
  const double vibratoHz = static_cast<double>(vibratoCycles) * kRate / loopFrames;
  // The depth as a frequency ratio minus one: 10 cents gives about 0.0058.
  const double vibratoDepth = std::pow(2.0, recipe.vibratoCents / 1200.0) - 1.0;

  // The unshifted main voice at full gain always comes first.
  std::vector<DetunedVoice> voices = {{0.0, 1.0}};
  voices.insert(voices.end(), recipe.voices.begin(), recipe.voices.end());
  std::vector<Component> components;
  for (const DetunedVoice& voice : voices) {
    const double wanted = static_cast<double>(plan.cycles) * std::pow(2.0, voice.cents / 1200.0);
    std::int64_t cycles = std::llround(wanted);
    // A detuned voice that rounds to the main voice's count is pushed one cycle away, since equal
    // counts would sound in unison.
    if (voice.cents != 0.0 && cycles == plan.cycles) cycles += voice.cents > 0 ? 1 : -1;
    // The detune actually reached: 7 cents on a 100-cycle loop wants 100.405, rounds to 100, is
    // pushed to 101, about 17.2 cents, which exceeds 2 · 7 + 1 and so drops the voice.
    const double cents =
        1200.0 * std::log2(static_cast<double>(cycles) / static_cast<double>(plan.cycles));
    // Low notes hold few cycles in a loop, so the nearest detuning may be far too wide: such a
    // voice is left out rather than sounding out of tune.
    if (std::abs(cents) > 2.0 * std::abs(voice.cents) + 1.0) continue;
    for (int m = 1; m <= kMaxHarmonics; ++m) {
      const double hz = fundamental * m;
      if (hz > recipe.maxHz) break;
      const double level = recipe.harmonic(m, hz) * voice.gain;
      if (level <= 0.0) continue;
      // share is 0 for the fundamental and reaches 1 at the 13th harmonic and above.
      const double share = std::min(1.0, (m - 1) / 12.0);
      Component c;
      c.cycles = cycles * m;
      // Each partial starts at a random offset within the loop.
      c.phase = static_cast<std::int64_t>((noise.next() + 1.0) * 0.5 * (loopFrames - 1));
      c.level = level;
      // With brassiness 0.85 and a 0.09 s attack, the fundamental rises in 0.0135 s and harmonics
      // from the 13th up take the whole 0.09 s.
      c.attack = recipe.attack * ((1.0 - recipe.brassiness) + recipe.brassiness * share);
      // A phase-modulation index giving each harmonic a swing of m · fundamental · depth, so all
      // harmonics bend by the same ratio.
      c.vibratoIndex = m * fundamental * vibratoDepth / vibratoHz;
      components.push_back(c);
    }
  }
  std::vector<Component> breath;
  if (recipe.breath > 0.0) {
    // The band is in cycles per loop: breathLow and breathHigh times the fundamental's count,
    // capped at maxHz expressed the same way.
    const double low = recipe.breathLow * static_cast<double>(plan.cycles);
    const double high = std::min(recipe.breathHigh * static_cast<double>(plan.cycles),
                                 recipe.maxHz * loopFrames / kRate);
    // Dividing by the square root of the count keeps the power of the summed band from growing
    // with kBreathComponents.
    const double level = recipe.breath / std::sqrt(static_cast<double>(kBreathComponents));
    for (int i = 0; i < kBreathComponents; ++i) {
      Component c;
      // Each component's count is drawn evenly between low and high.
      c.cycles = std::llround(low + (noise.next() + 1.0) * 0.5 * (high - low));
      c.phase = static_cast<std::int64_t>((noise.next() + 1.0) * 0.5 * (loopFrames - 1));
      c.level = level;
      breath.push_back(c);
    }
  }

  const std::vector<double> table = SineTable(loopFrames);
  // Stays all zero when the recipe has no chiff, so the burst term adds nothing.
  std::vector<double> chiff(static_cast<std::size_t>(total), 0.0);
  if (recipe.chiff > 0.0) {
    for (int n = 0; n < Frames(recipe.attack); ++n)
      chiff[static_cast<std::size_t>(n)] = noise.next();
    // Centred at three times the fundamental, capped at 6 kHz.
    BandPass(chiff, std::min(fundamental * 3.0, 6000.0), 1.5);
  }
  std::vector<double> signal(static_cast<std::size_t>(total), 0.0);
  for (int n = 0; n < total; ++n) {
    const double t = n / kRate;
    // Vibrato sets in over the second half of the attack.
    const double depth = Rise(t - 0.5 * recipe.attack, 0.5 * recipe.attack);
    // The vibrato wave reads the same table at vibratoCycles per loop, so it too repeats exactly
    // across the loop.
    const auto wave = static_cast<std::size_t>((vibratoCycles * n) % loopFrames);
    const double vibrato = depth * table[wave];
    double value = 0.0;
    for (const Component& c : components) {
      const std::int64_t index = (c.cycles * n + c.phase) % loopFrames;
      const double envelope = Rise(t, c.attack);
      // Without vibrato the table lookup replaces sin, which would have a zero offset anyway.
      if (recipe.vibratoCents > 0.0) {
        value +=
            envelope * c.level *
            std::sin(kTwoPi * static_cast<double>(index) / loopFrames + c.vibratoIndex * vibrato);
      } else {
        value += envelope * c.level * table[static_cast<std::size_t>(index)];
      }
    }
    double air = 0.0;
    for (const Component& c : breath)
      air += c.level * table[static_cast<std::size_t>((c.cycles * n + c.phase) % loopFrames)];
    value += air * Rise(t, recipe.attack);
    // The burst swells and dies away completely before the sound is steady.
    if (t < recipe.attack) {
      // Half a sine cycle squared over the attack: zero at the start and at recipe.attack, peaking
      // halfway.
      const double burst = std::sin(kTwoPi * 0.5 * t / recipe.attack);
      value += recipe.chiff * burst * burst * chiff[static_cast<std::size_t>(n)];
    }
    signal[static_cast<std::size_t>(n)] = value;
  }
  // No fade-out, so the last loop frame stays continuous with the loop start; the loop runs from
  // loopStart to the end of the sample.
  return {ToFrames(std::move(signal), 32, 0), loopStart, total};
}

SustainRecipe OrganRecipe() {
  SustainRecipe recipe;
  // Drawbars at 8', 4', 2 2/3', 2', 1 1/3' and 1'.
  recipe.harmonic = [](int m, double) {
    switch (m) {
      case 1:
        return 1.0;
      case 2:
        return 0.7;
      case 3:
        return 0.45;
      case 4:
        return 0.5;
      case 6:
        return 0.3;
      case 8:
        return 0.35;
      default:
        return 0.0;
    }
  };
  recipe.attack = 0.02;
  recipe.chiff = 0.3;
  return recipe;
}

SustainRecipe AccordionRecipe() {
  SustainRecipe recipe;
  recipe.harmonic = [](int m, double hz) {
    return std::pow(m, -0.7) * (0.3 + Resonance(hz, 1400.0, 900.0)) * RollOff(hz, 5000.0);
  };
  recipe.attack = 0.05;
  // A second reed 12 cents above the main one, at 0.8.
  recipe.voices = {{12.0, 0.8}};
  return recipe;
}

SustainRecipe StringsRecipe() {
  SustainRecipe recipe;
  recipe.harmonic = [](int m, double hz) {
    return (1.0 / m) * (0.5 + Resonance(hz, 500.0, 300.0) + 0.5 * Resonance(hz, 2500.0, 800.0)) *
           RollOff(hz, 4000.0);
  };
  recipe.attack = 0.12;
  // One voice 7 cents above and one below thicken the ensemble.
  recipe.voices = {{7.0, 0.8}, {-7.0, 0.8}};
  recipe.vibratoCents = 10.0;
  recipe.vibratoHz = 5.5;
  return recipe;
}

SustainRecipe ChoirRecipe() {
  SustainRecipe recipe;
  // The vowel "ah": formants near 730, 1090 and 2440 Hz.
  recipe.harmonic = [](int m, double hz) {
    return std::pow(m, -1.2) *
           (0.1 + Resonance(hz, 730.0, 120.0) + 0.6 * Resonance(hz, 1090.0, 140.0) +
            0.3 * Resonance(hz, 2440.0, 200.0));
  };
  recipe.attack = 0.15;
  recipe.voices = {{9.0, 0.8}, {-9.0, 0.8}};
  recipe.vibratoCents = 14.0;
  recipe.vibratoHz = 5.0;
  recipe.breath = 0.03;
  recipe.breathLow = 2.0;
  recipe.breathHigh = 8.0;
  return recipe;
}

SustainRecipe BrassRecipe() {
  SustainRecipe recipe;
  recipe.harmonic = [](int m, double hz) { return std::pow(m, -0.7) * RollOff(hz, 2500.0); };
  recipe.attack = 0.09;
  recipe.brassiness = 0.85;
  // A second voice 5 cents above at half level.
  recipe.voices = {{5.0, 0.5}};
  recipe.vibratoCents = 6.0;
  recipe.vibratoHz = 5.0;
  return recipe;
}

SustainRecipe ReedRecipe() {
  SustainRecipe recipe;
  // Odd harmonics lead, as in a cylindrical bore; a nasal formant near 1.5 kHz.
  recipe.harmonic = [](int m, double hz) {
    return (m % 2 == 1 ? 1.0 : 0.45) / m * (0.4 + Resonance(hz, 1500.0, 700.0)) *
           RollOff(hz, 4500.0);
  };
  recipe.attack = 0.06;
  recipe.vibratoCents = 10.0;
  recipe.vibratoHz = 5.0;
  recipe.breath = 0.02;
  recipe.breathLow = 3.0;
  recipe.breathHigh = 10.0;
  return recipe;
}

SustainRecipe PipeRecipe() {
  SustainRecipe recipe;
  recipe.harmonic = [](int m, double) {
    constexpr double levels[] = {1.0, 0.2, 0.09, 0.035, 0.015};
    // m is at least 1, so levels[m - 1] stays in range for m up to 5.
    return m <= 5 ? levels[m - 1] : 0.0;
  };
  recipe.attack = 0.08;
  recipe.vibratoCents = 7.0;
  recipe.vibratoHz = 5.0;
  recipe.breath = 0.06;
  recipe.breathLow = 1.0;
  recipe.breathHigh = 6.0;
  recipe.chiff = 0.5;
  return recipe;
}

SustainRecipe LeadRecipe() {
  SustainRecipe recipe;
  // A square wave with a little of the even harmonics, and a second voice a few cents above.
  recipe.harmonic = [](int m, double hz) {
    return (m % 2 == 1 ? 1.0 : 0.35) / m * RollOff(hz, 6000.0);
  };
  recipe.attack = 0.01;
  recipe.voices = {{8.0, 0.6}};
  recipe.vibratoCents = 8.0;
  recipe.vibratoHz = 5.5;
  return recipe;
}

SustainRecipe PadRecipe() {
  SustainRecipe recipe;
  recipe.harmonic = [](int m, double hz) { return std::pow(m, -1.5) * RollOff(hz, 2500.0); };
  recipe.attack = 0.25;
  // Three extra voices: ±7 cents at 0.8 and 14 cents above at 0.5.
  recipe.voices = {{7.0, 0.8}, {-7.0, 0.8}, {14.0, 0.5}};
  return recipe;
}

SustainRecipe NoiseBandRecipe() {
  SustainRecipe recipe;
  // No harmonics: the sound is only the breath band between half and twice the fundamental.
  recipe.harmonic = [](int, double) { return 0.0; };
  recipe.attack = 0.05;
  recipe.breath = 1.0;
  recipe.breathLow = 0.5;
  recipe.breathHigh = 2.0;
  return recipe;
}

}  // namespace davuvi::demokit
