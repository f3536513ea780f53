// The mixer strips following the values the output sends.

#include <gtest/gtest.h>

#include "device/MixerFollower.h"
#include "playback/MixerOutputObserver.h"
#include "support/PlaybackDoubles.h"

namespace davuvi {
namespace {

TEST(MixerFollower, PositionsOfValues) {
  EXPECT_EQ(KnobValueOfPosition(11), 64);  // 63.5 rounds up
  EXPECT_EQ(KnobValueOfPosition(0), 0);
  EXPECT_EQ(KnobValueOfPosition(22), 127);
  EXPECT_EQ(KnobPositionOfValue(127), 22);
  EXPECT_EQ(KnobPositionOfValue(64), 11);
  EXPECT_EQ(FaderPositionOfValue(127), 58);
  EXPECT_EQ(FaderValueOfPosition(58), 127);
}

TEST(MixerFollower, ReportsOnlyChangedPositionsOfMatchingControls) {
  std::vector<MixerDisplayUpdate> updates;
  KnobAssignment types{};  // Panorama, Expression, Modulation; switch Sustain
  MixerFollower mixer(types, [&](const MixerDisplayUpdate& u) { updates.push_back(u); });
  mixer.controllerChanged(2, 7, 127);   // Panorama -> knob 1
  mixer.controllerChanged(2, 7, 127);   // no change
  mixer.controllerChanged(2, 5, 127);   // MainVol -> fader
  mixer.controllerChanged(2, 9, 100);   // Sust SW -> switch
  mixer.controllerChanged(2, 10, 100);  // Port SW: not this strip's switch
  mixer.controllerChanged(2, 15, 100);  // Reverb: no knob shows it
  mixer.nrpnChanged(2, 0, 100);         // VibRate: no knob shows it
  EXPECT_EQ(updates, (std::vector<MixerDisplayUpdate>{{MixerControl::Knob1, 22, 2},
                                                      {MixerControl::Fader, 58, 2},
                                                      {MixerControl::Switch, 1, 2}}));
  EXPECT_EQ(updates[0].packed(), 1 + (22 << 8) + (2 << 16));
  EXPECT_EQ(mixer.knobState(2, 0), 23);
  EXPECT_EQ(mixer.knobState(2, 1), 0);

  mixer.setTypes(2, KnobTypes{{13, 6, 0}, 0});  // knob 1 shows Vibration Rate (NRPN)
  mixer.nrpnChanged(2, 0, 0);
  EXPECT_EQ(updates.back(), (MixerDisplayUpdate{MixerControl::Knob1, 0, 2}));
}

// The strips follow what the output sends, and a mode reset shows the power-on values again.
TEST(MixerFollower, FollowsTheOutputPath) {
  testing::OutputRig rig(DeviceMode::GS);
  std::vector<MixerDisplayUpdate> updates;
  MixerFollower mixer(KnobAssignment{}, [&](const MixerDisplayUpdate& u) { updates.push_back(u); });
  MixerOutputObserver observer(mixer, rig.output.device());
  rig.output.setObserver(&observer);
  rig.send(EventType::ContrChg | 4, 7, 0);  // Panorama hard left
  EXPECT_EQ(updates.back(), (MixerDisplayUpdate{MixerControl::Knob1, 0, 4}));
  rig.sysex({0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7});
  EXPECT_EQ(mixer.knobState(4, 0), KnobPositionOfValue(64) + 1);
  EXPECT_EQ(mixer.faderPosition(4), FaderPositionOfValue(100));
}

}  // namespace
}  // namespace davuvi
