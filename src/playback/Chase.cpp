/*
 * Brings the output device to the song state by comparing the two records field by field and
 * sending one message for each difference. Chase builds a Chaser for one call. Its run switches
 * the mode first, then chases every channel, then the drum sets the song's mode has, then the
 * pre-selected banks. Every message goes through event or sysex, and neither sends anything once
 * the abort flag is set. event follows each send with the pause from ChaseOptions, and lines
 * describe each step on the monitor.
 */
#include "playback/Chase.h"

#include <string>

#include "playback/EventOutput.h"
#include "playback/ModeMessages.h"
#include "playback/OutputLabels.h"
#include "playback/PartMode.h"

namespace davuvi {
namespace {

// Sends what differs, one message at a time, each followed by the settable pause; the player
// holds the output meanwhile and passes on what others queued after each pause.
class Chaser {
 public:
  Chaser(const DeviceState& song, EventOutput& output, const ChaseOptions& options)
      : song_(song), output_(output), device_(output.device()), options_(options) {}

  void run();

 private:
  void line(std::string_view text) { output_.monitor().addLine(text); }
  // A line put together only while the monitor is open.
  template <class MakeText>
  void lineOf(MakeText&& make) {
    if (output_.monitor().isOpen()) output_.monitor().addLine(make());
  }
  // Without an abort flag the chase can never be stopped early.
  bool aborted() const { return options_.abort != nullptr && options_.abort->load(); }
  void delay() {
    // No pause for a zero or negative delay, and none once Stop has set the abort flag.
    if (options_.delayMs <= 0 || aborted()) return;
    lineOf([&] { return "Waiting " + std::to_string(options_.delayMs) + "ms ..."; });
    output_.sleeper().sleepMs(options_.delayMs);
    output_.takeQueued(output_.playerStamp());
  }
  void event(std::uint8_t type, int channel, int data1, int data2, int data3 = kDefaultData3) {
    if (aborted()) return;
    // The status byte is the message type ORed with the channel in its low four bits, so channel
    // must be 0..15.
    output_.SendEvent(static_cast<std::uint8_t>(type | channel), static_cast<std::uint8_t>(data1),
                      static_cast<std::uint8_t>(data2), static_cast<std::uint8_t>(data3), true,
                      options_.tick, true);
    delay();
  }
  void sysex(std::span<const std::uint8_t> withF0) {
    if (aborted()) return;
    // withF0 starts with the F0 byte, which subspan(1) drops before SendSysex. Unlike event, no
    // pause follows, so callers add delay() where one is wanted.
    output_.SendSysex(withF0.subspan(1), options_.tick, true);
  }
  void controller(int channel, int index, int value) {
    event(EventType::ContrChg, channel, index, value);
  }
  // Writes "Channel N" before the first message of a channel.
  void channelHeader(int channel, bool& written) {
    if (written) return;
    lineOf([&] { return "Channel " + std::to_string(channel + 1); });
    written = true;
  }

  void switchMode();
  void chaseChannel(int channel);
  void chaseDrumSet(int set);
  int firstChannelOfSet(int set) const;

  const DeviceState& song_;
  EventOutput& output_;
  const DeviceState& device_;
  const ChaseOptions& options_;
};

// "GM2" for a GM mode that a GM2 System On entered.
std::string ModeWord(const DeviceState& state) {
  if (state.isGm() && state.gm2 != 0) return "GM2";
  return std::string(DeviceModeName(state.deviceMode()));
}

void Chaser::switchMode() {
  // A GM2 song needs a device that takes its Bank Selects, so GM and GM2 count as two modes here.
  if (device_.mode == song_.mode && device_.gm2 == song_.gm2) return;
  const DeviceMode mode = song_.deviceMode();
  lineOf([&] {
    return "Currently " + ModeWord(device_) + " Mode switching to " + ModeWord(song_) + " Mode";
  });
  // The second argument passes whether the song's GM mode came from a GM2 System On.
  sysex(ModeResetMessage(mode, song_.gm2 != 0));
  // After a Stop the reset was not sent, so its wait is skipped as well.
  if (aborted()) return;
  const int wait = ModeResetWaitMs(mode);
  lineOf([&] { return "waiting " + std::to_string(wait) + " ms..."; });
  // This wait is the mode's own reset time, not delayMs, so it happens even when the chase delay
  // is 0.
  output_.sleeper().sleepMs(wait);
}

void Chaser::chaseChannel(int c) {
  bool header = false;
  const bool xg = song_.isXg(), gm = song_.isGm();
  // XG: a drum part that leaves 'use for rythm' falls back to the voice last chosen, so that
  // voice is made right first.
  if (xg && song_.drumPart[c] > 0 &&
      (song_.activeBankLsb[c] != device_.activeBankLsb[c] ||
       song_.activeBankMsb[c] != device_.activeBankMsb[c] ||
       song_.activeProgram[c] != device_.activeProgram[c])) {
    channelHeader(c, header);
    line("XG : if 'use for rythm' goes off it falls to wrong instr. Adjusting :");
    if (device_.drumPart[c] > 0) {
      line("Before that job : turning 'use for rythm' off :");
      sysex(PartModeMessage(DeviceMode::XG, c, 0));
      // sysex has no pause of its own, so one is added here.
      delay();
    }
    controller(c, ControllerIndex::kBankMsb, song_.activeBankMsb[c]);
    controller(c, ControllerIndex::kBankLsb, song_.activeBankLsb[c]);
    event(EventType::ProgChg, c, song_.activeProgram[c], 0);
  }
  // Outside GM mode, a differing drum-part setting is sent as the mode's part-mode message.
  if (!gm && song_.drumPart[c] != device_.drumPart[c]) {
    channelHeader(c, header);
    line("'use for rythm' parameter wrong, adjusting :");
    sysex(PartModeMessage(song_.deviceMode(), c, song_.drumPart[c]));
    delay();
  }
  // Only a melodic device channel gets its bank and program here; drum kits are chased per set in
  // chaseDrumSet. A plain GM device, which takes no Bank Select, gets the program change alone.
  if (device_.drumPart[c] == 0 && (device_.controllers[c][ControllerIndex::kBankMsb] !=
                                       song_.controllers[c][ControllerIndex::kBankMsb] ||
                                   device_.controllers[c][ControllerIndex::kBankLsb] !=
                                       song_.controllers[c][ControllerIndex::kBankLsb] ||
                                   device_.program[c] != song_.program[c])) {
    channelHeader(c, header);
    line("Output device's active Instrument dirty, sending Bank/Prog-Sequence :");
    if (song_.takesBankSelect()) {
      controller(c, ControllerIndex::kBankMsb, song_.controllers[c][ControllerIndex::kBankMsb]);
      controller(c, ControllerIndex::kBankLsb, song_.controllers[c][ControllerIndex::kBankLsb]);
    }
    event(EventType::ProgChg, c, song_.program[c], 0);
  }
  // Internal controller indices 1 to 30. Index 0 (Bank MSB, as ApplyProgramChange writes it) and
  // Bank LSB belong to the bank blocks. All Sounds Off, Reset All Controllers and All Notes Off
  // are actions, not values to restore.
  for (int index = 1; index <= 30; ++index) {
    if (index == ControllerIndex::kAllSoundsOff || index == ControllerIndex::kResetAllControllers ||
        index == ControllerIndex::kAllNotesOff || index == ControllerIndex::kBankLsb)
      continue;
    if (song_.controllers[c][index] == device_.controllers[c][index]) continue;
    channelHeader(c, header);
    line("Controller dirty, adjusting :");
    controller(c, index, song_.controllers[c][index]);
  }
  // Runs to kNrpnParameterCount, so the extra null slot of nrpn is never chased.
  for (int index = 0; index < kNrpnParameterCount; ++index) {
    if (song_.nrpn[c][index] == device_.nrpn[c][index]) continue;
    channelHeader(c, header);
    line("NRPN dirty, adjusting :");
    event(EventType::NRPN, c, index, song_.nrpn[c][index]);
  }
  // Of the RPNs, only pitch bend sensitivity is compared.
  if (song_.rpn[c][kRpnPitchBendSensitivity] != device_.rpn[c][kRpnPitchBendSensitivity]) {
    channelHeader(c, header);
    line("RPN dirty, adjusting :");
    event(EventType::RPN, c, kRpnPitchBendSensitivity, song_.rpn[c][kRpnPitchBendSensitivity]);
  }
  if (song_.aftertouch[c] != device_.aftertouch[c]) {
    channelHeader(c, header);
    line("Aftertouch dirty, adjusting :");
    event(EventType::ChanPress, c, song_.aftertouch[c], 0);
  }
  if (song_.wheelLsb[c] != device_.wheelLsb[c] || song_.wheelMsb[c] != device_.wheelMsb[c]) {
    channelHeader(c, header);
    line("Pitchwheel dirty, adjusting :");
    // Pitch bend carries the LSB as first data byte and the MSB as second.
    event(EventType::PitchBend, c, song_.wheelLsb[c], song_.wheelMsb[c]);
  }
}

int Chaser::firstChannelOfSet(int set) const {
  // drumPart holds set + 1, so set 0 is found as drumPart 1. The first channel playing the set
  // carries the set's kit and map messages.
  for (int channel = 0; channel < kMidiChannels; ++channel)
    if (song_.drumPart[channel] == set + 1) return channel;
  return -1;
}

void Chaser::chaseDrumSet(int set) {
  const int channel = firstChannelOfSet(set);
  // When no channel plays the set, nothing is sent, since kit and map messages need a channel.
  if (channel < 0) return;
  const bool xg = song_.isXg(), gm = song_.isGm();
  bool header = false;
  const auto drumHeader = [&] {
    if (header) return;
    lineOf([&] { return "DRUM-MAP " + std::to_string(set + 1); });
    line("--------------");
    header = true;
  };
  // A difference in the SFX flag counts only in XG.
  if (song_.kitProgram[set] != device_.kitProgram[set] ||
      (xg && song_.sfxKit[set] != device_.sfxKit[set])) {
    drumHeader();
    line("Pointing to wrong kit/drumset, adjusting :");
    if (!gm) {
      // XG selects MSB 126 for an SFX kit and 127 otherwise, the values ApplyProgramChange reads
      // back into sfxKit. GS gets MSB 0, and GM gets the program change alone.
      controller(channel, ControllerIndex::kBankMsb, xg ? (song_.sfxKit[set] != 0 ? 126 : 127) : 0);
      controller(channel, ControllerIndex::kBankLsb, 0);
    }
    event(EventType::ProgChg, channel, song_.kitProgram[set], 0);
  }
  // XG's drum set 1 is the part a GM song plays on channel 10; its map is left alone.
  if (gm || (xg && set == 0)) return;
  // Each differing entry is its own drum NRPN with the key as third data byte. A fully different
  // map therefore costs kDrumKeys times kDrumNrpnParameterCount sends, each with its pause.
  for (int key = 0; key < kDrumKeys; ++key) {
    for (int parameter = 0; parameter < kDrumNrpnParameterCount; ++parameter) {
      const std::int32_t value = song_.drumMap[set][key][parameter];
      if (value == device_.drumMap[set][key][parameter]) continue;
      drumHeader();
      lineOf([&] {
        return "Drum " + std::to_string(key) + " Parameter " +
               std::string(DrumNrpnMonitorName(parameter)) + " dirty, adjusting :";
      });
      event(EventType::DrNRPN, channel, parameter, value, key);
    }
  }
}

void Chaser::run() {
  line("DETERMINE & SEND CONTROLLER POSITIONS AT YOUR STARTPOINT");
  switchMode();
  for (int channel = 0; channel < kMidiChannels; ++channel) chaseChannel(channel);
  // XG has three drum sets, GS two, any other mode one.
  const int sets = song_.isXg() ? 3 : song_.isGs() ? 2 : 1;
  for (int set = 0; set < sets; ++set) chaseDrumSet(set);
  // Pending banks are sent after every bank/program sequence above, because those sequences also
  // set the device's pre-selected bank. Sending the song's values last leaves the bank the song's
  // next program change expects. They go out whatever the mode.
  for (int c = 0; c < kMidiChannels; ++c) {
    if (song_.pendingBankMsb[c] != device_.pendingBankMsb[c]) {
      line("Pre-selected Bank MSB dirty, sending Bank MSB :");
      controller(c, ControllerIndex::kBankMsb, song_.pendingBankMsb[c]);
    }
    if (song_.pendingBankLsb[c] != device_.pendingBankLsb[c]) {
      line("Pre-selected Bank LSB dirty, sending Bank LSB :");
      controller(c, ControllerIndex::kBankLsb, song_.pendingBankLsb[c]);
    }
  }
  line("DETERMINE END");
}

}  // namespace

void Chase(const DeviceState& songState, EventOutput& output, const ChaseOptions& options) {
  // The Chaser lives only for this one chase.
  Chaser(songState, output, options).run();
}

void ChaseSkippedForModeReset(EventOutput& output) {
  // Only monitor lines; nothing is sent to the device.
  output.monitor().addLine("DETERMINE & SEND");
  output.monitor().addLine("skipped, next event mode reset");
  output.monitor().addLine("DETERMINE END");
}

}  // namespace davuvi
