/*
 * Writes a fixed General MIDI test song into a Song: track 0 only takes the name, and tracks 1 to
 * 16 each carry one channel. Melodic channels get volume and pan once, then per measure program
 * changes, sustain, bend, expression and eight eighth-note slots of pentatonic notes chosen by a
 * Dice seeded from the channel number. Channel 9 gets a fixed kick, snare and hat groove plus one
 * cycling kit key. Add inserts each event in sorted place, so the calls may come in any order.
 */
#include "demokit/GmSong.h"

#include <algorithm>

#include "device/ControllerIndexes.h"
#include "song/Event.h"
#include "song/Song.h"

namespace davuvi::demokit {
namespace {

constexpr int kQuarter = 120;
constexpr int kMeasure = 4 * kQuarter;
constexpr int kMeasuresPerProgram = 10;
constexpr int kDrumChannel = 9;

// The melodic channels in order: 0..8, 10..15.
int MelodicIndex(int channel) {
  // Skipping channel 9 packs the 15 melodic channels into 0..14: channel 10 becomes 9 and channel
  // 15 becomes 14.
  return channel < kDrumChannel ? channel : channel - 1;
}

void Add(Song& song, int track, std::uint32_t tick, int type, int channel, int data1, int data2,
         std::uint32_t length = kChannelEventLength) {
  // type | channel forms the status byte, and the data values are cut to 8 bits.
  song.track(track).insertSorted(MakeChannelEvent(tick, static_cast<std::uint8_t>(type | channel),
                                                  static_cast<std::uint8_t>(data1),
                                                  static_cast<std::uint8_t>(data2), length));
}

// A small deterministic generator.
class Dice {
 public:
  explicit Dice(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}
  int roll(int sides) {
    // An xorshift step; roll returns the state modulo `sides`, so roll(4) gives 0 to 3.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<int>(state_ % static_cast<std::uint32_t>(sides));
  }

 private:
  std::uint32_t state_;
};

// A minor-pentatonic phrase around a channel's own register.
constexpr std::array<int, 10> kScale = {0, 3, 5, 7, 10, 12, 15, 17, 19, 22};

void MelodicChannel(Song& song, int track, int channel, int measures) {
  Dice dice(static_cast<std::uint32_t>(channel + 1));
  const int index = MelodicIndex(channel);
  // Five registers six semitones apart, from key 36 for index 0 to key 60 for index 4, then
  // wrapping: index 7 starts at 48.
  const int base = 36 + (index % 5) * 6;  // basses low, leads high
  Add(song, track, 0, EventType::ContrChg, channel, ControllerIndex::kMainVolume,
      90 + index % 3 * 10);
  // Pan spreads from 8 for index 0 to 8 + 14 · 8 = 120 for index 14.
  Add(song, track, 0, EventType::ContrChg, channel, ControllerIndex::kPanorama, 8 + index * 8);
  for (int measure = 0; measure < measures; ++measure) {
    const auto start = static_cast<std::uint32_t>(measure * kMeasure);
    if (measure % kMeasuresPerProgram == 0)
      Add(song, track, start, EventType::ProgChg, channel, GmSongProgram(channel, measure), 0);
    // Sustain on pianos' measures now and then, a wheel bend and an expression swell.
    if (measure % 4 == 1) {
      // Pedal down at the start of measures 1, 5, 9 and so on, and up 10 ticks before the measure
      // ends.
      Add(song, track, start, EventType::ContrChg, channel, ControllerIndex::kSustain, 127);
      Add(song, track, start + kMeasure - 10, EventType::ContrChg, channel,
          ControllerIndex::kSustain, 0);
    }
    if (measure % 6 == 3) {
      // Bend data2 of 80 sits above the centre value 64 on beat 2 and returns to 64 on beat 4, in
      // measures 3, 9, 15 and so on.
      Add(song, track, start + kQuarter, EventType::PitchBend, channel, 0, 80);
      Add(song, track, start + 3 * kQuarter, EventType::PitchBend, channel, 0, 64);
    }
    Add(song, track, start, EventType::ContrChg, channel, ControllerIndex::kExpression,
        100 + measure % 4 * 9);
    for (int step = 0; step < 8; ++step) {
      // On average one eighth slot in four is a rest.
      if (dice.roll(4) == 0) continue;  // rests
      const int key = base + kScale[static_cast<std::size_t>(dice.roll(10))];
      // Lengths are one to four eighths: 60, 120, 180 or 240 ticks.
      const auto length = static_cast<std::uint32_t>((1 + dice.roll(4)) * kQuarter / 2);
      Add(song, track, start + static_cast<std::uint32_t>(step * kQuarter / 2), EventType::NoteOn,
          channel, key, 64 + dice.roll(50), length);
    }
  }
}

void DrumChannel(Song& song, int track, int measures) {
  Dice dice(99);
  for (int measure = 0; measure < measures; ++measure) {
    const auto start = static_cast<std::uint32_t>(measure * kMeasure);
    for (int eighth = 0; eighth < 8; ++eighth) {
      const auto at = start + static_cast<std::uint32_t>(eighth * kQuarter / 2);
      if (eighth % 4 == 0) Add(song, track, at, EventType::NoteOn, kDrumChannel, 36, 110, 20);
      if (eighth % 4 == 2) Add(song, track, at, EventType::NoteOn, kDrumChannel, 38, 100, 20);
      // Closed hi-hats with an open one on the last eighth.
      Add(song, track, at, EventType::NoteOn, kDrumChannel, eighth == 7 ? 46 : 42, 70, 20);
    }
    // Every other key of the kit comes round.
    const int key = 35 + measure % 47;
    Add(song, track, start + kQuarter, EventType::NoteOn, kDrumChannel, key, 90 + dice.roll(30),
        30);
  }
}

}  // namespace

int GmSongProgram(int channel, int measure) {
  // Each block of ten measures moves the program up by 15, and the 15 channels cover 15
  // neighbours: channel 3 in measure 25 plays 2 · 15 + 3 = 33. After nine blocks, 90 measures,
  // programs 0 to 134 wrapped by 128 have covered all 128.
  return (measure / kMeasuresPerProgram * 15 + MelodicIndex(channel)) % 128;
}

void BuildGmSong(Song& song, int seconds) {
  // At 120 bpm a measure of 4/4 lasts two seconds.
  const int measures = std::max(1, seconds / 2);
  song.track(0).name = "GM song";
  for (int channel = 0; channel < 16; ++channel) {
    // Track 0 keeps only the name, so channel c lives on track c + 1.
    const int track = channel + 1;
    if (channel == kDrumChannel)
      DrumChannel(song, track, measures);
    else
      MelodicChannel(song, track, channel, measures);
  }
}

}  // namespace davuvi::demokit
