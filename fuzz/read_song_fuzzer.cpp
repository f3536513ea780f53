// Feeds arbitrary bytes to the MIDI file reader, then writes the Song and reads it back: no input
// may crash either, and saving a Song read from a saved file gives that file again.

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

  // A file read from any input may hold what a save tidies away (a note cut by the next one of
  // its key, a tempo that repeats the one in force after the tracks were merged); once saved and
  // read back, saving again must change nothing.
  const auto saveAndRead = [&](const davuvi::Song& from, davuvi::Song& into) {
    const std::vector<std::uint8_t> image = davuvi::EncodeSong(from);
    davuvi::ReadSongImage(into, image, {.quiet = true}, settings, prompter);
    return image;
  };
  davuvi::Song second;
  davuvi::Song third;
  saveAndRead(song, second);
  const std::vector<std::uint8_t> image = saveAndRead(second, third);
  if (davuvi::EncodeSong(third) != image) std::abort();
  return 0;
}
