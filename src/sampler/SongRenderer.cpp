/*
 * Puts a song render together and runs it: the constructor wires an event output that never waits
 * into a Sampler, the RenderSampler and a Player, and run plays the song once on a virtual clock,
 * then gathers the outcome from the render side and the player's last message.
 */
#include "sampler/SongRenderer.h"

#include <algorithm>

#include "playback/PlayerClock.h"

namespace davuvi {
namespace {

// Runs while sampler_ is being built from output_, so the output is in its power-on mode (clamped
// to 0..2) and marked opened before the sampler sees it.
EventOutput& Prepared(EventOutput& output, const Settings& settings) {
  output.setPowerOnMode(static_cast<DeviceMode>(std::clamp(settings.hardware.poweronmode, 0, 2)));
  output.deviceOpened();
  return output;
}

}  // namespace

SongRenderer::SongRenderer(Song& song, std::shared_ptr<const InstrumentGroup> group,
                           RenderSetup setup, const Settings& settings, RenderListener* listener)
    : song_(song),
      settings_(settings),
      sampler_(Prepared(output_, settings), status_, settings),
      render_(song, sampler_, setup, listener),
      player_(song, output_, &messages_, &render_),
      endTick_(setup.endTick) {
  if (group) sampler_.content().useGroup(std::move(group));
  output_.setSampler(&sampler_.voices());
}

SongRenderer::~SongRenderer() {
  // output_ outlives sampler_, so it must not keep a pointer to the sampler past this point.
  output_.setSampler(nullptr);
}

RenderOutcome SongRenderer::run(std::uint32_t startTick) {
  VirtualPlayerClock clock;
  const RunRequest request{.kind = RunKind::Render, .startTick = startTick, .endTick = endTick_};
  // Returns only when the run has ended or been stopped.
  player_.runHere(request, PlayerSettingsFrom(settings_), clock);
  RenderOutcome outcome;
  outcome.somethingToRender = render_.hasStreams();
  outcome.result = render_.result();
  outcome.waveOnError = render_.waveOnError();
  outcome.message = messages_.message;
  return outcome;
}

}  // namespace davuvi
