#pragma once
// The sampler's side of a live run (Play, Loop, Record, previews): the pre-scan gathers the WaveOn
// streams as a render does, the streams are read ahead from disk on a thread of their own, and the
// engine plays them with the voices through the sound output. Also the two things the program
// asks of the live sampler outside a run: the emergency restart, and a content change while a
// run plays, which asks the player to play again ("PLAYAGAIN") so the run's streams and anchors
// follow the new content.

#include <filesystem>
#include <memory>

#include "playback/PlaybackSampler.h"
#include "sampler/CAudioThread.h"
#include "sampler/Sampler.h"
#include "sampler/StreamPreScan.h"
#include "sampler/StreamReadAhead.h"

namespace davuvi {

class EventOutput;
class Player;
class Prompter;

inline constexpr std::string_view kEmergencyResetStatus = "Emergency reset";

class LiveSampler final : public PlaybackSampler {
 public:
  // The sampler's voices must be output's sampler. songDirectory: where WaveOn names without a
  // folder are found.
  LiveSampler(const Song& song, Sampler& sampler, CAudioThread& audio, EventOutput& output,
              SamplerStatusListener& status, std::filesystem::path songDirectory);
  ~LiveSampler() override;
  LiveSampler(const LiveSampler&) = delete;
  LiveSampler& operator=(const LiveSampler&) = delete;

  // PlaybackSampler:
  bool holdsContent() const override { return sampler_.content().contentLoaded(); }
  bool isRouted(int channel) const override { return sampler_.voices().isRouted(channel); }
  double anchorMs(const Event& event) override { return preScan_.anchorMs(event); }
  void beginPreScan(const DeviceState& songState, std::uint32_t startTick, bool render) override;
  void preScanEvent(const Event& event, int track, const DeviceState& songState) override;
  bool hasStreams() const override { return preScan_.anythingToPlay(); }
  void startAudio() override;
  void startSignal(std::chrono::steady_clock::time_point songZero) override;
  void stopAudio(bool rangeEnded) override;

  const WaveOnList& streams() const { return *preScan_.streams(); }
  // Where WaveOn names without a folder are found from the next run on: the folder of the song
  // the program has open now. Between runs.
  void setSongDirectory(std::filesystem::path songDirectory) {
    preScan_.setSongDirectory(std::move(songDirectory));
  }

  // The sampler half of the emergency reset: the sound output is closed, every voice stops and
  // every sample is released, the content is loaded again and the output reopened. Never fatal:
  // an output that does not reopen leaves the program without sampler sound; the text saying so
  // is returned (empty when it reopened). On the user's thread, while no run plays.
  std::string SamplerEmergencyRestart();

  // The content changed (a group loaded or reloaded): a run that plays is asked to play again.
  static void ContentChanged(Player& player);
  // Loads a group as the sampler window does, and asks a playing run to play again when it did.
  GroupLoadOutcome LoadInstrumentGroup(const std::filesystem::path& path, Settings& settings,
                                       Prompter& prompter, Player& player);

 private:
  // Gives back the streams' source once the engine has let go of it.
  void releaseStreams(std::chrono::milliseconds patience);

  const Song& song_;
  Sampler& sampler_;
  CAudioThread& audio_;
  EventOutput& output_;
  SamplerStatusListener& status_;
  StreamPreScan preScan_;
  std::unique_ptr<TrackMuteFlags> mutes_ = std::make_unique<TrackMuteFlags>();
  std::unique_ptr<ReadAheadBlockSource> source_;
  StreamRun run_;
  bool streamsBegun_ = false;
  std::uint64_t releaseTarget_ = 0;  // streamsReleased() once the run's EndStreams is carried out
};

}  // namespace davuvi
