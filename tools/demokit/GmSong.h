#pragma once
// A General MIDI song made for trying the sampler with the demo kit: sixteen channels, the
// melodic ones changing programs every ten measures so that every program from 0 to 127 sounds
// in a three-minute song, channel 10 playing drums on the keys 35 to 81, with volume, pan,
// expression, pitch-wheel and sustain-pedal moves. The same song on every run.

namespace davuvi {
class Song;
}

namespace davuvi::demokit {

// The program channel `channel` (0..15, not 9) plays in measure `measure` (0-based).
int GmSongProgram(int channel, int measure);

// Fills an empty Song (120 ticks per quarter, 120 bpm, 4/4) with `seconds` of the song.
void BuildGmSong(Song& song, int seconds);

}  // namespace davuvi::demokit
