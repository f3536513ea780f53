#pragma once
// What the control side tells the sampler engine: one fixed-size record per command, stamped with
// the song frame at which it takes effect, so that the engine can split its block there.

#include <array>
#include <cstdint>
#include <limits>

#include "sampler/ChannelParams.h"

namespace davuvi {

class SampleData;
struct StreamRun;

// A command stamped with this frame applies at the start of the next block.
inline constexpr std::int64_t kAtOnce = std::numeric_limits<std::int64_t>::min();

enum class EngineCommandKind : std::uint8_t {
  StartVoice,    // slot, serial, channel, sample, step, level, pan
  ReleaseVoice,  // slot, serial, releaseSteps, releaseStepFrames
  StopVoice,     // slot, serial: at once (with a short fade against the click)
  VoiceLevel,    // slot, serial, level
  VoicePan,      // slot, serial, pan
  VoicePitch,    // slot, serial, step
  StopChannel,   // every voice of the channel
  StopAllVoices,
  ChannelValues,  // channel, params: what the channel's WaveOn streams follow
  BeginStreams,   // run: the WaveOn streams of a run, from its start frame on
  EndStreams,     // closes every stream; the run may be freed once streamsReleased() says so
};

struct EngineCommand {
  EngineCommandKind kind = EngineCommandKind::StopAllVoices;
  std::int16_t slot = -1;
  std::int8_t channel = -1;
  std::int64_t frame = kAtOnce;
  std::uint64_t serial = 0;
  // StartVoice: the sample, with one reader already counted for the voice; the engine gives it
  // back when the voice ends.
  const SampleData* sample = nullptr;
  std::uint64_t step = 0;  // 32.32 frames per output frame
  float level = 0.0f;      // the voice's level v before headroom (0..127 and beyond)
  float panLeft = 1.0f;    // the pan as side gains
  float panRight = 1.0f;
  std::int32_t releaseSteps = 0;
  std::int64_t releaseStepFrames = 0;
  ChannelParams params;
  StreamRun* run = nullptr;
};

inline EngineCommand MakeCommand(EngineCommandKind kind) {
  EngineCommand command;
  command.kind = kind;
  return command;
}

}  // namespace davuvi
