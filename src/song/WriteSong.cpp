/*
 * Turns a Song into a format-1 Standard MIDI File image and saves it. EncodeSong writes the MThd
 * header, then one MTrk chunk per track slot, each through a fresh TrackWriter. The TrackWriter
 * merges several sources into one tick-ordered stream with delta times: the track's Events, the
 * NoteOffs their lengths imply and, on slot 0 only, the tempo, key and meter maps. Each chunk's
 * length field starts as zero and is patched once the chunk is complete. WriteSong encodes once,
 * then retries the atomic replacement of the file for as long as the user answers Retry.
 */
#include "song/WriteSong.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/AtomicFile.h"
#include "song/PendingNoteOffs.h"
#include "song/SmfByteSink.h"
#include "song/SongText.h"
#include "song/Tempo.h"

namespace davuvi {

namespace {

// Track names are cut by CutText to this many bytes before they go out as the track-name meta
// event.
constexpr std::size_t kMaxNameLength = 80;
// This is the target once every Event is written, so every map entry and pending NoteOff drains
// before the loop ends. As groupTick_'s start value, it can never equal a 32-bit Event tick, so
// the first Event always opens a group.
constexpr std::uint64_t kEndOfTrackTick = std::numeric_limits<std::uint64_t>::max();

// Per-channel parameter last selected by CC 99/98 or CC 101/100.
constexpr int kNoParameter = 99;
// lastParameter_ holds one value per channel for NRPN, RPN and drum NRPN alike. Going from one
// kind to another therefore selects the parameter anew.
constexpr int kPitchBendSensitivitySelected = 98;
constexpr int kFirstDrumParameter = 8;  // 8..17 stand for DrNRPN parameters 0..9

// 60000000 / bpm, truncated. The reader rounds bpm to three decimals, so for fast tempos the
// truncated value can read back as a slightly different bpm and drift a little on every save;
// then the neighbour that reads back to the same bpm is written instead.
std::uint32_t MicrosecondsPerQuarter(double bpm) {
  // Zero, negative and NaN bpm all fail this test (NaN compares false), and all get the slowest
  // tempo the 24-bit field holds.
  if (!(bpm > 0.0)) return 0xFFFFFF;
  // The clamp keeps the value inside the 24 bits of a tempo meta event; 120 bpm gives exactly
  // 500000.
  const double truncated = std::clamp(std::trunc(60000000.0 / bpm), 1.0, 16777215.0);
  const auto value = static_cast<std::uint32_t>(truncated);
  // The candidates are tried in this order. value - 1 at 1 gives 0, and value + 1 at 0xFFFFFF
  // leaves the range; the range test rejects both.
  for (const std::uint32_t candidate : {value, value + 1, value - 1}) {
    if (candidate >= 1 && candidate <= 0xFFFFFF && BpmOfMicroseconds(candidate) == bpm)
      return candidate;
  }
  return value;
}

// Writes the MTrk chunk of one slot in a single Write call. Its running state (last tick, selected
// parameters, pending NoteOffs, map positions) starts fresh for each chunk.
class TrackWriter {
 public:
  TrackWriter(const Song& song, int slot, ByteSink& sink)
      : song_(song), track_(song.track(slot)), slot_(slot), sink_(sink) {
    lastParameter_.fill(kNoParameter);
    lastDrumKey_.fill(-1);
  }

  void Write();

 private:
  enum class MapKind { None, Tempo, Key, Meter };

  // A channel message at tick: its delta time and its bytes.
  void Message(std::uint64_t tick, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    Message(tick, status, data1, data2, true);
  }
  void Message(std::uint64_t tick, std::uint8_t status, std::uint8_t data1) {
    Message(tick, status, data1, 0, false);
  }
  // The fast path needs a tick not before lastTick_ and a delta within kMaxDelta, and it writes
  // the delta and the bytes in one call. Anything else goes through Delta, which bridges long gaps
  // and writes an earlier tick at delta 0.
  void Message(std::uint64_t tick, std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
               bool threeBytes) {
    if (tick >= lastTick_ && tick - lastTick_ <= kMaxDelta) [[likely]] {
      sink_.vlqAndBytes(static_cast<std::uint32_t>(tick - lastTick_), status, data1, data2,
                        threeBytes);
      lastTick_ = tick;
      return;
    }
    Delta(tick);
    sink_.byte(status);
    sink_.byte(data1);
    if (threeBytes) sink_.byte(data2);
  }
  void Delta(std::uint64_t tick) {
    // A tick before lastTick_ is written at delta 0 and leaves lastTick_ where it is, so delta
    // times never go negative.
    std::uint64_t delta = tick > lastTick_ ? tick - lastTick_ : 0;
    // A gap longer than four bytes of delta time can hold is bridged by empty text events,
    // which readers skip.
    while (delta > kMaxDelta) {
      sink_.vlq(kMaxDelta);
      // FF 01 00 is a Text meta event of length zero. A gap of 2 * kMaxDelta + 5 becomes two of
      // them followed by a delta of 5.
      sink_.bytes({0xFF, 0x01, 0x00});
      delta -= kMaxDelta;
    }
    sink_.vlq(static_cast<std::uint32_t>(delta));
    if (tick > lastTick_) lastTick_ = tick;
  }
  void Meta(std::uint64_t tick, std::uint8_t type, std::string_view data) {
    Delta(tick);
    sink_.bytes({0xFF, type});
    sink_.vlq(static_cast<std::uint32_t>(data.size()));
    sink_.text(data);
  }
  // Meter entries are kept by measure, so the tick they are written at is worked out from the
  // measure each time.
  std::uint32_t MeterTick(std::size_t index) const {
    return HeldToTicks(song_.MeasureToTick(song_.meterMap[index].measure));
  }
  MapKind EarliestMapEntry(std::uint64_t target, std::uint64_t& tick) const;
  void WriteMapEntry(MapKind kind, std::uint64_t tick);
  void WriteEvent(std::size_t index);
  void Controller(std::uint64_t tick, bool& first, std::uint8_t status, std::uint8_t number,
                  std::uint8_t value) {
    Message(first ? tick : lastTick_, status, number, value);
    first = false;
  }
  void StartNote(std::size_t index);
  static std::size_t KeyCell(const Event& note) {
    return static_cast<std::size_t>(note.channel()) * 128 + (note.data1 & 0x7F);
  }
  void StartTickGroup(std::size_t first);
  int TakeFreeSlot();

  const Song& song_;
  const Track& track_;
  int slot_;
  ByteSink& sink_;
  std::uint64_t lastTick_ = 0;
  std::array<int, 16> lastParameter_{};
  std::array<int, 16> lastDrumKey_{};
  PendingOffQueue pendingOffs_;
  std::vector<std::uint64_t> usedSlots_;  // a bit per slot of the NoteOff table
  // The Events at one tick are looked over before the first of them is written, so the notes
  // they cut end first.
  struct GroupMark {
    std::uint32_t group = 0;
    std::uint32_t index = 0;  // the last NoteOn of the key in that group
  };
  std::uint64_t groupTick_ = kEndOfTrackTick;
  std::uint32_t group_ = 0;
  std::array<GroupMark, 16 * 128> lastOfKeyInGroup_{};
  std::array<std::uint32_t, 16 * 128> soundingOfKey_{};  // pending NoteOffs per channel and key
  std::size_t nextTempo_ = 0;
  std::size_t nextKey_ = 0;
  std::size_t nextMeter_ = 0;
};

void TrackWriter::StartTickGroup(std::size_t first) {
  // A NoteOn ends the sounding note of its key where it begins, before anything else at its
  // tick; a NoteOn followed by another of its key at the same tick ends at once.
  const auto& events = track_.events();
  const std::uint32_t tick = events[first].tick;
  groupTick_ = tick;
  // Bumping the group number makes every mark from an earlier tick stale without clearing the
  // 2048-cell table.
  ++group_;
  // Only the Events of this tick are scanned, and all of them before any is written. A NoteOff cut
  // to this tick therefore leaves the Write loop ahead of them.
  for (std::size_t i = first; i < events.size() && events[i].tick == tick; ++i) {
    const Event& event = events[i];
    if (event.type() != EventType::NoteOn) continue;
    const std::size_t cell = KeyCell(event);
    if (soundingOfKey_[cell] > 0)
      pendingOffs_.cut(static_cast<std::uint8_t>(event.channel()), event.data1 & 0x7F, tick);
    lastOfKeyInGroup_[cell] = {group_, static_cast<std::uint32_t>(i)};
  }
}

// Yields the earliest unwritten map entry at or before target, with its tick in tick. When none is
// due, or on any slot but 0, it returns None and leaves tick at target.
TrackWriter::MapKind TrackWriter::EarliestMapEntry(std::uint64_t target,
                                                   std::uint64_t& tick) const {
  // On equal ticks the tempo comes before the key and the key before the meter.
  MapKind kind = MapKind::None;
  tick = target;
  const auto consider = [&](bool exists, std::uint64_t entryTick, MapKind entryKind) {
    // The strict < lets an entry displace the current choice only when it is earlier, so among
    // equal ticks the one considered first wins.
    if (exists && entryTick <= target && (kind == MapKind::None || entryTick < tick)) {
      kind = entryKind;
      tick = entryTick;
    }
  };
  if (slot_ != 0) return kind;
  // Both arguments are evaluated before the call, so the index needs its guard here too; the 0 is
  // never used, since exists is false then.
  consider(nextTempo_ < song_.tempoMap.size(),
           nextTempo_ < song_.tempoMap.size() ? song_.tempoMap[nextTempo_].tick : 0,
           MapKind::Tempo);
  consider(nextKey_ < song_.keyMap.size(),
           nextKey_ < song_.keyMap.size() ? song_.keyMap[nextKey_].tick : 0, MapKind::Key);
  consider(nextMeter_ < song_.meterMap.size(),
           nextMeter_ < song_.meterMap.size() ? MeterTick(nextMeter_) : 0, MapKind::Meter);
  return kind;
}

void TrackWriter::WriteMapEntry(MapKind kind, std::uint64_t tick) {
  // The matching next index moves on after the write, so each map entry goes out exactly once.
  Delta(tick);
  switch (kind) {
    case MapKind::Tempo: {
      const std::uint32_t value = MicrosecondsPerQuarter(song_.tempoMap[nextTempo_++].bpm);
      sink_.bytes({0xFF, 0x51, 0x03, static_cast<std::uint8_t>(value >> 16),
                   static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
      break;
    }
    case MapKind::Key: {
      const KeyEntry& key = song_.keyMap[nextKey_++];
      // key.key goes out as its low byte, so a negative value is written as its two's complement.
      // The last byte is 0 for major and 1 for minor.
      sink_.bytes({0xFF, 0x59, 0x02, static_cast<std::uint8_t>(key.key),
                   static_cast<std::uint8_t>(key.major ? 0 : 1)});
      break;
    }
    case MapKind::Meter: {
      const MeterEntry& meter = song_.meterMap[nextMeter_++];
      // power becomes the base-2 logarithm of the denominator, rounded down and capped at 5: 8
      // gives 3, 6 gives 2, 64 gives 5, and 0 or 1 gives 0.
      std::uint8_t power = 0;
      while (power < 5 && (1 << (power + 1)) <= meter.denominator) ++power;
      // 96 >> power puts one metronome click on each denominator beat: 24 MIDI clocks for a
      // quarter, 12 for an eighth. The final 8 is the number of 32nd notes per quarter.
      sink_.bytes({0xFF, 0x58, 0x04, static_cast<std::uint8_t>(meter.numerator), power,
                   static_cast<std::uint8_t>(96 >> power), 8});
      break;
    }
    case MapKind::None:
      break;
  }
}

// Hands out the lowest free bit of usedSlots_. countr_one counts a word's trailing ones, which is
// the index of its lowest zero, so 0b0111 in word 1 yields 67. When every word is full, a new word
// starts with its bit 0 taken.
int TrackWriter::TakeFreeSlot() {
  for (std::size_t word = 0; word < usedSlots_.size(); ++word) {
    if (usedSlots_[word] != ~std::uint64_t{0}) {
      const int bit = std::countr_one(usedSlots_[word]);
      usedSlots_[word] |= std::uint64_t{1} << bit;
      return static_cast<int>(word * 64) + bit;
    }
  }
  usedSlots_.push_back(1);
  return static_cast<int>((usedSlots_.size() - 1) * 64);
}

void TrackWriter::StartNote(std::size_t index) {
  const Event& note = track_[static_cast<int>(index)];
  // The end tick saturates at the largest 32-bit tick instead of passing it.
  std::uint64_t offTick = std::min<std::uint64_t>(std::uint64_t{note.tick} + note.length,
                                                  std::numeric_limits<std::uint32_t>::max());
  // Another NoteOn of the same key at the same tick ends this note at once.
  const std::size_t cell = KeyCell(note);
  const GroupMark& mark = lastOfKeyInGroup_[cell];
  // StartTickGroup has already run for this tick. A mark from the current group with a later index
  // therefore means another NoteOn of this key follows at this tick, and this note gets zero
  // length.
  if (mark.group == group_ && mark.index > index) offTick = note.tick;
  // Counts the key's pending NoteOffs. StartTickGroup reads it to decide whether a NoteOn must cut
  // one, and Write lowers it when the NoteOff goes out.
  ++soundingOfKey_[cell];
  pendingOffs_.push(
      {offTick, TakeFreeSlot(), static_cast<std::uint8_t>(note.channel()), note.data1});
}

void TrackWriter::WriteEvent(std::size_t index) {
  const Event& event = track_[static_cast<int>(index)];
  const std::uint64_t tick = event.tick;
  const int channel = event.channel();
  const auto controlStatus = static_cast<std::uint8_t>(0xB0 | channel);
  int& lastParameter = lastParameter_[static_cast<std::size_t>(channel)];
  // The first controller message of an Event goes at its tick. The rest follow at lastTick_,
  // sharing that time at delta 0.
  bool first = true;

  switch (event.type()) {
    case EventType::NoteOn:
      Message(tick, event.status, event.data1, event.data2);
      StartNote(index);
      break;
    case EventType::PoliPress:
    case EventType::PitchBend:
      Message(tick, event.status, event.data1, event.data2);
      break;
    case EventType::ProgChg:
    case EventType::ChanPress:
      Message(tick, event.status, event.data1);
      break;
    case EventType::ContrChg:
      // data1 is an index into kControllerNumberOfIndex; an index past its end writes nothing.
      if (event.data1 < kControllerCount)
        Controller(tick, first, controlStatus, kControllerNumberOfIndex[event.data1], event.data2);
      break;
    case EventType::NRPN:
      // The null parameter sets CC 99 and 98 to 127 and forgets the selection, so the next NRPN
      // selects again.
      if (event.data1 == kNrpnNull) {
        Controller(tick, first, controlStatus, 99, 0x7F);
        Controller(tick, first, controlStatus, 98, 0x7F);
        lastParameter = kNoParameter;
      } else if (event.data1 < kNrpnParameterCount) {
        // The parameter is selected only when it changed: two NRPNs in a row for one parameter on
        // one channel write CC 99 and 98 once and CC 6 twice.
        if (lastParameter != event.data1) {
          Controller(tick, first, controlStatus, 99, kNrpnMsb);
          Controller(tick, first, controlStatus, 98, kNrpnLsbOfParameter[event.data1]);
          lastParameter = event.data1;
        }
        Controller(tick, first, controlStatus, 6, event.data2);
      }
      break;
    case EventType::DrNRPN:
      if (event.data1 < kDrumNrpnParameterCount) {
        int& lastKey = lastDrumKey_[static_cast<std::size_t>(channel)];
        // A drum parameter is selected anew when either the parameter or its key (data3) changed.
        // It is kept in the shared slot offset by kFirstDrumParameter.
        if (lastParameter != event.data1 + kFirstDrumParameter || lastKey != event.data3) {
          Controller(tick, first, controlStatus, 99, kDrumNrpnMsbOfParameter[event.data1]);
          Controller(tick, first, controlStatus, 98, event.data3);
          lastParameter = event.data1 + kFirstDrumParameter;
          lastKey = event.data3;
        }
        Controller(tick, first, controlStatus, 6, event.data2);
      }
      break;
    case EventType::RPN:
      // Only the null RPN and pitch bend sensitivity are written, the latter as RPN 0/0 through CC
      // 101/100; other RPN Events write nothing.
      if (event.data1 == kRpnNull) {
        Controller(tick, first, controlStatus, 101, 0x7F);
        Controller(tick, first, controlStatus, 100, 0x7F);
        lastParameter = kNoParameter;
      } else if (event.data1 == kRpnPitchBendSensitivity) {
        if (lastParameter != kPitchBendSensitivitySelected) {
          Controller(tick, first, controlStatus, 101, 0);
          Controller(tick, first, controlStatus, 100, 0);
          lastParameter = kPitchBendSensitivitySelected;
        }
        Controller(tick, first, controlStatus, 6, event.data2);
      }
      break;
    case EventType::Sysex: {
      const auto data = event.sysexData();
      if (data.empty()) break;
      // The length runs through the first 0xF7 inclusive, so bytes after it are not written; with
      // no 0xF7 the whole data goes out. Empty data writes nothing at all.
      const auto end = std::find(data.begin(), data.end(), 0xF7);
      const std::size_t length =
          end == data.end() ? data.size() : std::size_t(end - data.begin()) + 1;
      Delta(tick);
      sink_.byte(0xF0);
      sink_.vlq(static_cast<std::uint32_t>(length));
      sink_.text(event.payload.view().substr(0, length));
      break;
    }
    case EventType::Lyric:
      Meta(tick, 0x05, event.text());
      break;
    case EventType::Marker:
      Meta(tick, 0x06, event.text());
      break;
    case EventType::InstrName:
      Meta(tick, 0x04, event.text());
      break;
    case EventType::Text:
      Meta(tick, 0x01, event.text());
      break;
    case EventType::CuePoint:
      Meta(tick, 0x07, event.text());
      break;
    case EventType::ChanPrefx:
      Delta(tick);
      sink_.bytes({0xFF, 0x20, 0x01, static_cast<std::uint8_t>(channel)});
      break;
    case EventType::WaveOn: {
      const std::string_view file = event.waveFile();
      Delta(tick);
      sink_.bytes({0xFF, 0x7F});
      // 28 is the fixed part: 3 for RUR, 1 channel byte, 10 for <<WaveOn>>, the 0 after the file
      // name, 8 for the stretch factor, 1 for data2 and 4 for the length.
      sink_.vlq(static_cast<std::uint32_t>(file.size() + 28));
      sink_.text("RUR");
      sink_.byte(static_cast<std::uint8_t>(channel));
      sink_.text("<<WaveOn>>");
      sink_.text(file);
      sink_.byte(0);
      std::uint64_t stretchBits = 0;
      const double stretch = event.stretchFactor();
      // The double's bit pattern is copied out so it can be written as eight little-endian bytes.
      std::memcpy(&stretchBits, &stretch, sizeof stretchBits);
      sink_.littleEndian(stretchBits, 8);
      sink_.byte(event.data2);
      sink_.littleEndian(event.length, 4);
      break;
    }
    default:
      break;
  }
}

void TrackWriter::Write() {
  const std::size_t chunkStart = sink_.size();
  sink_.text("MTrk");
  sink_.bytes({0, 0, 0, 0});
  if (slot_ == 0 && !song_.copyright.empty()) Meta(0, 0x02, song_.copyright);
  // The name event is written even for an empty name, as a zero-length meta event.
  Meta(0, 0x03, CutText(track_.name, kMaxNameLength));

  const std::size_t count = track_.events().size();
  std::size_t next = 0;
  while (true) {
    std::uint64_t target = next < count ? track_[static_cast<int>(next)].tick : kEndOfTrackTick;
    // A new tick group starts once per tick, before that tick's first Event is written and before
    // any NoteOff at that tick is checked.
    if (next < count && target != groupTick_) StartTickGroup(next);
    std::uint64_t mapTick = 0;
    const MapKind map = EarliestMapEntry(target, mapTick);
    // A due map entry pulls the target back to its tick, so NoteOffs later than it wait.
    if (map != MapKind::None) target = mapTick;
    // At one tick, NoteOffs go first, then map entries, then Events. Each pass writes one item and
    // loops to look again.
    if (!pendingOffs_.empty() && pendingOffs_.top().offTick <= target) {
      const PendingOff off = pendingOffs_.top();
      pendingOffs_.pop();
      // Frees the NoteOff's slot for TakeFreeSlot to hand out again.
      usedSlots_[static_cast<std::size_t>(off.slot / 64)] &= ~(std::uint64_t{1} << (off.slot % 64));
      --soundingOfKey_[static_cast<std::size_t>(off.channel) * 128 + (off.key & 0x7F)];
      // The NoteOff is written as a NoteOn of velocity 0 on the note's channel.
      Message(off.offTick, static_cast<std::uint8_t>(0x90 | off.channel), off.key, 0);
      continue;
    }
    if (map != MapKind::None) {
      WriteMapEntry(map, mapTick);
      continue;
    }
    // Once every Event is written the target is kEndOfTrackTick, so reaching this line means no
    // map entry or NoteOff is left.
    if (next == count) break;
    WriteEvent(next++);
  }
  Delta(lastTick_);
  sink_.bytes({0xFF, 0x2F, 0x00});
  // The length counts everything after the eight bytes of MTrk and the length field itself.
  sink_.bigEndian32(chunkStart + 4, static_cast<std::uint32_t>(sink_.size() - chunkStart - 8));
}

}  // namespace

std::vector<std::uint8_t> EncodeSong(const Song& song) {
  std::vector<std::uint8_t> out;
  // Most Events take 3 to 6 bytes; pages reserved but not written cost nothing.
  out.reserve(4096 + song.eventCount() * 8);
  {
    ByteSink sink(out);
    // Track 0 carries the maps and the copyright, so it is written even for an empty Song.
    const int tracks = std::max(song.trackCount(), 1);
    const auto division = static_cast<std::uint16_t>(song.ticksPerQuarter);
    sink.text("MThd");
    // Header length 6 and format 1, then the track count and the division, each as two big-endian
    // bytes.
    sink.bytes({0, 0, 0, 6, 0, 1, static_cast<std::uint8_t>(tracks >> 8),
                static_cast<std::uint8_t>(tracks), static_cast<std::uint8_t>(division >> 8),
                static_cast<std::uint8_t>(division)});
    for (int slot = 0; slot < tracks; ++slot) TrackWriter(song, slot, sink).Write();
  }  // the sink trims the image to what was written
  return out;
}

bool WriteSong(const Song& song, const std::filesystem::path& path, Prompter& prompter) {
  // Encoded once; every retry writes the same image.
  const std::vector<std::uint8_t> image = EncodeSong(song);
  while (true) {
    const FileWriteResult result = ReplaceFileAtomically(path, image);
    if (result) return true;
    const std::string message =
        std::string(kCantWriteMessage) + "\n" + path.string() + "\n" + result.error();
    // Any answer but Retry gives up and returns false.
    if (prompter.ask(message, kSaveCaption, Buttons::RetryCancel, Icon::Error) != Answer::Retry)
      return false;
  }
}

}  // namespace davuvi
