// The panic of Stop while idle, the mode-reset buttons and the emergency sound stopper.

#include <gtest/gtest.h>

#include "playback/DeviceResets.h"
#include "playback/ModeMessages.h"
#include "support/PlaybackDoubles.h"
#include "support/ScriptedPrompter.h"

namespace davuvi::testing {
namespace {

using Messages = std::vector<Message>;

// Copies a mode-message constant into a Message for comparison with what the port recorded; the
// constants hold their leading byte, since the stopper test strips it with subspan(1) before
// SendSysex.
Message WithF0(std::span<const std::uint8_t> message) {
  return {message.begin(), message.end()};
}

// In GM mode Panic sends two mode messages, GS reset then GM System On, instead of per-channel
// messages; the controller sent first must be gone afterwards, because the whole tracked state is
// compared with the GM power-on state.
TEST(DeviceResets, PanicInGmModeSendsGsResetThenGmOn) {
  OutputRig rig(DeviceMode::GM);
  rig.send(EventType::ContrChg | 0, 7, 3);
  rig.clear();
  std::vector<std::string> texts;
  // The callback gets one progress text per step and then an empty text.
  Panic(rig.output, [&](std::string_view text) { texts.emplace_back(text); });
  EXPECT_EQ(rig.port.sent, (Messages{WithF0(kGsReset), WithF0(kGmSystemOn)}));
  EXPECT_EQ(rig.sleeper.waits, (std::vector<int>{600, 1000}));
  EXPECT_EQ(texts,
            (std::vector<std::string>{" Sending GS reset ...                       ",
                                      " Sending GM mode enter ...                    ", ""}));
  EXPECT_EQ(rig.output.device(), PowerOnDeviceState(DeviceMode::GM));
}

// Worked count: 16 channels with two controller messages each (120 and 64, value 0) make 32;
// zero-based channel 3 is routed, so its All Sounds Off goes to the sampler and 31 reach the port.
TEST(DeviceResets, PanicInGsModeSilencesEveryChannel) {
  OutputRig rig(DeviceMode::XG);
  rig.sampler.routedChannels[3] = true;
  Panic(rig.output);
  ASSERT_EQ(rig.port.sent.size(), 31u);  // the routed channel's All Sounds Off goes to the sampler
  EXPECT_EQ(rig.port.sent.front(), (Message{0xB0, 120, 0}));
  EXPECT_EQ(rig.port.sent.back(), (Message{0xBF, 64, 0}));
  EXPECT_EQ(rig.sampler.calls, std::vector<std::string>{"AllSoundsOff 3"});
  EXPECT_EQ(rig.sleeper.waits, (std::vector<int>{1000, 1000}));
}

TEST(DeviceResets, ModeResetButtons) {
  OutputRig rig(DeviceMode::GM);
  SendModeReset(rig.output, DeviceMode::XG);
  EXPECT_TRUE(rig.output.device().isXg());
  SendModeReset(rig.output, DeviceMode::GS);
  EXPECT_TRUE(rig.output.device().isGs());
  EXPECT_EQ(rig.port.sent, (Messages{WithF0(kXgSystemOn), WithF0(kGsReset)}));
}

TEST(DeviceResets, EmergencySoundStopper) {
  struct Case {
    Answer confirm;
    // Scripted results of successive reopen calls; because the call count is checked, two
    // Allocated results mean the stopper tries once more after a failure before it returns
    // CloseProgram.
    std::vector<MidiOpenError> opens;
    EmergencyResult result;
    std::vector<std::string> messages;
    std::string samplerFailure;  // the sound output did not open again
  };
  const Case cases[] = {
      {Answer::Cancel, {}, EmergencyResult::Cancelled, {}, {}},
      {Answer::Ok,
       {MidiOpenError::None},
       EmergencyResult::Done,
       {std::string(kSamplerRestarted), std::string(kMidiReconnected)},
       {}},
      {Answer::Ok,
       {MidiOpenError::Allocated, MidiOpenError::Allocated},
       EmergencyResult::CloseProgram,
       {std::string(kSamplerRestarted),
        "Can't open MIDI output device.\nThe specified resource is already allocated."},
       {}},
      // Without sampler sound the program goes on: the reason replaces the success message.
      {Answer::Ok,
       {MidiOpenError::None},
       EmergencyResult::Done,
       {"no sound device", std::string(kMidiReconnected)},
       "no sound device"},
  };
  for (const Case& c : cases) {
    OutputRig rig(DeviceMode::GS);
    // Moves the device from its GS power-on mode to XG first, so a Done run must bring it back to
    // GS.
    rig.output.SendSysex(std::span(kXgSystemOn).subspan(1));
    ScriptedPrompter prompter;
    prompter.answers = {c.confirm};
    std::size_t opened = 0;
    bool stopped = false;
    // reopenMidiOutput hands out the scripted results in order; at() throws if the stopper calls
    // it more often than the case allows.
    EmergencyActions actions{.closeToolWindows = {},
                             .stopPlayback = [&] { return stopped = true; },
                             .restartSampler = [&] { return c.samplerFailure; },
                             .reopenMidiOutput = [&] { return c.opens.at(opened++); }};
    EXPECT_EQ(EmergencySoundStopper(rig.output, prompter, actions), c.result);
    std::vector<std::string> messages;
    // Records flagged as questions are the confirmation; the rest are the messages shown to the
    // user.
    for (const PromptRecord& record : prompter.records)
      if (!record.question) messages.push_back(record.text);
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(opened, c.opens.size());
    if (c.result == EmergencyResult::Done) {
      EXPECT_TRUE(rig.output.device().isGs());  // back to the power-on mode
      EXPECT_EQ(rig.sleeper.waits, std::vector<int>{500});
    }
  }
}

}  // namespace
}  // namespace davuvi::testing
