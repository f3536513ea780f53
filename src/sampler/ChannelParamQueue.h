#pragma once
// The time-stamped controller changes of one MIDI channel routed to the sampler, built by the
// playback engine's pre-scan and read by the stream mixer as its output clock reaches them.

#include <cstdint>
#include <span>
#include <vector>

namespace davuvi {

enum class ChannelParamKind : std::int32_t {
  MainVolume = 0,  // CC 7
  Pan = 1,         // CC 10
  Balance = 2,     // CC 8
  Expression = 3,  // CC 11
  BendRange = 4,   // RPN 0, semitones
  PitchWheel = 7,  // MSB x 128 - 8192 + LSB
};

struct ChannelParamEntry {
  std::int32_t position = 0;  // output byte position at which the change applies
  std::int32_t kind = 0;      // a ChannelParamKind; other kinds are ignored
  std::int32_t value = 0;
};

// The values of one channel the mixer works with.
struct ChannelParams {
  std::int32_t mainVolume = 100;
  std::int32_t pan = 64;
  std::int32_t balance = 64;
  std::int32_t expression = 127;
  std::int32_t bendRange = 2;
  std::int32_t pitchWheel = 0;  // -8192..8191

  friend bool operator==(const ChannelParams&, const ChannelParams&) = default;
};

void ApplyChannelParam(ChannelParams& params, const ChannelParamEntry& entry);

// The pitch-wheel value of a MIDI pitch-bend message's two data bytes.
constexpr std::int32_t PitchWheelValue(int lsb, int msb) {
  return msb * 128 - 8192 + lsb;
}

class ChannelParamQueue {
 public:
  // Entries come in time order; the queue grows in blocks of 500 entries.
  void append(const ChannelParamEntry& entry);
  void append(std::int32_t position, ChannelParamKind kind, std::int32_t value) {
    append({position, static_cast<std::int32_t>(kind), value});
  }

  std::span<const ChannelParamEntry> entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }
  void clear() { entries_.clear(); }

 private:
  std::vector<ChannelParamEntry> entries_;
};

}  // namespace davuvi
