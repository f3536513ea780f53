// The one output path: routing, device-mode rules, parameter selection, running status and the
// monitor lines every sender shares.

#include <gtest/gtest.h>

#include "playback/EventOutput.h"
#include "song/Song.h"
#include "support/AllocationCounter.h"
#include "support/PlaybackDoubles.h"

namespace davuvi::testing {
namespace {

using Lines = std::vector<std::string>;
using Messages = std::vector<Message>;

// Controller events carry an index into the device's controller table, not a controller number:
// index 7 leaves as CC 10 (0x0A), index 5 as CC 7 and index 9 as CC 64. On a routed channel,
// notes, wheel, pan and volume go to the sampler while sustain still goes to the port.
TEST(EventOutput, SamplerChannelsGetNotesWheelVolumeAndPanButNotOtherControllers) {
  OutputRig rig(DeviceMode::GS);
  rig.sampler.routedChannels[2] = true;
  // A note-off handed to the sampler carries this release tick, seen as 480 in its call text; a
  // NoteOn with velocity 0 reaches the sampler as NoteOff.
  rig.output.setReleaseTick(480);
  rig.send(EventType::NoteOn | 2, 60, 100);
  rig.send(EventType::NoteOn | 2, 60, 0);
  rig.send(EventType::PitchBend | 2, 0, 80);
  rig.send(EventType::ContrChg | 2, 7, 30);   // Panorama
  rig.send(EventType::ContrChg | 2, 5, 90);   // MainVol
  rig.send(EventType::ContrChg | 2, 9, 127);  // Sust SW: the device's
  rig.send(EventType::PitchBend | 3, 0, 80);  // not routed: the device's
  EXPECT_EQ(rig.sampler.calls, (std::vector<std::string>{"NoteOn 2 60 100", "NoteOff 2 60 480",
                                                         "PitchWheel 2", "Pan 2", "Volume 2"}));
  EXPECT_EQ(rig.port.sent, (Messages{{0xB2, 64, 127}, {0xE3, 0, 80}}));
  // Routed messages still update the tracked state, under the same table index 7.
  EXPECT_EQ(rig.output.device().controllers[2][7], 30);
  EXPECT_EQ(rig.output.device().wheelMsb[2], 80);
  // Monitor bytes are hex (0x1E is 30, 0x5A is 90), channel 2 is shown one-based as ch 3, and
  // routed lines end in ->Sampler.
  EXPECT_EQ(rig.monitor.lines(),
            (Lines{"92 3C 64 (NoteOn->Sampler)", "92 3C 00 (NoteOff->Sampler)",
                   "E2 00 50 (Pitchchange->Sampler)", "B2 0A 1E (Panorama) ch 3->Sampler",
                   "B2 07 5A (Main Volume) ch 3->Sampler", "B2 40 7F (Sustain On/Off)",
                   "E3 00 50 (Pitchchange)"}));
}

// NRPN index 3 selects parameter 1/32 with CC 99 and 98 before its Data Entry; repeating the same
// index on the same channel sends only Data Entry, preceded by an explanatory monitor line.
TEST(EventOutput, RepeatedNrpnSendsDataOnlyWithTheLastNrpnLine) {
  OutputRig rig(DeviceMode::GS);
  rig.send(EventType::NRPN | 0, 3, 70);
  rig.send(EventType::NRPN | 0, 3, 72);
  EXPECT_EQ(rig.port.sent, (Messages{{0xB0, 99, 1}, {0xB0, 98, 32}, {0xB0, 6, 70}, {0xB0, 6, 72}}));
  EXPECT_EQ(rig.monitor.lines(), (Lines{"B0 63 01 (NRPN MSB)", "B0 62 20 (NRPN LSB CutofFq)",
                                        "B0 06 46 (Data Entry MSB)",
                                        "Last NRPN in channel 1 was CutofFq , so direct data out :",
                                        "B0 06 48 (Data Entry MSB)"}));
  EXPECT_EQ(rig.output.device().nrpn[0][3], 72);

  // The null NRPN ends the selection, so the next NRPN selects again.
  rig.clear();
  // Index 8 with value 0 sends 127/127, the null NRPN, which clears the selection.
  rig.send(EventType::NRPN | 0, 8, 0);
  rig.send(EventType::NRPN | 0, 3, 72);
  EXPECT_EQ(
      rig.port.sent,
      (Messages{{0xB0, 99, 127}, {0xB0, 98, 127}, {0xB0, 99, 1}, {0xB0, 98, 32}, {0xB0, 6, 72}}));
}

// RPN index 0 selects 0/0 with CC 101 and 100; a drum NRPN takes its key from the fourth argument,
// so key 38 becomes the LSB (0x26) under MSB 24.
TEST(EventOutput, RpnAndDrumNrpnSelection) {
  OutputRig rig(DeviceMode::XG);
  rig.send(EventType::RPN | 1, 0, 12);
  rig.send(EventType::RPN | 1, 0, 2);
  rig.send(EventType::DrNRPN | 9, 4, 70, 38);  // Pitch of key 38 on the drum part
  rig.send(EventType::DrNRPN | 9, 4, 71, 38);
  EXPECT_EQ(rig.port.sent, (Messages{{0xB1, 101, 0},
                                     {0xB1, 100, 0},
                                     {0xB1, 6, 12},
                                     {0xB1, 6, 2},
                                     {0xB9, 99, 24},
                                     {0xB9, 98, 38},
                                     {0xB9, 6, 70},
                                     {0xB9, 6, 71}}));
  // The repeated RPN adds no explanatory line, so entries 0 to 3 are the four RPN messages, 4 and
  // 5 the drum select, 6 its first data and 7 the note before its repeat.
  const Lines lines = rig.monitor.lines();
  EXPECT_EQ(lines[0], "B1 65 00 (RPN)");
  EXPECT_EQ(lines[4], "B9 63 18 (Drum NRPN MSB Pitch)");
  EXPECT_EQ(lines[5], "B9 62 26 (Drum NRPN LSB (drum instr.selection))");
  EXPECT_EQ(lines[7], "Last NRPN in channel 10 was Pitch for drum 38, so direct data out :");
  // Drum part numbers start at 1 while drumMap starts at 0, so channel 10's part 2 is drumMap[1].
  EXPECT_EQ(rig.output.device().drumMap[1][38][4], 71);  // XG channel 10 is drum set 2
}

// Each case must send nothing, write exactly its one monitor line and leave the state equal to the
// copy taken before; indexes 0 and 27 are the two bank selects.
TEST(EventOutput, DeviceModeSkipsWhatTheDeviceCannotTake) {
  struct Case {
    DeviceMode mode;
    std::uint8_t status;
    int data1, data2, data3;
    const char* line;
  };
  const Case cases[] = {
      {DeviceMode::GM, EventType::ContrChg, 0, 1, 27, "Bank sel. skipped dev. in GM mode"},
      {DeviceMode::GM, EventType::ContrChg, 27, 1, 27, "Bank sel. skipped dev. in GM mode"},
      {DeviceMode::GM, EventType::ContrChg, 15, 1, 27,
       "GS contr (Reverb Send Level) skipped dev. in GM mode"},
      {DeviceMode::GS, EventType::ContrChg, 26, 1, 27,
       "XG contr (XG Brightness) skipped dev. not in XG mode"},
      {DeviceMode::GM, EventType::NRPN, 0, 1, 27, "NRPN (VibRate) skipped dev. in GM mode"},
      {DeviceMode::GM, EventType::DrNRPN, 5, 1, 36, "DrNRPN (TVA) skipped dev. in GM mode"},
      {DeviceMode::GS, EventType::DrNRPN, 0, 1, 36, "DrNRPN (XG Cut.) skipped dev. not in XG mode"},
  };
  for (const Case& c : cases) {
    OutputRig rig(c.mode);
    const DeviceState before = rig.output.device();
    rig.send(c.status, c.data1, c.data2, c.data3);
    EXPECT_TRUE(rig.port.sent.empty()) << c.line;
    EXPECT_EQ(rig.monitor.lines(), Lines{c.line});
    EXPECT_EQ(rig.output.device(), before) << c.line;
  }
}

// With running status on, a message with the same status as the last goes out without its status
// byte and is marked * on the monitor, which still prints the status; a sysex clears the
// remembered status, so the next NoteOn carries 0x90 again.
TEST(EventOutput, RunningStatusDropsRepeatedStatusUntilASysex) {
  OutputRig rig;
  rig.output.setRunningStatus(true);
  rig.send(EventType::NoteOn | 0, 60, 100);
  rig.send(EventType::NoteOn | 0, 64, 100);
  // rig.sysex takes the message without its leading 0xF0, which the output puts in front.
  rig.sysex({0x7E, 0x7F, 0x09, 0x01, 0xF7});
  rig.send(EventType::NoteOn | 0, 67, 100);
  rig.send(EventType::ProgChg | 0, 5, 0);
  rig.send(EventType::ProgChg | 0, 6, 0);
  EXPECT_EQ(rig.port.sent, (Messages{{0x90, 60, 100},
                                     {64, 100},
                                     {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7},
                                     {0x90, 67, 100},
                                     {0xC0, 5},
                                     {6}}));
  const Lines lines = rig.monitor.lines();
  EXPECT_EQ(lines[1], "90 40 64 (NoteOn) *");
  EXPECT_EQ(lines[2], "F0 7E 7F 09 01 F7 (GM mode)");
  EXPECT_EQ(lines[3], "90 43 64 (NoteOn)");
  EXPECT_EQ(lines[5], "C0 06 (Progchange) *");
}

// With 120 ticks per quarter and four quarters per measure, tick 730 is 480 + 2 x 120 + 10, shown
// one-based as 002:03:010. The fifth argument true asks for a real send, the sixth gives the tick.
TEST(EventOutput, MonitorShowsPositionsAndIsOnlyWrittenWhileOpen) {
  Song song;
  song.ticksPerQuarter = 120;
  OutputRig rig;
  rig.monitor.setSong(&song);
  rig.output.SendEvent(EventType::NoteOn | 0, 60, 100, kDefaultData3, true, 4 * 120 + 250);
  EXPECT_EQ(rig.monitor.lines(), Lines{"002:03:010   90 3C 64 (NoteOn)"});
  // A closed monitor gets no line, yet the message still reaches the port.
  rig.monitor.setOpen(false);
  rig.send(EventType::NoteOn | 0, 60, 0);
  EXPECT_EQ(rig.monitor.lines().size(), 1u);
  EXPECT_EQ(rig.port.sent.size(), 2u);
}

// With the monitor closed, no sending path may allocate: the counted loop covers notes,
// controllers, skipped XG controllers, NRPN selection and repeats, RPN, drum NRPN, program and
// wheel changes, GS and skipped XG sysex, and GS resets.
TEST(EventOutput, SendingWithTheMonitorClosedAllocatesNothing) {
  class CountingPort : public MidiOutputPort {
   public:
    int messages = 0;
    void send(std::span<const std::uint8_t>, double) override { ++messages; }
    std::string name() const override { return {}; }
  };
  OutputMonitor monitor;  // closed
  VirtualSleeper sleeper;
  CountingPort port;
  EventOutput output(monitor, sleeper);
  output.setPort(&port);
  output.setPowerOnMode(DeviceMode::GS);
  output.deviceOpened();
  const Message gsReset = {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
  const Message gsReverb = {0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x30, 0x02, 0x0D, 0xF7};
  const Message gsDrumPart = {0x41, 0x10, 0x42, 0x12, 0x40, 0x1A, 0x15, 0x01, 0x10, 0xF7};
  const Message xgParameter = {0x43, 0x10, 0x4C, 0x08, 0x03, 0x07, 0x02, 0xF7};  // skipped
  std::size_t allocations = 0;
  {
    AllocationCounter counter;
    for (int i = 0; i < 200; ++i) {
      const auto value = static_cast<std::uint8_t>(i % 128);
      output.SendEvent(EventType::NoteOn | 1, value, 100);
      output.SendEvent(EventType::ContrChg | 1, 7, value);
      output.SendEvent(EventType::ContrChg | 1, 26, value);  // XG only: skipped
      // i % 8 changes the NRPN index each pass, so the first of each pair selects and the second
      // takes the direct-data path.
      output.SendEvent(EventType::NRPN | 1, static_cast<std::uint8_t>(i % 8), value);
      output.SendEvent(EventType::NRPN | 1, static_cast<std::uint8_t>(i % 8), value);
      output.SendEvent(EventType::RPN | 1, 0, 2);
      output.SendEvent(EventType::DrNRPN | 9, 6, value, 38);
      output.SendEvent(EventType::ProgChg | 1, value, 0);
      output.SendEvent(EventType::PitchBend | 1, 0, value);
      output.SendSysex(gsReverb, i);
      output.SendSysex(gsDrumPart, i);
      output.SendSysex(xgParameter, i);
      if (i % 50 == 0) output.SendSysex(gsReset, i);
    }
    allocations = counter.count();
  }
  EXPECT_EQ(allocations, 0u);
  // Proves the messages reached the port, so zero allocations does not come from sending nothing.
  EXPECT_GT(port.messages, 2000);
}

// A GS reset switches the mode, puts controllers back (index 7 returns to 64) and tells the
// sampler ModeReset then UpdateContent; the earlier Pan 0 comes from the routed pan.
TEST(EventOutput, ModeMessagesSwitchTheDeviceAndResetItsState) {
  OutputRig rig(DeviceMode::GM);
  rig.sampler.routedChannels[0] = true;
  rig.send(EventType::ContrChg | 0, 7, 10);
  rig.sysex({0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7});  // GS reset
  EXPECT_TRUE(rig.output.device().isGs());
  EXPECT_EQ(rig.output.device().controllers[0][7], 64);
  EXPECT_EQ(rig.sampler.calls, (std::vector<std::string>{"Pan 0", "ModeReset", "UpdateContent"}));

  // An XG parameter is not for a GS device; a GS one is.
  rig.clear();
  rig.sysex({0x43, 0x10, 0x4C, 0x02, 0x01, 0x00, 0x01, 0x00, 0xF7});
  rig.sysex({0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x04, 0x60, 0x5C, 0xF7});
  // Only the GS parameter reached the port; the XG one left just its skip line.
  EXPECT_EQ(rig.port.sent.size(), 1u);
  EXPECT_EQ(rig.monitor.lines()[0], "XG sysex skipped, not in XG mode");

  // The GS exit returns to the power-on mode; a GM System Off only leaves GM.
  rig.sysex({0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x7F, 0x42, 0xF7});
  // The GS exit returned to this rig's GM power-on mode; the XG System On then gives channel 10
  // drum part 2, and GM System Off while in XG changes nothing.
  EXPECT_TRUE(rig.output.device().isGm());
  rig.sysex({0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7});
  EXPECT_TRUE(rig.output.device().isXg());
  EXPECT_EQ(rig.output.device().drumPart[9], 2);
  rig.sysex({0x7E, 0x7F, 0x09, 0x02, 0xF7});
  EXPECT_TRUE(rig.output.device().isXg());
}

// GM2 System On gives GM mode and GM power-on values but lets bank select through: index 0 leaves
// as CC 0, index 27 as CC 32, and the program change makes them the active bank.
TEST(EventOutput, Gm2SystemOnIsGmModeThatKeepsBankSelect) {
  OutputRig rig(DeviceMode::GS);
  rig.sysex({0x7E, 0x7F, 0x09, 0x03, 0xF7});  // GM2 System On
  EXPECT_TRUE(rig.output.device().isGm());
  EXPECT_EQ(rig.output.device().controllers[0][15], 40);  // GM's power-on values
  rig.clear();
  rig.send(EventType::ContrChg | 0, 0, 121);
  rig.send(EventType::ContrChg | 0, 27, 1);
  rig.send(EventType::ProgChg | 0, 5, 0);
  rig.send(EventType::ContrChg | 0, 15, 70);  // still no GS controllers
  EXPECT_EQ(rig.port.sent, (Messages{{0xB0, 0, 121}, {0xB0, 32, 1}, {0xC0, 5}}));
  EXPECT_EQ(rig.monitor.lines().back(), "GS contr (Reverb Send Level) skipped dev. in GM mode");
  const DeviceState& device = rig.output.device();
  EXPECT_EQ((std::array{device.activeBankMsb[0], device.activeBankLsb[0], device.program[0]}),
            (std::array{121, 1, 5}));

  // A GM System On is GM without banks again.
  rig.sysex({0x7E, 0x7F, 0x09, 0x01, 0xF7});
  rig.clear();
  rig.send(EventType::ContrChg | 0, 0, 121);
  EXPECT_TRUE(rig.port.sent.empty());
  EXPECT_EQ(rig.monitor.lines(), Lines{"Bank sel. skipped dev. in GM mode"});
  // GM System Off after GM2 returns to the power-on mode.
  rig.sysex({0x7E, 0x7F, 0x09, 0x03, 0xF7});
  rig.sysex({0x7E, 0x7F, 0x09, 0x02, 0xF7});
  EXPECT_TRUE(rig.output.device().isGs());
}

// The XG part mode message sets drum set 2 on zero-based part 3 with a pending bank MSB of 127;
// the GS one uses value 1 for a drum part and 0 to undo it.
TEST(EventOutput, PartModeMessagesMakeDrumParts) {
  OutputRig rig(DeviceMode::XG);
  rig.sysex({0x43, 0x10, 0x4C, 0x08, 0x03, 0x07, 0x02, 0xF7});  // part 4 uses drum set 2
  EXPECT_EQ(rig.output.device().drumPart[3], 2);
  EXPECT_EQ(rig.output.device().pendingBankMsb[3], 127);

  OutputRig gs(DeviceMode::GS);
  // Block 1A is channel 11.
  gs.sysex({0x41, 0x10, 0x42, 0x12, 0x40, 0x1A, 0x15, 0x01, 0x10, 0xF7});
  EXPECT_EQ(gs.output.device().drumPart[10], 1);
  gs.sysex({0x41, 0x10, 0x42, 0x12, 0x40, 0x1A, 0x15, 0x00, 0x11, 0xF7});
  EXPECT_EQ(gs.output.device().drumPart[10], 0);
}

// Bank MSB 127 then a program change makes channel 5 drum part 3 while channel 10 holds 2, and
// stores the program as kit index 2 (part minus one); bank 0 with a program change makes it a
// normal part again.
TEST(EventOutput, XgBankSelectsDrumPartsAtProgramChange) {
  OutputRig rig(DeviceMode::XG);
  rig.send(EventType::DrNRPN | 9, 6, 10, 38);
  rig.send(EventType::ContrChg | 4, 0, 127);
  rig.send(EventType::ProgChg | 4, 25, 0);
  EXPECT_EQ(rig.output.device().drumPart[4], 3);
  EXPECT_EQ(rig.output.device().kitProgram[2], 25);
  rig.send(EventType::ContrChg | 4, 0, 0);
  rig.send(EventType::ProgChg | 4, 3, 0);
  EXPECT_EQ(rig.output.device().drumPart[4], 0);
  EXPECT_EQ(rig.output.device().program[4], 3);
  // Channel 10 stays a drum part; its kit change restores the map.
  rig.send(EventType::ProgChg | 9, 8, 0);
  EXPECT_EQ(rig.output.device().drumPart[9], 2);
  // Channel 10's program change returned the entry set by the drum NRPN (index 6, key 38) to its
  // default.
  EXPECT_EQ(rig.output.device().drumMap[1][38][6], DefaultDrumMapValue(38, 6));
}

// Reset All Controllers (index 21, sent as CC 121) sets modulation (index 1) to 0, index 8 to its
// power-on 127 and sustain to 0, centres the wheel (LSB 0, MSB 64) and clears the NRPN selection,
// while volume (index 5) and pan (index 7) keep their values.
TEST(EventOutput, ResetAllControllersLeavesVolumeAndPan) {
  OutputRig rig(DeviceMode::GS);
  for (auto [index, value] : {std::pair{1, 90}, {5, 30}, {7, 10}, {8, 40}, {9, 127}})
    rig.send(EventType::ContrChg | 0, index, value);
  rig.send(EventType::PitchBend | 0, 5, 90);
  rig.send(EventType::NRPN | 0, 0, 70);
  rig.send(EventType::ContrChg | 0, 21, 0);
  const DeviceState& d = rig.output.device();
  EXPECT_EQ((std::array{d.controllers[0][1], d.controllers[0][5], d.controllers[0][7],
                        d.controllers[0][8], d.controllers[0][9], d.wheelLsb[0], d.wheelMsb[0]}),
            (std::array{0, 30, 10, 127, 0, 0, 64}));
  EXPECT_EQ(rig.output.selected(0), SelectedParameter{});
  EXPECT_EQ(rig.port.sent.back(), (Message{0xB0, 121, 0}));
}

// With the fifth argument false an event only updates the tracked state: no port message, sampler
// call or monitor line.
TEST(EventOutput, StateOnlySendsNothing) {
  OutputRig rig(DeviceMode::GS);
  rig.sampler.routedChannels[0] = true;
  rig.output.SendEvent(EventType::ContrChg | 0, 7, 20, kDefaultData3, false);
  rig.output.SendEvent(EventType::ProgChg | 0, 20, 0, kDefaultData3, false);
  rig.output.SendEvent(EventType::NRPN | 1, 2, 20, kDefaultData3, false);
  EXPECT_TRUE(rig.port.sent.empty());
  EXPECT_TRUE(rig.sampler.calls.empty());
  EXPECT_TRUE(rig.monitor.lines().empty());
  EXPECT_EQ(rig.output.device().controllers[0][7], 20);
  EXPECT_EQ(rig.output.device().program[0], 20);
  // Nothing was selected on the device, so the next NRPN still selects.
  rig.send(EventType::NRPN | 1, 2, 21);
  EXPECT_EQ(rig.port.sent.size(), 3u);
}

// Checks power-on values shared by all three modes and the GS standard kit's per-key values;
// resetmap on an SFX kit gives key 43 the plain pan 64 instead of 20, and an unknown command
// returns false.
TEST(DeviceState, PowerOnAndResetValues) {
  for (DeviceMode mode : {DeviceMode::GM, DeviceMode::GS, DeviceMode::XG}) {
    const DeviceState s = PowerOnDeviceState(mode);
    EXPECT_EQ(s.drumPart[9], mode == DeviceMode::XG ? 2 : 1);
    EXPECT_EQ(s.drumPart[0], 0);
    EXPECT_EQ((std::array{s.controllers[3][5], s.controllers[3][6], s.controllers[3][8],
                          s.controllers[3][15], s.controllers[3][26], s.controllers[3][1]}),
              (std::array{100, 64, 127, 40, 64, 0}));
    EXPECT_EQ(s.wheelMsb[3], 64);
    EXPECT_EQ(s.nrpn[3][0], 64);
    EXPECT_EQ(s.rpn[3][0], 2);
  }
  const DeviceState s = PowerOnDeviceState(DeviceMode::GS);
  EXPECT_EQ(s.drumMap[0][36][7], 0);   // kick: no reverb
  EXPECT_EQ(s.drumMap[0][43][6], 20);  // pans
  EXPECT_EQ(s.drumMap[0][42][6], 80);
  EXPECT_EQ(s.drumMap[0][50][6], 127);
  EXPECT_EQ(s.drumMap[0][41][6], 0);
  EXPECT_EQ(s.drumMap[0][38][6], 64);
  DeviceState sfx = s;
  sfx.sfxKit[1] = 1;
  sfx.drumMap[1][43][6] = 5;
  ResetDeviceState(sfx, "resetmap", 1);
  EXPECT_EQ(sfx.drumMap[1][43][6], 64);  // an SFX kit has no key-specific defaults
  EXPECT_FALSE(ResetDeviceState(sfx, "nonsense", 0));
}

}  // namespace
}  // namespace davuvi::testing
