// Feeds arbitrary bytes to the MIDI file reader, then writes the Song and reads it back: no input
// may crash either, and a written Song must read back to the same Events.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/Settings.h"
#include "song/ReadSong.h"
#include "song/WriteSong.h"

namespace {

class SilentPrompter : public davuvi::Prompter {
 public:
  void showMessage(std::string_view, std::string_view, davuvi::Icon) override {}
  davuvi::Answer ask(std::string_view, std::string_view, davuvi::Buttons buttons,
                     davuvi::Icon) override {
    return buttons == davuvi::Buttons::OkCancel ? davuvi::Answer::Ok : davuvi::Answer::No;
  }
  std::optional<std::filesystem::path> chooseSavePath(std::string_view) override { return {}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SilentPrompter prompter;
  davuvi::Settings settings;
  davuvi::Song song;
  const davuvi::ReadResult result =
      davuvi::ReadSongImage(song, std::span(data, size), {}, settings, prompter);
  if (!result.ok) return 0;

  const std::vector<std::uint8_t> image = davuvi::EncodeSong(song);
  davuvi::Song again;
  davuvi::ReadSongImage(again, image, {.quiet = true}, settings, prompter);
  const std::vector<std::uint8_t> second = davuvi::EncodeSong(again);
  // Saving a read-back Song changes nothing.
  if (second != image) std::abort();
  return 0;
}
