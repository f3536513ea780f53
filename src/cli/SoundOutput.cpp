#include "cli/SoundOutput.h"

#include <cstdio>
#include <thread>

#include "cli/CliSupport.h"
#include "platform/JackAudioBackend.h"
#include "platform/NullAudioBackend.h"
#include "platform/RtAudioBackend.h"
#include "playback/EventOutput.h"

namespace davuvi::cli {

std::optional<std::string> ParseAudioName(std::string_view name) {
  for (const std::string_view known : {"jack", "pulse", "alsa", "none"})
    if (name == known) return std::string(name);
  return std::nullopt;
}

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
  sampler_.voices().UpdateSamplerContent();
  sampler_.voices().setSynchronousContent(false);

  std::string reasons;
  bool opened = false;
  if (audio != nullptr) {
    opened = tryOpen(*audio, devices, &reasons);
  } else {
    for (const std::string_view name : {"jack", "pulse", "alsa"})
      if ((opened = tryOpen(name, devices, &reasons))) break;
  }
  if (!opened) {
    if (audio == nullptr || *audio != "none")
      PrintError("The Virtual Sampler has no sound output (" + reasons +
                 "); the song plays without sampler sound.");
    tryOpen("none", devices, &reasons);
  }
  live_ = std::make_unique<LiveSampler>(song, sampler_, *audio_, output_, status_,
                                        std::filesystem::absolute(songPath).parent_path());
}

LivePlaySampler::~LivePlaySampler() {
  live_.reset();
  audio_.reset();
  device_.reset();
  output_.setSampler(nullptr);
}

bool LivePlaySampler::tryOpen(std::string_view name, MidiDevices& devices, std::string* reason) {
  std::unique_ptr<AudioOutput> device;
  if (name == "jack")
    device = std::make_unique<JackAudioBackend>(
        [&devices](std::string* why) { return devices.jackClient(why); });
  else if (name == "pulse")
    device = std::make_unique<RtAudioBackend>(RtAudioApi::Pulse);
  else if (name == "alsa")
    device = std::make_unique<RtAudioBackend>(RtAudioApi::Alsa);
  else
    device = std::make_unique<NullAudioBackend>();
  auto audio = std::make_unique<CAudioThread>(sampler_.engine(), *device);
  const std::string error = audio->open();
  if (!error.empty()) {
    if (!reason->empty()) *reason += "; ";
    *reason += std::string(name) + ": " + error;
    return false;
  }
  device_ = std::move(device);
  audio_ = std::move(audio);
  return true;
}

std::string LivePlaySampler::description() const {
  const AudioStreamInfo info = device_->info();
  char text[200];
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
  std::snprintf(longest, sizeof longest, "%.0f", audio_->longestPeriodUs());
  return "Virtual Sampler: " + std::to_string(device_->xruns()) + " xruns, at most " +
         std::to_string(audio_->mostVoices()) + " voices at once, the longest period mixed in " +
         longest + " us";
}

void LivePlaySampler::waitForVoices(std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline && audio_->isOpen() &&
         audio_->output().lostReason().empty()) {
    {
      EventOutput::Hold hold(output_);
      if (sampler_.voices().voiceCount() == 0) return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace davuvi::cli
