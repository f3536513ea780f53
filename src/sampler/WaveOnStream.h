#pragma once
// One queued stream of the mixer: a whole .wav started by a WaveOn Event, or, when rendering, a
// sampler note played from its sample. The playback engine's pre-scan appends them in start order.

#include <cstdint>
#include <string>
#include <vector>

namespace davuvi {

// Positions are byte positions in the mixer's output (44100 Hz, 16-bit stereo, 4 bytes a frame)
// counted from song time 0; loop offsets are byte offsets in the .wav file, header included.
struct WaveOnStream {
  std::int32_t channels = 2;    // 1 or 2
  std::int32_t loopStart = -1;  // -1: no loop
  std::int32_t loopEnd = 0;     // the position jumps back to loopStart when it reaches this
  std::int32_t dataLength = 0;  // bytes of sample data
  double stretch = 1.0;         // playback speed divisor: 2.0 plays at half speed
  std::int32_t startPosition = 0;
  std::int32_t startPositionCopy = 0;  // the pre-scan stores the start twice
  std::int32_t fadeStartPosition = 0;  // linear fade to silence from here...
  std::int32_t stopPosition = 0;       // ...to here, where the stream ends
  std::int32_t midiChannel = 0;        // 0..15; -1 marks a record to be skipped
  std::int32_t trackIndex = 0;         // the Track whose mute silences the stream
  std::int32_t gainLeft = 127;         // 0..127 scale; above 127 amplifies
  std::int32_t gainRight = 127;
  double initialPosition = 0.0;  // bytes of sample data already played when the stream starts
  std::string fileName;
};

inline constexpr std::int32_t kSkippedStreamChannel = -1;

// Records in start order. The pre-scan reserves in steps of 500.
using WaveOnList = std::vector<WaveOnStream>;

}  // namespace davuvi
