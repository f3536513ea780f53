/*
 * Builds a Standard MIDI File image of a generated song that grows bar by bar until its tally of
 * Song Events reaches a target. A conductor track writes names, meter, key, tempo, markers, lyrics
 * and Sysex, and fifteen channel tracks each play a role over a shared chord and key frame. Each
 * channel track collects one bar's messages as Items, sorts them by tick and writes them through
 * TrackBytes. Each NoteOff waits in a queue and is written once later Items reach its tick. All
 * randomness comes from seeded splitmix64 generators, so one seed and target always give the same
 * bytes. The header and the chunks are appended in track order once every bar is done.
 */
#include "SmfGenerator.h"

#include <algorithm>
#include <array>
#include <queue>
#include <string>
#include <string_view>

namespace davuvi {

namespace {

// Ticks per quarter note, written into the header; bar lengths are BeatsInBar times this.
constexpr std::uint32_t kDivision = 480;
constexpr int kChannelTracks = 15;
// A channel track holds at most this many notes sounding at once.
constexpr int kMaxOpenNotes = 8;
constexpr int kMaxTempoChanges = 90;  // the tempo map holds 100 entries
constexpr int kDrumChannel = 9;

// Keeps only the low 8 bits: 480 gives 0xE0.
constexpr std::uint8_t U8(int value) {
  return static_cast<std::uint8_t>(value & 0xFF);
}
// Clamps to the 0..127 range of a data byte, so 130 gives 127 and -5 gives 0.
constexpr std::uint8_t Data(int value) {
  return static_cast<std::uint8_t>(std::clamp(value, 0, 127));
}

// splitmix64: the same numbers on every platform and standard library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Uniform in [low, high].
  int Range(int low, int high) {
    // Next() modulo the span size: Range(-2, 2) takes Next() % 5 and subtracts 2. Both ends can
    // come out.
    return low + static_cast<int>(Next() % static_cast<std::uint64_t>(high - low + 1));
  }
  // Chance(0) is never true and Chance(100) always is.
  bool Chance(int percent) { return Range(0, 99) < percent; }

 private:
  std::uint64_t state_;
};

// The bytes of one MTrk chunk body, written with running status unless told otherwise.
class TrackBytes {
 public:
  // With alwaysStatus every channel message carries its status byte; otherwise a repeat of the
  // last status is left out.
  explicit TrackBytes(bool alwaysStatus) : alwaysStatus_(alwaysStatus) {}

  void Channel(std::uint32_t tick, std::uint8_t status, std::uint8_t data1) {
    StatusAt(tick, status);
    bytes_.push_back(data1);
  }
  void Channel(std::uint32_t tick, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    StatusAt(tick, status);
    bytes_.push_back(data1);
    bytes_.push_back(data2);
  }
  void Meta(std::uint32_t tick, std::uint8_t type, std::string_view data) {
    Delta(tick);
    bytes_.push_back(0xFF);
    bytes_.push_back(type);
    Vlq(static_cast<std::uint32_t>(data.size()));
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    running_ = 0;  // meta events cancel running status
  }
  // bytes: everything after F0, the closing F7 included.
  void Sysex(std::uint32_t tick, std::string_view bytes) {
    Delta(tick);
    bytes_.push_back(0xF0);
    Vlq(static_cast<std::uint32_t>(bytes.size()));
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    running_ = 0;
  }
  // Never earlier than the last written tick, so notes whose NoteOffs run past the song's end
  // still come before it.
  void EndOfTrack(std::uint32_t tick) { Meta(std::max(tick, lastTick_), 0x2F, {}); }

  std::uint32_t lastTick() const { return lastTick_; }

  // The body's length goes as a big-endian 32-bit size after the chunk tag.
  void AppendChunk(std::vector<std::uint8_t>& out) const {
    const auto size = static_cast<std::uint32_t>(bytes_.size());
    out.insert(out.end(), {'M', 'T', 'r', 'k', U8(static_cast<int>(size >> 24)),
                           U8(static_cast<int>(size >> 16)), U8(static_cast<int>(size >> 8)),
                           U8(static_cast<int>(size))});
    out.insert(out.end(), bytes_.begin(), bytes_.end());
  }

 private:
  // The status byte is left out only when it equals the running status and alwaysStatus is off;
  // meta and Sysex reset running_ to 0, so the next channel message always writes its status.
  void StatusAt(std::uint32_t tick, std::uint8_t status) {
    Delta(tick);
    if (alwaysStatus_ || status != running_) bytes_.push_back(status);
    running_ = status;
  }
  void Delta(std::uint32_t tick) {
    // A tick earlier than the last written one gets delta 0, so the message lands at the last
    // written tick instead; callers keep ticks in order to avoid that shift.
    const std::uint32_t delta = tick > lastTick_ ? tick - lastTick_ : 0;
    lastTick_ = std::max(tick, lastTick_);
    Vlq(delta);
  }
  // Seven bits per byte, the highest group first, every byte but the last flagged with 0x80: 480
  // (3*128 + 96) gives 0x83 0x60, and 0 gives one byte 0x00.
  void Vlq(std::uint32_t value) {
    std::array<std::uint8_t, 5> buffer{};
    int count = 0;
    do {
      buffer[static_cast<std::size_t>(count++)] = U8(static_cast<int>(value & 0x7F));
      value >>= 7;
    } while (value != 0);
    while (count > 1) bytes_.push_back(U8(buffer[static_cast<std::size_t>(--count)] | 0x80));
    bytes_.push_back(buffer[0]);
  }

  std::vector<std::uint8_t> bytes_;
  std::uint32_t lastTick_ = 0;
  std::uint8_t running_ = 0;
  bool alwaysStatus_;
};

// One message of a track before it is put in time order.
struct Item {
  // Channel1 and Channel2 carry one and two data bytes; Note also schedules its NoteOff from
  // duration; Meta writes text under the type held in status.
  enum Kind : std::uint8_t { Channel1, Channel2, Note, Meta };
  std::uint32_t tick = 0;
  std::uint32_t duration = 0;  // Note: ticks until its NoteOff
  Kind kind = Channel2;
  std::uint8_t status = 0;  // channel message status; meta type for Meta
  std::uint8_t data1 = 0;
  std::uint8_t data2 = 0;
  std::string text;  // Meta
};

// A Roland GS data set (F0 41 10 42 12 a1 a2 a3 value sum F7), given after its F0.
std::string GsDataSet(std::uint8_t a1, std::uint8_t a2, std::uint8_t a3, std::uint8_t value) {
  const int sum = a1 + a2 + a3 + value;
  // The checksum makes the four bytes and itself add up to a multiple of 128: the GS reset's 0x40
  // + 0x00 + 0x7F + 0x00 is 191, 191 % 128 is 63, so the checksum is 65.
  const std::uint8_t checksum = U8((128 - sum % 128) % 128);
  return std::string{'\x41',
                     '\x10',
                     '\x42',
                     '\x12',
                     static_cast<char>(a1),
                     static_cast<char>(a2),
                     static_cast<char>(a3),
                     static_cast<char>(value),
                     static_cast<char>(checksum),
                     '\xF7'};
}

// The musical frame every track follows: bars, meter, key and chords.
struct Frame {
  // Bars 40 to 55 are 1440 ticks long, every other bar 1920.
  static int BeatsInBar(int bar) { return bar >= 40 && bar < 56 ? 3 : 4; }
  // Bb major until bar 64, G major after.
  static int Tonic(int bar) { return bar < 64 ? 10 : 7; }
  // I vi IV V, ii V I I, repeated; each chord as root offset from the tonic and minor flag.
  static int ChordRoot(int bar) {
    // Bar 1 in Bb (tonic 10) has root (10 + 9) % 12 = 7; from bar 64 on the tonic is 7 and the
    // same pattern is shifted.
    static constexpr std::array<int, 8> kRoots = {0, 9, 5, 7, 2, 7, 0, 0};
    return (Tonic(bar) + kRoots[static_cast<std::size_t>(bar % 8)]) % 12;
  }
  static bool ChordMinor(int bar) {
    static constexpr std::array<bool, 8> kMinor = {false, true,  false, false,
                                                   true,  false, false, false};
    return kMinor[static_cast<std::size_t>(bar % 8)];
  }
  // The index-th chord tone (0 root, 1 third, 2 fifth, 3 seventh, then an octave up) at or
  // above base.
  static int ChordTone(int bar, int index, int base) {
    // Bar 0 with base 36: base % 12 is 0, so the root is 36 + 10 = 46; index 1 adds a major third,
    // 50; index 4 gives the root an octave up, 58.
    const int third = ChordMinor(bar) ? 3 : 4;
    const std::array<int, 4> intervals = {0, third, 7, ChordMinor(bar) ? 10 : 11};
    const int root = base + (ChordRoot(bar) - base % 12 + 12) % 12;
    return root + intervals[static_cast<std::size_t>(index % 4)] + 12 * (index / 4);
  }
  static int ScaleKey(int bar, int degree, int base) {
    static constexpr std::array<int, 7> kMajor = {0, 2, 4, 5, 7, 9, 11};
    // Bar 0, base 60, degree 7: the tonic key is 70 and degree 7 is the tonic an octave up, 82.
    const int tonic = base + (Tonic(bar) - base % 12 + 12) % 12;
    return tonic + kMajor[static_cast<std::size_t>(degree % 7)] + 12 * (degree / 7);
  }
};

enum class Role { Melody, Chords, Bass, Pad, Strum, Stabs, Arp, Drums };

struct Voice {
  Role role;
  int program;
  std::string_view name;
};

// Channels 0..14 in track order.
constexpr std::array<Voice, kChannelTracks> kVoices = {{
    {Role::Melody, 80, "Lead"},
    {Role::Chords, 0, "Piano"},
    {Role::Bass, 33, "Finger Bass"},
    {Role::Pad, 48, "Strings"},
    {Role::Strum, 25, "Steel Guitar"},
    {Role::Stabs, 61, "Brass"},
    {Role::Arp, 81, "Saw Arp"},
    {Role::Pad, 52, "Choir"},
    {Role::Melody, 73, "Flute"},
    {Role::Drums, 0, "Drums"},
    {Role::Chords, 4, "E-Piano"},
    {Role::Pad, 89, "Warm Pad"},
    {Role::Arp, 45, "Pizzicato"},
    {Role::Stabs, 56, "Trumpet"},
    {Role::Strum, 27, "Clean Guitar"},
}};

constexpr std::array<std::string_view, 16> kSyllables = {
    "Sing ", "a ",  "song ", "of ",  "the ", "long ", "night\r", "we ",
    "go ",   "on ", "and ",  "on\r", "la ",  "la ",   "da ",     "dee\r"};

// The tracks that play one channel each: bar by bar, one list of Items put in time order, NoteOffs
// written when their time comes.
class ChannelTrack {
 public:
  // The seed is mixed with the channel so each track draws its own sequence, and one seed always
  // gives the same song.
  ChannelTrack(int channel, unsigned seed)
      : channel_(channel),
        voice_(kVoices[static_cast<std::size_t>(channel)]),
        random_(seed * 1000003ULL + static_cast<std::uint64_t>(channel) * 7919ULL + 17ULL),
        // Two tracks come from a sequencer that writes every status byte.
        out_(channel == 13 || channel == 14),
        // Half the tracks end notes with 9n velocity 0, the other half with 8n.
        offAsNoteOn_(channel % 2 == 0) {}

  std::size_t Setup();
  std::size_t Bar(int bar, std::uint32_t start);
  void Finish(std::uint32_t end, std::vector<std::uint8_t>& file);

 private:
  // Ordered by tick, then by the order its note was written, so NoteOffs on the same tick leave
  // the queue in note order.
  struct PendingOff {
    std::uint32_t tick;
    std::uint64_t order;
    std::uint8_t key;
    bool operator>(const PendingOff& other) const {
      return tick != other.tick ? tick > other.tick : order > other.order;
    }
  };

  // Combines a message kind's high nibble with this track's channel: 0x90 on channel 3 gives 0x93.
  std::uint8_t Status(int kind) const { return U8(kind | channel_); }
  void Cc(std::uint32_t tick, int number, int value) {
    Add({tick, 0, Item::Channel2, Status(0xB0), Data(number), Data(value), {}}, 1);
  }
  void Program(std::uint32_t tick, int program) {
    Add({tick, 0, Item::Channel1, Status(0xC0), Data(program), 0, {}}, 1);
  }
  void Pressure(std::uint32_t tick, int value) {
    Add({tick, 0, Item::Channel1, Status(0xD0), Data(value), 0, {}}, 1);
  }
  void Bend(std::uint32_t tick, int value) {
    value = std::clamp(value, 0, 16383);
    // The 14-bit value is split into a low and a high 7-bit byte: the centre, 8192, gives 0 and
    // 64.
    Add({tick, 0, Item::Channel2, Status(0xE0), Data(value & 0x7F), Data(value >> 7), {}}, 1);
  }
  void Meta(std::uint32_t tick, std::uint8_t type, std::string_view text, std::size_t events) {
    Add({tick, 0, Item::Meta, type, 0, 0, std::string(text)}, events);
  }
  // Selects a parameter by CC 101/100 (RPN) or 99/98 (NRPN) and sets it by data entry.
  void Parameter(std::uint32_t tick, bool registered, int msb, int lsb, int value) {
    // The three controller messages are tallied as one Song Event together.
    Add({tick, 0, Item::Channel2, Status(0xB0), U8(registered ? 101 : 99), Data(msb), {}}, 0);
    Add({tick, 0, Item::Channel2, Status(0xB0), U8(registered ? 100 : 98), Data(lsb), {}}, 0);
    Add({tick, 0, Item::Channel2, Status(0xB0), 6, Data(value), {}}, 1);
  }
  // Starts a note unless its key still sounds or eight notes already do; returns whether it did.
  bool Note(std::uint32_t tick, int key, int velocity, std::uint32_t duration);

  // events is what this Item adds to the Song Event tally, given by the caller.
  void Add(Item item, std::size_t events) {
    // Controller sweeps and bends that would run into the next bar end with it.
    if (item.kind != Item::Note) item.tick = std::min(item.tick, barEnd_ - 1);
    bar_.push_back(std::move(item));
    events_ += events;
  }
  void Emit();
  void FlushOffs(std::uint32_t until);

  void Occasional(int bar, std::uint32_t start, std::uint32_t length);
  void BendGesture(std::uint32_t tick, int count, int depth);
  void Sweep(std::uint32_t tick, int count, int spacing, int from, int to,
             void (ChannelTrack::*send)(std::uint32_t, int, int), int number);
  void CcStep(std::uint32_t tick, int number, int value) { Cc(tick, number, value); }
  void PressureStep(std::uint32_t tick, int, int value) { Pressure(tick, value); }

  void MelodyBar(int bar, std::uint32_t start, std::uint32_t length);
  void ChordsBar(int bar, std::uint32_t start, std::uint32_t length);
  void BassBar(int bar, std::uint32_t start, std::uint32_t length);
  void PadBar(int bar, std::uint32_t start, std::uint32_t length);
  void StrumBar(int bar, std::uint32_t start, std::uint32_t length);
  void StabsBar(int bar, std::uint32_t start, std::uint32_t length);
  void ArpBar(int bar, std::uint32_t start, std::uint32_t length);
  void DrumsBar(int bar, std::uint32_t start, std::uint32_t length);

  std::uint32_t Humanize(std::uint32_t tick, int amount) {
    const int shifted = static_cast<int>(tick) + random_.Range(-amount, amount);
    return static_cast<std::uint32_t>(std::max(shifted, 0));
  }

  int channel_;
  Voice voice_;
  Random random_;
  TrackBytes out_;
  bool offAsNoteOn_;
  std::vector<Item> bar_;
  std::size_t events_ = 0;  // Song Events the Items added so far will give
  // Min-heap under std::greater, so top() is the earliest NoteOff still to be written.
  std::priority_queue<PendingOff, std::vector<PendingOff>, std::greater<>> offs_;
  std::uint64_t offOrder_ = 0;
  // The generator's own view of the sounding notes: end tick and key.
  std::vector<std::pair<std::uint32_t, int>> sounding_;
  // Onsets never go backwards, so the pruning in Note by end tick only ever drops notes that
  // really ended.
  std::uint32_t lastOnset_ = 0;
  // Set by Bar before each bar's Items are built; the initial value only bounds Setup's Items,
  // which all lie far below it.
  std::uint32_t barEnd_ = 4 * kDivision;
  // Scale degree of the melody's last note, kept between bars and within 0..14 (two octaves).
  int melodyDegree_ = 7;
};

bool ChannelTrack::Note(std::uint32_t tick, int key, int velocity, std::uint32_t duration) {
  // An onset before the last one is moved forward to it, as humanizing can pull a note earlier
  // than the previous one.
  tick = std::max(tick, lastOnset_);
  lastOnset_ = tick;
  // Notes whose end tick is at or before this onset no longer count as sounding.
  std::erase_if(sounding_, [tick](const auto& note) { return note.first <= tick; });
  if (key < 0 || key > 127 || sounding_.size() >= kMaxOpenNotes) return false;
  if (std::any_of(sounding_.begin(), sounding_.end(),
                  [key](const auto& note) { return note.second == key; }))
    return false;
  // A zero duration becomes one tick, so the NoteOff never lands on its own NoteOn's tick.
  duration = std::max<std::uint32_t>(duration, 1);
  sounding_.emplace_back(tick + duration, key);
  Add({tick, duration, Item::Note, Status(0x90), Data(key), Data(velocity), {}}, 1);
  return true;
}

void ChannelTrack::FlushOffs(std::uint32_t until) {
  // Writes every queued NoteOff up to and including until, earliest first; even channels end notes
  // with a 9n message at velocity 0, odd channels with 8n at velocity 0x40.
  while (!offs_.empty() && offs_.top().tick <= until) {
    const PendingOff off = offs_.top();
    offs_.pop();
    if (offAsNoteOn_)
      out_.Channel(off.tick, Status(0x90), off.key, 0);
    else
      out_.Channel(off.tick, Status(0x80), off.key, 0x40);
  }
}

void ChannelTrack::Emit() {
  // Stable, so Items on one tick keep the order they were added in, which keeps a parameter's
  // select and data entry messages together and in sequence.
  std::stable_sort(bar_.begin(), bar_.end(),
                   [](const Item& a, const Item& b) { return a.tick < b.tick; });
  for (const Item& item : bar_) {
    // NoteOffs due at or before an Item's tick go out first, so a key that ends and restarts on
    // one tick has its NoteOff ahead of the new NoteOn.
    FlushOffs(item.tick);
    switch (item.kind) {
      case Item::Channel1:
        out_.Channel(item.tick, item.status, item.data1);
        break;
      case Item::Channel2:
        out_.Channel(item.tick, item.status, item.data1, item.data2);
        break;
      case Item::Note:
        out_.Channel(item.tick, item.status, item.data1, item.data2);
        // The NoteOff is queued rather than written and may be written in a later bar's Emit, or
        // in Finish.
        offs_.push({item.tick + item.duration, offOrder_++, item.data1});
        break;
      case Item::Meta:
        out_.Meta(item.tick, item.status, item.text);
        break;
    }
  }
  bar_.clear();
}

// Returns the Song Event tally of the Items added; the track name counts 0 and the instrument name
// 1.
std::size_t ChannelTrack::Setup() {
  const std::size_t before = events_;
  // Channel 5 starts at tick 10, channel 9 at 18.
  const std::uint32_t t = static_cast<std::uint32_t>(channel_) * 2;  // staggered like a real file
  Meta(0, 0x03, voice_.name, 0);
  Meta(0, 0x04, voice_.name, 1);
  // Bank select 0 for the drums; other channels pick 8 when Range(0, 8) draws 0, one time in nine.
  Cc(t, 0, channel_ == kDrumChannel ? 0 : random_.Range(0, 8) == 0 ? 8 : 0);
  Cc(t, 32, 0);
  Program(t, voice_.program);
  Cc(t + 1, 7, random_.Range(80, 110));
  Cc(t + 1, 10, channel_ == kDrumChannel ? 64 : random_.Range(20, 108));
  Cc(t + 1, 91, random_.Range(20, 60));
  Cc(t + 1, 93, random_.Range(0, 30));
  Cc(t + 1, 11, 127);
  if (voice_.role != Role::Drums) {
    // RPN 0/0 takes 12 on melody tracks and 2 on the rest.
    Parameter(t + 2, true, 0, 0, voice_.role == Role::Melody ? 12 : 2);
    // RPN null, so stray data entries change nothing.
    Add({t + 2, 0, Item::Channel2, Status(0xB0), 101, 127, {}}, 0);
    Add({t + 2, 0, Item::Channel2, Status(0xB0), 100, 127, {}}, 1);
  }
  if (voice_.role == Role::Pad || voice_.role == Role::Arp) {
    Parameter(t + 3, false, 1, 0x20, random_.Range(50, 80));         // filter cutoff
    // Only the LSB is sent again, so the NRPN MSB of 1 set just before still applies.
    Add({t + 3, 0, Item::Channel2, Status(0xB0), 98, 0x21, {}}, 0);  // resonance, same MSB
    Add({t + 3, 0, Item::Channel2, Status(0xB0), 6, Data(random_.Range(60, 90)), {}}, 1);
  }
  if (voice_.role == Role::Drums) {
    // The drum channel sets one NRPN per key 36, 38 and 42, using 0x18 as MSB.
    for (int key : {36, 38, 42}) Parameter(t + 3, false, 0x18, key, random_.Range(56, 72));
  }
  return events_ - before;
}

void ChannelTrack::BendGesture(std::uint32_t tick, int count, int depth) {
  // Up to depth and back to the centre, a value every 15..40 ticks.
  for (int i = 1; i <= count; ++i) {
    // count 8, depth 2000: half is 4, values rise by 500 to 10192 over steps 1..4, fall back over
    // 5..7 and the eighth is exactly 8192. A negative depth bends down.
    const int half = count / 2;
    const int distance = i <= half ? i : count - i;
    Bend(tick, i == count ? 8192 : 8192 + depth * distance / std::max(half, 1));
    tick += static_cast<std::uint32_t>(random_.Range(15, 40));
  }
}

void ChannelTrack::Sweep(std::uint32_t tick, int count, int spacing, int from, int to,
                         void (ChannelTrack::*send)(std::uint32_t, int, int), int number) {
  for (int i = 0; i < count; ++i) {
    (this->*send)(tick, number, from + (to - from) * i / std::max(count - 1, 1));
    tick += static_cast<std::uint32_t>(spacing + random_.Range(0, spacing / 4));
  }
}

void ChannelTrack::Occasional(int bar, std::uint32_t start, std::uint32_t length) {
  const auto somewhere = [&] {
    return start + static_cast<std::uint32_t>(random_.Range(0, static_cast<int>(length) - 1));
  };
  // A program change comes only in bars where bar plus channel is a multiple of 32, after bar 0,
  // 30% of the time, never on the drums.
  if ((bar + channel_) % 32 == 0 && bar > 0 && random_.Chance(30) && channel_ != kDrumChannel)
    Program(start, voice_.program + random_.Range(0, 3));
  if (random_.Chance(5)) Cc(somewhere(), 7, random_.Range(70, 115));
  if (random_.Chance(3)) Cc(somewhere(), 10, random_.Range(10, 118));
  if (random_.Chance(2)) Cc(somewhere(), 91, random_.Range(10, 80));
  if (random_.Chance(2)) Cc(somewhere(), 93, random_.Range(0, 60));
  if (voice_.role == Role::Melody && random_.Chance(2))
    Parameter(somewhere(), true, 0, 0, random_.Chance(50) ? 2 : 12);
  if ((voice_.role == Role::Pad || voice_.role == Role::Arp) && random_.Chance(4))
    Parameter(somewhere(), false, 1, random_.Chance(70) ? 0x20 : 0x21, random_.Range(30, 100));
}

void ChannelTrack::MelodyBar(int bar, std::uint32_t start, std::uint32_t length) {
  // Step lengths in ticks, capped by what remains of the bar; each note lasts 70..98% of its step.
  static constexpr std::array<std::uint32_t, 6> kSteps = {240, 240, 120, 480, 360, 240};
  std::uint32_t position = 0;
  while (position < length) {
    const std::uint32_t step =
        std::min(kSteps[static_cast<std::size_t>(random_.Range(0, 5))], length - position);
    if (random_.Chance(85)) {
      melodyDegree_ = std::clamp(melodyDegree_ + random_.Range(-2, 2), 0, 14);
      const std::uint32_t tick = Humanize(start + position, 6);
      const int key = Frame::ScaleKey(bar, melodyDegree_, 60);
      const auto duration =
          static_cast<std::uint32_t>(static_cast<int>(step) * random_.Range(70, 98) / 100);
      // One in ten written notes gets a second note three semitones lower, two ticks later.
      if (Note(tick, key, random_.Range(70, 110), duration) && random_.Chance(10))
        Note(tick + 2, key - 3, random_.Range(60, 90), duration);
    }
    position += step;
  }
  if (random_.Chance(25))
    BendGesture(start + static_cast<std::uint32_t>(random_.Range(0, 2)) * 480, random_.Range(8, 14),
                random_.Range(1000, 4000));
  if (random_.Chance(30))
    Sweep(start + 240, random_.Range(6, 10), 60, random_.Range(0, 20), random_.Range(60, 100),
          &ChannelTrack::CcStep, 1);
  if (random_.Chance(15))
    Sweep(start + 480, random_.Range(4, 8), 40, 20, random_.Range(60, 110),
          &ChannelTrack::PressureStep, 0);
}

void ChannelTrack::ChordsBar(int bar, std::uint32_t start, std::uint32_t length) {
  // CC 64 goes to 127 early in the bar and back to 0 shortly before its end.
  Cc(start + static_cast<std::uint32_t>(random_.Range(5, 20)), 64, 127);
  Cc(start + length - static_cast<std::uint32_t>(random_.Range(10, 30)), 64, 0);
  Note(Humanize(start + 3, 3), Frame::ChordTone(bar, 0, 36), random_.Range(70, 95),
       length - static_cast<std::uint32_t>(random_.Range(40, 120)));
  // Chords fall on every beat or every half bar, each skipped 15% of the time.
  const std::uint32_t beat = random_.Chance(60) ? 480 : 960;
  for (std::uint32_t position = 0; position < length; position += beat) {
    if (!random_.Chance(85)) continue;
    const std::uint32_t tick = Humanize(start + position + 5, 4);
    const int size = random_.Range(3, 5);
    const auto duration = static_cast<std::uint32_t>(random_.Range(300, 900));
    for (int i = 0; i < size; ++i)
      Note(tick + static_cast<std::uint32_t>(random_.Range(0, 3)), Frame::ChordTone(bar, i, 55),
           random_.Range(55, 100), duration);
  }
}

void ChannelTrack::BassBar(int bar, std::uint32_t start, std::uint32_t length) {
  // Eighth-note grid; the downbeat always plays the root, later slots play 80% of the time.
  for (std::uint32_t position = 0; position < length; position += 240) {
    if (position != 0 && !random_.Chance(80)) continue;
    const int tone = position == 0 ? 0 : random_.Chance(60) ? 0 : random_.Range(1, 2);
    const auto duration = static_cast<std::uint32_t>(random_.Chance(70) ? random_.Range(180, 230)
                                                                        : random_.Range(380, 460));
    Note(Humanize(start + position, 5), Frame::ChordTone(bar, tone, 28), random_.Range(80, 115),
         duration);
  }
  // A rare bend downward in the bar's last eighth.
  if (random_.Chance(5)) BendGesture(start + length - 240, random_.Range(4, 6), -2000);
}

void ChannelTrack::PadBar(int bar, std::uint32_t start, std::uint32_t length) {
  // Chord tones with index 3 (the seventh) get base 60 instead of 48.
  const int size = random_.Range(3, 4);
  const std::uint32_t tick = Humanize(start + 8, 4);
  const std::uint32_t duration = length - static_cast<std::uint32_t>(random_.Range(10, 40));
  for (int i = 0; i < size; ++i)
    Note(tick, Frame::ChordTone(bar, i, 48 + 12 * (i / 3)), random_.Range(50, 80), duration);
  if (random_.Chance(60)) {
    const int count = random_.Range(8, 16);
    const int from = random_.Range(40, 70);
    // The CC 11 sweep's values spread over the bar: count plus two gaps of length / (count + 2)
    // ticks.
    Sweep(start + 30, count, static_cast<int>(length) / (count + 2), from, random_.Range(from, 127),
          &ChannelTrack::CcStep, 11);
  }
  if (random_.Chance(10))
    Sweep(start + 240, random_.Range(3, 6), 80, 0, random_.Range(30, 80),
          &ChannelTrack::PressureStep, 0);
}

void ChannelTrack::StrumBar(int bar, std::uint32_t start, std::uint32_t length) {
  // Each strum spreads its strings 6..14 ticks apart, starting from the root.
  for (std::uint32_t position = 0; position < length; position += 480) {
    if (!random_.Chance(80)) continue;
    const std::uint32_t tick = Humanize(start + position, 6);
    const int strings = random_.Range(4, 6);
    const int gap = random_.Range(6, 14);
    const auto duration = static_cast<std::uint32_t>(random_.Range(200, 420));
    for (int i = 0; i < strings; ++i)
      Note(tick + static_cast<std::uint32_t>(i * gap), Frame::ChordTone(bar, i, 40 + 12 * (i / 3)),
           random_.Range(60, 100), duration);
  }
  if (random_.Chance(8)) BendGesture(start + 480, random_.Range(6, 10), 2048);
}

void ChannelTrack::StabsBar(int bar, std::uint32_t start, std::uint32_t length) {
  const int hits = random_.Range(2, 4);
  // The first hit is on the downbeat or an eighth later, the next ones two to four eighths apart,
  // until the hit count or the bar runs out.
  std::uint32_t position = static_cast<std::uint32_t>(random_.Range(0, 1)) * 240;
  for (int hit = 0; hit < hits && position < length; ++hit) {
    const std::uint32_t tick = Humanize(start + position, 3);
    const auto duration = static_cast<std::uint32_t>(random_.Range(100, 240));
    for (int i = 0; i < 3; ++i)
      Note(tick, Frame::ChordTone(bar, i, 60), random_.Range(85, 120), duration);
    if (random_.Chance(30))
      Sweep(tick + 20, random_.Range(3, 6), 25, 90, 10, &ChannelTrack::PressureStep, 0);
    position += static_cast<std::uint32_t>(random_.Range(2, 4)) * 240;
  }
}

void ChannelTrack::ArpBar(int bar, std::uint32_t start, std::uint32_t length) {
  int tone = 0;
  // Tones cycle 0..5, so the last two are the root and third an octave up; a skipped step still
  // advances the tone.
  for (std::uint32_t position = 0; position < length; position += 120) {
    if (random_.Chance(90))
      Note(Humanize(start + position, 2), Frame::ChordTone(bar, tone, 60), random_.Range(60, 90),
           static_cast<std::uint32_t>(random_.Range(90, 110)));
    tone = (tone + 1) % 6;
  }
  if (random_.Chance(20))
    Sweep(start, random_.Range(8, 12), static_cast<int>(length) / 14, random_.Range(20, 60),
          random_.Range(70, 127), &ChannelTrack::CcStep, 11);
}

void ChannelTrack::DrumsBar(int bar, std::uint32_t start, std::uint32_t length) {
  // The last bar of every eight is a fill bar.
  const bool fill = bar % 8 == 7;
  for (std::uint32_t position = 0; position < length; position += 240) {
    const std::uint32_t tick = start + position;
    const auto velocity = [&](int low, int high) { return random_.Range(low, high); };
    const bool onBeat = position % 480 == 0;
    const int beat = static_cast<int>(position / 480);
    if (position == 0 && bar % 8 == 0) Note(tick, 49, velocity(90, 120), 200);
    if ((onBeat && beat % 2 == 0) || random_.Chance(15)) Note(tick, 36, velocity(90, 120), 60);
    if (onBeat && beat % 2 == 1) Note(Humanize(tick, 2), 38, velocity(85, 115), 60);
    // In a fill bar the last two eighths play two tom sixteenths each in place of the hi-hat.
    if (fill && position + 480 >= length) {
      static constexpr std::array<int, 4> kToms = {50, 48, 47, 45};
      for (std::uint32_t sixteenth = 0; sixteenth < 2; ++sixteenth)
        Note(tick + sixteenth * 120,
             kToms[static_cast<std::size_t>((position / 120 + sixteenth) % 4)], velocity(80, 115),
             100);
    } else if (random_.Chance(95)) {
      Note(Humanize(tick, 3), random_.Chance(10) ? 46 : 42, velocity(50, 95),
           static_cast<std::uint32_t>(random_.Range(30, 60)));
    }
  }
  if (random_.Chance(5)) {
    static constexpr std::array<int, 3> kParameters = {0x18, 0x1A, 0x1D};
    Parameter(start + static_cast<std::uint32_t>(random_.Range(0, 400)), false,
              kParameters[static_cast<std::size_t>(random_.Range(0, 2))],
              random_.Chance(50) ? 38 : 42, random_.Range(40, 90));
  }
}

// Sets barEnd_, builds the role's Items and the occasional controllers, writes them all through
// Emit, and returns the tally this bar added.
std::size_t ChannelTrack::Bar(int bar, std::uint32_t start) {
  const std::size_t before = events_;
  const auto length = static_cast<std::uint32_t>(Frame::BeatsInBar(bar)) * kDivision;
  barEnd_ = start + length;
  switch (voice_.role) {
    case Role::Melody:
      MelodyBar(bar, start, length);
      break;
    case Role::Chords:
      ChordsBar(bar, start, length);
      break;
    case Role::Bass:
      BassBar(bar, start, length);
      break;
    case Role::Pad:
      PadBar(bar, start, length);
      break;
    case Role::Strum:
      StrumBar(bar, start, length);
      break;
    case Role::Stabs:
      StabsBar(bar, start, length);
      break;
    case Role::Arp:
      ArpBar(bar, start, length);
      break;
    case Role::Drums:
      DrumsBar(bar, start, length);
      break;
  }
  Occasional(bar, start, length);
  Emit();
  return events_ - before;
}

// Flushes every remaining NoteOff, even past end, before the end-of-track, which then sits at the
// later of end and the last written tick.
void ChannelTrack::Finish(std::uint32_t end, std::vector<std::uint8_t>& file) {
  Emit();
  FlushOffs(0xFFFFFFFFu);
  out_.EndOfTrack(end);
  out_.AppendChunk(file);
}

// Track 0: the song's name and copyright, the maps, markers, lyrics and the Sysex messages.
class ConductorTrack {
 public:
  // The conductor writes status bytes with running status like most channel tracks.
  explicit ConductorTrack(unsigned seed) : random_(seed * 7654321ULL + 3ULL), out_(false) {}

  std::size_t Setup() {
    out_.Meta(0, 0x03, "Benchmark Song");
    out_.Meta(0, 0x02, "Generated for the MIDI Davuvi benchmarks");
    // The first byte is the beats per bar, which Bar rewrites from BeatsInBar when the meter
    // changes.
    out_.Meta(0, 0x58, std::string{'\x04', '\x02', '\x18', '\x08'});
    out_.Meta(0, 0x59, KeySignature(0));
    Tempo(0, bpm_);
    out_.Sysex(0, std::string{'\x7E', '\x7F', '\x09', '\x01', '\xF7'});  // GM system on
    out_.Sysex(0, GsDataSet(0x40, 0x00, 0x7F, 0x00));                    // GS reset
    return 2;
  }

  std::size_t Bar(int bar, std::uint32_t start) {
    std::size_t events = 0;
    const auto length = static_cast<std::uint32_t>(Frame::BeatsInBar(bar)) * kDivision;
    // Meter and key changes are written only where they differ from the previous bar and add
    // nothing to the tally.
    if (bar > 0 && Frame::BeatsInBar(bar) != Frame::BeatsInBar(bar - 1))
      out_.Meta(start, 0x58,
                std::string{static_cast<char>(Frame::BeatsInBar(bar)), '\x02', '\x18', '\x08'});
    if (bar > 0 && Frame::Tonic(bar) != Frame::Tonic(bar - 1))
      out_.Meta(start, 0x59, KeySignature(bar));
    if (bar % 16 == 0) {
      static constexpr std::array<std::string_view, 6> kSections = {
          "Intro", "Verse", "Pre-Chorus", "Chorus", "Bridge", "Solo"};
      out_.Meta(start, 0x06,
                std::string(kSections[static_cast<std::size_t>((bar / 16) % 6)]) + " " +
                    std::to_string(bar / 16 + 1));
      ++events;
    }
    // Tempo changes come every 2..8 bars from bar 4 on, each moving by up to 8 BPM within 84..148,
    // and stop once 90 have been written, ritardandos included.
    const bool tempoChange = bar == nextTempoBar_ && tempoChanges_ < kMaxTempoChanges;
    if (tempoChange) {
      bpm_ = std::clamp(bpm_ + random_.Range(-8, 8), 84, 148);
      Tempo(start, bpm_);
      ++tempoChanges_;
      nextTempoBar_ += random_.Range(2, 8);
    }
    // The words, a syllable a beat, in the first track as the program expects them.
    const bool lyrics = (bar >= 8 && bar < 24) || (bar >= 72 && bar < 88);
    // The calls go in tick order (start, the Sysex at start + 10, then each later beat and the
    // ritardando at the last beat), as TrackBytes would push an earlier tick forward to the last
    // one written.
    if (lyrics) events += Lyric(start);
    if (bar > 0 && bar % 128 == 0) {
      // Reverb or chorus level of the GS effects.
      out_.Sysex(start + 10, GsDataSet(0x40, 0x01, random_.Chance(50) ? 0x33 : 0x3A,
                                       Data(random_.Range(40, 100))));
      ++events;
    }
    for (std::uint32_t beat = kDivision; lyrics && beat < length; beat += kDivision)
      events += Lyric(start + beat);
    // In a 1920-tick bar the ritardando falls at start + 1440, the same tick as the last lyric, so
    // the order stays intact.
    if (tempoChange && random_.Chance(20) && tempoChanges_ < kMaxTempoChanges) {
      Tempo(start + length - 480, bpm_ - random_.Range(2, 10));  // a ritardando into the next bar
      ++tempoChanges_;
    }
    return events;
  }

  void Finish(std::uint32_t end, std::vector<std::uint8_t>& file) {
    out_.EndOfTrack(end);
    out_.AppendChunk(file);
  }

 private:
  static std::string KeySignature(int bar) {
    // Two flats while the tonic is 10, one sharp after; the second byte is 0 throughout.
    const int sharps = Frame::Tonic(bar) == 10 ? -2 : 1;
    return std::string{static_cast<char>(sharps), '\0'};
  }
  std::size_t Lyric(std::uint32_t tick) {
    out_.Meta(tick, 0x05, kSyllables[lyric_++ % kSyllables.size()]);
    return 1;
  }
  void Tempo(std::uint32_t tick, int bpm) {
    // At 112 BPM a quarter note lasts 60,000,000 / 112 = 535,714 microseconds, written as three
    // big-endian bytes.
    const std::uint32_t microseconds = 60'000'000u / static_cast<std::uint32_t>(bpm);
    out_.Meta(tick, 0x51,
              std::string{static_cast<char>(microseconds >> 16),
                          static_cast<char>((microseconds >> 8) & 0xFF),
                          static_cast<char>(microseconds & 0xFF)});
  }

  Random random_;
  TrackBytes out_;
  int bpm_ = 112;
  int tempoChanges_ = 0;
  int nextTempoBar_ = 4;
  std::size_t lyric_ = 0;
};

}  // namespace

// The tally starts with both Setup calls and grows bar by bar until it reaches targetEvents; the
// last song may overshoot by part of a bar.
std::vector<std::uint8_t> GenerateBenchmarkSmf(std::size_t targetEvents, unsigned seed) {
  ConductorTrack conductor(seed);
  std::vector<ChannelTrack> tracks;
  tracks.reserve(kChannelTracks);
  for (int channel = 0; channel < kChannelTracks; ++channel) tracks.emplace_back(channel, seed);

  std::size_t events = conductor.Setup();
  for (ChannelTrack& track : tracks) events += track.Setup();
  std::uint32_t start = 0;
  for (int bar = 0; events < targetEvents; ++bar) {
    events += conductor.Bar(bar, start);
    for (ChannelTrack& track : tracks) {
      // Once the target is reached the remaining channel tracks skip this bar, so they can end one
      // bar short.
      if (events >= targetEvents) break;
      events += track.Bar(bar, start);
    }
    // start ends as the tick just after the last bar, used as every track's end.
    start += static_cast<std::uint32_t>(Frame::BeatsInBar(bar)) * kDivision;
  }

  // Format 1, sixteen tracks (the conductor and fifteen channel tracks), and the division as a
  // big-endian 16-bit value.
  std::vector<std::uint8_t> file = {'M',
                                    'T',
                                    'h',
                                    'd',
                                    0,
                                    0,
                                    0,
                                    6,
                                    0,
                                    1,
                                    0,
                                    static_cast<std::uint8_t>(kChannelTracks + 1),
                                    U8(static_cast<int>(kDivision >> 8)),
                                    U8(static_cast<int>(kDivision))};
  // Chunks are appended in the order the header counts them: the conductor first, then channels 0
  // to 14.
  conductor.Finish(start, file);
  for (ChannelTrack& track : tracks) track.Finish(start, file);
  return file;
}

}  // namespace davuvi
