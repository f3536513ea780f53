// Simulating a song up to its start point and sending the device only what differs.

#include <gtest/gtest.h>

#include <algorithm>

#include "playback/Chase.h"
#include "playback/PartMode.h"
#include "song/Event.h"
#include "support/PlaybackDoubles.h"

namespace davuvi::testing {
namespace {

using Lines = std::vector<std::string>;
using Messages = std::vector<Message>;

// Starts from the power-on state of the given mode and applies the events in order, so a later
// event overrides an earlier one; the result stands for the song's state at its start point.
DeviceState Simulated(DeviceMode mode, std::initializer_list<Event> events) {
  DeviceState state = PowerOnDeviceState(mode);
  for (const Event& event : events) SimulateEvent(state, event);
  return state;
}

// A channel event at time 0 whose status is the event type ORed with the zero-based channel, so
// ContrChg | 1 shows as B1 and as "Channel 2" in the monitor.
Event Channel(std::uint8_t status, int data1, int data2) {
  return MakeChannelEvent(0, status, static_cast<std::uint8_t>(data1),
                          static_cast<std::uint8_t>(data2));
}

// The volume of 64 matches the GS device's value and is not sent. Program 25 goes out as C1 19
// after both bank bytes. Controller 15 at 70 goes out as B1 5B 46, which is controller 91 at value
// 0x46. The pitch bend 0, 70 goes out as E1 00 46.
TEST(Chase, SendsOnlyWhatDiffers) {
  OutputRig rig(DeviceMode::GS);
  const DeviceState song = Simulated(
      DeviceMode::GS, {
                          Channel(EventType::ContrChg | 1, 0, 8),  // Bank MSB 8
                          Channel(EventType::ProgChg | 1, 25, 0),
                          Channel(EventType::ContrChg | 1, 7, 64),   // already the device's value
                          Channel(EventType::ContrChg | 1, 15, 70),  // Reverb Send Level
                          Channel(EventType::PitchBend | 1, 0, 70),
                      });
  // Empty options give no per-channel wait, so the sleeper records nothing.
  Chase(song, rig.output, {});
  EXPECT_EQ(rig.monitor.lines(),
            (Lines{"DETERMINE & SEND CONTROLLER POSITIONS AT YOUR STARTPOINT", "Channel 2",
                   "Output device's active Instrument dirty, sending Bank/Prog-Sequence :",
                   "B1 00 08 (Bank sel MSB)", "B1 20 00 (Bank sel LSB)", "C1 19 (Progchange)",
                   "Controller dirty, adjusting :", "B1 5B 46 (Reverb)",
                   "Pitchwheel dirty, adjusting :", "E1 00 46 (Pitchchange)", "DETERMINE END"}));
  // The output's model of the device now equals the song's state, which is why the second chase
  // below sends nothing.
  EXPECT_EQ(rig.output.device(), song);
  EXPECT_TRUE(rig.sleeper.waits.empty());

  // Chasing again finds nothing to send.
  rig.clear();
  Chase(song, rig.output, {});
  EXPECT_EQ(rig.monitor.lines(),
            (Lines{"DETERMINE & SEND CONTROLLER POSITIONS AT YOUR STARTPOINT", "DETERMINE END"}));
  EXPECT_TRUE(rig.port.sent.empty());
}

// The mode switch comes before any channel: the XG message, then a fixed 50 ms wait. Controller 26
// at 90 then appears as B0 4A 5A. The 5 ms delay option adds a wait after the channel, so the
// waits read 50 then 5.
TEST(Chase, SwitchesModeFirstThenComparesWithThatModesPowerOnValues) {
  OutputRig rig(DeviceMode::GS);
  const DeviceState song = Simulated(DeviceMode::XG, {Channel(EventType::ContrChg | 0, 26, 90)});
  Chase(song, rig.output, {.delayMs = 5});
  const Lines lines = rig.monitor.lines();
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[1], "Currently GS Mode switching to XG Mode");
  EXPECT_EQ(lines[2], "F0 43 10 4C 00 00 7E 00 F7 (XG mode)");
  EXPECT_EQ(lines[3], "waiting 50 ms...");
  EXPECT_EQ(lines[4], "Channel 1");
  EXPECT_EQ(lines[5], "Controller dirty, adjusting :");
  EXPECT_EQ(lines[6], "B0 4A 5A (XG Brightness)");
  EXPECT_EQ(lines[7], "Waiting 5ms ...");
  EXPECT_EQ(rig.sleeper.waits, (std::vector<int>{50, 5}));
  // Only two messages go out: the mode switch and the one controller.
  EXPECT_EQ(rig.port.sent.size(), 2u);
  EXPECT_TRUE(rig.output.device().isXg());
}

// The sysex writes 02 to address 40 12 15. Its checksum checks out: 0x40+0x12+0x15+0x02 = 105, and
// 128 − 105 = 23 = 0x17. The chase must resend it along with the kit and the drum map entry.
TEST(Chase, DrumPartsKitsAndMaps) {
  OutputRig rig(DeviceMode::GS);
  const std::uint8_t partMode[] = {0x41, 0x10, 0x42, 0x12, 0x40, 0x12, 0x15, 0x02, 0x17, 0xF7};
  const DeviceState song =
      Simulated(DeviceMode::GS, {
                                    MakeSysexEvent(0, partMode),  // channel 2 plays drum set 2
                                    Channel(EventType::ProgChg | 1, 16, 0),  // kit 16 on set 2
                                    [] {
                                      // The drum key travels in data3, which MakeChannelEvent does
                                      // not set, so the event is built in a lambda and set
                                      // afterwards.
                                      Event e = MakeChannelEvent(0, EventType::DrNRPN | 1, 6,
                                                                 30);  // pan of key 38
                                      e.data3 = 38;
                                      return e;
                                    }(),
                                });
  // drumPart is indexed by zero-based channel, so [1] is channel 2.
  ASSERT_EQ(song.drumPart[1], 2);
  Chase(song, rig.output, {});
  const Lines lines = rig.monitor.lines();
  // Only the presence of each line is checked here, not its position.
  const auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(has("'use for rythm' parameter wrong, adjusting :"));
  EXPECT_TRUE(has("F0 41 10 42 12 40 12 15 02 17 F7 (GS use for rythm part 2)"));
  EXPECT_TRUE(has("DRUM-MAP 2"));
  EXPECT_TRUE(has("Pointing to wrong kit/drumset, adjusting :"));
  EXPECT_TRUE(has("Drum 38 Parameter Pan dirty, adjusting :"));
  EXPECT_EQ(rig.output.device().drumMap[1][38][6], 30);
  EXPECT_EQ(rig.output.device().kitProgram[1], 16);
  EXPECT_EQ(rig.output.device().drumPart[1], 2);
}

// Under GM the NRPN leaves its entry at 64 and the Bank Select leaves the pending MSB at 0. After
// the GS reset, the same two events take effect.
TEST(Chase, SimulationFollowsTheSimulatedMode) {
  // A GM song state takes no NRPN and no Bank Select; a GS reset makes it take them.
  DeviceState state = PowerOnDeviceState(DeviceMode::GM);
  SimulateEvent(state, Channel(EventType::NRPN | 0, 1, 90));
  SimulateEvent(state, Channel(EventType::ContrChg | 0, 0, 8));
  EXPECT_EQ(state.nrpn[0][1], 64);
  EXPECT_EQ(state.pendingBankMsb[0], 0);
  const std::uint8_t gsReset[] = {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
  SimulateEvent(state, MakeSysexEvent(0, gsReset));
  SimulateEvent(state, Channel(EventType::NRPN | 0, 1, 90));
  SimulateEvent(state, Channel(EventType::ContrChg | 0, 0, 8));
  // With a program change after the Bank Select, the active bank MSB reads 8 in the checks below.
  SimulateEvent(state, Channel(EventType::ProgChg | 0, 4, 0));
  EXPECT_TRUE(state.isGs());
  EXPECT_EQ(state.nrpn[0][1], 90);
  EXPECT_EQ(state.activeBankMsb[0], 8);
  EXPECT_EQ(state.controllers[0][0], 8);
  EXPECT_EQ(state.program[0], 4);
}

// The GM2 system-on message puts the simulated state in the GM family while keeping bank 121/1 and
// program 5. The GS start mode gives way to it.
TEST(Chase, Gm2SongKeepsItsBanksInTheSimulationAndTheChase) {
  const std::uint8_t gm2On[] = {0x7E, 0x7F, 0x09, 0x03, 0xF7};
  const DeviceState song =
      Simulated(DeviceMode::GS,
                {MakeSysexEvent(0, gm2On), Channel(EventType::ContrChg | 0, 0, 121),
                 Channel(EventType::ContrChg | 0, 27, 1), Channel(EventType::ProgChg | 0, 5, 0)});
  ASSERT_TRUE(song.isGm());
  EXPECT_EQ((std::array{song.activeBankMsb[0], song.activeBankLsb[0], song.program[0]}),
            (std::array{121, 1, 5}));

  // A GM device is switched to GM2 first, or it would drop the banks.
  OutputRig rig(DeviceMode::GM);
  Chase(song, rig.output, {});
  EXPECT_EQ(rig.monitor.lines(),
            (Lines{"DETERMINE & SEND CONTROLLER POSITIONS AT YOUR STARTPOINT",
                   "Currently GM Mode switching to GM2 Mode", "F0 7E 7F 09 03 F7 (GM mode)",
                   "waiting 200 ms...", "Channel 1",
                   "Output device's active Instrument dirty, sending Bank/Prog-Sequence :",
                   "B0 00 79 (Bank sel MSB)", "B0 20 01 (Bank sel LSB)", "C0 05 (Progchange)",
                   "DETERMINE END"}));
  EXPECT_EQ(rig.output.device(), song);
}

// The GS part byte maps channel 9 to 0x10, channel 0 to 0x11 and channels 10 to 15 to 0x1A to
// 0x1F. The checksum is 128 minus the address-and-data sum mod 128: 0x40+0x10+0x15+0x01 = 102, and
// 128 − 102 = 26 = 0x1A. The XG message carries no checksum.
TEST(PartMode, MessagesAddressTheRightPartWithAChecksum) {
  EXPECT_EQ(PartModeMessage(DeviceMode::GS, 9, 1),
            (Message{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x10, 0x15, 0x01, 0x1A, 0xF7}));
  EXPECT_EQ(PartModeMessage(DeviceMode::GS, 0, 0)[6], 0x11);
  EXPECT_EQ(PartModeMessage(DeviceMode::GS, 10, 0)[6], 0x1A);
  EXPECT_EQ(PartModeMessage(DeviceMode::GS, 15, 0)[6], 0x1F);
  EXPECT_EQ(PartModeMessage(DeviceMode::XG, 4, 2),
            (Message{0xF0, 0x43, 0x10, 0x4C, 0x08, 0x04, 0x07, 0x02, 0xF7}));
  const std::uint8_t roomThree[] = {0x40, 0x01, 0x30, 0x02};
  // Check: 0x40+0x01+0x30+0x02 = 115, and 128 − 115 = 13 = 0x0D.
  EXPECT_EQ(RolandChecksum(roomThree), 0x0D);
}

}  // namespace
}  // namespace davuvi::testing
