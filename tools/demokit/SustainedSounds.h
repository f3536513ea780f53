#pragma once
// Sustaining sounds (organ, strings, choir, brass, reeds, pipes, synth leads and pads): harmonic
// partials, detuned voices, vibrato and breath noise, all at whole numbers of cycles per loop, so
// that the looped part after the attack repeats without a seam.

#include <cstdint>
#include <vector>

#include "demokit/Synth.h"

namespace davuvi::demokit {

// A further voice beside the main one, detuned by about `cents`.
struct DetunedVoice {
  double cents = 0.0;
  double gain = 1.0;
};

struct SustainRecipe {
  // The level of harmonic m (1-based) at the frequency hz; 0 leaves it out.
  double (*harmonic)(int m, double hz) = nullptr;
  double attack = 0.05;     // seconds until every part is steady
  double brassiness = 0.0;  // 0: all harmonics rise together .. 1: high ones rise last
  std::vector<DetunedVoice> voices;
  double vibratoCents = 0.0;
  double vibratoHz = 5.5;
  double breath = 0.0;     // level of a steady band of noise
  double breathLow = 1.0;  // the band, in multiples of the fundamental
  double breathHigh = 4.0;
  double chiff = 0.0;      // level of a noise burst that dies within the attack
  double maxHz = 10000.0;  // no partial above this
};

// The sound at the key: attack, then a loop of about 0.4 s to the end of the sample.
Sample MakeSustained(const SustainRecipe& recipe, int key, std::uint64_t seed);

// The recipes of the kit's sustaining sets.
SustainRecipe OrganRecipe();
SustainRecipe AccordionRecipe();
SustainRecipe StringsRecipe();
SustainRecipe ChoirRecipe();
SustainRecipe BrassRecipe();
SustainRecipe ReedRecipe();
SustainRecipe PipeRecipe();
SustainRecipe LeadRecipe();
SustainRecipe PadRecipe();
SustainRecipe NoiseBandRecipe();

}  // namespace davuvi::demokit
