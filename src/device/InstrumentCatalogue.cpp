// The instrument names of General MIDI, GS and XG modules and the lookups over them.

#include "device/InstrumentCatalogue.h"

#include <algorithm>
#include <array>

namespace davuvi {

namespace {

// Holds the name tables for General MIDI programs and drum keys, GS drum sets, and XG drum kits,
// SFX kits and SFX voices, and looks names up in them. KindOf turns a channel's mode, bank MSB and
// drum flag into an InstrumentKind. InstrumentList picks the table for that kind and mode, and
// InstrumentName searches it for the program or builds a numbered name when nothing matches. Every
// table is a namespace-scope constexpr array, so the spans and string_views handed out stay valid
// for the whole run. GmProgramValues and DrumKeyValues expose the two name lookups as value-list
// namers.
constexpr std::array<std::string_view, 128> kGmProgramNames = {
    "Acoustic Grand Piano",
    "Bright Acoustic Piano",
    "Electric Grand Piano",
    "Honky-tonk Piano",
    "Electric Piano 1",
    "Electric Piano 2",
    "Harpsichord",
    "Clavinet",
    "Celesta",
    "Glockenspiel",
    "Music Box",
    "Vibraphone",
    "Marimba",
    "Xylophone",
    "Tubular Bells",
    "Dulcimer",
    "Drawbar Organ",
    "Percussive Organ",
    "Rock Organ",
    "Church Organ",
    "Reed Organ",
    "Accordion",
    "Harmonica",
    "Tango Accordion",
    "Acoustic Guitar (nylon)",
    "Acoustic Guitar (steel)",
    "Electric Guitar (jazz)",
    "Electric Guitar (clean)",
    "Electric Guitar (muted)",
    "Overdriven Guitar",
    "Distortion Guitar",
    "Guitar Harmonics",
    "Acoustic Bass",
    "Electric Bass (finger)",
    "Electric Bass (pick)",
    "Fretless Bass",
    "Slap Bass 1",
    "Slap Bass 2",
    "Synth Bass 1",
    "Synth Bass 2",
    "Violin",
    "Viola",
    "Cello",
    "Contrabass",
    "Tremolo Strings",
    "Pizzicato Strings",
    "Orchestral Harp",
    "Timpani",
    "String Ensemble 1",
    "String Ensemble 2",
    "Synth Strings 1",
    "Synth Strings 2",
    "Choir Aahs",
    "Voice Oohs",
    "Synth Choir",
    "Orchestra Hit",
    "Trumpet",
    "Trombone",
    "Tuba",
    "Muted Trumpet",
    "French Horn",
    "Brass Section",
    "Synth Brass 1",
    "Synth Brass 2",
    "Soprano Sax",
    "Alto Sax",
    "Tenor Sax",
    "Baritone Sax",
    "Oboe",
    "English Horn",
    "Bassoon",
    "Clarinet",
    "Piccolo",
    "Flute",
    "Recorder",
    "Pan Flute",
    "Blown Bottle",
    "Shakuhachi",
    "Whistle",
    "Ocarina",
    "Lead 1 (square)",
    "Lead 2 (sawtooth)",
    "Lead 3 (calliope)",
    "Lead 4 (chiff)",
    "Lead 5 (charang)",
    "Lead 6 (voice)",
    "Lead 7 (fifths)",
    "Lead 8 (bass + lead)",
    "Pad 1 (new age)",
    "Pad 2 (warm)",
    "Pad 3 (polysynth)",
    "Pad 4 (choir)",
    "Pad 5 (bowed)",
    "Pad 6 (metallic)",
    "Pad 7 (halo)",
    "Pad 8 (sweep)",
    "FX 1 (rain)",
    "FX 2 (soundtrack)",
    "FX 3 (crystal)",
    "FX 4 (atmosphere)",
    "FX 5 (brightness)",
    "FX 6 (goblins)",
    "FX 7 (echoes)",
    "FX 8 (sci-fi)",
    "Sitar",
    "Banjo",
    "Shamisen",
    "Koto",
    "Kalimba",
    "Bagpipe",
    "Fiddle",
    "Shanai",
    "Tinkle Bell",
    "Agogo",
    "Steel Drums",
    "Woodblock",
    "Taiko Drum",
    "Melodic Tom",
    "Synth Drum",
    "Reverse Cymbal",
    "Guitar Fret Noise",
    "Breath Noise",
    "Seashore",
    "Bird Tweet",
    "Telephone Ring",
    "Helicopter",
    "Applause",
    "Gunshot",
};

// Keys 35..81 are the General MIDI set; the GS and XG standard kits add 27..34 and 82..87.
constexpr int kFirstNamedDrumKey = 27;
// Index 0 is key 27 (kFirstNamedDrumKey), so the 61 names cover keys 27..87. DrumKeyName applies
// the offset.
constexpr std::array<std::string_view, 61> kDrumKeyNames = {
    "High-Q",          "Slap",           "Scratch Push",
    "Scratch Pull",    "Sticks",         "Square Click",
    "Metronome Click", "Metronome Bell", "Acoustic Bass Drum",
    "Bass Drum 1",     "Side Stick",     "Acoustic Snare",
    "Hand Clap",       "Electric Snare", "Low Floor Tom",
    "Closed Hi Hat",   "High Floor Tom", "Pedal Hi-Hat",
    "Low Tom",         "Open Hi-Hat",    "Low-Mid Tom",
    "Hi-Mid Tom",      "Crash Cymbal 1", "High Tom",
    "Ride Cymbal 1",   "Chinese Cymbal", "Ride Bell",
    "Tambourine",      "Splash Cymbal",  "Cowbell",
    "Crash Cymbal 2",  "Vibraslap",      "Ride Cymbal 2",
    "Hi Bongo",        "Low Bongo",      "Mute Hi Conga",
    "Open Hi Conga",   "Low Conga",      "High Timbale",
    "Low Timbale",     "High Agogo",     "Low Agogo",
    "Cabasa",          "Maracas",        "Short Whistle",
    "Long Whistle",    "Short Guiro",    "Long Guiro",
    "Claves",          "Hi Wood Block",  "Low Wood Block",
    "Mute Cuica",      "Open Cuica",     "Mute Triangle",
    "Open Triangle",   "Shaker",         "Jingle Bell",
    "Bell Tree",       "Castanets",      "Mute Surdo",
    "Open Surdo",
};

// Every entry in these lists has bankLsb 0, and the lookups in this file match on program only.
constexpr CatalogueEntry kGmDrumKits[] = {{0, 0, "Standard"}};

// Program numbers are sparse. A program without an entry, such as 1, falls back to a numbered
// name.
constexpr CatalogueEntry kGsDrumSets[] = {
    {0, 0, "Standard"}, {8, 0, "Room"},           {16, 0, "Power"}, {24, 0, "Electronic"},
    {25, 0, "TR-808"},  {32, 0, "Jazz"},          {40, 0, "Brush"}, {48, 0, "Orchestra"},
    {56, 0, "SFX"},     {127, 0, "CM-64/CM-32L"},
};

constexpr CatalogueEntry kXgDrumKits[] = {
    {0, 0, "Standard Drum Kit"},
    {1, 0, "Standard Drum Kit 2"},
    {2, 0, "Dry Drum Kit"},
    {3, 0, "Bright Drum Kit"},
    {4, 0, "Skim Drum Kit"},
    {5, 0, "Slim Drum Kit"},
    {6, 0, "Rogue Drum Kit"},
    {7, 0, "Hob Drum Kit"},
    {8, 0, "Room Drum Kit"},
    {9, 0, "Dark Room Drum Kit"},
    {16, 0, "Rock Drum Kit"},
    {17, 0, "Rock Drum Kit 2"},
    {24, 0, "Electro Drum Kit"},
    {25, 0, "Analog Drum Kit"},
    {26, 0, "Analog Drum Kit 2"},
    {27, 0, "Dance Drum Kit"},
    {28, 0, "Hip Hop Drum Kit"},
    {29, 0, "Jungle Drum Kit"},
    {30, 0, "Apogee Drum Kit"},
    {31, 0, "Perigee Drum Kit"},
    {32, 0, "Jazz Drum Kit"},
    {33, 0, "Jazz Drum Kit 2"},
    {40, 0, "Brush Drum Kit"},
    {41, 0, "Brush Drum Kit 2"},
    {48, 0, "Symphony Drum Kit"},
    {56, 0, "Natural Drum Kit"},
    {57, 0, "Natural Funk Drum Kit"},
    {64, 0, "Tramp Drum Kit"},
    {65, 0, "Amber Drum Kit"},
    {66, 0, "Coffin Drum Kit"},
    {80, 0, "Live! Standard Drum Kit"},
    {81, 0, "Live! Funk Drum Kit"},
    {82, 0, "Live! Brush Drum Kit"},
    {83, 0, "Live! Standard + Percussion Kit"},
    {84, 0, "Live! Funk + Percussion Kit"},
    {85, 0, "Live! Brush + Percussion Kit"},
};

constexpr CatalogueEntry kXgSfxKits[] = {
    {0, 0, "SFX Kit 1"},
    {1, 0, "SFX Kit 2"},
    {16, 0, "Techno SFX Kit K/S"},
    {17, 0, "Techno SFX Kit Hi"},
    {18, 0, "Techno SFX Kit Lo"},
    {32, 0, "Sakura SFX Kit"},
    {33, 0, "Small Latin SFX Kit"},
    {34, 0, "China SFX Kit"},
    {35, 0, "Arabic Kit"},
    {40, 0, "Live! AfroCuban SFX Kit"},
    {41, 0, "Live! AfroCuban SFX Kit 2"},
    {42, 0, "Live! Brazilian SFX Kit"},
    {43, 0, "Live! PopLatin SFX Kit"},
};

constexpr CatalogueEntry kXgSfxVoices[] = {
    {0, 0, "Cutting Noise"},
    {1, 0, "Cutting Noise 2"},
    {2, 0, "Distorted Cutting Noise"},
    {3, 0, "String Slap"},
    {4, 0, "Bass Slide"},
    {5, 0, "Pick Scrape"},
    {16, 0, "Flute Key Click"},
    {32, 0, "Shower"},
    {33, 0, "Thunder"},
    {34, 0, "Wind"},
    {35, 0, "Stream"},
    {36, 0, "Bubble"},
    {37, 0, "Feed"},
    {38, 0, "Cave"},
    {48, 0, "Dog"},
    {49, 0, "Horse"},
    {50, 0, "Bird Tweet 2"},
    {51, 0, "Kitty"},
    {52, 0, "Growl"},
    {53, 0, "Haunted"},
    {54, 0, "Ghost"},
    {55, 0, "Maou"},
    {56, 0, "Insects"},
    {57, 0, "Bacteria"},
    {64, 0, "Phone Call"},
    {65, 0, "Door Squeak"},
    {66, 0, "Door Slam"},
    {67, 0, "Scratch Cut"},
    {68, 0, "Scratch Split"},
    {69, 0, "Wind Chime"},
    {70, 0, "Telephone Ring 2"},
    {71, 0, "Another Scratch"},
    {72, 0, "Turn Table"},
    {80, 0, "Car Engine Ignition"},
    {81, 0, "Car Tires Squeal"},
    {82, 0, "Car Passing"},
    {83, 0, "Car Crash"},
    {84, 0, "Siren"},
    {85, 0, "Train"},
    {86, 0, "Jet Plane"},
    {87, 0, "Starship"},
    {88, 0, "Burst"},
    {89, 0, "Roller Coaster"},
    {90, 0, "Submarine"},
    {91, 0, "Connectivity"},
    {92, 0, "Mystery"},
    {93, 0, "Charging"},
    {96, 0, "Laugh"},
    {97, 0, "Scream"},
    {98, 0, "Punch"},
    {99, 0, "Heartbeat"},
    {100, 0, "Footsteps"},
    {101, 0, "Applause 2"},
    {112, 0, "Machine Gun"},
    {113, 0, "Laser Gun"},
    {114, 0, "Explosion"},
    {115, 0, "Firework"},
    {116, 0, "Fireball"},
};

// A linear search that returns the first entry with that program, or nullptr. The pointer refers
// into list, so it lives as long as the array behind the span.
const CatalogueEntry* FindProgram(std::span<const CatalogueEntry> list, int program) {
  const auto found = std::find_if(list.begin(), list.end(), [&](const CatalogueEntry& entry) {
    return entry.program == program;
  });
  return found == list.end() ? nullptr : &*found;
}

// Adds one to the 0-based program for display: ("Drum kit", 11) gives "Drum kit 12".
std::string NumberedName(std::string_view kind, int program) {
  return std::string(kind) + ' ' + std::to_string(program + 1);
}

// Builds the melodic list at compile time from the name array, so that Melodic can be handed out
// as a span of CatalogueEntry like the other kinds. The program equals the index for all 128
// entries.
constexpr std::array<CatalogueEntry, 128> GmProgramEntries() {
  std::array<CatalogueEntry, 128> entries{};
  for (int program = 0; program < 128; ++program)
    entries[static_cast<std::size_t>(program)] = {
        program, 0, kGmProgramNames[static_cast<std::size_t>(program)]};
  return entries;
}
// A namespace-scope constant, so the span that InstrumentList returns for Melodic never dangles.
constexpr std::array<CatalogueEntry, 128> kGmPrograms = GmProgramEntries();

// These copy the string_view results into std::string for use as ValueRange namers. Numbers
// without a name give an empty string.
std::string GmProgramNamer(int program) {
  return std::string(GmProgramName(program));
}
std::string DrumKeyNamer(int key) {
  return std::string(DrumKeyName(key));
}

}  // namespace

std::string_view GmProgramName(int program) {
  // Rejects negative values and values from 128 up before indexing, so any int is a valid
  // argument.
  if (program < 0 || program >= 128) return {};
  return kGmProgramNames[static_cast<std::size_t>(program)];
}

std::string_view DrumKeyName(int key) {
  // Example: key 35 gives index 8, "Acoustic Bass Drum". Key 26 gives -1 and key 88 gives 61; both
  // are out of range and get an empty view.
  const int index = key - kFirstNamedDrumKey;
  if (index < 0 || index >= static_cast<int>(kDrumKeyNames.size())) return {};
  return kDrumKeyNames[static_cast<std::size_t>(index)];
}

std::span<const CatalogueEntry> InstrumentList(InstrumentKind kind, DeviceMode mode) {
  // Melodic ignores the mode, so GS and XG melodic programs share the GM name list.
  switch (kind) {
    case InstrumentKind::Melodic:
      return kGmPrograms;
    // Any mode other than XG or GS gets the single Standard kit.
    case InstrumentKind::DrumKit:
      if (mode == DeviceMode::XG) return kXgDrumKits;
      return mode == DeviceMode::GS ? std::span<const CatalogueEntry>(kGsDrumSets)
                                    : std::span<const CatalogueEntry>(kGmDrumKits);
    // The XG kinds give an empty span outside XG. InstrumentName's search then fails and the
    // numbered name is used.
    case InstrumentKind::XgSfxVoice:
      return mode == DeviceMode::XG ? std::span<const CatalogueEntry>(kXgSfxVoices)
                                    : std::span<const CatalogueEntry>();
    case InstrumentKind::XgSfxKit:
      return mode == DeviceMode::XG ? std::span<const CatalogueEntry>(kXgSfxKits)
                                    : std::span<const CatalogueEntry>();
  }
  // Reached only if kind holds a value that none of the cases cover.
  return {};
}

InstrumentKind KindOf(const ChannelInstrument& instrument) {
  // The XG kit banks are tested before drumPart. MSB 126 is therefore an SFX kit even on a rhythm
  // part, and MSB 127 is a drum kit even on a normal part.
  if (instrument.mode == DeviceMode::XG) {
    if (instrument.bankMsb == 126) return InstrumentKind::XgSfxKit;
    if (instrument.bankMsb == 127) return InstrumentKind::DrumKit;
  }
  // Every other drum part is a kit, and this test comes before the SFX voice test. An XG drum part
  // on MSB 64 is therefore a DrumKit, not an XgSfxVoice.
  if (instrument.drumPart) return InstrumentKind::DrumKit;
  if (instrument.mode == DeviceMode::XG && instrument.bankMsb == 64)
    return InstrumentKind::XgSfxVoice;
  return InstrumentKind::Melodic;
}

std::string InstrumentName(const ChannelInstrument& instrument) {
  const InstrumentKind kind = KindOf(instrument);
  // A General MIDI module has one kit, whatever the program.
  const int program =
      kind == InstrumentKind::DrumKit && instrument.mode == DeviceMode::GM ? 0 : instrument.program;
  // Only the program is matched. bankLsb plays no part, and for Melodic neither does the bank MSB,
  // so every melodic bank shows its GM name.
  if (const CatalogueEntry* entry = FindProgram(InstrumentList(kind, instrument.mode), program))
    return std::string(entry->name);
  // No entry was found. Example: a GS drum part on program 26 misses kGsDrumSets and becomes "Drum
  // kit 27". A melodic program outside 0..127 falls through to "Program N+1".
  switch (kind) {
    case InstrumentKind::DrumKit:
      return NumberedName("Drum kit", program);
    case InstrumentKind::XgSfxKit:
      return NumberedName("SFX kit", program);
    case InstrumentKind::XgSfxVoice:
      return NumberedName("SFX voice", program);
    case InstrumentKind::Melodic:
      break;
  }
  return NumberedName("Program", program);
}

// Only the namer is set; the other ValueRange fields keep their defaults.
SysexValueList GmProgramValues() {
  return {.range = ValueRange{.namer = GmProgramNamer}};
}

SysexValueList DrumKeyValues() {
  return {.range = ValueRange{.namer = DrumKeyNamer}};
}

}  // namespace davuvi
