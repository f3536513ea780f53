#pragma once
// An effect the wave editor sends a selection through (a plugin in the desktop program). The
// editor feeds it 44100 Hz blocks of float samples, one array per channel of the file, and takes
// the same number of frames back; whatever the effect holds inside (a delay's tail) comes out
// when it is fed silence after the selection.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Result.h"

namespace davuvi {

class SampleTransform {
 public:
  virtual ~SampleTransform() = default;
  // Prepares a run over audio of channels channels (1 or 2); the failure's message when the
  // effect cannot take or give that audio.
  virtual Status start(std::uint16_t channels) = 0;
  // in and out: channels arrays of frames samples each, between -1 and 1.
  virtual void process(const float* const* in, float* const* out, std::size_t frames) = 0;
  virtual void stop() = 0;
  virtual std::string name() const = 0;
};

}  // namespace davuvi
