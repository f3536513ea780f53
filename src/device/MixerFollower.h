#pragma once
// The mixer's strips following what the output sends: every knob whose type matches a controller
// or NRPN takes the value's position, main volume moves the fader, a switch controller sets the
// switch. A display update is reported only when a position really changed.

#include <array>
#include <cassert>
#include <cstdint>
#include <functional>
#include <span>

#include "core/Limits.h"
#include "device/MixerControls.h"

namespace davuvi {

enum class MixerControl { Knob1 = 1, Knob2 = 2, Knob3 = 3, Fader = 4, Switch = 5 };

struct MixerDisplayUpdate {
  MixerControl control;
  int position;  // knob 0..22, fader 0..58, switch 0 or 1
  int channel;
  // The packed form the window's update message carries.
  int packed() const { return static_cast<int>(control) + (position << 8) + (channel << 16); }
  friend bool operator==(const MixerDisplayUpdate&, const MixerDisplayUpdate&) = default;
};

inline constexpr int kKnobPositions = 22;
inline constexpr int kFaderPositions = 58;

// A value's knob position, rounded (a remainder of 64 or more rounds up), and back.
int KnobPositionOfValue(int value);
int KnobValueOfPosition(int position);
int FaderPositionOfValue(int value);
int FaderValueOfPosition(int position);

class MixerFollower {
 public:
  using Listener = std::function<void(const MixerDisplayUpdate&)>;

  MixerFollower(const KnobAssignment& types, Listener listener);

  void setTypes(int channel, const KnobTypes& types);
  const KnobTypes& types(int channel) const {
    assert(IsChannel(channel));
    return types_[channel];
  }

  void controllerChanged(int channel, int index, int value);
  void nrpnChanged(int channel, int index, int value);
  // Shows every control of a channel from its current controller and NRPN values.
  void showChannel(int channel, std::span<const std::int32_t> controllers,
                   std::span<const std::int32_t> nrpns);

  // 0 while no value is known, otherwise the knob position plus 1.
  int knobState(int channel, int knob) const { return strips_[channel].knob[knob]; }
  int faderPosition(int channel) const {
    assert(IsChannel(channel));
    return strips_[channel].fader;
  }
  bool switchOn(int channel) const {
    assert(IsChannel(channel));
    return strips_[channel].switchOn;
  }

 private:
  struct Strip {
    std::array<int, 3> knob{};
    int fader = -1;
    bool switchOn = false;
    bool switchKnown = false;
  };
  void setKnob(int channel, int knob, int value);

  KnobAssignment types_;
  std::array<Strip, kMixerChannels> strips_{};
  Listener listener_;
};

}  // namespace davuvi
