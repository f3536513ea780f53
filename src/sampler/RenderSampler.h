#pragma once
// The sampler's side of a render run. The run is played like live playback, on a virtual clock:
// every note, program change, controller and reset reaches the Virtual Sampler through the event
// output's SendEvent, as when playing, and the engine makes the sound up to each moment the
// player reaches, block by block into the output file. The pre-scan gathers the WaveOn streams
// of routed channels (the same list live playback mixes) and counts the notes the sampler will
// play, to know whether there is anything to render.

#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "playback/PlaybackSampler.h"
#include "sampler/RenderWriter.h"
#include "sampler/Sampler.h"
#include "sampler/StreamPreScan.h"

namespace davuvi {

class Song;

struct RenderSetup {
  std::array<bool, kMidiChannels> routed{};  // channels the sampler plays ("Smp")
  std::filesystem::path songDirectory;       // where WaveOn names without a folder are found
  std::filesystem::path output;
  std::uint32_t endTick = 0;
};

class RenderSampler final : public PlaybackSampler {
 public:
  // The sampler's voices must be the event output's sampler for the run.
  RenderSampler(const Song& song, Sampler& sampler, RenderSetup setup,
                RenderListener* listener = nullptr);

  bool holdsContent() const override;
  bool isRouted(int channel) const override { return setup_.routed[channel]; }
  double anchorMs(const Event& event) override;
  void beginPreScan(const DeviceState& songState, std::uint32_t startTick, bool render) override;
  void preScanEvent(const Event& event, int track, const DeviceState& songState) override;
  bool hasStreams() const override { return preScan_.anythingToPlay(); }
  void startAudio() override;
  bool renderUntil(double songMs) override;
  void stopAudio(bool rangeEnded) override;

  const WaveOnList& streams() const { return *preScan_.streams(); }
  const RenderResult& result() const { return result_; }
  // The first WaveOn that could not be used, for the one message a run shows.
  const std::string& waveOnError() const { return preScan_.waveOnError(); }

 private:
  bool playsOutputFile() const;

  const Song& song_;
  Sampler& sampler_;
  RenderSetup setup_;
  RenderFile file_;
  StreamPreScan preScan_;
  FileBlockSource source_;
  std::unique_ptr<TrackMuteFlags> mutes_ = std::make_unique<TrackMuteFlags>();
  StreamRun run_;
  bool running_ = false;
  RenderResult result_;
};

}  // namespace davuvi
