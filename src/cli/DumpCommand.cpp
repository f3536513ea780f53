// davuvi-cli dump FILE: the Song exactly as the MIDI file reader leaves it, as one JSON document.

#include <memory>

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/JsonWriter.h"

namespace davuvi::cli {

namespace {

// Help text for dump. It names the same keys that RunDump, WriteMaps, WriteTracks and WriteEvent
// write, so a key added or renamed there needs its line here as well.
constexpr std::string_view kUsage =
    "Usage: davuvi-cli dump FILE\n"
    "\n"
    "Writes the song read from the MIDI file FILE as one JSON document on standard output:\n"
    "ticks per quarter (ppq), format, copyright, the tempo, meter and key maps, and every used\n"
    "track slot (0-based) with its name, channel label, mute flag and events. Each event has\n"
    "tick, type, status, channel (channel types only), data1, data2, data3 and length, and\n"
    "text, sysex (hex bytes after F0) or wave and stretch on the types that carry them.\n"
    "A format-0 file is shown as read, not split by channel.\n";

// Roughly what one event takes in the document; the buffer is reserved once.
constexpr std::size_t kBytesPerEvent = 112;

// Writes the three maps as JSON arrays of objects. The first entry opens with "{" and later ones
// with ",{", so there is no trailing comma, and an empty map gives []. The closing ",\n" leaves
// the object open for WriteTracks, so RunDump must call the two in this order.
void WriteMaps(JsonWriter& json, const Song& song) {
  json.raw(" \"tempo\":[");
  for (std::size_t i = 0; i < song.tempoMap.size(); ++i) {
    const TempoEntry& entry = song.tempoMap[i];
    json.raw(i == 0 ? "{" : ",{").key("tick").integer(entry.tick);
    json.raw(",").key("bpm").number(entry.bpm).raw("}");
  }
  json.raw("],\n \"meter\":[");
  for (std::size_t i = 0; i < song.meterMap.size(); ++i) {
    const MeterEntry& entry = song.meterMap[i];
    // Meter entries are keyed by measure, not by tick, unlike the tempo and key entries.
    json.raw(i == 0 ? "{" : ",{").key("measure").integer(entry.measure);
    json.raw(",").key("numerator").integer(entry.numerator);
    json.raw(",").key("denominator").integer(entry.denominator).raw("}");
  }
  json.raw("],\n \"key\":[");
  for (std::size_t i = 0; i < song.keyMap.size(); ++i) {
    const KeyEntry& entry = song.keyMap[i];
    json.raw(i == 0 ? "{" : ",{").key("tick").integer(entry.tick);
    json.raw(",").key("key").integer(entry.key);
    json.raw(",").key("major").boolean(entry.major).raw("}");
  }
  json.raw("],\n");
}

// Writes one event as a single JSON object. The common fields come first, then at most one extra
// group chosen by the type byte: text, sysex bytes as hex, or the wave file with its stretch
// factor.
void WriteEvent(JsonWriter& json, const Event& event) {
  const std::uint8_t type = event.type();
  json.raw("{").key("tick").integer(event.tick);
  json.raw(",").key("type").string(EventTypeName(event.status));
  json.raw(",").key("status").integer(event.status);
  // The channel is written 1-based and only for channel statuses: a 0-based channel of 9 shows as
  // 10.
  if (IsChannelStatus(event.status)) json.raw(",").key("channel").integer(event.channel() + 1);
  json.raw(",").key("data1").integer(event.data1);
  json.raw(",").key("data2").integer(event.data2);
  json.raw(",").key("data3").integer(event.data3);
  json.raw(",").key("length").integer(event.length);
  if (IsTextType(type)) {
    json.raw(",").key("text").string(event.text());
  } else if (type == EventType::Sysex) {
    json.raw(",").key("sysex").hexBytes(event.sysexData());
  } else if (type == EventType::WaveOn) {
    json.raw(",").key("wave").string(event.waveFile());
    json.raw(",").key("stretch").number(event.stretchFactor());
  }
  json.raw("}");
}

// Writes every used slot in order and skips unused ones. Each track keeps its slot number, so gaps
// show: tracks in slots 0 and 3 give slots 0 and 3. Each event goes on its own line, and an empty
// event list gives [].
void WriteTracks(JsonWriter& json, const Song& song) {
  json.raw(" \"tracks\":[");
  bool first = true;
  const int trackCount = song.trackCount();
  for (int slot = 0; slot < trackCount; ++slot) {
    const Track& track = song.track(slot);
    if (!track.used()) continue;
    json.raw(first ? "{" : ",\n  {");
    first = false;
    json.key("slot").integer(slot);
    json.raw(",").key("name").string(track.name);
    json.raw(",").key("label").string(track.channelLabel);
    json.raw(",").key("muted").boolean(track.muted);
    json.raw(",").key("events").raw("[");
    bool firstEvent = true;
    for (const Event& event : track.events()) {
      json.raw(firstEvent ? "\n   " : ",\n   ");
      firstEvent = false;
      WriteEvent(json, event);
    }
    json.raw("]}");
  }
  // Closes the tracks array and also the document object that RunDump opened with "{".
  json.raw("]}\n");
}

// Reads the file, builds the whole document in memory and writes it to standard output in one
// call. A failed read returns kExitFailed before anything is written.
int RunDump(const CommandArguments& arguments, CommandContext& context) {
  const auto song = std::make_unique<Song>();
  const ReadResult result = LoadSong(*song, arguments.positional[0], context);
  if (!result.ok) return kExitFailed;

  // Reserves room once: for 1000 events this is 4096 + 1000 * 112 = 116096 bytes.
  JsonWriter json(4096 + song->eventCount() * kBytesPerEvent);
  json.raw("{").key("ppq").integer(song->ticksPerQuarter);
  // The format comes from the read result, not from the Song.
  json.raw(", ").key("format").integer(result.format);
  json.raw(", ").key("copyright").string(song->copyright).raw(",\n");
  WriteMaps(json, *song);
  WriteTracks(json, *song);
  // A failed write to standard output also ends with kExitFailed.
  return WriteToStdout(json.text()) ? kExitDone : kExitFailed;
}

}  // namespace

// Built once. It takes exactly one argument, which RunDump reads as positional[0].
const CommandInfo& DumpCommand() {
  static const CommandInfo info{.name = "dump",
                                .synopsis = "dump FILE",
                                .summary = "the song as the MIDI file reader leaves it, as JSON",
                                .usage = kUsage,
                                .options = {},
                                .minArguments = 1,
                                .maxArguments = 1,
                                .run = RunDump};
  return info;
}

}  // namespace davuvi::cli
