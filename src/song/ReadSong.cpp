#include "song/ReadSong.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "device/SysexDescriber.h"
#include "song/AfterReading.h"
#include "song/ControllerFolding.h"
#include "song/SongFile.h"
#include "song/SongText.h"
#include "song/Tempo.h"

namespace davuvi {

namespace {

// Real files spend 4 to 8 bytes on an Event (running status, NoteOffs folded into lengths).
constexpr std::size_t kBytesPerEventEstimate = 4;
constexpr std::size_t kHeaderSize = 14;
constexpr std::uint32_t kMaxTextLength = 260;        // names, lyrics, markers ...
constexpr std::uint32_t kMaxTextEventLength = 4096;  // plain text events
constexpr std::uint32_t kMaxWaveOnLength = 260;
constexpr std::uint32_t kWaveOnFixedBytes = 28;  // "RUR", channel, "<<WaveOn>>", 0, stretch ...

bool IsChunkId(const std::uint8_t* id) {
  return std::all_of(id, id + 4, [](std::uint8_t c) { return c >= 0x20 && c <= 0x7E; });
}

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

// A NoteOn waiting for its NoteOff, in the queue of its channel and key.
struct OpenNote {
  std::uint32_t startTick = 0;
  int eventIndex = -1;
  std::uint32_t next = 0;  // the next open note of the key, or the next free entry
};

enum class TrackEnd { EndOfTrack, NextChunk, EndOfData, Stop };

class SmfReader {
 public:
  SmfReader(Song& song, std::span<const std::uint8_t> data, ReadOptions options)
      : song_(song), data_(data), options_(options) {}

  void ReadTracks(std::size_t firstChunk);

  const ReadTally& tally() const { return tally_; }

 private:
  struct TrackState {
    int slot = 0;
    std::uint32_t tick = 0;
    // The OpenNoteTable: the NoteOns waiting for their NoteOffs, any number of them, queued per
    // channel and key in the order they started. Ticks only grow within a track, so the front
    // of a queue started first. Entry 0 is never used: 0 stands for none.
    std::vector<OpenNote> openNotes = std::vector<OpenNote>(1);
    std::uint32_t freeNotes = 0;
    std::array<std::uint32_t, 16 * 128> firstOfKey{};
    std::array<std::uint32_t, 16 * 128> lastOfKey{};
    int xgVariationType = -1;
    // A Sysex divided into packets (F0 ... without F7, then F7 packets): its Event, stored at the
    // F0's tick so the Events between the packets keep their order, and the bytes joined so far.
    int openSysex = -1;
    std::vector<std::uint8_t> sysexBytes;
  };

  TrackEnd ReadTrack(std::size_t& pos, std::size_t statedEnd, TrackState& state);
  std::size_t NextChunkAfterEndOfTrack(std::size_t pos, std::size_t statedEnd) const;
  bool ChunkStartsAt(std::size_t at) const;
  bool ReadVlq(std::size_t& pos, std::uint32_t& value) const;

  // Each handler returns false when reading must stop.
  bool HandleMeta(std::size_t& pos, TrackState& state, bool& endOfTrack);
  bool HandleSysex(std::size_t& pos, TrackState& state);
  void JoinSysexPacket(std::span<const std::uint8_t> packet, TrackState& state);
  void CloseSysex(TrackState& state);
  void NoteSysex(const Event& sysex, TrackState& state);
  void HandleChannelMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                            TrackState& state);
  void HandleNoteOn(int channel, std::uint8_t key, std::uint8_t velocity, TrackState& state);
  void HandleNoteOff(int channel, std::uint8_t key, TrackState& state);
  void HandleController(int channel, std::uint8_t number, std::uint8_t value, TrackState& state);
  void StoreText(std::uint8_t type, std::string_view raw, TrackState& state);

  void Store(TrackState& state, Event event) {
    tally_.character.Note(event);
    song_.track(state.slot).append(std::move(event));
  }

  Song& song_;
  TrackState trackState_;
  std::span<const std::uint8_t> data_;
  ReadOptions options_;

  std::uint8_t runningStatus_ = 0x90;
  ControllerFolder folder_;
  ReadTally tally_;
  bool endOfImage_ = false;
};

bool SmfReader::ReadVlq(std::size_t& pos, std::uint32_t& value) const {
  // At most four bytes; the fourth ends the number whatever its top bit says.
  value = 0;
  for (int i = 0; i < 4; ++i) {
    if (pos >= data_.size()) return false;
    const std::uint8_t byte = data_[pos++];
    value = (value << 7) | (byte & 0x7F);
    if ((byte & 0x80) == 0) return true;
  }
  return true;
}

void SmfReader::ReadTracks(std::size_t pos) {
  int slot = 0;
  while (slot < kTrackSlots && !endOfImage_ && pos + 8 <= data_.size()) {
    const std::uint8_t* header = data_.data() + pos;
    const std::size_t statedEnd = pos + 8 + std::size_t{BigEndian32(header + 4)};
    if (std::memcmp(header, "MTrk", 4) != 0) {
      // Another chunk type between the tracks: skipped by its length, as the standard allows.
      if (statedEnd > data_.size()) break;
      pos = statedEnd;
      continue;
    }
    trackState_ = TrackState{};
    folder_.StartTrack();
    TrackState& state = trackState_;
    state.slot = slot++;
    pos += 8;
    // Room for the Events the chunk can be expected to hold, so the array is not copied as it
    // grows; pages reserved but never written cost nothing.
    const std::size_t chunkBytes = std::min(statedEnd, data_.size()) - pos;
    song_.track(state.slot).reserve(chunkBytes / kBytesPerEventEstimate);
    const TrackEnd end = ReadTrack(pos, statedEnd, state);
    CloseSysex(state);
    if (end == TrackEnd::EndOfTrack) {
      pos = NextChunkAfterEndOfTrack(pos, statedEnd);
    } else if (end != TrackEnd::NextChunk) {
      break;
    }
  }
}

std::size_t SmfReader::NextChunkAfterEndOfTrack(std::size_t pos, std::size_t statedEnd) const {
  const auto chunkAt = [&](std::size_t at) {
    return at + 8 <= data_.size() && IsChunkId(data_.data() + at);
  };
  const auto trackAt = [&](std::size_t at) {
    return chunkAt(at) && std::memcmp(data_.data() + at, "MTrk", 4) == 0;
  };
  if (statedEnd == pos || trackAt(statedEnd)) return statedEnd;
  // Many files carry wrong chunk lengths; after the end-of-track event the next chunk starts at
  // the next byte or the one after it.
  for (std::size_t at : {pos, pos + 1})
    if (at < data_.size() && data_[at] == 'M') return at;
  if (chunkAt(statedEnd) && statedEnd > pos) return statedEnd;
  if (chunkAt(pos)) return pos;
  return data_.size();
}

bool SmfReader::ChunkStartsAt(std::size_t at) const {
  if (at + 8 > data_.size() || !IsChunkId(data_.data() + at)) return false;
  // Event bytes can look like a chunk id; a chunk of another type must also fit in the data.
  return std::memcmp(data_.data() + at, "MTrk", 4) == 0 ||
         BigEndian32(data_.data() + at + 4) <= data_.size() - at - 8;
}

TrackEnd SmfReader::ReadTrack(std::size_t& pos, std::size_t statedEnd, TrackState& state) {
  const std::size_t size = data_.size();
  while (true) {
    // A track without its end-of-track event still ends where its stated length says, when a
    // chunk starts exactly there: the next track, or another chunk that the track loop skips.
    if (pos == statedEnd && ChunkStartsAt(pos)) return TrackEnd::NextChunk;
    std::uint32_t delta = 0;
    if (!ReadVlq(pos, delta)) return TrackEnd::EndOfData;
    state.tick = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{state.tick} + delta, 0xFFFFFFFFu));

    std::uint8_t status = 0;
    bool escapedPacket = false;
    while (true) {
      if (pos >= size) return TrackEnd::EndOfData;
      const std::uint8_t byte = data_[pos];
      if (byte < 0x80) {
        status = runningStatus_;  // the byte is data; it is not consumed
        break;
      }
      ++pos;
      if (byte == 0xF0 || byte == 0xFF || byte < 0xF0) {
        status = runningStatus_ = byte;
        break;
      }
      if (byte == 0xF7) {
        // A packet of its own, and a delta time follows: the continuation of a divided Sysex, or
        // else escaped raw bytes, skipped by their length.
        std::uint32_t length = 0;
        if (!ReadVlq(pos, length) || length > size - pos) return TrackEnd::EndOfData;
        JoinSysexPacket(data_.subspan(pos, length), state);
        pos += length;
        escapedPacket = true;
        break;
      }
      // Any other system byte stands alone; the next byte is read as a status without a delta.
    }
    if (escapedPacket) continue;

    if (status == 0xFF) {
      bool endOfTrack = false;
      if (!HandleMeta(pos, state, endOfTrack))
        return endOfImage_ ? TrackEnd::Stop : TrackEnd::EndOfData;
      if (endOfTrack) return TrackEnd::EndOfTrack;
      continue;
    }
    if (status == 0xF0) {
      if (!HandleSysex(pos, state)) return TrackEnd::EndOfData;
      continue;
    }
    const std::uint8_t kind = status & 0xF0;
    const int dataBytes = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
    if (pos + static_cast<std::size_t>(dataBytes) > size) return TrackEnd::EndOfData;
    // Data bytes are seven bits; a stray top bit is dropped rather than stored.
    const std::uint8_t data1 = data_[pos] & 0x7F;
    const std::uint8_t data2 = dataBytes == 2 ? data_[pos + 1] & 0x7F : 0;
    pos += static_cast<std::size_t>(dataBytes);
    HandleChannelMessage(status, data1, data2, state);
  }
}

bool SmfReader::HandleMeta(std::size_t& pos, TrackState& state, bool& endOfTrack) {
  if (pos >= data_.size()) return false;
  const std::uint8_t type = data_[pos++];
  std::uint32_t length = 0;
  if (!ReadVlq(pos, length) || length > data_.size() - pos) return false;
  const std::uint8_t* body = data_.data() + pos;
  const std::string_view text(reinterpret_cast<const char*>(body), length);
  pos += length;

  switch (type) {
    case 0x2F:
      endOfTrack = true;
      break;
    case 0x51: {
      if (length < 3) break;
      const std::uint32_t microseconds =
          (std::uint32_t{body[0]} << 16) | (std::uint32_t{body[1]} << 8) | body[2];
      if (microseconds == 0 || song_.tempoMap.size() >= kMapCapacity) break;
      const double bpm = BpmOfMicroseconds(microseconds);
      if (bpm > 0.0 && bpm != song_.TempoAt(state.tick))
        song_.InsertTempo(state.tick, bpm, Song::Ruler::Later);
      break;
    }
    case 0x59: {
      const auto key = length >= 2 ? static_cast<std::int8_t>(body[0]) : std::int8_t{99};
      if (key >= -7 && key <= 7) song_.InsertKey(state.tick, key, body[1] == 0, Song::Ruler::Later);
      break;
    }
    case 0x58:
      // Denominators beyond 1/32 and a numerator of 0 cannot be held by the meter map.
      if (length >= 2 && body[0] > 0 && body[1] <= 5)
        song_.InsertMeter(state.tick, body[0], 1 << body[1], Song::Ruler::Later);
      break;
    case 0x20:
      if (length >= 1) {
        Event prefix = MakeChannelEvent(
            state.tick, static_cast<std::uint8_t>(EventType::ChanPrefx | (body[0] & 0x0F)), 0, 0);
        Store(state, std::move(prefix));
        if (options_.imageMode && (body[0] & 0x0F) == 0x0F) {
          endOfImage_ = true;
          return false;
        }
      }
      break;
    case 0x02:
      if (length < kMaxTextLength) song_.copyright.assign(text);
      break;
    case 0x03:
      if (length < kMaxTextLength && !IsBlankText(text))
        song_.track(state.slot).name = ReplaceLineBreaks(text, ".");
      break;
    case 0x01:
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x07:
      StoreText(type, text, state);
      break;
    case 0x7F: {
      if (length < 3 || length > kMaxWaveOnLength || text.substr(0, 3) != "RUR") break;
      // A WaveOn too short to hold its fixed fields is damaged and skipped.
      if (length < kWaveOnFixedBytes) break;
      const std::uint8_t* tail = body + length - 13;
      double stretch = 0.0;
      std::memcpy(&stretch, tail, sizeof stretch);  // IEEE double, little-endian
      if (!(stretch >= 0.001 && stretch <= 100.0)) stretch = 1.0;
      std::uint32_t waveLength = 0;
      for (int i = 3; i >= 0; --i) waveLength = (waveLength << 8) | tail[9 + i];
      const std::string_view nameArea = text.substr(14, length - kWaveOnFixedBytes + 1);
      const std::string_view fileName = nameArea.substr(0, nameArea.find('\0'));
      Store(state,
            MakeWaveOnEvent(state.tick, body[3] & 0x0F, fileName, tail[8], stretch, waveLength));
      break;
    }
    default:
      break;
  }
  return true;
}

void SmfReader::StoreText(std::uint8_t type, std::string_view raw, TrackState& state) {
  const std::uint32_t limit = type == 0x01 ? kMaxTextEventLength : kMaxTextLength;
  if (raw.size() >= limit || IsBlankText(raw)) return;
  std::uint8_t eventType = EventType::Text;
  switch (type) {
    case 0x04:
      eventType = EventType::InstrName;
      break;
    case 0x05:
      eventType = EventType::Lyric;
      break;
    case 0x06:
      eventType = EventType::Marker;
      break;
    case 0x07:
      eventType = EventType::CuePoint;
      break;
    default:
      break;
  }
  const std::string text = ReplaceLineBreaks(raw, eventType == EventType::Lyric ? "/" : ".");
  if (eventType == EventType::Lyric) ++tally_.lyricCount[state.slot];
  if (eventType == EventType::Text) {
    if (IsCommandText(text))
      tally_.NoteCommand(text);
    else
      ++tally_.textCount[state.slot];
  }
  Store(state, MakeTextEvent(state.tick, eventType, text));
}

bool SmfReader::HandleSysex(std::size_t& pos, TrackState& state) {
  std::uint32_t length = 0;
  if (!ReadVlq(pos, length) || length > data_.size() - pos) return false;
  const auto bytes = data_.subspan(pos, length);
  pos += length;
  CloseSysex(state);  // a new message ends a divided one that never got its F7
  if (length == 0) return true;
  if (bytes.back() != 0xF7) {
    // The first packet of a divided message: the packets that follow are joined to it.
    state.openSysex = song_.track(state.slot).eventCount();
    state.sysexBytes.assign(bytes.begin(), bytes.end());
    Store(state, MakeSysexEvent(state.tick, {}));
    return true;
  }
  Event sysex = MakeSysexEvent(state.tick, bytes);
  NoteSysex(sysex, state);
  Store(state, std::move(sysex));
  return true;
}

void SmfReader::JoinSysexPacket(std::span<const std::uint8_t> packet, TrackState& state) {
  if (state.openSysex < 0) return;  // an escape: no divided message is open
  state.sysexBytes.insert(state.sysexBytes.end(), packet.begin(), packet.end());
  if (!packet.empty() && packet.back() == 0xF7) CloseSysex(state);
}

void SmfReader::CloseSysex(TrackState& state) {
  if (state.openSysex < 0) return;
  // A message the file never ended (no F7 packet came) gets its F7 here.
  if (state.sysexBytes.back() != 0xF7) state.sysexBytes.push_back(0xF7);
  Event& sysex = song_.track(state.slot)[state.openSysex];
  sysex.payload.assign(
      {reinterpret_cast<const char*>(state.sysexBytes.data()), state.sysexBytes.size()});
  state.openSysex = -1;
  state.sysexBytes.clear();
  NoteSysex(sysex, state);
}

void SmfReader::NoteSysex(const Event& sysex, TrackState& state) {
  const SysexDescription description =
      DescribeSysex(sysex.sysexData(), XgVariationCategory(state.xgVariationType));
  tally_.character.NoteSysex(description.text);
  if (const int type = XgVariationTypeSet(sysex.sysexData()); type >= 0)
    state.xgVariationType = type;
}

void SmfReader::HandleChannelMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                                     TrackState& state) {
  const int channel = status & 0x0F;
  switch (status & 0xF0) {
    case 0x80:
      HandleNoteOff(channel, data1, state);
      break;
    case 0x90:
      if (data2 == 0)
        HandleNoteOff(channel, data1, state);
      else
        HandleNoteOn(channel, data1, data2, state);
      break;
    case 0xB0:
      HandleController(channel, data1, data2, state);
      break;
    default:  // PoliPress, ProgChg, ChanPress and PitchBend are stored as they are
      song_.track(state.slot).appendChannelEvent(state.tick, status, data1, data2);
      break;
  }
}

void SmfReader::HandleNoteOn(int channel, std::uint8_t key, std::uint8_t velocity,
                             TrackState& state) {
  Track& track = song_.track(state.slot);
  std::uint32_t index = state.freeNotes;
  if (index != 0) {
    state.freeNotes = state.openNotes[index].next;
  } else {
    index = static_cast<std::uint32_t>(state.openNotes.size());
    state.openNotes.emplace_back();
  }
  state.openNotes[index] = {state.tick, track.eventCount(), 0};
  const auto cell = static_cast<std::size_t>(channel * 128 + key);
  if (state.lastOfKey[cell] != 0)
    state.openNotes[state.lastOfKey[cell]].next = index;
  else
    state.firstOfKey[cell] = index;
  state.lastOfKey[cell] = index;
  ++tally_.noteOnCount[state.slot][channel];
  track.appendChannelEvent(state.tick, static_cast<std::uint8_t>(EventType::NoteOn | channel), key,
                           velocity);
}

void SmfReader::HandleNoteOff(int channel, std::uint8_t key, TrackState& state) {
  // The open note of this key that started first; a NoteOff without one is ignored.
  const auto cell = static_cast<std::size_t>(channel * 128 + key);
  const std::uint32_t index = state.firstOfKey[cell];
  if (index == 0) return;
  OpenNote& note = state.openNotes[index];
  state.firstOfKey[cell] = note.next;
  if (note.next == 0) state.lastOfKey[cell] = 0;
  const std::uint32_t length = state.tick - note.startTick;
  song_.track(state.slot)[note.eventIndex].length = length == 0 ? 1 : length;
  note.next = state.freeNotes;
  state.freeNotes = index;
}

void SmfReader::HandleController(int channel, std::uint8_t number, std::uint8_t value,
                                 TrackState& state) {
  const std::optional<FoldedController> folded = folder_.Fold(channel, number, value);
  if (!folded) return;
  Track& track = song_.track(state.slot);
  track.appendChannelEvent(state.tick, static_cast<std::uint8_t>(folded->type | channel),
                           folded->data1, folded->data2);
  Event& event = track[track.lastIndex()];
  event.data3 = folded->data3;
  tally_.character.Note(event);
  // The counts the mixer's knob types are chosen from.
  ChannelControlCounts& counts = tally_.controlCounts[static_cast<std::size_t>(channel)];
  if (folded->type == EventType::ContrChg) ++counts.controller[folded->data1];
  if (folded->type == EventType::NRPN) ++counts.nrpn[folded->data1];
}

}  // namespace

ReadResult ReadSongImage(Song& song, std::span<const std::uint8_t> image, ReadOptions options,
                         Settings& settings, Prompter& prompter) {
  ReadResult result;
  const auto fail = [&](std::string_view message) {
    prompter.showMessage(message, kOpenCaption, Icon::Error);
    return result;
  };
  if (image.size() < kHeaderSize) return fail(kNoHeaderMessage);
  if (std::memcmp(image.data(), "MThd", 4) != 0) return fail(kNotMidiMessage);
  const std::uint8_t format = image[9];
  if (format > 1) return fail(kNotFormat01Message);
  const std::uint32_t division = (std::uint32_t{image[12]} << 8) | image[13];
  if (division > 32767) return fail(kSmpteMessage);
  if (division == 0) return fail(kZeroDivisionMessage);
  if (!ClearSong(song, options.quiet, prompter, EventArrays::KeepForReading)) return result;

  song.ticksPerQuarter = static_cast<std::int32_t>(division);
  result.format = format;
  // The first chunk follows the header chunk, whose stated length may exceed 6.
  const std::uint32_t headerLength = BigEndian32(image.data() + 4);
  const std::size_t firstChunk =
      headerLength >= 6 && headerLength <= image.size() - 8 ? 8 + std::size_t{headerLength} : 14;

  SmfReader reader(song, image, options);
  reader.ReadTracks(firstChunk);
  // Arrays kept from the previous Song go back where this file did not fill them.
  for (Track& track : song.tracks) track.fit();
  FinishLoading(song, reader.tally(), options, settings, prompter, result);
  result.ok = true;
  return result;
}

ReadResult ReadSong(Song& song, const std::filesystem::path& path, ReadOptions options,
                    Settings& settings, Prompter& prompter) {
  // Only a regular file is opened: a folder has no size to read, and opening a FIFO or a device
  // would wait for data or never end.
  std::error_code error;
  const bool regular = std::filesystem::is_regular_file(path, error);
  std::ifstream file;
  if (regular) file.open(path, std::ios::binary);
  std::vector<std::uint8_t> image;
  if (file) {
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    if (size >= 0) {
      image.resize(static_cast<std::size_t>(size));
      file.read(reinterpret_cast<char*>(image.data()), size);
    }
  }
  if (!regular || !file) {
    prompter.showMessage("Can't open " + path.string(), kOpenCaption, Icon::Error);
    return {};
  }
  return ReadSongImage(song, image, options, settings, prompter);
}

}  // namespace davuvi
