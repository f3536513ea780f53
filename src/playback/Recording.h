#pragma once
// MIDI recording: what arrives from the MIDI input device while a recording runs is stamped with
// the player's tick and kept in a record buffer; at Stop the buffer goes into the cursor Track.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

#include "playback/OutputObserver.h"
#include "song/Event.h"

namespace davuvi {

class EventOutput;
class Song;
struct Settings;

inline constexpr std::size_t kRecordCapacity = 10000;
inline constexpr std::string_view kRecordBufferFull = "Record buffer full.\nRecording stopped !";
// The length a recorded note gets when it is released during the count-in.
inline constexpr std::uint32_t kCountInNoteLength = 60;

// Where the player stands, as recording needs it.
struct RecordClock {
  std::function<std::uint32_t()> currentTick{};
  std::function<bool()> countingIn{};
  std::function<std::uint32_t()> startTick{};  // what input is stamped with during the count-in
  // The tick at which a message arrived, where the player can tell it from its clock; input is
  // then stamped with its arrival rather than with the moment it was handled.
  std::function<std::uint32_t(std::chrono::steady_clock::time_point)> tickAt{};
  std::function<void()> requestStop{};  // the buffer is full
};

class RecordSession final : public InputRecorder {
 public:
  explicit RecordSession(RecordClock clock) : clock_(std::move(clock)) {}

  // Empties the buffer and the open notes and starts recording.
  void begin();
  void end() { recording_.store(false); }
  bool isRecording() const override { return recording_.load(); }
  bool overflowed() const { return overflow_.load(); }

  // Stores a message from MIDI input (the internal type code with its channel).
  void recordInput(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, std::uint8_t data3,
                   std::chrono::steady_clock::time_point arrival) override;
  // Ctrl+W: an empty Lyric at the current tick.
  void recordEmptyLyric();

  // The buffer, in the order the Events came; read once recording has ended.
  std::vector<Event> takeEvents();

 private:
  struct OpenNote {
    int channel;
    int key;
    std::size_t index;
  };
  std::uint32_t stampTick(std::chrono::steady_clock::time_point arrival = {}) const;
  void append(Event event);

  RecordClock clock_;
  std::atomic<bool> recording_{false};
  std::atomic<bool> overflow_{false};
  std::mutex mutex_;
  std::vector<Event> buffer_;
  std::vector<OpenNote> openNotes_;
};

// How MIDI input is taken in: the keyboard split, the channel it is moved to, MIDI Thru.
struct InputSettings {
  int cursorChannel = -1;  // the cursor Track's channel 0..15, or -1 when its label is none
  bool midiThru = true;
  bool split = false;
  int splitKey = 64;
  int splitChannel = 2;
  bool shiftFront = false;
  int shiftFrontOctaves = 0;
  bool shiftBeyond = false;
  int shiftBeyondOctaves = 0;
};
InputSettings InputSettingsFrom(const Settings& settings, std::string_view cursorChannelLabel);

// One message from the MIDI input device: re-channelled, its controller renumbered, split and
// shifted, then recorded while recording runs (stamped with the tick of its arrival, when the
// device tells it) and sent through the output (heard with MIDI Thru).
void HandleMidiInput(std::span<const std::uint8_t> message, EventOutput& output,
                     const InputSettings& settings, bool recording,
                     std::chrono::steady_clock::time_point arrival = {});

// Puts recorded Events into a Track, each behind the Events at or before its tick; gives how many.
std::size_t MergeRecording(Song& song, int track, std::vector<Event> recorded);

}  // namespace davuvi
