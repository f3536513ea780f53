#pragma once
// Everything a render of a song needs, put together as davuvi-cli render and the program's file
// writer use it: an output path with no device and no waiting, the Virtual Sampler with the
// instrument group, the render's side of the sampler, and a player that plays the song on a
// virtual clock.

#include <functional>
#include <memory>
#include <string>

#include "core/Settings.h"
#include "playback/EventOutput.h"
#include "playback/Player.h"
#include "sampler/RenderSampler.h"
#include "sampler/Sampler.h"

namespace davuvi {

struct RenderOutcome {
  bool somethingToRender = false;  // WaveOns or notes for the sampler
  RenderResult result;
  std::string waveOnError;  // the first WaveOn that could not be used
  std::string message;      // what the run showed ("Nothing found to render !" ...)
};

class SongRenderer {
 public:
  // group: null renders only WaveOns.
  SongRenderer(Song& song, std::shared_ptr<const InstrumentGroup> group, RenderSetup setup,
               const Settings& settings, RenderListener* listener = nullptr);
  ~SongRenderer();
  SongRenderer(const SongRenderer&) = delete;
  SongRenderer& operator=(const SongRenderer&) = delete;

  // Renders from the start tick to the setup's end tick; returns when the file is complete.
  RenderOutcome run(std::uint32_t startTick);
  // Stop: the file ends with the last whole block. Any thread.
  void stop() { player_.stopRun(); }

  Sampler& sampler() { return sampler_; }
  OutputMonitor& monitor() { return monitor_; }

 private:
  class NoWait final : public Sleeper {
   public:
    void sleepMs(int) override {}
  };
  class Messages final : public PlayerListener {
   public:
    void showMessage(std::string_view text) override { message = text; }
    std::string message;
  };

  Song& song_;
  Settings settings_;
  OutputMonitor monitor_;
  NoWait noWait_;
  EventOutput output_{monitor_, noWait_};
  NoSamplerStatus status_;
  Sampler sampler_;
  RenderSampler render_;
  Messages messages_;
  Player player_;
  std::uint32_t endTick_;
};

}  // namespace davuvi
