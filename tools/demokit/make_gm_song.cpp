// davuvi_make_gm_song OUT.mid [SECONDS]: writes the General MIDI test song of the demo kit (every
// program on sixteen channels, drums on channel 10) as a MIDI file, for timing renders.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "demokit/GmSong.h"
#include "song/Song.h"
#include "song/WriteSong.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || std::string_view(argv[1]) == "--help") {
    std::fprintf(stderr, "usage: %s OUT.mid [SECONDS]\n  SECONDS defaults to 180\n", argv[0]);
    return 2;
  }
  const int seconds = argc == 3 ? std::atoi(argv[2]) : 180;
  if (seconds <= 0) {
    std::fprintf(stderr, "%s: SECONDS must be a positive whole number\n", argv[0]);
    return 2;
  }
  const auto song = std::make_unique<davuvi::Song>();
  davuvi::demokit::BuildGmSong(*song, seconds);
  const std::vector<std::uint8_t> image = davuvi::EncodeSong(*song);
  std::FILE* file = std::fopen(argv[1], "wb");
  const bool written = file != nullptr &&
                       std::fwrite(image.data(), 1, image.size(), file) == image.size() &&
                       std::fclose(file) == 0;
  if (!written) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
