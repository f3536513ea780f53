// Reader and writer benchmarks on one generated song of about a million Events, measured against a
// plain checksum pass over the same bytes so that their cost reads as a ratio taken in one run.
//
// DAVUVI_BENCH_EVENTS sets the song's size (default 1000000), e.g. for a profiler run on a
// smaller file.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <fstream>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SmfGenerator.h"
#include "core/Prompter.h"
#include "core/Settings.h"
#include "song/ReadSong.h"
#include "song/Song.h"
#include "song/WriteSong.h"

namespace davuvi {
namespace {

class SilentPrompter final : public Prompter {
 public:
  void showMessage(std::string_view, std::string_view, Icon) override {}
  Answer ask(std::string_view, std::string_view, Buttons, Icon) override { return Answer::Ok; }
  std::optional<std::filesystem::path> chooseSavePath(std::string_view) override { return {}; }
};

constexpr ReadOptions kQuiet{.quiet = true};

std::size_t BenchmarkEvents() {
  if (const char* text = std::getenv("DAVUVI_BENCH_EVENTS")) {
    const unsigned long long events = std::strtoull(text, nullptr, 10);
    if (events > 0) return static_cast<std::size_t>(events);
  }
  return 1'000'000;
}

const std::vector<std::uint8_t>& Image() {
  static const std::vector<std::uint8_t> image = GenerateBenchmarkSmf(BenchmarkEvents());
  return image;
}

// The Song read from the image, for the writer benchmarks.
const Song& ImageSong() {
  static const std::unique_ptr<Song> song = [] {
    auto read = std::make_unique<Song>();
    Settings settings;
    SilentPrompter prompter;
    ReadSongImage(*read, Image(), kQuiet, settings, prompter);
    return read;
  }();
  return *song;
}

struct SongMemory {
  std::size_t events = 0;
  std::size_t arrayBytes = 0;    // the Event arrays as allocated
  std::size_t payloadBytes = 0;  // texts and Sysex data
};

SongMemory MemoryOf(const Song& song) {
  SongMemory memory;
  for (const Track& track : song.tracks) {
    memory.events += track.events().size();
    memory.arrayBytes += track.events().capacity() * sizeof(Event);
    for (const Event& event : track.events()) memory.payloadBytes += event.payload.size();
  }
  return memory;
}

void SetReadCounters(benchmark::State& state, const Song& song) {
  const SongMemory memory = MemoryOf(song);
  const auto events = static_cast<double>(std::max<std::size_t>(memory.events, 1));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(memory.events));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Image().size()));
  state.counters["bytes_per_event"] =
      static_cast<double>(memory.arrayBytes + memory.payloadBytes) / events;
  state.counters["array_bytes_per_event"] = static_cast<double>(memory.arrayBytes) / events;
}

// The reference: one plain pass over every byte of the file image.
void BM_ChecksumPass(benchmark::State& state) {
  const std::vector<std::uint8_t>& image = Image();
  for (auto _ : state) {
    // The plainest pass over the bytes: their sum, which the compiler vectorises.
    std::uint64_t sum = 0;
    for (const std::uint8_t byte : image) sum += byte;
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(image.size()));
}

// Reading into the one Song the program keeps: the reader empties it first.
void BM_ReadSong(benchmark::State& state) {
  const std::vector<std::uint8_t>& image = Image();
  Settings settings;
  SilentPrompter prompter;
  auto song = std::make_unique<Song>();
  for (auto _ : state) {
    const ReadResult result = ReadSongImage(*song, image, kQuiet, settings, prompter);
    benchmark::DoNotOptimize(result.ok);
    benchmark::ClobberMemory();
  }
  SetReadCounters(state, *song);
}

// Resident memory of the process, in bytes.
std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t total = 0;
  std::size_t resident = 0;
  statm >> total >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// The same into a new Song each time (its construction and destruction included).
void BM_ReadSongFreshSong(benchmark::State& state) {
  const std::vector<std::uint8_t>& image = Image();
  Settings settings;
  SilentPrompter prompter;
  {
    // What the process really holds for a read Song, huge pages and all.
    const std::size_t before = ResidentBytes();
    auto song = std::make_unique<Song>();
    ReadSongImage(*song, image, kQuiet, settings, prompter);
    state.counters["resident_bytes_per_event"] =
        static_cast<double>(ResidentBytes() - before) / static_cast<double>(song->eventCount());
  }
  for (auto _ : state) {
    auto song = std::make_unique<Song>();
    const ReadResult result = ReadSongImage(*song, image, kQuiet, settings, prompter);
    benchmark::DoNotOptimize(result.ok);
    benchmark::ClobberMemory();
  }
  SetReadCounters(state, ImageSong());
}

// The in-memory writer: the whole file image of the Song.
void BM_WriteSong(benchmark::State& state) {
  const Song& song = ImageSong();
  std::size_t size = 0;
  for (auto _ : state) {
    const std::vector<std::uint8_t> bytes = EncodeSong(song);
    benchmark::DoNotOptimize(bytes.data());
    size = bytes.size();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(song.eventCount()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

// Saving to a file: encoding, writing a temporary file, fsync and rename.
void BM_WriteSongFile(benchmark::State& state) {
  const Song& song = ImageSong();
  SilentPrompter prompter;
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("davuvi_bench_write_" + std::to_string(::getpid()) + ".mid");
  for (auto _ : state) {
    if (!WriteSong(song, path, prompter)) {
      state.SkipWithError("WriteSong failed");
      break;
    }
  }
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  std::filesystem::remove(path, error);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(song.eventCount()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(error ? 0 : size));
}

BENCHMARK(BM_ChecksumPass)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadSong)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadSongFreshSong)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteSong)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteSongFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The console output, plus the real time per iteration of every benchmark (the median when
// repetitions are asked for) for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const double seconds =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      const std::string& name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") medians_[name] = seconds;
      } else {
        single_[name] = seconds;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Seconds per iteration; 0 when the benchmark did not run.
  double Seconds(const std::string& name) const {
    if (const auto median = medians_.find(name); median != medians_.end()) return median->second;
    if (const auto single = single_.find(name); single != single_.end()) return single->second;
    return 0.0;
  }

  void PrintRatios() const {
    const double checksum = Seconds("BM_ChecksumPass");
    const double read = Seconds("BM_ReadSong");
    const double fresh = Seconds("BM_ReadSongFreshSong");
    const double write = Seconds("BM_WriteSong");
    const double file = Seconds("BM_WriteSongFile");
    std::printf("\n%zu bytes, %zu Events:", Image().size(), ImageSong().eventCount());
    if (checksum > 0 && read > 0) std::printf("  ReadSong/ChecksumPass = %.1f", read / checksum);
    if (read > 0 && write > 0) std::printf("  WriteSong/ReadSong = %.2f", write / read);
    if (read > 0 && fresh > 0) std::printf("  ReadSongFreshSong/ReadSong = %.2f", fresh / read);
    if (write > 0 && file > 0) std::printf("  WriteSongFile/WriteSong = %.2f", file / write);
    std::printf("\n");
  }

 private:
  std::map<std::string, double> medians_;
  std::map<std::string, double> single_;
};

}  // namespace
}  // namespace davuvi

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  davuvi::RatioReporter reporter(isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_Color
                                                        : benchmark::ConsoleReporter::OO_None);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
