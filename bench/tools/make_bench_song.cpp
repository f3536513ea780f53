// davuvi_make_bench_song OUT.mid [EVENTS [SEED]]: writes the benchmark song to a file, e.g. for
// timing the command-line tool on it.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "SmfGenerator.h"

namespace {

// Only a string that is wholly digits and not zero passes: "12x" stops at x, "" leaves end at
// text, and "0" fails value > 0.
bool ParseCount(const char* text, unsigned long long& value) {
  char* end = nullptr;
  value = std::strtoull(text, &end, 10);
  return end != text && *end == '\0' && value > 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Anything from one to three arguments is accepted; "--help" in the OUT position prints the
  // usage instead.
  if (argc < 2 || argc > 4 || std::string_view(argv[1]) == "--help") {
    std::fprintf(stderr,
                 "usage: %s OUT.mid [EVENTS [SEED]]\n  EVENTS defaults to 1000000, SEED to 1\n",
                 argv[0]);
    return 2;
  }
  unsigned long long events = 1'000'000;
  unsigned long long seed = 1;
  // SEED is parsed only when given, so "out.mid 500" writes 500 events with seed 1.
  if ((argc >= 3 && !ParseCount(argv[2], events)) || (argc == 4 && !ParseCount(argv[3], seed))) {
    std::fprintf(stderr, "%s: EVENTS and SEED must be positive whole numbers\n", argv[0]);
    return 2;
  }
  const auto image =
      davuvi::GenerateBenchmarkSmf(static_cast<std::size_t>(events), static_cast<unsigned>(seed));
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(image.data()),
             static_cast<std::streamsize>(image.size()));
  // Closing flushes the data, so the check after it also catches a failure in the last write.
  file.close();
  if (!file) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  std::printf("%s: %zu bytes\n", argv[1], image.size());
  return 0;
}
