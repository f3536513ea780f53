// Undo and clipboard benchmarks on the generated song of about a million Events, measured against
// a plain deep copy of the same Song taken in the same run.
//
// Aims: one undo level recorded and taken back again in under a second; a Paste of 100,000
// Events in under half a second; Copy, Cut, Delete and Insert over the whole Song in under a
// second each.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "SmfGenerator.h"
#include "core/Prompter.h"
#include "core/Settings.h"
#include "edit/Clipboard.h"
#include "edit/ClipboardMeasures.h"
#include "edit/ClipboardPaste.h"
#include "edit/UndoStack.h"
#include "song/ReadSong.h"
#include "song/Song.h"

namespace davuvi {
namespace {

class QuietPrompter final : public Prompter {
 public:
  void showMessage(std::string_view, std::string_view, Icon) override {}
  Answer ask(std::string_view, std::string_view, Buttons, Icon) override { return Answer::Ok; }
  std::optional<std::filesystem::path> chooseSavePath(std::string_view) override { return {}; }
};

const Song& BenchSong() {
  static const std::unique_ptr<Song> song = [] {
    auto read = std::make_unique<Song>();
    Settings settings;
    QuietPrompter prompter;
    ReadSongImage(*read, GenerateBenchmarkSmf(1'000'000), ReadOptions{.quiet = true}, settings,
                  prompter);
    return read;
  }();
  return *song;
}

Selection WholeSong() {
  return *SelectAll(BenchSong());
}

void SetEventCounter(benchmark::State& state, std::size_t events) {
  state.counters["events"] = static_cast<double>(events);
}

// The reference: a deep copy of every Event and payload.
void BM_UndoCopySongReference(benchmark::State& state) {
  for (auto _ : state) {
    Song copy = BenchSong();
    benchmark::DoNotOptimize(copy.tracks.data());
  }
  SetEventCounter(state, BenchSong().eventCount());
}

void BM_UndoRecordThenUndo(benchmark::State& state) {
  Song song = BenchSong();
  Settings settings;
  UndoStack undo(song, settings);
  for (auto _ : state) {
    undo.record_undo(kMoveLabel);
    if (!undo.undo()) state.SkipWithError("undo failed");
  }
  SetEventCounter(state, song.eventCount());
}

void BM_ClipboardCopy(benchmark::State& state) {
  const Selection all = WholeSong();
  const EditRange range = DefaultEditRange(BenchSong(), all);
  MidiClipboard clipboard;
  std::size_t copied = 0;
  for (auto _ : state) copied = RunCopy(BenchSong(), all, range, EventFilter{}, clipboard, nullptr);
  SetEventCounter(state, copied);
}

// A change of the Song is timed on a fresh copy each time.
template <typename Change>
void TimeOnCopies(benchmark::State& state, Change change) {
  for (auto _ : state) {
    state.PauseTiming();
    auto song = std::make_unique<Song>(BenchSong());
    state.ResumeTiming();
    change(*song);
    state.PauseTiming();
    song.reset();
    state.ResumeTiming();
  }
  SetEventCounter(state, BenchSong().eventCount());
}

void BM_ClipboardCut(benchmark::State& state) {
  const Selection all = WholeSong();
  MidiClipboard clipboard;
  TimeOnCopies(state, [&](Song& song) {
    RunCut(song, all, DefaultEditRange(song, all), EventFilter{}, &clipboard, nullptr);
  });
}

void BM_ClipboardDeleteMeasures(benchmark::State& state) {
  const Selection all = WholeSong();
  TimeOnCopies(state, [&](Song& song) { RunDeleteMeasures(song, all, nullptr); });
}

void BM_ClipboardInsertMeasures(benchmark::State& state) {
  const Selection all = WholeSong();
  TimeOnCopies(state, [&](Song& song) { RunInsertMeasures(song, all, nullptr); });
}

// 100,000 Events from the first measures of every track, pasted at the start of the Song, where
// every Event of the target tracks has to make room.
void BM_ClipboardPaste100k(benchmark::State& state) {
  Selection all = WholeSong();
  MidiClipboard clipboard;
  const Song& source = BenchSong();
  Measure lastMeasure = all.firstMeasure;
  while (true) {
    all.lastMeasure = lastMeasure;
    RunCopy(source, all, DefaultEditRange(source, all), EventFilter{}, clipboard, nullptr);
    std::size_t held = 0;
    for (const EventArray& slot : clipboard.slots) held += slot.size();
    if (held >= 100'000) break;
    ++lastMeasure;
  }
  std::size_t pasted = 0;
  TimeOnCopies(state, [&](Song& song) {
    pasted =
        RunPaste(song, clipboard, PasteTarget{std::nullopt, all.firstTrack, 0}, nullptr).pasted;
  });
  SetEventCounter(state, pasted);
}

BENCHMARK(BM_UndoCopySongReference)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UndoRecordThenUndo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClipboardCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClipboardCut)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClipboardDeleteMeasures)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClipboardInsertMeasures)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClipboardPaste100k)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace davuvi
