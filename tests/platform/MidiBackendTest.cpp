// The device-free parts of the MIDI backends: the capture's text, restoring the running status
// for transports that need whole messages, and the choice of API when none can be reached.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/CaptureMidiBackend.h"
#include "platform/MidiDevices.h"
#include "platform/MidiStatusRestorer.h"
#include "playback/MidiOpenFailure.h"

namespace davuvi::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(CaptureMidiBackendTest, WritesEachMessageAsSent) {
  CaptureMidiBackend capture;
  capture.send(Bytes{0xC0, 5}, kSendNow);  // before the run: the time of nothing yet
  capture.send(Bytes{0x90, 60, 100}, 0.0);
  capture.send(Bytes{62, 100}, 10.4567);  // running status: no status byte
  capture.send(Bytes{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, 1234.5);
  capture.send(Bytes{0xB0, 0x07, 0x64}, kSendNow);  // a mixer move keeps the last time
  const std::string expected =
      "0.000 C0 05\n"
      "0.000 90 3C 64\n"
      "10.457 3E 64\n"
      "1234.500 F0 7E 7F 09 01 F7\n"
      "1234.500 B0 07 64\n";
  EXPECT_EQ(capture.text(), expected);

  const auto path = std::filesystem::temp_directory_path() /
                    ("davuvi-capture-" + std::to_string(::getpid()) + ".txt");
  ASSERT_TRUE(capture.writeFile(path).ok());
  std::ifstream file(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), expected);
  std::filesystem::remove(path);
}

TEST(MidiStatusRestorerTest, PutsTheLastStatusBack) {
  struct Case {
    Bytes sent;
    Bytes whole;  // empty: nothing can be sent
  };
  // One sequence, fed in order to one restorer.
  const std::vector<Case> cases = {
      {{60, 100}, {}},                     // data with no status before it
      {{0x90, 60, 100}, {0x90, 60, 100}},  //
      {{62, 0}, {0x90, 62, 0}},            // running status
      {{0xF8}, {0xF8}},                    // clock in between keeps it
      {{64, 1}, {0x90, 64, 1}},            //
      {{0xC3, 7, 0}, {0xC3, 7}},           // a program change has one data byte
      {{8, 0}, {0xC3, 8}},                 //
      {{0xF0, 0x7E, 0xF7}, {0xF0, 0x7E, 0xF7}},
      {{9, 0}, {}},     // a Sysex ends running status
      {{0xE0, 0}, {}},  // too short for its status
  };
  MidiStatusRestorer restorer;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto whole = restorer.restore(cases[i].sent);
    EXPECT_EQ(Bytes(whole.begin(), whole.end()), cases[i].whole) << "case " << i;
  }
}

TEST(MidiDevicesTest, FallsBackToNoDeviceWithTheReasons) {
  // A server name nobody runs stands for a machine without JACK; one is never started for us.
  const std::string server = "davuvi-nosuch-" + std::to_string(::getpid());
  MidiDevices devices({.clientName = "davuvi", .jackServer = server});
  const bool hasAlsa = std::filesystem::exists("/dev/snd/seq");

  const MidiApiChoice choice = devices.chooseApi();
  ASSERT_GE(choice.reasons.size(), 1u);
  EXPECT_EQ(choice.reasons[0], "jack: no JACK server \"" + server + "\" is running");
  if (hasAlsa) {
    EXPECT_EQ(choice.api, MidiApi::Alsa);
  } else {
    EXPECT_EQ(choice.api, std::nullopt);
    ASSERT_EQ(choice.reasons.size(), 2u);
    EXPECT_EQ(choice.reasons[1].rfind("alsa: the ALSA sequencer cannot be opened (", 0), 0u)
        << choice.reasons[1];
  }

  EXPECT_FALSE(devices.ports(MidiApi::Jack, MidiDirection::Output).available());
  auto jack = devices.openOutput(MidiApi::Jack, 0);
  EXPECT_EQ(jack.port, nullptr);
  EXPECT_EQ(jack.error, MidiOpenError::Other);
  EXPECT_EQ(devices.openInput(MidiApi::Jack, 0, {}).error, MidiOpenError::Other);
  if (!hasAlsa) {
    EXPECT_EQ(devices.openOutput(MidiApi::Alsa, 0).error, MidiOpenError::Other);
    EXPECT_EQ(devices.openInput(MidiApi::Alsa, 0, {}).error, MidiOpenError::Other);
  }
  // Running without a device is no failure, whatever the API.
  auto none = devices.openOutput(MidiApi::Jack, kNoMidiOutputIndex);
  EXPECT_EQ(none.port, nullptr);
  EXPECT_EQ(none.error, MidiOpenError::None);
}

TEST(MidiOpenFailureTest, TextsPerPlace) {
  EXPECT_EQ(MidiOutputOpenFailureText(MidiOpenError::Allocated),
            "Can't open midi output device.\nThe specified resource is already allocated.\n"
            "Check your system's midi settings.");
  EXPECT_EQ(MidiOutputOpenFailureText(MidiOpenError::Other),
            "Can't open midi output device.\n\nCheck your system's midi settings.");
  EXPECT_EQ(MidiOutputReopenFailureText(MidiOpenError::NoMemory),
            "Can't open MIDI output device.\nThe system is unable to allocate or lock memory.");
  EXPECT_EQ(MidiInputOpenFailureText(MidiOpenError::Allocated, MidiInputOpenMoment::StartUp),
            "Can't open MIDI input device.\nThe resource is already allocated.\n"
            "Check your system's MIDI settings.");
  EXPECT_EQ(MidiInputOpenFailureText(MidiOpenError::OutOfRange, MidiInputOpenMoment::Settings),
            "Can't open MIDI input device.\nThe specified device identifier is out of range.\n"
            "Check your system's MIDI settings.");
}

}  // namespace
}  // namespace davuvi::testing
