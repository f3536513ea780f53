/*
 * Tests of reading Standard MIDI File images into a Song. TrackBuilder assembles track bytes, Smf
 * or WithTracks wraps them into a file image, and ReadBytes or ReadSongImage reads it. Each test
 * then checks the tracks, the tempo, meter and key maps, the ReadResult with its load actions and
 * song character, and the questions ScriptedPrompter recorded. The cases cover note pairing,
 * folding of controller runs, text and sequencer-specific meta events, joined sysex packets,
 * header refusals, and damaged files whose earlier events must survive.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/SongTestUtil.h"

namespace davuvi::testing {
namespace {

// An empty track gives an empty string, which the folding table uses for "nothing kept".
std::string Chars(const Track& track) {
  // A compact picture of a track: "type:data1:data2" per Event.
  std::string out;
  for (const Event& e : track.events()) {
    if (!out.empty()) out += ' ';
    out += std::string(EventTypeName(e.status)) + ":" + std::to_string(e.data1) + ":" +
           std::to_string(e.data2);
  }
  return out;
}

// Wraps one built track in a whole file image, format 1 unless format 0 is asked for.
Bytes OneTrack(const TrackBuilder& track, int format = 1) {
  return Smf(format, 120, {track});
}

TEST(ReadSong, NotePairing) {
  // On and off at one tick give length 1; the first off of two overlapping notes of one key
  // closes the earlier one; an off without its on is ignored.
  TrackBuilder t;
  t.event(0, {0x90, 60, 100}).event(0, {0x80, 60, 0});
  // Deltas add up. The channel-2 note ons fall at Ticks 10 and 15, the off at 20 closes the
  // Tick-10 note, and the velocity-0 on at 40 closes the Tick-15 note.
  t.event(10, {0x91, 62, 90}).event(5, {0x91, 62, 80}).event(5, {0x81, 62, 0});
  t.event(20, {0x91, 62, 0});
  t.event(0, {0x85, 70, 0}).end();
  const ReadOutcome read = ReadBytes(OneTrack(t));
  const Track& track = read.song.track(0);
  // Note offs are not stored as events; each note carries its length. The unmatched off on channel
  // 6 adds nothing.
  ASSERT_EQ(track.eventCount(), 3);
  EXPECT_EQ(track[0].length, 1u);
  EXPECT_EQ(track[1].tick, 10u);
  EXPECT_EQ(track[1].length, 10u);  // closed by the first off
  EXPECT_EQ(track[2].length, 25u);  // closed by the note on with velocity 0
  EXPECT_EQ(track[1].status, 0x91);
}

// One row of the folding table: the controller number/value pairs sent at Tick 0, and the Chars
// picture the read must give.
struct FoldCase {
  const char* name;
  friend void PrintTo(const FoldCase& c, std::ostream* os) { *os << c.name; }
  std::vector<std::array<std::uint8_t, 2>> controllers;  // on channel 1
  const char* expected;
};

class ControllerFolding : public ::testing::TestWithParam<FoldCase> {};

TEST_P(ControllerFolding, GivesTheSongsOwnEvents) {
  TrackBuilder t;
  for (const auto& [number, value] : GetParam().controllers) t.event(0, {0xB0, number, value});
  t.end();
  EXPECT_EQ(Chars(ReadBytes(OneTrack(t)).song.track(0)), GetParam().expected);
}

// Controllers 99 and 98 select an NRPN, 101 and 100 select an RPN, 6 enters a value, and 96 and 97
// step it. A known selection followed by a value becomes one song event. A step repeats the last
// value plus or minus one, and adds nothing at 0, at 127 or before any value. Unknown or half-made
// selections are dropped; other controllers are renumbered or dropped as the rows show.
INSTANTIATE_TEST_SUITE_P(
    Table, ControllerFolding,
    ::testing::Values(
        FoldCase{"nrpn_twice", {{99, 1}, {98, 0x20}, {6, 64}, {6, 70}}, "NRPN:3:64 NRPN:3:70"},
        FoldCase{"rpn_increment", {{100, 0}, {6, 12}, {96, 0}}, "RPN:0:12 RPN:0:13"},
        FoldCase{"rpn_decrement_at_zero", {{100, 0}, {6, 0}, {97, 0}}, "RPN:0:0"},
        FoldCase{"rpn_increment_at_top", {{100, 0}, {6, 127}, {96, 0}}, "RPN:0:127"},
        FoldCase{"increment_before_any_value", {{100, 0}, {96, 0}}, ""},
        FoldCase{"nrpn_null", {{99, 0x7F}, {98, 0x33}}, "NRPN:8:0"},
        FoldCase{"rpn_null", {{101, 0x7F}, {100, 0x7F}}, "RPN:1:0"},
        FoldCase{"other_rpn_skipped", {{101, 0}, {100, 2}, {6, 64}}, ""},
        FoldCase{"unknown_nrpn_skipped", {{99, 1}, {98, 0x30}, {6, 64}}, ""},
        FoldCase{"drum_nrpn", {{99, 0x18}, {98, 38}, {6, 50}}, "DrNRPN:4:50"},
        FoldCase{"lsb_before_msb", {{98, 0x20}, {6, 5}}, ""},
        FoldCase{"renumbered",
                 {{7, 100}, {10, 64}, {91, 40}, {70, 3}},
                 "ContrChg:5:100 "
                 "ContrChg:7:64 ContrChg:15:40 ContrChg:30:3"},
        FoldCase{"unheld_controllers", {{38, 1}, {3, 5}, {127, 0}}, ""}),
    [](const auto& test) { return std::string(test.param.name); });

// 0xB9 addresses channel 10. The raw events have delta 0 and no status byte, so they reuse 0xB9,
// and the three controllers fold into one drum NRPN that keeps key 36 in data3.
TEST(ReadSong, DrumNrpnKeepsItsKeyAndRunningStatusCarriesAcrossMeta) {
  TrackBuilder t;
  t.event(0, {0xB9, 99, 0x1A}).raw({0, 98, 36}).raw({0, 6, 99});  // running status
  // A data byte after a meta event repeats the meta status: here a second track name.
  t.meta(0, 0x01, "one").raw({0, 0x01, 0x03, 't', 'w', 'o'});
  t.end();
  const ReadOutcome read = ReadBytes(OneTrack(t));
  const Track& track = read.song.track(0);
  // The folded NRPN and the texts "one" and "two" make three events.
  ASSERT_EQ(track.eventCount(), 3);
  EXPECT_EQ(track[0].status, 0x29);
  EXPECT_EQ(track[0].data1, 5);
  EXPECT_EQ(track[0].data3, 36);
  EXPECT_EQ(track[2].text(), "two");
}

TEST(ReadSong, TextRules) {
  TrackBuilder t;
  t.meta(0, 0x03, "Voice\r\nA");
  t.meta(0, 0x05, "Hel\r\nlo").meta(0, 0x01, "a\nb").meta(0, 0x06, " ").meta(0, 0x07, "");
  t.meta(0, 0x04, std::string(259, 'i')).meta(0, 0x04, std::string(260, 'x'));
  t.meta(0, 0x01, std::string(4095, 't')).meta(0, 0x01, std::string(4096, 'y'));
  t.meta(0, 0x02, "(c) us").end();
  const ReadOutcome read = ReadBytes(OneTrack(t));
  const Track& track = read.song.track(0);
  EXPECT_EQ(track.name, "Voice..A");
  EXPECT_EQ(read.song.copyright, "(c) us");
  ASSERT_EQ(track.eventCount(), 4);
  EXPECT_EQ(track[0].text(), "Hel//lo");
  EXPECT_EQ(track[1].text(), "a.b");
  EXPECT_EQ(track[2].text().size(), 259u);
  EXPECT_EQ(track[3].text().size(), 4095u);
}

// Every meta event after the second has delta 0, so all of them sit at Tick 480, the start of
// measure 1. The 120 bpm entry equals the default and adds nothing.
TEST(ReadSong, Maps) {
  TrackBuilder t;
  t.meta(0, 0x51, "\x07\xA1\x20");                      // 120 bpm: equal to the tempo in force
  t.meta(480, 0x51, std::string("\x09\x27\xC0", 3));    // 600000 us: 100 bpm
  t.meta(0, 0x51, std::string("\x00\x00\x00", 3));      // 0 us: refused
  t.meta(0, 0x58, std::string("\x03\x02\x18\x08", 4));  // 3/4 at measure 1
  t.meta(0, 0x59, std::string("\xFE\x01", 2));          // 2 flats, minor
  t.meta(0, 0x58, std::string("\x06\x03\x18\x08", 4));  // replaces: 6/8 at measure 1
  t.end();
  const Song song = ReadBytes(OneTrack(t)).song;
  ASSERT_EQ(song.tempoMap.size(), 2u);
  EXPECT_EQ(song.tempoMap[1], (TempoEntry{100.0, 480}));
  ASSERT_EQ(song.meterMap.size(), 2u);
  EXPECT_EQ(song.meterMap[1], (MeterEntry{6, 8, 1}));
  ASSERT_EQ(song.keyMap.size(), 2u);
  EXPECT_EQ(song.keyMap[1], (KeyEntry{false, -2, 480}));
  EXPECT_EQ(song.masterRuler.tempo.substr(0, 3), "TT ");
}

// The bpm is 60,000,000 divided by the microseconds per quarter, rounded to thousandths; 450000
// gives 133.333...
TEST(ReadSong, TempoRoundsToThreeDecimalsWithHalvesDown) {
  EXPECT_EQ(BpmOfMicroseconds(500000), 120.0);
  EXPECT_EQ(BpmOfMicroseconds(450000), 133.333);
  EXPECT_EQ(BpmOfMicroseconds(16), 3750000.0);
  // 60000000000 / 480000000 would be 125 exactly; 7 gives 8571428.5714...
  EXPECT_EQ(BpmOfMicroseconds(7), 8571428.571);
  // 60000000000 / 128000000 = 468.75 thousandths: more than a half rounds up.
  EXPECT_EQ(BpmOfMicroseconds(128000000), 0.469);
  // 60000000000 / 7680000 = 7812.5 thousandths exactly: the half rounds down.
  EXPECT_EQ(BpmOfMicroseconds(7680000), 7.812);
}

// Body layout: "RUR", a byte 2, the tag, a NUL-ended file name, the stretch as an 8-byte double in
// host order, a data2 byte, then a 4-byte little-endian length.
TEST(ReadSong, WaveOnMetaEvent) {
  std::string body = "RUR";
  body += '\x02';
  body += "<<WaveOn>>";
  body += "drums.wav";
  body += '\0';
  const double stretch = 1.5;
  body.append(reinterpret_cast<const char*>(&stretch), 8);
  body += '\x64';
  body += std::string("\x10\x27\x00\x00", 4);  // 10000
  TrackBuilder t;
  t.meta(5, 0x7F, body);
  std::string badStretch = body;
  const double huge = 1000.0;
  // The stretch starts at offset 24: 3 + 1 + 10 for the tag + 10 for "drums.wav" and its NUL.
  std::memcpy(badStretch.data() + 24, &huge, 8);
  t.meta(0, 0x7F, badStretch);
  t.meta(0, 0x7F, "RUR\x01short");  // too short to hold the fields: skipped
  t.meta(0, 0x7F, "XYZ" + body.substr(3)).end();
  const ReadOutcome read = ReadBytes(OneTrack(t));
  const Track& track = read.song.track(0);
  // The short body and the one with another prefix are dropped.
  ASSERT_EQ(track.eventCount(), 2);
  EXPECT_EQ(track[0].status, 0x32);
  EXPECT_EQ(track[0].waveFile(), "drums.wav");
  EXPECT_EQ(track[0].stretchFactor(), 1.5);
  EXPECT_EQ(track[0].data2, 100);
  EXPECT_EQ(track[0].length, 10000u);
  // A stretch factor of 1000 is read as 1.0, and the event is kept.
  EXPECT_EQ(track[1].stretchFactor(), 1.0);
}

// Channel numbers are one-based, so channel 3 sets index 2 and channel 16 sets index 15.
// CLOSESAMPLER after a prefix sets nothing, yet the MESSAGE after "abc" is still shown, with its
// "\n" pair turned into a newline. Only band.igr is taken; the later names with a directory part
// leave instrumentGroup unchanged.
TEST(ReadSong, CommandTextEvents) {
  TrackBuilder t;
  t.meta(0, 0x01, "rur:samplerchannel 3 off");
  t.meta(0, 0x01, "RUR:SAMPLERCHANNEL 3 ON");
  t.meta(0, 0x01, "RUR:SAMPLERCHANNEL 3 off");  // the last command for a channel wins
  t.meta(0, 0x01, "RUR:SAMPLERCHANNEL 16 ON");
  t.meta(0, 0x01, "xRUR:CLOSESAMPLER");
  t.meta(0, 0x01, "RUR:ACTIVATESAMPLER");
  t.meta(0, 0x01, "abcRUR:MESSAGE:Hello\\nthere");
  t.meta(0, 0x01, "RUR:LOADIGR:band.igr");
  t.meta(0, 0x01, "RUR:LOADIGR:../../etc/passwd");
  t.meta(0, 0x01, "RUR:LOADIGR:sub/other.igr").end();
  ScriptedPrompter prompter;
  const ReadOutcome read = ReadBytes(OneTrack(t), prompter);
  const LoadActions& actions = read.result.actions;
  EXPECT_EQ(actions.samplerChannels[2], SamplerSwitch::Off);
  EXPECT_EQ(actions.samplerChannels[15], SamplerSwitch::On);
  EXPECT_EQ(actions.samplerChannels[0], SamplerSwitch::Unset);
  EXPECT_FALSE(actions.closeSampler);
  EXPECT_TRUE(actions.activateSampler);
  EXPECT_EQ(actions.instrumentGroup, "band.igr");
  // The message is taken from the 13th character of the whole text.
  ASSERT_EQ(prompter.records.size(), 1u);
  EXPECT_EQ(prompter.records[0].caption, "Message after loading MIDI file");
  // "abcRUR:MESSA" fills the first 12 characters, so the shown text starts at "GE:".
  EXPECT_EQ(prompter.records[0].text, "GE:Hello\nthere");
  EXPECT_EQ(read.song.track(0).eventCount(), 10);  // commands stay in the track
}

TEST(ReadSong, QuietAndImageModesActOnNothing) {
  TrackBuilder t;
  t.event(0, {0x92, 60, 1}).event(1, {0x92, 60, 0});
  t.meta(0, 0x01, "RUR:MESSAGE:hi").meta(0, 0x01, "RUR:ACTIVATESAMPLER");
  t.meta(0, 0x20, "\x0F").meta(0, 0x03, "after the end").end();
  // The first run sets the first option and the second sets imageMode. Both read a format 0 file,
  // which would otherwise ask a question and split channels, yet here nothing is asked and no
  // command acts.
  for (const ReadOptions options : {ReadOptions{true, false}, ReadOptions{false, true}}) {
    ScriptedPrompter prompter;
    const ReadOutcome read = ReadBytes(OneTrack(t, 0), prompter, options);
    EXPECT_TRUE(prompter.records.empty());
    EXPECT_FALSE(read.result.actions.activateSampler);
    EXPECT_FALSE(read.result.actions.splitChannels);
    EXPECT_EQ(read.song.track(0).channelLabel, "--");
    // The channel prefix for channel 16 ends an image, nothing else.
    EXPECT_EQ(read.song.track(0).name.empty(), options.imageMode);
  }
}

// A format 0 file sets splitChannels and shows one notice. The note on 0x93 gives the track the
// channel label "4".
TEST(ReadSong, FormatZeroNoticeLabelsAndCharacter) {
  TrackBuilder t;
  t.event(0, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
  t.event(0, {0x93, 60, 100}).event(10, {0x83, 60, 0}).end();
  ScriptedPrompter prompter;
  const ReadOutcome read = ReadBytes(OneTrack(t, 0), prompter);
  EXPECT_EQ(read.result.format, 0);
  EXPECT_TRUE(read.result.actions.splitChannels);
  EXPECT_EQ(prompter.captions(), std::vector<std::string>{"SMF type"});
  EXPECT_EQ(read.song.track(0).channelLabel, "4");
  EXPECT_EQ(read.result.character, DeviceMode::GM);
}

TEST(ReadSong, AnyNumberOfNotesSoundAtOnce) {
  // 50 keys held together, then 45 notes stacked on one key: every note keeps its own end, and a
  // NoteOff of a stacked key ends the one that started first.
  TrackBuilder t;
  // Every event has delta 1. Key k sounds from Tick k + 1, the stacked notes start at 51 to 95,
  // the offs for keys 49 down to 0 fall at 96 to 145, and the stacked offs fall at 146 to 190.
  for (int key = 0; key < 50; ++key) t.event(1, {0x90, static_cast<std::uint8_t>(key), 100});
  for (int i = 0; i < 45; ++i) t.event(1, {0x91, 60, 100});
  for (int key = 49; key >= 0; --key) t.event(1, {0x80, static_cast<std::uint8_t>(key), 0});
  for (int i = 0; i < 45; ++i) t.event(1, {0x81, 60, 0});
  t.meta(0, 0x03, "read on").end();
  ScriptedPrompter prompter;
  const ReadOutcome read = ReadBytes(OneTrack(t), prompter);
  // No question is asked, even with 95 notes sounding at once.
  EXPECT_TRUE(prompter.records.empty());
  const Track& track = read.song.track(0);
  ASSERT_EQ(track.eventCount(), 95);
  for (int key = 0; key < 50; ++key)  // on at key + 1, off at 95 + 50 - key
    EXPECT_EQ(track[key].length, static_cast<std::uint32_t>(144 - 2 * key)) << key;
  for (int i = 0; i < 45; ++i)  // on at 51 + i, off at 146 + i
    EXPECT_EQ(track[50 + i].length, 95u) << i;
  EXPECT_EQ(track.name, "read on");
}

// Stored sysex data leaves out the F0 and the length, and ends in F7, which is added where the
// message lacks one.
TEST(ReadSong, SysexChecks) {
  TrackBuilder t;
  t.event(0, {0xF0, 0x03, 0x43, 0x10, 0x11});  // no F7 and no continuation: F7 is added
  // A bulk dump longer than any text the describer shows whole is kept whole.
  Bytes dump(3000, 0x11);
  dump.back() = 0xF7;
  t.raw({0, 0xF0});
  Bytes length;
  // A length of 3000 needs a two-byte VLQ, written byte by byte.
  AppendVlq(length, 3000);
  for (auto b : length) t.raw({b});
  for (auto b : dump) t.raw({b});
  t.event(0, {0xF7, 0x02, 0x01, 0x02});  // an escaped packet is skipped whole
  t.event(0, {0xC0, 5}).end();
  ScriptedPrompter prompter;
  const ReadOutcome read = ReadBytes(OneTrack(t), prompter);
  const Track& track = read.song.track(0);
  // With the escape skipped, three events remain: the short sysex, the dump and the program
  // change.
  ASSERT_EQ(track.eventCount(), 3);
  EXPECT_EQ(std::vector<std::uint8_t>(track[0].sysexData().begin(), track[0].sysexData().end()),
            (std::vector<std::uint8_t>{0x43, 0x10, 0x11, 0xF7}));
  EXPECT_EQ(Bytes(track[1].sysexData().begin(), track[1].sysexData().end()), dump);
  EXPECT_EQ(track[2].status, 0xC0);
  EXPECT_EQ(track[2].data1, 5);
  EXPECT_TRUE(prompter.records.empty());
}

// The deltas give Ticks 0, 10, 20, 40, 40, 40, 40 and 45. The packets at 20 and 40 continue the
// message opened at Tick 0, which gathers 3 + 6 + 4 bytes and keeps Tick 0. The other unended
// messages get an F7 added.
TEST(ReadSong, DividedSysexIsJoinedAtItsStart) {
  TrackBuilder t;
  t.event(0, {0xF0, 0x03, 0x43, 0x12, 0x00});  // the first packet: no F7 at its end
  t.event(10, {0xC0, 0x05});                   // other events may come between the packets
  t.event(10, {0xF7, 0x06, 0x43, 0x12, 0x00, 0x43, 0x12, 0x00});
  t.event(20, {0xF7, 0x04, 0x43, 0x12, 0x00, 0xF7});  // the last packet ends in F7
  t.event(0, {0xF7, 0x02, 0x01, 0x02});               // no message open: an escape, skipped
  t.event(0, {0xF0, 0x02, 0x41, 0x10});               // ended by the next message
  t.event(0, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
  t.event(5, {0xF0, 0x02, 0x43, 0x10});  // ended by the end of the track
  t.end();
  ScriptedPrompter prompter;
  const ReadOutcome read = ReadBytes(OneTrack(t), prompter);
  const Track& track = read.song.track(0);
  const auto bytes = [&](int index) {
    return Bytes(track[index].sysexData().begin(), track[index].sysexData().end());
  };
  ASSERT_EQ(track.eventCount(), 5);
  EXPECT_EQ(track[0].tick, 0u);
  EXPECT_EQ(bytes(0),
            (Bytes{0x43, 0x12, 0x00, 0x43, 0x12, 0x00, 0x43, 0x12, 0x00, 0x43, 0x12, 0x00, 0xF7}));
  EXPECT_EQ(track[1].status, 0xC0);
  EXPECT_EQ(track[2].tick, 40u);
  EXPECT_EQ(bytes(2), (Bytes{0x41, 0x10, 0xF7}));
  EXPECT_EQ(bytes(3), (Bytes{0x7E, 0x7F, 0x09, 0x01, 0xF7}));
  EXPECT_EQ(track[4].tick, 45u);
  EXPECT_EQ(bytes(4), (Bytes{0x43, 0x10, 0xF7}));
  EXPECT_TRUE(prompter.records.empty());
}

TEST(ReadSong, SongCharacterFromEvents) {
  // A single event at Tick 0 is enough to set the song character.
  const auto character = [](std::initializer_list<std::uint8_t> bytes) {
    TrackBuilder t;
    t.event(0, bytes).end();
    return ReadBytes(OneTrack(t)).result.character;
  };
  EXPECT_EQ(character({0xB0, 7, 1}), DeviceMode::GM);
  EXPECT_EQ(character({0xB0, 91, 1}), DeviceMode::GS);
  EXPECT_EQ(character({0xB0, 74, 1}), DeviceMode::XG);
  EXPECT_EQ(character({0xF0, 10, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}),
            DeviceMode::GS);
  EXPECT_EQ(character({0xF0, 8, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}), DeviceMode::XG);
}

// Counts are kept per controller and channel. Channel 3 is index 2 in both knobTypes and the mixer
// settings, and channels without these controllers keep the default KnobTypes.
TEST(ReadSong, KnobTypesFromControllerCounts) {
  TrackBuilder t;
  for (int i = 0; i < 4; ++i) t.event(1, {0xB2, 91, 10});   // reverb four times on channel 3
  for (int i = 0; i < 3; ++i) t.event(1, {0xB2, 93, 10});   // chorus only three times
  for (int i = 0; i < 5; ++i) t.event(1, {0xB2, 66, 127});  // sostenuto five times
  t.end();
  Settings settings;
  ScriptedPrompter prompter;
  const ReadOutcome read = ReadBytes(OneTrack(t), prompter, {}, &settings);
  ASSERT_TRUE(read.result.actions.knobTypes);
  EXPECT_EQ((*read.result.actions.knobTypes)[2], (KnobTypes{{8, 6, 0}, 2}));
  EXPECT_EQ((*read.result.actions.knobTypes)[0], (KnobTypes{}));
  // selectedtype stores the three knob types followed by the fourth KnobTypes value.
  EXPECT_EQ(settings.mixer.selectedtype[2], (std::array<int, 4>{8, 6, 0, 2}));
}

// The lyrics are in the second track, reported one-based as track 2, while the settings name track
// 1. The first Yes moves songtexttrack to 2, and the second Yes clears textaslyric.
TEST(ReadSong, SongTextQuestions) {
  TrackBuilder quiet;
  quiet.end();
  TrackBuilder lyrics;
  for (int i = 0; i < 41; ++i) lyrics.meta(10, 0x05, "la");
  lyrics.end();
  const Bytes image = Smf(1, 120, {quiet, lyrics});
  Settings settings;
  settings.karaoke.songtexttrack = 1;
  settings.karaoke.textaslyric = true;
  ScriptedPrompter prompter;
  prompter.answers = {Answer::Yes, Answer::Yes};
  ReadBytes(image, prompter, {}, &settings);
  ASSERT_EQ(prompter.records.size(), 2u);
  EXPECT_EQ(prompter.records[0].text,
            "This midi file seems to contain song text events in track 2.\nAnd not, as specified "
            "in MIDI Davuvi's settings, in track 1.\n\nDo you want to change the settings to this "
            "track ?");
  EXPECT_EQ(settings.karaoke.songtexttrack, 2);
  EXPECT_FALSE(settings.karaoke.textaslyric);

  // Answering No keeps the settings and asks nothing more.
  settings = Settings{};
  prompter = ScriptedPrompter{};
  prompter.answers = {Answer::No};
  ReadBytes(image, prompter, {}, &settings);
  EXPECT_EQ(prompter.records.size(), 1u);
  EXPECT_EQ(settings.karaoke.songtexttrack, 1);
}

struct HeaderCase {
  const char* name;
  friend void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }
  Bytes header;
  const char* message;
};

class HeaderChecks : public ::testing::TestWithParam<HeaderCase> {};

// The track chunk is only appended to images that hold a full 14-byte header, so the short case
// stays at 13 bytes. Each refusal returns not ok, shows one notice, and leaves the old song
// untouched.
TEST_P(HeaderChecks, RefuseAndKeepTheOldSong) {
  Bytes image = GetParam().header;
  TrackBuilder t;
  t.end();
  if (image.size() >= 14) AppendChunk(image, "MTrk", t.data());
  Song song;
  song.track(4).name = "old";
  ScriptedPrompter prompter;
  Settings settings;
  const ReadResult result = ReadSongImage(song, image, {}, settings, prompter);
  EXPECT_FALSE(result.ok);
  ASSERT_EQ(prompter.records.size(), 1u);
  EXPECT_EQ(prompter.records[0].text, GetParam().message);
  EXPECT_EQ(prompter.records[0].caption, "Open midi file");
  EXPECT_EQ(song.track(4).name, "old");
}

INSTANTIATE_TEST_SUITE_P(
    Table, HeaderChecks,
    ::testing::Values(
        HeaderCase{"format2", SmfHeader(2, 1, 96),
                   "Midi file not of format 0 or 1.\nThose files are not supported yet."},
        HeaderCase{"smpte", SmfHeader(1, 1, 0xE728),
                   "Midi files uses SMTPE delta time units.\nThose files are not supported yet."},
        HeaderCase{"division0", SmfHeader(1, 1, 0),
                   "Midi file has 0 ticks per quarter note.\nThose files are not supported."},
        HeaderCase{"short", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0},
                   "Midi file too short for a header.\nThis is not a midi file."},
        // The start of a ZIP archive: its format and division bytes would pass.
        HeaderCase{"zip", Bytes{'P', 'K', 3, 4, 20, 0, 0, 0, 8, 0, 0x6E, 0x8C, 0x21, 0x5A},
                   "No midi file header found.\nThis is not a midi file."}),
    [](const auto& test) { return std::string(test.param.name); });

// A missing file, a folder and a device each give a "Can't open" notice and keep the old track
// name.
TEST(ReadSong, OnlyRegularFilesAreOpened) {
  // A folder once ended the program trying to hold its "size"; a device never ends.
  const std::filesystem::path folder = DAVUVI_FIXTURES_DIR;
  for (const std::filesystem::path& path :
       {std::filesystem::path("/nonexistent/x.mid"), folder, std::filesystem::path("/dev/zero")}) {
    SCOPED_TRACE(path.string());
    Song song;
    song.track(0).name = "old";
    ScriptedPrompter prompter;
    Settings settings;
    EXPECT_FALSE(ReadSong(song, path, {}, settings, prompter).ok);
    ASSERT_EQ(prompter.records.size(), 1u);
    EXPECT_EQ(prompter.records[0].text, "Can't open " + path.string());
    EXPECT_EQ(song.track(0).name, "old");
  }
}

// The save question comes before the song is emptied, so Cancel stops the read with the content
// kept.
TEST(ReadSong, SaveQuestionBeforeEmptying) {
  Song song;
  song.songModified = true;
  song.fileName = "a.mid";
  song.track(0).name = "kept";
  ScriptedPrompter prompter;
  prompter.answers = {Answer::Cancel};
  Settings settings;
  TrackBuilder t;
  t.end();
  EXPECT_FALSE(ReadSongImage(song, OneTrack(t), {}, settings, prompter).ok);
  EXPECT_EQ(prompter.records.at(0).text, "Save changes to a.mid ?");
  EXPECT_EQ(song.track(0).name, "kept");
}

// Damaged files: nothing is read past the data, and what came before the damage stays.
struct DamageCase {
  const char* name;
  friend void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
  Bytes image;
  // Expected event counts per track slot; the vector's size is also the expected track count.
  std::vector<int> eventsPerTrack;
};

// The header always states format 1, two tracks and 96, whatever chunks follow. resize pads a
// header longer than 6 bytes with zeros, so a length of 10 adds four bytes the reader must skip.
Bytes WithTracks(std::initializer_list<Bytes> chunks, std::uint32_t headerLength = 6) {
  Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, static_cast<std::uint8_t>(headerLength),
               0,   1,   0,   2,   0, 96};
  out.reserve(1024);  // GCC 12 warns falsely about a growing copy without it
  out.resize(8 + headerLength, 0);
  for (const Bytes& chunk : chunks) out.insert(out.end(), chunk.begin(), chunk.end());
  return out;
}

// A stated length lets a case write a chunk header that disagrees with its data.
Bytes Chunk(std::string_view id, const TrackBuilder& t, std::int64_t statedLength = -1) {
  Bytes out;
  AppendChunk(out, id, t.data(), statedLength);
  return out;
}

std::vector<DamageCase> DamageCases() {
  TrackBuilder note;
  note.event(0, {0x90, 60, 100}).event(10, {0x80, 60, 0}).end();
  TrackBuilder twoNotes;
  twoNotes.event(0, {0x90, 60, 100}).event(10, {0x80, 60, 0}).event(0, {0x90, 62, 100});
  twoNotes.event(10, {0x80, 62, 0}).end();
  TrackBuilder noEnd;
  noEnd.event(0, {0x90, 60, 100}).event(10, {0x80, 60, 0});
  TrackBuilder endlessDelta;
  // Six 0xFF bytes make a delta whose continuation bit never clears before the data ends.
  endlessDelta.event(0, {0xC0, 1}).raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  TrackBuilder lyingMeta;
  // The meta length 8F FF 7F claims more bytes than the track holds.
  lyingMeta.event(0, {0xC0, 1}).raw({0, 0xFF, 0x01, 0x8F, 0xFF, 0x7F, 'a'});
  TrackBuilder lyingSysex;
  // The sysex length 8F 7F claims more bytes than remain.
  lyingSysex.event(0, {0xC0, 1}).raw({0, 0xF0, 0x8F, 0x7F, 0x43});
  TrackBuilder cutChannelMessage;
  // The last note on stops before its velocity.
  cutChannelMessage.event(0, {0xC0, 1}).raw({0, 0x90, 60});

  Bytes truncated = WithTracks({Chunk("MTrk", twoNotes)});
  // Six bytes are cut from the end of the file, yet both notes are still expected.
  truncated.resize(truncated.size() - 6);

  // In each case the events before the damage survive. A stated length of 2 or 0x7FFFFFFF still
  // yields the note, a missing end of track still yields its track, and chunks with other ids are
  // skipped.
  return {
      {"truncated", truncated, {2}},
      {"lying_track_length", WithTracks({Chunk("MTrk", note, 0x7FFFFFFF)}), {1}},
      {"short_track_length", WithTracks({Chunk("MTrk", note, 2), Chunk("MTrk", note)}), {1, 1}},
      {"no_end_of_track_before_next",
       WithTracks({Chunk("MTrk", noEnd), Chunk("MTrk", note)}),
       {1, 1}},
      {"no_end_of_track_at_end", WithTracks({Chunk("MTrk", noEnd)}), {1}},
      {"no_end_of_track_before_other_chunk",
       WithTracks({Chunk("MTrk", noEnd), Chunk("XFIH", twoNotes), Chunk("MTrk", twoNotes)}),
       {1, 2}},
      {"endless_delta", WithTracks({Chunk("MTrk", endlessDelta)}), {1}},
      {"lying_meta_length", WithTracks({Chunk("MTrk", lyingMeta)}), {1}},
      {"lying_sysex_length", WithTracks({Chunk("MTrk", lyingSysex)}), {1}},
      {"cut_channel_message", WithTracks({Chunk("MTrk", cutChannelMessage)}), {1}},
      {"other_chunk_between_tracks",
       WithTracks({Chunk("MTrk", note), Chunk("XFIH", twoNotes), Chunk("MTrk", twoNotes)}),
       {1, 2}},
      {"long_header", WithTracks({Chunk("MTrk", twoNotes), Chunk("MTrk", note)}, 10), {2, 1}},
      {"junk_after_end_of_track",
       [&] {
         Bytes chunk = Chunk("MTrk", note);
         chunk.insert(chunk.end(), {0x00, 0x00, 0x00});
         // Byte 7 is the lowest byte of the big-endian chunk length, so adding 3 puts the three
         // zero bytes inside the chunk, after its end of track.
         chunk[7] = static_cast<std::uint8_t>(chunk[7] + 3);
         return WithTracks({chunk, Chunk("MTrk", twoNotes)});
       }(),
       {1, 2}},
  };
}

class DamagedFiles : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFiles, KeepWhatCameBefore) {
  // An exact-size copy, so a read past the end is caught by the sanitizers.
  const Bytes& image = GetParam().image;
  auto exact = std::make_unique<std::uint8_t[]>(image.size());
  std::copy(image.begin(), image.end(), exact.get());
  ScriptedPrompter prompter;
  Settings settings;
  Song song;
  const ReadResult result =
      ReadSongImage(song, std::span(exact.get(), image.size()), {}, settings, prompter);
  // Damage never fails the read; only the events after it are lost.
  ASSERT_TRUE(result.ok);
  const std::vector<int>& expected = GetParam().eventsPerTrack;
  ASSERT_EQ(song.trackCount(), static_cast<int>(expected.size()));
  for (std::size_t slot = 0; slot < expected.size(); ++slot)
    EXPECT_EQ(song.track(static_cast<int>(slot)).eventCount(), expected[slot]) << slot;
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedFiles, ::testing::ValuesIn(DamageCases()),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace davuvi::testing
