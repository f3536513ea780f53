// The track view on the million-event, 16-track benchmark song, painted offscreen onto a
// 1920 x 1080 image as the screen would show it: the model's one pass after loading, a full
// repaint, a scroll step, and the recomputation after a quantize of one track. The reading of the
// song is timed beside them, since a window shows the song only after both.
//
// DAVUVI_BENCH_EVENTS sets the song's size (default 1000000).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "SmfGenerator.h"
#include "core/Prompter.h"
#include "core/Settings.h"
#include "edit/Quantize.h"
#include "song/ReadSong.h"
#include "song/Song.h"
#include "views/TrackViewModel.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include "app/trackview/TrackView.h"

namespace davuvi {
namespace {

class SilentPrompter final : public Prompter {
 public:
  void showMessage(std::string_view, std::string_view, Icon) override {}
  Answer ask(std::string_view, std::string_view, Buttons, Icon) override { return Answer::Ok; }
  std::optional<std::filesystem::path> chooseSavePath(std::string_view) override { return {}; }
};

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

void ReadInto(Song& song) {
  Settings settings;
  SilentPrompter prompter;
  ReadSongImage(song, Image(), {.quiet = true}, settings, prompter);
}

Song& BenchSong() {
  static const std::unique_ptr<Song> song = [] {
    auto read = std::make_unique<Song>();
    ReadInto(*read);
    return read;
  }();
  return *song;
}

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// What opening the file costs before the window can show it: reading and the model's one pass.
void BM_TrackViewReadAndCompute(benchmark::State& state) {
  for (auto _ : state) {
    Song song;
    ReadInto(song);
    TrackViewModel model;
    model.compute(song);
    benchmark::DoNotOptimize(model.measureCount());
  }
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_TrackViewReadAndCompute)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TrackViewModelCompute(benchmark::State& state) {
  const Song& song = BenchSong();
  for (auto _ : state) {
    TrackViewModel model;
    model.compute(song);
    benchmark::DoNotOptimize(model.measureCount());
  }
  state.counters["events"] = static_cast<double>(song.eventCount());
}
BENCHMARK(BM_TrackViewModelCompute)->Unit(benchmark::kMillisecond);

// A view of 1920 x 1080 on the song, scrolled into its middle.
struct ShownView {
  app::TrackView view;
  QImage image;
  ShownView() {
    view.resize(1920, 1080);
    view.setSong(&BenchSong());
    view.show();
    QApplication::processEvents();
    view.horizontalScrollBar()->setValue(static_cast<int>(view.model().measureCount() / 2));
    image = QImage(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  }
  void paint() {
    QPainter painter(&image);
    view.paintView(painter);
  }
};

void BM_TrackViewFullRepaint(benchmark::State& state) {
  ShownView shown;
  for (auto _ : state) shown.paint();
  state.counters["measures_shown"] = shown.view.currentLayout().visibleMeasures();
}
BENCHMARK(BM_TrackViewFullRepaint)->Unit(benchmark::kMillisecond);

void BM_TrackViewScrollStep(benchmark::State& state) {
  ShownView shown;
  QScrollBar* bar = shown.view.horizontalScrollBar();
  int direction = 1;
  for (auto _ : state) {
    if (bar->value() >= bar->maximum() || bar->value() <= bar->minimum()) direction = -direction;
    bar->setValue(bar->value() + direction);
    shown.paint();
  }
}
BENCHMARK(BM_TrackViewScrollStep)->Unit(benchmark::kMillisecond);

void BM_TrackViewRecomputeAfterQuantize(benchmark::State& state) {
  Song song;
  ReadInto(song);
  TrackViewModel model;
  model.compute(song);
  const int track = 5;
  const Selection selection{track, track, 0, model.measureCount()};
  QuantizeOptions options = DefaultQuantizeOptions(song.ticksPerQuarter);
  RunQuantize(song, selection, DefaultEditRange(song, selection), EventFilter{}, options);
  TrackSet tracks;
  tracks.set(track);
  for (auto _ : state) model.update(song, 0, tracks);
  state.counters["track_events"] = song.track(track).eventCount();
}
BENCHMARK(BM_TrackViewRecomputeAfterQuantize)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace davuvi

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
