/*
 * RecordSession gathers input Events under mutex_ into a buffer capped at kRecordCapacity,
 * stamping ticks through the clock_ callbacks. A note release only fills in the length of the open
 * note it matches. takeEvents hands the buffer over. HandleMidiInput turns a raw channel message
 * into the internal form, applies the cursor channel, split and octave shifts, records it and then
 * posts it to the output. MergeRecording inserts the recorded Events into a Track in sorted order.
 */
#include "playback/Recording.h"

#include <algorithm>
#include <utility>

#include "core/Settings.h"
#include "playback/EventOutput.h"
#include "song/Song.h"

namespace davuvi {

// Reserving the full capacity means appends up to kRecordCapacity never reallocate. recording_ is
// set last, once the buffer is ready.
void RecordSession::begin() {
  std::lock_guard lock(mutex_);
  buffer_.clear();
  buffer_.reserve(kRecordCapacity);
  openNotes_.clear();
  overflow_.store(false);
  recording_.store(true);
}

std::uint32_t RecordSession::stampTick(std::chrono::steady_clock::time_point arrival) const {
  // During count-in every input is stamped at the start tick. A default arrival means no arrival
  // time, so the current tick is used instead.
  if (clock_.countingIn && clock_.countingIn()) return clock_.startTick ? clock_.startTick() : 0;
  if (arrival != std::chrono::steady_clock::time_point{} && clock_.tickAt)
    return clock_.tickAt(arrival);
  return clock_.currentTick ? clock_.currentTick() : 0;
}

void RecordSession::append(Event event) {
  buffer_.push_back(std::move(event));
  // exchange makes requestStop fire only once, when the buffer first fills.
  if (buffer_.size() >= kRecordCapacity && !overflow_.exchange(true) && clock_.requestStop)
    clock_.requestStop();
}

void RecordSession::recordInput(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                                std::uint8_t data3, std::chrono::steady_clock::time_point arrival) {
  std::lock_guard lock(mutex_);
  // Once the buffer is full, further input is dropped.
  if (!recording_.load() || buffer_.size() >= kRecordCapacity) return;
  const int channel = status & 0x0F;
  const std::uint32_t tick = stampTick(arrival);
  if (TypeOf(status) == EventType::NoteOn && data2 == 0) {
    // A release gives its note the length; nothing is stored for the release itself.
    const auto open = std::find_if(openNotes_.begin(), openNotes_.end(), [&](const OpenNote& n) {
      return n.channel == channel && n.key == data1;
    });
    // A release with no matching open note, such as a key held before recording began, is ignored.
    if (open == openNotes_.end()) return;
    Event& note = buffer_[open->index];
    const bool countingIn = clock_.countingIn && clock_.countingIn();
    // A note at tick 480 released at tick 720 gets length 240. A release stamped before its note
    // gives 0, and a release during count-in gets the fixed count-in length.
    note.length = countingIn ? kCountInNoteLength : tick - std::min(tick, note.tick);
    openNotes_.erase(open);
    return;
  }
  // The index is taken before the append, so it is the position where the note lands.
  if (TypeOf(status) == EventType::NoteOn) openNotes_.push_back({channel, data1, buffer_.size()});
  Event event = MakeChannelEvent(tick, status, data1, data2, kOtherEventLength);
  event.data3 = data3;
  append(std::move(event));
}

void RecordSession::recordEmptyLyric() {
  std::lock_guard lock(mutex_);
  if (!recording_.load() || buffer_.size() >= kRecordCapacity) return;
  // With no arrival time, the lyric is stamped at the current tick, or at the start tick during
  // count-in.
  append(MakeTextEvent(stampTick(), EventType::Lyric, ""));
}

std::vector<Event> RecordSession::takeEvents() {
  std::lock_guard lock(mutex_);
  openNotes_.clear();
  // The buffer is left empty for the next session.
  return std::exchange(buffer_, {});
}

InputSettings InputSettingsFrom(const Settings& settings, std::string_view label) {
  InputSettings input;
  int channel = 0;
  // Any non-digit drives the value to -100 or lower, and later digits keep it negative. So "10"
  // gives channel 9, while "1a" or an empty label gives -1.
  for (char c : label) channel = c >= '0' && c <= '9' ? channel * 10 + (c - '0') : -100;
  input.cursorChannel = !label.empty() && channel >= 1 && channel <= 16 ? channel - 1 : -1;
  input.midiThru = settings.general.midithru;
  input.split = settings.general.routeyn;
  input.splitKey = settings.general.splitkey;
  input.splitChannel = settings.general.splitchannel;
  input.shiftFront = settings.general.shiftfrontyn;
  input.shiftFrontOctaves = settings.general.shiftfrontoct;
  input.shiftBeyond = settings.general.shiftbeyondyn;
  input.shiftBeyondOctaves = settings.general.shiftbeyondoct;
  return input;
}

void HandleMidiInput(std::span<const std::uint8_t> message, EventOutput& output,
                     const InputSettings& settings, bool recording,
                     std::chrono::steady_clock::time_point arrival) {
  // Only channel voice status bytes, 0x80 to 0xEF, are handled; system messages and bare data
  // bytes are dropped.
  if (message.empty() || message[0] < 0x80 || message[0] > 0xEF) return;
  int type = message[0] & 0xF0;
  int channel = settings.cursorChannel >= 0 ? settings.cursorChannel : message[0] & 0x0F;
  int data1 = message.size() > 1 ? message[1] : 0;
  int data2 = message.size() > 2 ? message[2] : 0;
  if (type == 0xB0) {
    // Controller numbers become controller indexes, and a number without one drops the message.
    data1 = ControllerIndexOfNumber(static_cast<std::uint8_t>(data1));
    if (data1 == kNoIndex) return;
  }
  // A Note Off becomes a NoteOn with velocity 0, the form the recorder treats as a release.
  if (type == 0x80) {
    type = EventType::NoteOn;
    data2 = 0;
  }
  if (type == EventType::NoteOn && settings.split) {
    // With split key 60 and a one-octave shift beyond it, key 64 goes to the split channel as key
    // 76. Every result is clamped to 0..127.
    const bool beyond = data1 >= settings.splitKey;
    if (beyond) channel = std::clamp(settings.splitChannel, 0, 15);
    if (beyond ? settings.shiftBeyond : settings.shiftFront)
      data1 += 12 * (beyond ? settings.shiftBeyondOctaves : settings.shiftFrontOctaves);
    data1 = std::clamp(data1, 0, 127);
  }
  const auto status = static_cast<std::uint8_t>(type | channel);
  // Stored before anything else happens to it.
  if (InputRecorder* recorder = output.recorder();
      recording && recorder != nullptr && recorder->isRecording())
    recorder->recordInput(status, static_cast<std::uint8_t>(data1),
                          static_cast<std::uint8_t>(data2), kDefaultData3, arrival);
  // Posted after recording, with midiThru deciding whether it is sent on.
  output.PostEvent(OutputParty::MidiInput, status, static_cast<std::uint8_t>(data1),
                   static_cast<std::uint8_t>(data2), kDefaultData3, settings.midiThru);
}

std::size_t MergeRecording(Song& song, int track, std::vector<Event> recorded) {
  Track& target = song.track(track);
  // Each Event is inserted in sorted order. The moved-from elements stay in the vector, so its
  // size still counts every Event inserted.
  for (Event& event : recorded) target.insertSorted(std::move(event));
  return recorded.size();
}

}  // namespace davuvi
