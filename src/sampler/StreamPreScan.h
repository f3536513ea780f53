#pragma once
// What a run's pre-scan gathers for the sampler, alike for live playback and for a render: the
// WaveOn streams of routed channels in start order (the list the engine mixes), the notes the
// sampler will play (to know whether there is anything to do), and the anchors by which a wave's
// sound starts before its tick.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "sampler/NoteAnchors.h"
#include "sampler/OpenWaveInfo.h"
#include "sampler/Sampler.h"
#include "sampler/WaveOnStream.h"

namespace davuvi {

struct Event;
class Song;

class StreamPreScan {
 public:
  using RoutedChannel = std::function<bool(int channel)>;

  // songDirectory: where WaveOn names without a folder are found.
  StreamPreScan(const Song& song, Sampler& sampler, RoutedChannel routed,
                std::filesystem::path songDirectory);

  // The song now lies in another folder (opened, saved elsewhere): WaveOn names are found there,
  // and what was read of the old folder's waves is forgotten. Between runs.
  void setSongDirectory(std::filesystem::path songDirectory);
  // How many ms before its tick the Event's wave starts (its anchor); 0 without one.
  double anchorMs(const Event& event);
  // A new pre-scan from startTick on.
  void begin(std::uint32_t startTick);
  void event(const Event& event, int track);

  bool anythingToPlay() const { return !streams_->empty() || notes_ > 0; }
  const std::shared_ptr<WaveOnList>& streams() const { return streams_; }
  // The output clock (bytes) of the run's start.
  std::int64_t startClock() const { return startClock_; }
  // The first WaveOn that could not be used, for the one message a run shows.
  const std::string& waveOnError() const { return waveOnError_; }

 private:
  std::int64_t clockOfTick(std::uint64_t tick) const;
  const WaveInfo* waveInfo(std::string_view name, bool isWaveOn);
  void addStream(const Event& event, int track, const WaveInfo& info);

  const Song& song_;
  Sampler& sampler_;
  RoutedChannel routed_;
  std::filesystem::path songDirectory_;
  std::shared_ptr<WaveOnList> streams_ = std::make_shared<WaveOnList>();
  std::size_t notes_ = 0;
  std::uint32_t startTick_ = 0;
  std::int64_t startClock_ = 0;
  WaveInfoCache cache_;
  NoteAnchors noteAnchors_;
  std::map<std::string, WaveInfo, std::less<>> moreInfos_;  // what no longer fits the cache
  std::string waveOnError_;
};

}  // namespace davuvi
