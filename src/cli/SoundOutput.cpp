/*
 * Sets up the Virtual Sampler for live playback, ties it to an EventOutput and a sound device,
 * then reports on it and waits for its voices. The constructor gives output the sampler's voices,
 * routes the channels, loads the samples of the song's first programs at once, picks a sound
 * output, and builds the LiveSampler over the opened audio thread. The output named by audio is
 * tried, else the default order, and "none" is the fallback. The destructor undoes this in reverse
 * and takes the voices from output last.
 */
#include "cli/SoundOutput.h"

#include <cstdio>
#include <thread>

#include "cli/CliSupport.h"
#include "platform/SoundOutputs.h"
#include "playback/EventOutput.h"

namespace davuvi::cli {

LivePlaySampler::LivePlaySampler(const Song& song, const std::filesystem::path& songPath,
                                 EventOutput& output, MidiDevices& devices,
                                 const Settings& settings,
                                 std::shared_ptr<const InstrumentGroup> group,
                                 std::array<bool, 16> routed, const std::string* audio)
    : output_(output), sampler_(output, status_, settings) {
  if (group) sampler_.content().useGroup(std::move(group));
  output_.setSampler(&sampler_.voices());
  for (int channel = 0; channel < 16; ++channel)
    sampler_.voices().setRouted(channel, routed[static_cast<std::size_t>(channel)]);
  // The samples of the channels as the song starts are there before the first note; later
  // program changes load theirs on the content worker.
  sampler_.voices().setSynchronousContent(true);
  // Synchronous content only for this first load, so the samples are present before the first
  // note.
  sampler_.voices().UpdateSamplerContent();
  sampler_.voices().setSynchronousContent(false);

  const SoundOutputMaker make = [&devices](std::string_view name) {
    return MakeSoundOutput(name, devices);
  };
  const SoundOutputOpener open = [this](AudioOutput& device) {
    auto thread = std::make_unique<CAudioThread>(sampler_.engine(), device);
    std::string error = thread->open();
    // Only a thread that opened is kept in audio_; an empty error marks success to
    // ChooseSoundOutput.
    if (error.empty()) audio_ = std::move(thread);
    return error;
  };
  // A one-name list from audio, used only when audio is set.
  const std::string_view named[] = {audio != nullptr ? std::string_view(*audio) : ""};
  ChosenSoundOutput chosen =
      ChooseSoundOutput(audio != nullptr ? std::span<const std::string_view>(named)
                                         : std::span<const std::string_view>(kSoundOutputOrder),
                        make, open);
  if (!chosen.output) {
    // Asking for "none" is not reported; any other failure is printed before falling back to
    // "none".
    if (audio == nullptr || *audio != "none")
      PrintError("The Virtual Sampler has no sound output (" + chosen.reasons +
                 "); the song plays without sampler sound.");
    const std::string_view none[] = {"none"};
    chosen = ChooseSoundOutput(none, make, open);
  }
  device_ = std::move(chosen.output);
  // audio_ is the thread the open callback kept for the chosen output.
  live_ = std::make_unique<LiveSampler>(song, sampler_, *audio_, output_, status_,
                                        std::filesystem::absolute(songPath).parent_path());
}

LivePlaySampler::~LivePlaySampler() {
  // LiveSampler goes before the audio thread it uses, then the device, and output stops reaching
  // the voices last.
  live_.reset();
  audio_.reset();
  device_.reset();
  output_.setSampler(nullptr);
}

std::string LivePlaySampler::description() const {
  const AudioStreamInfo info = device_->info();
  char text[200];
  // Frames become milliseconds: 256 frames at 48000 Hz is 5.3 ms; a zero rate gives 0 instead of
  // dividing by zero.
  const double periodMs = info.deviceRate > 0 ? 1000.0 * info.periodFrames / info.deviceRate : 0;
  const double latencyMs = info.deviceRate > 0 ? 1000.0 * info.latencyFrames / info.deviceRate : 0;
  std::snprintf(text, sizeof text,
                "Virtual Sampler sound output: %s at %d Hz, %d frames a period (%.1f ms), "
                "latency %d frames (%.1f ms)",
                info.name.c_str(), info.deviceRate, info.periodFrames, periodMs, info.latencyFrames,
                latencyMs);
  return text;
}

std::string LivePlaySampler::runReport() const {
  char longest[32];
  // Rounded to whole microseconds.
  std::snprintf(longest, sizeof longest, "%.0f", audio_->longestPeriodUs());
  return "Virtual Sampler: " + std::to_string(device_->xruns()) + " xruns, at most " +
         std::to_string(audio_->mostVoices()) + " voices at once, the longest period mixed in " +
         longest + " us";
}

void LivePlaySampler::waitForVoices(std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // Polls every 10 ms until no voice sounds, patience runs out, or the audio stops or reports
  // itself lost.
  while (std::chrono::steady_clock::now() < deadline && audio_->isOpen() &&
         audio_->output().lostReason().empty()) {
    {
      // voiceCount is read under the hold; the scope ends before the sleep so output is not held
      // while waiting.
      EventOutput::Hold hold(output_);
      if (sampler_.voices().voiceCount() == 0) return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace davuvi::cli
