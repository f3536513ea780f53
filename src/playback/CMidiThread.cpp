/*
 * Runs one playback, loop, preview, record or render of a song on its own thread, in the order
 * run() fixes: startUp, play, cleanUp. startUp swaps in shifted track copies and pre-scans every
 * track in tick order to rebuild the device state at the start tick and chase it. It also places
 * each track's cursor there. play then steps tick by tick on the player clock, sending due events,
 * note-offs and clicks and reporting to the listener, and cleanUp closes held notes, recording and
 * audio. Other threads share currentTick_, stopRequest_, abortPreScan_, countIn_ and songZeroNs_
 * through atomics.
 */
#include "playback/CMidiThread.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

#include "core/Settings.h"
#include "device/SysexKind.h"
#include "playback/Chase.h"
#include "playback/EventOutput.h"
#include "playback/ModeMessages.h"
#include "playback/PlaybackSampler.h"
#include "playback/PlayerClock.h"
#include "playback/Recording.h"
#include "song/Song.h"
#include "song/SongCharacter.h"

namespace davuvi {
namespace {

// nextEventTick returns this when no track has an event left past its cursor.
constexpr std::uint32_t kNoTick = std::numeric_limits<std::uint32_t>::max();
// Count-in and metronome clicks go out on channel index 9. The count-in always uses key 42, and
// the metronome uses the key from the settings.
constexpr int kClickChannel = 9;
constexpr int kCountInKey = 42;
// How long the end of a run waits for the port to send what it still holds.
constexpr std::chrono::milliseconds kPortPatience{1000};

// Floor rather than a plain cast, so negative times round down: WholeMs(-0.5) is -1, where a cast
// alone would give 0.
std::int64_t WholeMs(double ms) {
  return static_cast<std::int64_t>(std::floor(ms));
}

// Only a Sysex whose classification marks it as a mode reset counts. preScan uses this to skip the
// chase when the start position opens with such a reset.
bool IsModeReset(const Event& event) {
  if (event.type() != EventType::Sysex) return false;
  const auto data = event.sysexData();
  return IsModeReset(ClassifySysex(data), data);
}

// Decides what playEvents hands to the output. Note-offs come from noteOffs_ and not from here.
// RPN passes only for data1 0 or 1, NRPN up to and including kNrpnParameterCount, and a Sysex only
// with data. Any other type, such as WaveOn or Lyric, is never sent.
bool IsSendable(const Event& event) {
  switch (event.type()) {
    case EventType::NoteOn:
    case EventType::PoliPress:
    case EventType::ProgChg:
    case EventType::ChanPress:
    case EventType::PitchBend:
      return true;
    case EventType::ContrChg:
      return event.data1 < kControllerCount;
    case EventType::NRPN:
      return event.data1 < kNrpnParameterCount + 1;
    case EventType::RPN:
      return event.data1 < 2;
    case EventType::DrNRPN:
      return event.data1 < kDrumNrpnParameterCount;
    case EventType::Sysex:
      return !event.sysexData().empty();
    default:
      return false;
  }
}

}  // namespace

// The send delay is clamped to 0..200 and the power-on mode to 0..2 before the cast, so a bad
// settings value cannot yield a DeviceMode outside that range.
PlayerSettings PlayerSettingsFrom(const Settings& settings) {
  PlayerSettings player;
  player.determine = settings.general.determine;
  player.detsenddelay = std::clamp(settings.general.detsenddelay, 0, 200);
  player.powerOnMode = static_cast<DeviceMode>(std::clamp(settings.hardware.poweronmode, 0, 2));
  player.shift.samplerLatencyMs = settings.audio.earlier;
  player.shift.midiLatencyMs = settings.karaoke.versatzms;
  player.metronome = settings.metronom.jn;
  player.metronomeKey = settings.metronom.Instrument;
  player.karaoke = settings.karaoke.openwindow;
  player.songTextTrack = settings.karaoke.songtexttrack;
  player.textAsLyric = settings.karaoke.textaslyric;
  player.headroom = settings.audio.Headroom;
  return player;
}

// A null listener is replaced by silent_, so every later listener_ call needs no check. A
// recording session is kept only for Record runs.
CMidiThread::CMidiThread(Song& song, EventOutput& output, PlayerClock& clock,
                         const PlayerSettings& settings, const RunRequest& request,
                         PlayerListener* listener, PlaybackSampler* sampler,
                         RecordSession* recording, const TrackMutes* mutes)
    : song_(song),
      output_(output),
      clock_(clock),
      settings_(settings),
      request_(request),
      listener_(listener ? listener : &silent_),
      sampler_(sampler),
      recording_(request.kind == RunKind::Record ? recording : nullptr),
      mutes_(mutes) {
  settings_.shift.render = request.kind == RunKind::Render;
  // Every slot starts on the song's own track; startUp later repoints the slots that get shifted
  // copies.
  for (int slot = 0; slot < kTrackSlots; ++slot)
    playTracks_[static_cast<std::size_t>(slot)] = &song_.track(slot);
}

// With a mutes array, the flag is read again for each slot on every playEvents call, so a mute set
// from another thread takes effect at the next tick that has events.
bool CMidiThread::muted(int slot) const {
  if (mutes_ != nullptr)
    return (*mutes_)[static_cast<std::size_t>(slot)].load(std::memory_order_relaxed);
  return song_.track(slot).muted;
}

// abortPreScan_ also stops a pre-scan or chase still in progress, so a stop during startUp does
// not wait for the whole walk.
void CMidiThread::requestStop() {
  abortPreScan_.store(true);
  stopRequest_.store(true);
}

void CMidiThread::run() {
  // The run holds the output from start-up to clean-up: what others send meanwhile is taken at
  // each tick. A render is played like any run, on its virtual clock, with the sampler making
  // the sound up to each moment the player reaches.
  EventOutput::Hold hold(output_);
  startUp();
  // A render with no sampler streams skips play but still goes through cleanUp.
  if (request_.kind != RunKind::Render || (sampler_ && sampler_->hasStreams())) play();
  cleanUp();
}

void CMidiThread::startUp() {
  const bool render = request_.kind == RunKind::Render;
  // WaveOns have anchors with or without an instrument group; the sampler knows which notes'
  // samples have one.
  ShiftSources sources;
  if (sampler_ != nullptr) {
    sources.isRouted = [this](int channel) { return sampler_->isRouted(channel); };
    sources.anchorMs = [this](const Event& event) { return sampler_->anchorMs(event); };
  }
  // shiftedTracks_ owns the copies that playTracks_ points into, so it must outlive every use of
  // playTrack.
  shiftedTracks_ = ShiftedCopies(song_, settings_.shift, sources);
  for (const ShiftedTrack& shifted : shiftedTracks_) {
    playTracks_[static_cast<std::size_t>(shifted.slot)] = shifted.track.get();
    listener_->trackShifted(shifted.slot);
  }

  currentTick_.store(request_.startTick);
  noteOffs_.clear();
  if (output_.monitor().isOpen())
    output_.monitor().addLine("STARTING " + (output_.port() ? output_.port()->name() : ""));

  const DeviceState startState = PowerOnDeviceState(DetermineSongCharacter(song_));
  // The sampler's pre-scan is begun before preScan, which feeds it every event through
  // preScanEvent.
  if (sampler_) sampler_->beginPreScan(startState, request_.startTick, render);
  preScan(startState);

  if (render && !(sampler_ && sampler_->hasStreams())) listener_->showMessage(kNothingToRender);
  // The count-in spans the measure holding startTick, measured in ticks from that measure's start
  // to the next one's.
  if (request_.kind == RunKind::Record) {
    countIn_.store(true);
    const Measure measure = song_.TickToMeasure(request_.startTick);
    countInMeasureStart_ = HeldToTicks(song_.MeasureToTick(measure));
    countInMeasureLength_ = HeldToTicks(song_.MeasureToTick(measure + 1)) - countInMeasureStart_;
    listener_->countInOpened();
    if (recording_) recording_->begin();
  }
  if (sampler_ && sampler_->hasStreams()) sampler_->startAudio();

  // songTextTrack is 1-based. Karaoke opens only if that track has a lyric, or a text with
  // textAsLyric set, at or after the start tick. Record runs never open it.
  if (settings_.karaoke && request_.kind != RunKind::Record && settings_.songTextTrack >= 1 &&
      settings_.songTextTrack <= kTrackSlots) {
    for (const Event& event : playTrack(settings_.songTextTrack - 1).events()) {
      const bool lyric = event.type() == EventType::Lyric ||
                         (settings_.textAsLyric && event.type() == EventType::Text);
      if (lyric && event.tick >= request_.startTick) {
        karaokeOpen_ = true;
        listener_->karaokeOpened();
        break;
      }
    }
  }

  // Picks the last tempo entry at or before startTick, stopping at the first entry with bpm 0.
  // Example: entries at ticks 0, 960 and 1920 with a start at 1000 give index 1.
  const TempoMap& tempo = song_.tempoMap;
  tempoIndex_ = 0;
  for (std::size_t i = 0; i < tempo.size() && tempo[i].bpm != 0.0; ++i)
    if (tempo[i].tick <= request_.startTick) tempoIndex_ = i;
  listener_->tempoIndexChanged(static_cast<int>(tempoIndex_));
  nextEventTick_ = nextEventTick();
}

// Merges all tracks in tick order through a min-heap of (tick, slot). Every event before start
// goes into songState, and every event, before and after start, goes to the sampler. Each cursor
// defaults to lastIndex, so a track with nothing at or after start plays nothing.
void CMidiThread::preScan(const DeviceState& startState) {
  DeviceState songState = startState;
  const std::uint32_t start = request_.startTick;
  cursors_.assign(kTrackSlots, 0);
  editorTold_.assign(kTrackSlots, false);
  std::vector<bool> cursorSet(kTrackSlots, false);
  using Next = std::pair<std::uint32_t, int>;  // tick and Track of a Track's next Event
  std::priority_queue<Next, std::vector<Next>, std::greater<>> next;
  std::vector<int> index(kTrackSlots, 0);
  for (int slot = 0; slot < kTrackSlots; ++slot) {
    const Track& track = playTrack(slot);
    cursors_[slot] = track.lastIndex();
    // Only each track's first tick is queued. Each pop takes all of that track's events at that
    // tick, then queues the track's next tick.
    if (!track.empty()) next.push({track[0].tick, slot});
  }
  bool reachedStart = false;
  int walked = 0;
  while (!next.empty() && !abortPreScan_.load(std::memory_order_relaxed)) {
    // A long walk still passes on what MIDI input sends meanwhile.
    if (++walked % 256 == 0) output_.takeQueued(kSendNow);
    const auto [tick, slot] = next.top();
    next.pop();
    const Track& track = playTrack(slot);
    // The chase runs once, at the first group at or after start. Pairs order by slot on equal
    // ticks, so the mode-reset test looks at the lowest-numbered track's first event there.
    if (!reachedStart && tick >= start) {
      reachedStart = true;
      chaseAt(songState, IsModeReset(track[index[slot]]));
    }
    int& i = index[slot];
    for (; i < track.eventCount() && track[i].tick == tick; ++i) {
      const Event& event = track[i];
      if (tick >= start && !cursorSet[slot]) {
        // One before the first event at or after start, because playEvents always reads cursor +
        // 1.
        cursors_[slot] = i - 1;
        cursorSet[slot] = true;
      }
      if (tick < start) SimulateEvent(songState, event, settings_.powerOnMode);
      if (sampler_) sampler_->preScanEvent(event, slot, songState);
    }
    if (i < track.eventCount()) next.push({track[i].tick, slot});
  }
  // When no event lies at or after start, the chase still runs once with the full state, unless
  // the scan was aborted.
  if (!reachedStart && !abortPreScan_.load()) chaseAt(songState, false);
}

void CMidiThread::chaseAt(const DeviceState& songState, bool firstIsModeReset) {
  // A render has no device to spare: the sampler alone takes the song state, at once.
  const bool render = request_.kind == RunKind::Render;
  // Chasing follows the determine setting, but a render always chases, and with no delay between
  // messages.
  if (!settings_.determine && !render) return;
  if (firstIsModeReset) {
    ChaseSkippedForModeReset(output_);
    return;
  }
  // The stamp puts the chase's messages at the start tick's song time.
  output_.setPlayerStamp(song_.TickToMs(request_.startTick));
  Chase(songState, output_,
        {.delayMs = render ? 0 : settings_.detsenddelay,
         .tick = static_cast<std::int64_t>(request_.startTick),
         .abort = &abortPreScan_});
}

// The smallest tick among each track's event just past its cursor.
std::uint32_t CMidiThread::nextEventTick() const {
  std::uint32_t earliest = kNoTick;
  for (int slot = 0; slot < kTrackSlots; ++slot) {
    const Track& track = playTrack(slot);
    const int next = cursors_[slot] + 1;
    if (next < track.eventCount()) earliest = std::min(earliest, track[next].tick);
  }
  return earliest;
}

void CMidiThread::startClock(std::uint32_t tick) {
  // The clock starts at the tick's whole millisecond. Both port and sampler are given songZero,
  // but a virtual clock gives the sampler no signal, and songZeroNs_ stays 0 there.
  clock_.start(WholeMs(song_.TickToMs(tick)));
  if (output_.port()) output_.port()->beginRun(clock_.songZero());
  if (sampler_ && !clock_.isVirtual()) sampler_->startSignal(clock_.songZero());
  songZeroNs_.store(clock_.isVirtual() ? 0 : clock_.songZero().time_since_epoch().count());
}

// Maps a steady-clock moment to a song tick for other threads. With no real clock (songZeroNs_ 0)
// or during the count-in, it answers with currentTick_. The result is never below startTick.
std::uint32_t CMidiThread::tickAt(std::chrono::steady_clock::time_point moment) const {
  const std::int64_t zero = songZeroNs_.load();
  if (zero == 0 || countIn_.load()) return currentTick_.load();
  const std::chrono::duration<double, std::milli> songTime =
      moment - std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(zero));
  const std::int64_t tick = song_.MsToTick(songTime.count());
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(
      tick, request_.startTick, std::numeric_limits<std::uint32_t>::max()));
}

void CMidiThread::play() {
  // A range that ends where it starts (a start at or past the song's end) has nothing to play.
  if (request_.kind == RunKind::Play && currentTick_.load() >= request_.endTick) return;
  startClock(currentTick_.load());
  listener_->started(currentTick_.load());
  while (!stopRequest_.load()) {
    std::int64_t now = clock_.nowMs();
    int processed = 0;
    bool restarted = false;
    // Sends every tick whose whole millisecond has been reached, reading the clock again after
    // each one, so a late wake-up catches up before the next wait.
    while (!stopRequest_.load() && WholeMs(song_.TickToMs(currentTick_.load())) <= now) {
      if (!playTick(currentTick_.load())) {
        restarted = true;
        break;
      }
      ++processed;
      now = clock_.nowMs();
    }
    if (stopRequest_.load()) break;
    // Reports two per tick sent, capped at 18: 5 ticks give 10, and 12 ticks give 18.
    if (processed > 0) listener_->load(std::min(18, 2 * processed));
    // After the count-in the clock was restarted, so the loop reads it again instead of waiting.
    if (restarted) continue;
    const std::int64_t nextMs = WholeMs(song_.TickToMs(currentTick_.load()));
    // Everything before the next tick has been sent: the render makes the sound up to there.
    if (request_.kind == RunKind::Render && sampler_ &&
        !sampler_->renderUntil(static_cast<double>(nextMs))) {
      rangeEnded_ = true;
      break;
    }
    clock_.waitUntil(nextMs, stopRequest_);
  }
}

// A note-on followed by a velocity-0 note-on at the same tick: a zero-length click.
void CMidiThread::sendClick(int key, int velocity, std::uint32_t tick) {
  const auto status = static_cast<std::uint8_t>(EventType::NoteOn | kClickChannel);
  output_.SendEvent(status, static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(velocity),
                    kDefaultData3, true, tick, true);
  output_.SendEvent(status, static_cast<std::uint8_t>(key), 0, kDefaultData3, true, tick, true);
}

void CMidiThread::countInTick(std::uint32_t tick, const Mbt& position) {
  if (position.tick != 0) return;
  // Only on a beat's first tick; the measure's first beat is louder, 110 against 80.
  sendClick(kCountInKey, position.beat == 0 ? 110 : 80, tick);
  listener_->countInStep(position.beat);
}

bool CMidiThread::playTick(std::uint32_t tick) {
  const double songMs = song_.TickToMs(tick);
  output_.setPlayerStamp(songMs);
  // The stamp is set first, so what others queued goes out at this tick's song time.
  output_.takeQueued(songMs);
  // Loop ends at most once. This tick is still played, and stopRequest_ ends play's loop
  // afterwards.
  if (request_.kind == RunKind::Loop && tick >= request_.loopEndTick && !loopEndReached_) {
    loopEndReached_ = true;
    stopRequest_.store(true);
  }
  // Where the tick lies in its measure: the clicks and the position display go by beats.
  const Mbt position = song_.TickToMbt(tick);
  const bool onBeat = position.tick == 0;
  const bool firstBeat = position.beat == 0;
  if (countIn_.load()) {
    countInTick(tick, position);
    const std::uint32_t length = std::max<std::uint32_t>(countInMeasureLength_, 2);
    // The count-in ends when the offset into the counted measure reaches length - 2. Example: a
    // measure starting at 3840 and 1920 ticks long ends it at tick 5758. The minimum of 2 keeps
    // the modulo from dividing by zero and length - 2 from wrapping. Returning false makes play
    // restart on the new clock at startTick.
    if ((tick - countInMeasureStart_) % length == length - 2) {
      listener_->countInEnded();
      currentTick_.store(request_.startTick);
      countIn_.store(false);
      startClock(request_.startTick);
      return false;
    }
  } else {
    if (request_.kind == RunKind::Record && settings_.metronome && onBeat)
      sendClick(settings_.metronomeKey, firstBeat ? 120 : 90, tick);
    const TempoMap& tempo = song_.tempoMap;
    // The tempo index moves at most one entry per tick, and only on an exact tick match.
    if (tempoIndex_ + 1 < tempo.size() && tempo[tempoIndex_ + 1].bpm != 0.0 &&
        tempo[tempoIndex_ + 1].tick == tick) {
      ++tempoIndex_;
      listener_->tempoIndexChanged(static_cast<int>(tempoIndex_));
    }
    if (karaokeOpen_) listener_->karaokeTick(tick);
    // Offs due now go out before this tick's events, so a note struck again at the tick its
    // previous one ends is not cut short.
    noteOffs_.takeDue(tick, [&](int channel, int key) { sendNoteOff(channel, key, tick); });
    // playEvents runs only when some track has an event due, and the earliest next tick is worked
    // out again after it.
    if (nextEventTick_ <= tick) {
      playEvents(tick);
      nextEventTick_ = nextEventTick();
    }
  }
  const std::uint32_t next = tick + 1;
  currentTick_.store(next);
  listener_->position(next);
  if (request_.kind == RunKind::Preview) {
    // Once, on reaching the end; a range that starts at or past its end reaches it at once.
    if (!previewEndTold_ && next >= request_.endTick) {
      previewEndTold_ = true;
      listener_->previewEnded(request_.previewMode);
    }
    if (request_.previewMode == 1 && request_.previewInterval > 0 &&
        next % request_.previewInterval == 0)
      listener_->previewInterval(next);
  } else if ((request_.kind == RunKind::Play || request_.kind == RunKind::Render) &&
             next >= request_.endTick) {
    rangeEnded_ = true;
    stopRequest_.store(true);
  }
  if (!countIn_.load() && onBeat) listener_->beat(tick);
  return true;
}

void CMidiThread::playEvents(std::uint32_t tick) {
  for (int slot = 0; slot < kTrackSlots; ++slot) {
    const Track& track = playTrack(slot);
    const bool trackMuted = muted(slot);
    int& cursor = cursors_[slot];
    // Muted tracks still advance their cursor without sending, so unmuting resumes at the current
    // place.
    while (cursor + 1 < track.eventCount() && track[cursor + 1].tick <= tick) {
      ++cursor;
      if (trackMuted) continue;
      const Event& event = track[cursor];
      if (event.type() == EventType::NoteOn) {
        listener_->meter(event.channel(), event.data2);
        // The off is due at the event's tick plus its length, with a length of 0 counted as 1.
        noteOffs_.add(event.tick + std::max<std::uint32_t>(event.length, 1), event.channel(),
                      event.data1);
      } else if (event.type() == EventType::WaveOn && sampler_ &&
                 sampler_->isRouted(event.channel())) {
        const DeviceState& device = output_.device();
        const int channel = event.channel();
        // Velocity is scaled by controller entries 5 and 8 over 127 each, then halved or quartered
        // by the headroom setting. Example: velocity 100 with both entries at 127 and headroom 1
        // meters 50.
        double level = event.data2 * device.controllers[channel][5] / 127.0 *
                       device.controllers[channel][8] / 127.0;
        if (settings_.headroom == 1) level /= 2;
        if (settings_.headroom == 2) level /= 4;
        listener_->meter(channel, static_cast<int>(std::clamp(level, 0.0, 127.0)));
      }
      if (IsSendable(event)) send(event, tick);
      // The listener hears once per track per run, with the index of that track's first event
      // reached.
      if (!editorTold_[slot]) {
        editorTold_[slot] = true;
        listener_->eventPlayed(slot, cursor);
      }
    }
  }
}

void CMidiThread::send(const Event& event, std::uint32_t tick) {
  if (event.type() == EventType::Sysex)
    output_.SendSysex(event.sysexData(), tick, true);
  else
    output_.SendEvent(event.status, event.data1, event.data2, event.data3, true, tick, true);
}

void CMidiThread::sendNoteOff(int channel, int key, std::int64_t tick) {
  // The off is sent as a note-on with velocity 0.
  output_.SendEvent(static_cast<std::uint8_t>(EventType::NoteOn | channel),
                    static_cast<std::uint8_t>(key), 0, kDefaultData3, true, tick, true);
}

void CMidiThread::cleanUp() {
  if (recording_) {
    recording_->end();
    if (recording_->overflowed()) listener_->showMessage(kRecordBufferFull);
    // The recording is merged here only when the listener does not merge it itself.
    if (!listener_->mergesRecording()) {
      listener_->status("Reading buffer...");
      const std::size_t merged =
          MergeRecording(song_, request_.recordTrack, recording_->takeEvents());
      if (merged > 0) listener_->recordingMerged(merged);
      listener_->status("Ready.");
    }
  }
  output_.monitor().addLine("Closing Open NoteOns :");
  const std::int64_t tick = currentTick_.load();
  output_.setPlayerStamp(song_.TickToMs(tick));
  // Queued messages go out before the held notes are closed at the current tick.
  output_.takeQueued(song_.TickToMs(tick));
  noteOffs_.takeAll([&](int channel, int key) { sendNoteOff(channel, key, tick); });
  // The run has ended when its last messages have left, not merely been handed to the port.
  if (MidiOutputPort* port = output_.port()) port->waitUntilSent(kPortPatience);
  output_.monitor().addLine("END OF SEQUENCE");
  // The sampler learns whether the run reached its range end or was stopped.
  if (sampler_) sampler_->stopAudio(rangeEnded_);
}

}  // namespace davuvi
