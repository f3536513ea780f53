// davuvi-cli info FILE: a summary of a MIDI file for a human reader.

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/TextFormat.h"
#include "device/DeviceMode.h"

namespace davuvi::cli {

namespace {

// Reads the MIDI file named on the command line into a Song, then builds the whole report as one
// string and writes it to standard output in a single call. The report is a column of labelled
// fields: file, format, ticks per quarter, character, the used tracks as a table, the tempo, meter
// and key maps, the event count and the duration. Tick positions go through the song's own
// tick-to-measure and tick-to-millisecond conversions. A failed load returns kExitFailed before
// anything is printed.
constexpr std::string_view kUsage =
    "Usage: davuvi-cli info FILE\n"
    "\n"
    "A summary of the MIDI file FILE: its format, ticks per quarter note, whether the song is\n"
    "written for GM, GS or XG, every used track with its name, channel and number of events,\n"
    "the tempo, meter and key maps, the number of events and the duration.\n"
    "Positions are shown as measure:beat:tick, measures and beats counted from 1.\n";

// Key names by the number of sharps (positive) or flats (negative), -7..7.
constexpr std::array<std::string_view, 15> kMajorKeys = {
    "Cb", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C", "G", "D", "A", "E", "B", "F#", "C#"};
constexpr std::array<std::string_view, 15> kMinorKeys = {
    "Ab", "Eb", "Bb", "F", "C", "G", "D", "A", "E", "B", "F#", "C#", "G#", "D#", "A#"};

// The key counts sharps as positive and flats as negative, so adding 7 maps -7..7 onto indexes
// 0..14; for example a key of -3 in minor gives index 4, "C minor". A value outside that range is
// shown as "key N" instead of indexing past the arrays.
std::string KeyName(const KeyEntry& entry) {
  if (entry.key < -7 || entry.key > 7) return "key " + std::to_string(entry.key);
  const auto index = static_cast<std::size_t>(entry.key + 7);
  std::string name(entry.major ? kMajorKeys[index] : kMinorKeys[index]);
  return name + (entry.major ? " major" : " minor");
}

// "0001:01:000", measure and beat counted from 1 as the user sees them.
std::string PositionText(const Mbt& position) {
  return MbtText(position);
}

// Pads the label and its colon with blanks to 20 characters, and always adds at least one blank.
// "Tracks:" is 7 characters, so its value starts at column 21; a label of 19 or more characters is
// followed by exactly one blank.
void AppendField(std::string& out, std::string_view label, std::string_view value) {
  std::string line(label);
  line += ':';
  line.resize(std::max<std::size_t>(line.size() + 1, 20), ' ');
  out += line;
  out += value;
  out += '\n';
}

// The tick at which the last Event ends: a NoteOn lasts its length, every other Event is a point.
std::uint64_t EndTick(const Song& song, int trackCount) {
  // Unsigned 64-bit, so tick plus length cannot wrap for any int-sized track values. Every slot is
  // scanned, used or not. An empty song gives 0, and its duration is then the time of tick 0.
  std::uint64_t end = 0;
  for (int slot = 0; slot < trackCount; ++slot) {
    for (const Event& event : song.track(slot).events()) {
      std::uint64_t eventEnd = event.tick;
      if (event.type() == EventType::NoteOn) eventEnd += event.length;
      end = std::max(end, eventEnd);
    }
  }
  return end;
}

// Used tracks are counted first so the count line comes before the table, and the table header is
// left out when no track is used. Slots are shown counted from 1.
void AppendTracks(std::string& out, const Song& song, int trackCount) {
  int used = 0;
  for (int slot = 0; slot < trackCount; ++slot) used += song.track(slot).used() ? 1 : 0;
  AppendField(out, "Tracks", std::to_string(used));
  if (used == 0) return;
  out += "  Track  Channel     Events  Name\n";
  for (int slot = 0; slot < trackCount; ++slot) {
    const Track& track = song.track(slot);
    if (!track.used()) continue;
    char buffer[64];
    // snprintf truncates the row at 63 characters; a channel label longer than 7 characters widens
    // its column rather than being cut.
    std::snprintf(buffer, sizeof buffer, "  %5d  %-7s  %9d  ", slot + 1, track.channelLabel.c_str(),
                  track.eventCount());
    out += buffer;
    AppendDisplayText(out, track.name);
    out += '\n';
  }
}

void AppendMaps(std::string& out, const Song& song) {
  out += "Tempo map:\n";
  for (const TempoEntry& entry : song.tempoMap) {
    out += "  " + PositionText(song.TickToMbt(entry.tick)) + "  ";
    AppendShortestDouble(out, entry.bpm);
    out += " bpm\n";
  }
  out += "Meter map:\n";
  // A meter entry holds a measure rather than a tick, so its position is built directly, with beat
  // and tick 0 marking the start of that measure.
  for (const MeterEntry& entry : song.meterMap) {
    out += "  " + PositionText(Mbt{entry.measure, 0, 0}) + "  " + std::to_string(entry.numerator) +
           "/" + std::to_string(entry.denominator) + "\n";
  }
  out += "Key map:\n";
  for (const KeyEntry& entry : song.keyMap)
    out += "  " + PositionText(song.TickToMbt(entry.tick)) + "  " + KeyName(entry) + "\n";
}

// positional[0] always exists here because the command is registered with exactly one argument.
int RunInfo(const CommandArguments& arguments, CommandContext& context) {
  const std::filesystem::path path = arguments.positional[0];
  const auto song = std::make_unique<Song>();
  const ReadResult result = LoadSong(*song, path, context);
  if (!result.ok) return kExitFailed;

  const int trackCount = song->trackCount();
  std::string out;
  AppendField(out, "File", path.filename().string());
  AppendField(out, "Format", std::to_string(result.format));
  AppendField(out, "Ticks per quarter", std::to_string(song->ticksPerQuarter));
  AppendField(out, "Character", DeviceModeName(result.character));
  AppendTracks(out, *song, trackCount);
  AppendMaps(out, *song);
  AppendField(out, "Events", std::to_string(song->eventCount()));
  const std::uint64_t endTick = EndTick(*song, trackCount);
  // The end tick goes through the tempo map to milliseconds, so tempo changes count toward the
  // duration.
  AppendField(out, "Duration", FormatDuration(song->TickToMs(static_cast<std::int64_t>(endTick))));
  // Everything is printed at once, so a failed write turns into kExitFailed and no partial report
  // is counted as done.
  return WriteToStdout(out) ? kExitDone : kExitFailed;
}

}  // namespace

const CommandInfo& InfoCommand() {
  static const CommandInfo info{.name = "info",
                                .synopsis = "info FILE",
                                .summary = "a summary: tracks, tempo, meter and key maps, duration",
                                .usage = kUsage,
                                .options = {},
                                .minArguments = 1,
                                .maxArguments = 1,
                                .run = RunInfo};
  return info;
}

}  // namespace davuvi::cli
