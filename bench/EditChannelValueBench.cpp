// Channel change, Split channels, Insert/Delete Track, Volume, Controller value, Set controller
// events and Delete doubles over a generated song of about a million Events, each measured
// against a plain copy of the same Song taken in the same run (the copy itself is not timed in
// the operations' figures).
//
// DAVUVI_BENCH_EVENTS sets the song's size (default 1000000).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "SmfGenerator.h"
#include "core/Prompter.h"
#include "core/Settings.h"
#include "edit/ChannelChange.h"
#include "edit/ControllerValue.h"
#include "edit/DeleteDoubles.h"
#include "edit/SetControllerEvents.h"
#include "edit/SplitChannels.h"
#include "edit/TrackInsertDelete.h"
#include "edit/Volume.h"
#include "song/ReadSong.h"
#include "song/Song.h"

namespace davuvi {
namespace {

// Answers every question with "Yes, all".
class YesAllPrompter final : public Prompter {
 public:
  // Every prompt is dropped, every question answers YesAll and no save path is ever chosen, so
  // nothing waits for a user during a run.
  void showMessage(std::string_view, std::string_view, Icon) override {}
  Answer ask(std::string_view, std::string_view, Buttons, Icon) override { return Answer::YesAll; }
  std::optional<std::filesystem::path> chooseSavePath(std::string_view) override { return {}; }
};

// An unset variable, a non-numeric value (strtoull gives 0 for it) or 0 all fall back to the
// default of 1,000,000 Events.
std::size_t BenchmarkEvents() {
  if (const char* text = std::getenv("DAVUVI_BENCH_EVENTS")) {
    const unsigned long long events = std::strtoull(text, nullptr, 10);
    if (events > 0) return static_cast<std::size_t>(events);
  }
  return 1'000'000;
}

// The Song is built on the first call and then shared by every benchmark for the rest of the
// process; each benchmark copies it before editing, so none changes this one.
const Song& BenchSong() {
  static const std::unique_ptr<Song> song = [] {
    auto read = std::make_unique<Song>();
    Settings settings;
    YesAllPrompter prompter;
    ReadSongImage(*read, GenerateBenchmarkSmf(BenchmarkEvents()), ReadOptions{.quiet = true},
                  settings, prompter);
    return read;
  }();
  return *song;
}

// The whole song in track 0, as a format-0 file reads, for Split channels.
const Song& MergedSong() {
  // Every Event of every track is moved into one list, each track is emptied, and the list goes
  // back into track 0 in tick order; built once on first use from BenchSong.
  static const std::unique_ptr<Song> song = [] {
    auto merged = std::make_unique<Song>(BenchSong());
    std::vector<Event> all;
    for (Track& track : merged->tracks) {
      for (Event& event : track.mutableEvents()) all.push_back(std::move(event));
      track.clear();
    }
    // The sort is stable, so Events on the same tick keep their track order: lower tracks first,
    // then their order within each track.
    std::stable_sort(all.begin(), all.end(),
                     [](const Event& a, const Event& b) { return a.tick < b.tick; });
    for (Event& event : all) merged->track(0).append(std::move(event));
    return merged;
  }();
  return *song;
}

Selection WholeSong(const Song& song) {
  return *SelectAll(song);
}

EditRange WholeRange(const Song& song) {
  return DefaultEditRange(song, WholeSong(song));
}

// Times op on a fresh copy of the song in every iteration.
template <typename Op>
void RunOnCopies(benchmark::State& state, const Song& source, Op op) {
  for (auto _ : state) {
    state.PauseTiming();
    auto song = std::make_unique<Song>(source);
    state.ResumeTiming();
    op(*song);
    benchmark::ClobberMemory();
    state.PauseTiming();
    song.reset();
    state.ResumeTiming();
  }
  // Items are the source's Event count per iteration, so items per second compare directly with
  // BM_CopySong's figure.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(source.eventCount()));
}

// The reference: copying the Song once.
void BM_CopySong(benchmark::State& state) {
  const Song& source = BenchSong();
  for (auto _ : state) {
    // The copy is timed here and its destruction is not, matching what RunOnCopies leaves out of
    // the other figures.
    auto song = std::make_unique<Song>(source);
    benchmark::DoNotOptimize(song.get());
    state.PauseTiming();
    song.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(source.eventCount()));
}

void BM_ChannelChange(benchmark::State& state) {
  RunOnCopies(state, BenchSong(), [](Song& song) {
    RunChannelChange(song, WholeSong(song), WholeRange(song), {}, {0, 15}, nullptr);
  });
}

void BM_Volume(benchmark::State& state) {
  ValueOptions options;
  options.linear = true;
  options.relative = true;
  RunOnCopies(state, BenchSong(), [&](Song& song) {
    RunVolume(song, WholeSong(song), WholeRange(song), {}, options, nullptr);
  });
}

void BM_ControllerValue(benchmark::State& state) {
  ControllerValueOptions options;
  options.value.linear = true;
  RunOnCopies(state, BenchSong(), [&](Song& song) {
    RunControllerValue(song, WholeSong(song), WholeRange(song), {}, options, nullptr);
  });
}

// 100,000 new Events into the track that holds the most.
void BM_SetControllerEvents(benchmark::State& state) {
  const Song& source = BenchSong();
  // The first slot with the strictly highest Event count wins, so on a tie the lower slot is used.
  int busiest = 0;
  for (int slot = 0; slot < kTrackSlots; ++slot)
    if (source.track(slot).eventCount() > source.track(busiest).eventCount()) busiest = slot;
  SetEventsOptions options;
  options.count = kMaxSetEvents;
  RunOnCopies(state, source, [&](Song& song) {
    // The Selection names the busiest slot as both bounds, so only that one track receives the new
    // Events.
    RunSetControllerEvents(song, Selection{busiest, busiest, 0, 0}, WholeRange(song), options,
                           nullptr);
  });
}

void BM_DeleteDoubles(benchmark::State& state) {
  YesAllPrompter prompter;
  std::size_t deleted = 0;
  // deleted keeps the count from the last iteration; every iteration starts from an identical
  // copy, so each run reports the same number.
  RunOnCopies(state, BenchSong(), [&](Song& song) {
    deleted = static_cast<std::size_t>(
        RunDeleteDoubles(song, WholeSong(song), WholeRange(song), {}, prompter, nullptr).deleted);
  });
  state.counters["deleted"] = static_cast<double>(deleted);
}

void BM_SplitChannels(benchmark::State& state) {
  int tracks = 0;
  RunOnCopies(state, MergedSong(), [&](Song& song) {
    // When no plan can be made the copy is left as it is, and the timing then covers only the
    // planning.
    const Result<SplitPlan> plan =
        PlanSplitChannels(song, 0, {.drums = true, .sfx = true}, DeviceMode::GM);
    if (plan) RunSplitChannels(song, *plan, nullptr);
    // The counter reports the track count after the last iteration's split.
    tracks = song.trackCount();
  });
  state.counters["tracks"] = tracks;
}

void BM_InsertAndDeleteTrack(benchmark::State& state) {
  RunOnCopies(state, BenchSong(), [](Song& song) {
    // The Song is passed to the delete after the insert has run, so the delete's cost is measured
    // on a Song that already has the added track.
    RunInsertTrack(song, 0, nullptr);
    RunDeleteTrack(song, 0, nullptr);
  });
}

// Five fixed iterations per benchmark, as each one copies a Song of about a million Events.
BENCHMARK(BM_CopySong)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ChannelChange)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Volume)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ControllerValue)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SetControllerEvents)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DeleteDoubles)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SplitChannels)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_InsertAndDeleteTrack)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace davuvi
