// The wave editor on a ten-minute stereo file (106 MB), warm cache: opening it with its overview,
// and deleting, inserting and changing the volume of the minute from 4:00 to 5:00 in place, undo
// file included. Each change is undone between runs, untimed.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/Prompter.h"
#include "sampler/WavFormat.h"
#include "waveeditor/WaveDocument.h"

namespace davuvi {
namespace {

namespace fs = std::filesystem;

// The byte count of sixty seconds at kOutputBytesPerSecond, used both as a length of sample data
// and as an offset past the header.
constexpr std::uint32_t kMinute = 60 * kOutputBytesPerSecond;

class QuietPrompter final : public Prompter {
 public:
  void showMessage(std::string_view, std::string_view, Icon) override {}
  // Every question is answered Yes, so no prompt stops an open or an edit during a timed run.
  Answer ask(std::string_view, std::string_view, Buttons, Icon) override { return Answer::Yes; }
  std::optional<fs::path> chooseSavePath(std::string_view) override { return std::nullopt; }
};

// The file, written once per run of the program.
const fs::path& TenMinutes() {
  // The lambda runs only on the first call, so the file is written once and later calls, including
  // the one in the exit handler, get the same path.
  static const fs::path path = [] {
    std::string pattern = (fs::temp_directory_path() / "davuvi-wave-bench-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the string in place, so pattern becomes the new directory's
    // name; without it no benchmark has a file, so the run aborts.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    const fs::path file = fs::path(pattern) / "ten.wav";
    const std::uint32_t length = 10 * kMinute;
    const auto header = EncodeWavHeader(MakeWavHeader(2, length));
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header.data()), header.size());
    std::vector<std::int16_t> block(1 << 16);
    // done counts bytes and each pass writes 65,536 samples of 2 bytes, so it advances by 131,072.
    for (std::uint32_t done = 0; done < length; done += 2 * (1u << 16)) {
      // done / 2 + i is the sample index, giving a value from -15000 to 14999; index 1, for
      // example, gives 7919 - 15000 = -7081.
      for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::int16_t>((done / 2 + i) * 7919 % 30000) - 15000;
      out.write(reinterpret_cast<const char*>(block.data()), block.size() * 2);
    }
    // Removing the whole directory also removes ten.wav.
    std::atexit([] { fs::remove_all(TenMinutes().parent_path()); });
    return file;
  }();
  return path;
}

struct Editor {
  WaveTempFolder temp;
  QuietPrompter prompter;
  SilentProgress progress;
  // Members are built in declaration order, so temp, prompter and progress exist before services
  // refers to them, and services exists before the document opens.
  WaveEditorServices services{SystemWaveFiles(), temp, prompter, progress};
  std::unique_ptr<WaveDocument> document = WaveDocument::Open(TenMinutes(), services);
  WaveCopyBuffer buffer{SystemWaveFiles(), temp.file(kCopyBufferName)};
  // Offsets count file bytes, so the 44-byte header comes first: 4:00 is at 44 + 4 * kMinute.
  void selectFourToFive() { document->select(44 + 4 * kMinute, 44 + 5 * kMinute); }
};

void BM_WaveOpenWithOverview(benchmark::State& state) {
  // Writing the file here keeps it outside the timed loop.
  TenMinutes();
  for (auto _ : state) {
    Editor editor;
    benchmark::DoNotOptimize(editor.document->overview().values().data());
  }
}
BENCHMARK(BM_WaveOpenWithOverview)->Unit(benchmark::kMillisecond);

// op changes the file; it is undone after each run, untimed.
template <class Op>
void Change(benchmark::State& state, Op op) {
  // One Editor serves all iterations; the untimed undo restores the file before the next run.
  Editor editor;
  for (auto _ : state) {
    if (op(editor) != WaveOutcome::Done) state.SkipWithError("the operation failed");
    state.PauseTiming();
    if (editor.document->undo() != WaveOutcome::Done) state.SkipWithError("undo failed");
    state.ResumeTiming();
  }
}

void BM_WaveDeleteOneMinute(benchmark::State& state) {
  Change(state, [](Editor& editor) {
    editor.selectFourToFive();
    return editor.document->deleteSelection();
  });
}
BENCHMARK(BM_WaveDeleteOneMinute)->Unit(benchmark::kMillisecond);

void BM_WaveInsertOneMinute(benchmark::State& state) {
  Change(state, [](Editor& editor) {
    // The buffer is filled only in the first iteration, so only that run's time includes the copy.
    if (editor.buffer.empty()) {
      editor.selectFourToFive();
      (void)editor.document->copy(editor.buffer);
    }
    // With the cursor at 4:00, the copied minute goes in just before the minute it came from.
    editor.document->setCursor(44 + 4 * kMinute);
    return editor.document->insert(editor.buffer);
  });
}
BENCHMARK(BM_WaveInsertOneMinute)->Unit(benchmark::kMillisecond);

void BM_WaveVolumeOneMinute(benchmark::State& state) {
  Change(state, [](Editor& editor) {
    editor.selectFourToFive();
    return editor.document->changeVolume(30);
  });
}
BENCHMARK(BM_WaveVolumeOneMinute)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace davuvi
