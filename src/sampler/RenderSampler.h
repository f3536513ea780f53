#pragma once
// The sampler's side of a render run: the pre-scan turns every WaveOn of a routed channel and,
// with an instrument group, every NoteOn of a routed channel into a stream, and queues the
// controller changes of routed channels; the render then mixes them into the output file.

#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "playback/PlaybackSampler.h"
#include "sampler/InstrumentGroup.h"
#include "sampler/OpenWaveInfo.h"
#include "sampler/RenderWriter.h"
#include "sampler/StreamMixer.h"

namespace davuvi {

class Song;

struct RenderSetup {
  const InstrumentGroup* group = nullptr;    // none: only WaveOns are rendered
  std::array<bool, kMidiChannels> routed{};  // channels the sampler plays ("Smp")
  std::filesystem::path songDirectory;       // where WaveOn names without a folder are found
  std::filesystem::path output;
  MixerSettings mixer;
  std::uint32_t endTick = 0;
};

class RenderSampler final : public PlaybackSampler {
 public:
  RenderSampler(const Song& song, RenderSetup setup, RenderListener* listener = nullptr);

  bool holdsContent() const override { return setup_.group != nullptr; }
  bool isRouted(int channel) const override { return setup_.routed[channel]; }
  double anchorMs(const Event& event) override;
  void beginPreScan(const DeviceState& songState, std::uint32_t startTick, bool render) override;
  void preScanEvent(const Event& event, int track, const DeviceState& songState) override;
  bool hasStreams() const override { return !input_->streams.empty(); }
  void render(const std::atomic<bool>& stop) override;

  const StreamMixInput& input() const { return *input_; }
  const RenderResult& result() const { return result_; }
  // The first WaveOn that could not be used, for the one message a run shows.
  const std::string& waveOnError() const { return waveOnError_; }

 private:
  std::int64_t clockOfTick(std::uint64_t tick) const;
  const WaveInfo* waveInfo(std::string_view name, bool isWaveOn);
  // drumPan: the key's drum-map pan for a note on a drum channel, -1 otherwise.
  void addStream(const Event& event, int track, const WaveInfo& info, double stretch, int gain,
                 std::int64_t stopTick, std::int64_t fadeTick, int drumPan);
  void queueParams(const Event& event);

  const Song& song_;
  RenderSetup setup_;
  RenderListener* listener_;
  std::shared_ptr<StreamMixInput> input_ = std::make_shared<StreamMixInput>();
  WaveInfoCache cache_;
  std::int64_t startClock_ = 0;
  std::string waveOnError_;
  RenderResult result_;
};

}  // namespace davuvi
