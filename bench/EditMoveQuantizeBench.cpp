// Quantize, Move, Notelength and Pitch over a whole Song of a million Events (16 tracks, or all
// in one), measured beside the one-Event-at-a-time way of moving Events on a smaller track, whose
// cost grows with the square of the track's length.
//
// DAVUVI_BENCH_EVENTS sets the song's size (default 1000000).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "edit/Move.h"
#include "edit/Notelength.h"
#include "edit/Pitch.h"
#include "edit/Quantize.h"
#include "song/Song.h"

namespace davuvi {
namespace {

// Unset, non-numeric or zero values give the default of 1,000,000 Events.
std::size_t BenchmarkEvents() {
  if (const char* text = std::getenv("DAVUVI_BENCH_EVENTS")) {
    const unsigned long long events = std::strtoull(text, nullptr, 10);
    if (events > 0) return static_cast<std::size_t>(events);
  }
  return 1'000'000;
}

// A played-in song: notes and controllers about every 30 ticks, a few ticks off the grid.
std::unique_ptr<Song> MakeSong(std::size_t events, int tracks) {
  auto song = std::make_unique<Song>();
  std::mt19937 random(1234);
  std::uniform_int_distribution<int> jitter(0, 14);
  std::uniform_int_distribution<int> kind(0, 9);
  // The count is divided with truncation: 1,000,000 Events give 62,500 per track for 16 tracks; a
  // remainder is dropped.
  const std::size_t perTrack = events / static_cast<std::size_t>(tracks);
  for (int slot = 0; slot < tracks; ++slot) {
    Track& track = song->track(slot);
    track.reserve(perTrack);
    for (std::size_t i = 0; i < perTrack; ++i) {
      const auto tick =
          static_cast<std::uint32_t>(30 * i + 8 + static_cast<std::size_t>(jitter(random)));
      const int channel = slot % 16;
      const int which = kind(random);
      // which 0..6 gives keys 36, 43, ... 78 at velocity 100, with a further jitter draw of 20..34
      // as the last argument.
      if (which < 7)
        track.append(MakeChannelEvent(tick, static_cast<std::uint8_t>(EventType::NoteOn | channel),
                                      static_cast<std::uint8_t>(36 + which * 7), 100,
                                      static_cast<std::uint32_t>(20 + jitter(random))));
      else
        track.append(MakeChannelEvent(tick,
                                      static_cast<std::uint8_t>(EventType::ContrChg | channel), 7,
                                      static_cast<std::uint8_t>(which * 10)));
    }
  }
  return song;
}

// Both prototypes are built on the first call, whichever count is asked for, and kept for the
// process.
const Song& Prototype(int tracks) {
  static const std::unique_ptr<Song> one = MakeSong(BenchmarkEvents(), 1);
  static const std::unique_ptr<Song> sixteen = MakeSong(BenchmarkEvents(), 16);
  return tracks == 1 ? *one : *sixteen;
}

// One range from tick 0 to 0xFFFFFFFE, given to every run below in place of a range taken from the
// Song.
constexpr EditRange kWholeSong{0, 0xFFFFFFFE};

template <typename Run>
void RunOnFreshCopies(benchmark::State& state, Run run) {
  // range(0) is the track count, 16 or 1, and the Selection spans tracks 0 to that count minus
  // one.
  const int tracks = static_cast<int>(state.range(0));
  const Selection selection{0, tracks - 1, 0, 0};
  for (auto _ : state) {
    state.PauseTiming();
    auto song = std::make_unique<Song>(Prototype(tracks));
    state.ResumeTiming();
    benchmark::DoNotOptimize(run(*song, selection));
    state.PauseTiming();
    song.reset();
    state.ResumeTiming();
  }
  // Items count BenchmarkEvents, not the Events actually built, so a size that does not divide by
  // 16 reports slightly more than the 16-track song holds.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(BenchmarkEvents()));
}

void BM_Quantize(benchmark::State& state) {
  QuantizeOptions options = DefaultQuantizeOptions(120);
  options.onlyNotesAndText = false;
  RunOnFreshCopies(state, [&](Song& song, const Selection& selection) {
    return RunQuantize(song, selection, kWholeSong, EventFilter{}, options);
  });
}
void BM_MoveRight(benchmark::State& state) {
  RunOnFreshCopies(state, [](Song& song, const Selection& selection) {
    return RunMove(song, selection, kWholeSong, EventFilter{}, MoveOptions{120});
  });
}
void BM_MoveLeft(benchmark::State& state) {
  RunOnFreshCopies(state, [](Song& song, const Selection& selection) {
    // A move of -3 ticks never drives a tick below zero here, as every generated Event sits at
    // tick 8 or later.
    return RunMove(song, selection, kWholeSong, EventFilter{}, MoveOptions{-3});
  });
}
void BM_Notelength(benchmark::State& state) {
  RunOnFreshCopies(state, [](Song& song, const Selection& selection) {
    return RunNotelength(song, selection, kWholeSong, EventFilter{}, NotelengthOptions{"60"});
  });
}
void BM_Pitch(benchmark::State& state) {
  RunOnFreshCopies(state, [](Song& song, const Selection& selection) {
    return RunPitch(song, selection, kWholeSong, EventFilter{},
                    PitchOptions{12, false, "E5", "E5"});
  });
}
BENCHMARK(BM_Quantize)->Arg(16)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveRight)->Arg(16)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveLeft)->Arg(16)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Notelength)->Arg(16)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pitch)->Arg(16)->Arg(1)->Unit(benchmark::kMillisecond);

// The reference: Move on one track of state.range(0) Events, each Event taken out of the array
// and inserted again behind the Events at its target, against the one-pass run on the same track.
void BM_MoveOneAtATimeReference(benchmark::State& state) {
  // Each unmoved Event is erased, shifted by 120 ticks and inserted after every Event already on
  // its new tick. The moved flags travel with their Events, so an Event is moved only once, and
  // the loop ends when every flag is set. Index does not advance after a move, since erasing
  // slides the next Event into the same slot. Each erase and insert shifts the rest of the array,
  // so the work grows with the square of the size.
  const auto events = static_cast<std::size_t>(state.range(0));
  const std::unique_ptr<Song> prototype = MakeSong(events, 1);
  for (auto _ : state) {
    state.PauseTiming();
    // Copying the Events and building the flags are outside the timing; the array's destruction at
    // the end of each iteration is timed.
    EventArray array = prototype->track(0).events();
    std::vector<bool> moved(array.size());
    state.ResumeTiming();
    std::size_t index = 0;
    while (index < array.size()) {
      if (!moved[index]) {
        Event taken = std::move(array[index]);
        array.erase(array.begin() + static_cast<std::ptrdiff_t>(index));
        moved.erase(moved.begin() + static_cast<std::ptrdiff_t>(index));
        taken.tick += 120;
        const auto at = std::upper_bound(
            array.begin(), array.end(), taken.tick,
            [](std::uint32_t tick, const Event& other) { return tick < other.tick; });
        moved.insert(moved.begin() + (at - array.begin()), true);
        array.insert(at, std::move(taken));
        continue;
      }
      ++index;
    }
    benchmark::DoNotOptimize(array.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(events));
}
void BM_MoveOnePass(benchmark::State& state) {
  const auto events = static_cast<std::size_t>(state.range(0));
  // Each run builds its own one-track song of range(0) Events outside the loop; the copy is made
  // with timing paused, while its destruction at the end of each iteration is timed.
  const std::unique_ptr<Song> prototype = MakeSong(events, 1);
  for (auto _ : state) {
    state.PauseTiming();
    auto song = std::make_unique<Song>(*prototype);
    state.ResumeTiming();
    benchmark::DoNotOptimize(
        RunMove(*song, Selection{0, 0, 0, 0}, kWholeSong, EventFilter{}, MoveOptions{120}));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(events));
}
// The two sizes differ by four times, so the reference's time should rise about sixteen-fold and
// the one-pass time about four-fold.
BENCHMARK(BM_MoveOneAtATimeReference)->Arg(5'000)->Arg(20'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveOnePass)->Arg(5'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace davuvi
