/*
 * Turns channel events and Sysex into MIDI bytes for the output port or into calls on the Virtual
 * Sampler, and keeps the device state that the device-mode rules are checked against. `sendEvent`
 * and `sendSysex` dispatch each message to a per-type sender. Each sender first updates `device_`
 * and tells the observer, then writes its monitor line through `emitMessage` or `line`, and sends
 * through `SendShort` or the port. Messages are skipped when the current GM, GS or XG mode forbids
 * them. `selected_` remembers the NRPN or RPN parameter last selected on each channel, and
 * `lastStatus_` drives running status. The port, device-mode resets and Sysex all clear these so
 * the device and this state stay in step.
 */
#include "playback/EventOutput.h"

#include <array>
#include <string>

#include "device/SysexDescriber.h"
#include "device/SysexKind.h"
#include "playback/ModeMessages.h"
#include "playback/OutputLabels.h"
#include "playback/PartMode.h"
#include "song/Event.h"

namespace davuvi {
namespace {

// Standard MIDI control change numbers for parameter selection (99, 98 for NRPN; 101, 100 for RPN)
// and Data Entry (6).
constexpr int kNrpnMsbNumber = 99;
constexpr int kNrpnLsbNumber = 98;
constexpr int kRpnMsbNumber = 101;
constexpr int kRpnLsbNumber = 100;
constexpr int kDataEntryNumber = 6;

// The NRPN LSB of each parameter; the null parameter is 7F 7F.
constexpr std::array<int, 9> kNrpnLsb = {8, 9, 10, 32, 33, 99, 100, 102, 127};
// The drum NRPN MSB of each drum parameter; the LSB is the key.
constexpr std::array<int, 10> kDrumNrpnMsb = {20, 21, 22, 23, 24, 26, 28, 29, 30, 31};

// Program change (Cx) and channel pressure (Dx) carry one data byte, so they take 2 bytes; every
// other status is treated as 3 bytes.
std::size_t ShortMessageLength(std::uint8_t status) {
  const int type = status & 0xF0;
  return type == 0xC0 || type == 0xD0 ? 2 : 3;
}

// Only called once the monitor is known to be open, so the send path allocates no string
// otherwise.
std::string Text(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text += part;
  return text;
}

// The channel numbers as the monitor shows them, 1-based, without formatting on the send path.
constexpr std::array<std::string_view, 16> kChannelNumbers = {
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16"};

// The drum keys likewise.
constexpr std::array<char, 128 * 4> KeyNumberTexts() {
  // Each key gets a 4-char slot with no leading zeros. For example, key 57 fills slot 228 with
  // "57", and the rest of the slot stays zero.
  std::array<char, 128 * 4> texts{};
  for (int key = 0; key < 128; ++key) {
    char* text = &texts[static_cast<std::size_t>(key) * 4];
    int at = 0;
    if (key >= 100) text[at++] = static_cast<char>('0' + key / 100);
    if (key >= 10) text[at++] = static_cast<char>('0' + key / 10 % 10);
    text[at] = static_cast<char>('0' + key % 10);
  }
  return texts;
}
constexpr std::array<char, 128 * 4> kKeyNumberTexts = KeyNumberTexts();
// Precondition: key is 0..127. The length comes from the digit count, e.g. 127 gives 3 and 9 gives
// 1, so the zero padding is never part of the view.
std::string_view KeyNumber(int key) {
  const char* text = &kKeyNumberTexts[static_cast<std::size_t>(key) * 4];
  return {text, key >= 100 ? 3u : key >= 10 ? 2u : 1u};
}

}  // namespace

// Starts from the power-on state of the configured mode, and publishes that mode through
// `modeSeen_` so `currentMode` is right before the first send.
EventOutput::EventOutput(OutputMonitor& monitor, Sleeper& sleeper)
    : monitor_(monitor), sleeper_(sleeper) {
  device_ = PowerOnDeviceState(powerOnMode_);
  modeSeen_.store(device_.mode);
  sysexMessage_.reserve(kSysexBufferBytes);
}

// Selections and running status describe what the old device last received. They are cleared so
// the first messages to the new port carry full status bytes and full parameter selections.
void EventOutput::setPort(MidiOutputPort* port) {
  port_ = port;
  forgetSelections();
  lastStatus_ = -1;
}

// Switching running status on clears the last status, so the first message afterwards still
// carries its status byte.
void EventOutput::setRunningStatus(bool on) {
  if (on && !runningStatus_) lastStatus_ = -1;
  runningStatus_ = on;
}

// `previousPowerOnMode_` is the mode that `ModeMessageTarget` returns to on a GS exit or GM System
// Off. It is saved here, not in `setPowerOnMode`, so that mode exits match the mode the device was
// actually opened in.
void EventOutput::deviceOpened() {
  previousPowerOnMode_ = powerOnMode_;
  device_.mode = static_cast<std::int32_t>(powerOnMode_);
  device_.gm2 = 0;
  ResetDeviceState(device_, "poweronmode");
  modeSeen_.store(device_.mode);
  forgetSelections();
  lastStatus_ = -1;
  if (observer_) observer_->allChannelsReset();
}

void EventOutput::forgetSelections() {
  selected_.fill(SelectedParameter{});
}

// Without a sampler no channel is routed, so every message goes to the port.
bool EventOutput::routed(int channel) const {
  return sampler_ != nullptr && sampler_->isRouted(channel);
}

void EventOutput::line(std::int64_t tick, std::initializer_list<std::string_view> parts) {
  if (monitor_.isOpen()) monitor_.addLine(tick, Text(parts));
}

// With running status on, a repeated status byte is left out. For example, two note-ons on channel
// 1 send 90 3C 64 and then only 3C 40. The monitor line just written by `emitMessage` gets " *" to
// mark this. `stampMs_` carries the song time of the message `sendEvent` is handling.
void EventOutput::SendShort(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  const std::array<std::uint8_t, 3> message = {status, data1, data2};
  const std::size_t length = ShortMessageLength(status);
  const double stamp = stampMs_;
  if (!runningStatus_ || status != lastStatus_ || lastStatus_ == -1) {
    if (port_) port_->send(std::span(message).first(length), stamp);
    lastStatus_ = status;
    return;
  }
  if (port_) port_->send(std::span(message).subspan(1, length - 1), stamp);
  if (monitor_.isOpen()) monitor_.appendToLast(" *");
}

// The monitor line is written before sending, so `SendShort`'s `appendToLast` marks this message's
// own line. toDevice = false only records a sampler-handled message in the monitor.
void EventOutput::emitMessage(std::int64_t tick, std::uint8_t status, std::uint8_t data1,
                              std::uint8_t data2, std::initializer_list<std::string_view> label,
                              bool toDevice) {
  if (monitor_.isOpen()) {
    const std::array<std::uint8_t, 3> message = {status, data1, data2};
    monitor_.addLine(
        tick, MonitorBytes(std::span(message).first(ShortMessageLength(status))) + Text(label));
  }
  if (toDevice) SendShort(status, data1, data2);
}

void EventOutput::emitController(std::int64_t tick, int channel, int number, int value,
                                 std::initializer_list<std::string_view> label) {
  const auto status = static_cast<std::uint8_t>(0xB0 | channel);
  if (label.size() == 0)
    emitMessage(tick, status, static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(value),
                {ControllerNumberLabel(number)});
  else
    emitMessage(tick, status, static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(value),
                label);
}

// Player messages take the song time the player set last; all other senders send immediately.
void EventOutput::SendEvent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                            std::uint8_t data3, bool send, std::int64_t tick, bool fromPlayer) {
  sendEvent(status, data1, data2, data3, send, tick, fromPlayer,
            fromPlayer ? playerStampMs_.load() : kSendNow);
}

void EventOutput::SendSysex(std::span<const std::uint8_t> data, std::int64_t tick,
                            bool fromPlayer) {
  sendSysex(data, tick, fromPlayer ? playerStampMs_.load() : kSendNow);
}

// `stampMs_` holds this message's stamp only while it is handled. `SendShort` and the sampler
// (through `sendingStampMs`) read it, and it is reset to `kSendNow` afterwards so later direct
// `SendShort` calls are not stamped. State is updated even when send is false, which lets state be
// rebuilt without output.
void EventOutput::sendEvent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                            std::uint8_t data3, bool send, std::int64_t tick, bool fromPlayer,
                            double stampMs) {
  const int channel = status & 0x0F;
  stampMs_ = stampMs;
  switch (TypeOf(status)) {
    case EventType::NoteOn:
      if (send) sendNote(channel, data1, data2, tick, fromPlayer);
      break;
    case EventType::PoliPress:
      if (send) emitMessage(tick, status, data1, data2, {"(Polypressure)"});
      break;
    case EventType::ChanPress:
      device_.aftertouch[channel] = data1;
      if (send) emitMessage(tick, status, data1, 0, {"(Aftertouch)"});
      break;
    case EventType::PitchBend:
      device_.wheelLsb[channel] = data1;
      device_.wheelMsb[channel] = data2;
      if (!send) break;
      if (routed(channel)) {
        sampler_->SamplerPitchWheelChanged(channel);
        emitMessage(tick, status, data1, data2, {"(Pitchchange->Sampler)"}, false);
      } else {
        emitMessage(tick, status, data1, data2, {"(Pitchchange)"});
      }
      break;
    case EventType::ProgChg:
      sendProgram(channel, data1, send, tick);
      break;
    case EventType::ContrChg:
      sendController(channel, data1, data2, send, tick);
      break;
    case EventType::NRPN:
      sendNrpn(channel, data1, data2, send, tick);
      break;
    case EventType::RPN:
      sendRpn(channel, data1, data2, send, tick);
      break;
    case EventType::DrNRPN:
      // A DrNRPN keeps its value in data2 and its drum key in data3, so the arguments are swapped
      // here into (index, key, value).
      sendDrumNrpn(channel, data1, data3, data2, send, tick);
      break;
    default:
      break;
  }
  stampMs_ = kSendNow;
}

// A note-off arrives as a NoteOn with velocity 0. On a routed channel, the sampler times the
// release with the tick last set by `setReleaseTick`.
void EventOutput::sendNote(int channel, std::uint8_t key, std::uint8_t velocity, std::int64_t tick,
                           bool fromPlayer) {
  if (observer_) observer_->notePlayed(channel, key, velocity);
  const auto status = static_cast<std::uint8_t>(EventType::NoteOn | channel);
  if (routed(channel)) {
    if (velocity > 0)
      sampler_->SamplerNoteOn(channel, key, velocity, fromPlayer);
    else
      sampler_->SamplerNoteOff(channel, key, releaseTick_.load());
    emitMessage(tick, status, key, velocity,
                {velocity > 0 ? "(NoteOn->Sampler)" : "(NoteOff->Sampler)"}, false);
    return;
  }
  emitMessage(tick, status, key, velocity, {velocity > 0 ? "(NoteOn)" : "(NoteOff)"});
}

// Indexes are internal controller indexes, not controller numbers; `ControllerNumberOfIndex`
// converts between them. Skipped controllers change no state. Bank select is kept as pending per
// channel, not in the controller table.
void EventOutput::sendController(int channel, int index, int value, bool send, std::int64_t tick) {
  if (index < 0 || index >= kControllerCount) return;
  const std::string_view name = ControllerMonitorName(index);
  if (IsXgController(index) && !device_.isXg()) {
    if (send) line(tick, {"XG contr (", name, ") skipped dev. not in XG mode"});
    return;
  }
  const bool bankSelect = index == ControllerIndex::kBankMsb || index == ControllerIndex::kBankLsb;
  // In GM mode only GM controllers pass. Bank select also passes when the device state says it
  // accepts bank select.
  if (device_.isGm() && !IsGmController(index) && !(bankSelect && device_.takesBankSelect())) {
    if (send && bankSelect) line(tick, {"Bank sel. skipped dev. in GM mode"});
    if (send && !bankSelect) line(tick, {"GS contr (", name, ") skipped dev. in GM mode"});
    return;
  }
  if (index == ControllerIndex::kBankMsb)
    device_.pendingBankMsb[channel] = value;
  else if (index == ControllerIndex::kBankLsb)
    device_.pendingBankLsb[channel] = value;
  else
    device_.controllers[channel][index] = value;
  if (observer_) observer_->controllerChanged(channel, index, value);

  const int number = ControllerNumberOfIndex(static_cast<std::uint8_t>(index));
  // On a routed channel, sustain is passed to the sampler but is not one of the sampler-only cases
  // below, so it also goes on to the port.
  if (send && routed(channel) && index == ControllerIndex::kSustain)
    sampler_->SamplerSustainChanged(channel, releaseTick_.load());
  if (send && routed(channel)) {
    bool toSampler = true;
    if (index == ControllerIndex::kMainVolume || index == ControllerIndex::kExpression)
      sampler_->SamplerVolumeChanged(channel);
    else if (index == ControllerIndex::kPanorama || index == ControllerIndex::kBalance)
      sampler_->SamplerPanChanged(channel);
    else if (index == ControllerIndex::kAllSoundsOff)
      sampler_->SamplerAllSoundsOff(channel);
    else
      toSampler = false;
    // Volume, expression, pan, balance and all-sounds-off on a routed channel are handled by the
    // sampler alone and are only recorded in the monitor.
    if (toSampler) {
      emitMessage(tick, static_cast<std::uint8_t>(0xB0 | channel),
                  static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(value),
                  {ControllerNumberLabel(number), " ch ", kChannelNumbers[channel], "->Sampler"},
                  false);
      return;
    }
  }
  // Reset All Controllers clears the channel's selected parameter and resets its state before the
  // controller itself is sent. This happens even when send is false.
  if (index == ControllerIndex::kResetAllControllers) {
    selected_[channel] = {};
    ResetDeviceState(device_, "resetallcontrollermode", channel);
    if (observer_) observer_->channelReset(channel);
  }
  if (send) emitController(tick, channel, number, value);
}

// State and the observer are updated before the send check. The drum-status notice comes only when
// `ApplyProgramChange` reports that this change switched the channel between drum and melodic.
void EventOutput::sendProgram(int channel, int program, bool send, std::int64_t tick) {
  const bool drumStatusChanged = ApplyProgramChange(device_, channel, program);
  if (observer_ && drumStatusChanged) observer_->drumStatusChanged(channel);
  if (observer_) observer_->programChanged(channel);
  const auto status = static_cast<std::uint8_t>(EventType::ProgChg | channel);
  if (!send) return;
  if (routed(channel)) {
    sampler_->UpdateSamplerContent();
    emitMessage(tick, status, static_cast<std::uint8_t>(program), 0, {"(Progchange->Sampler)"},
                false);
    return;
  }
  emitMessage(tick, status, static_cast<std::uint8_t>(program), 0, {"(Progchange)"});
}

// A repeat of the channel's selected NRPN sends only Data Entry. For example, two values for the
// same parameter send 99, 98, 6 and then 6 alone. The null parameter sends MSB 127 with its table
// LSB, no data, and clears the selection. The observer is not told about it.
void EventOutput::sendNrpn(int channel, int index, int value, bool send, std::int64_t tick) {
  if (index < 0 || index >= kNrpnValues) return;
  const std::string_view name = NrpnMonitorName(index);
  if (device_.isGm()) {
    if (send) line(tick, {"NRPN (", name, ") skipped dev. in GM mode"});
    return;
  }
  device_.nrpn[channel][index] = value;
  if (observer_ && index != kNrpnNull) observer_->nrpnChanged(channel, index, value);
  if (!send) return;
  const SelectedParameter parameter{SelectedParameter::Kind::Nrpn, index, 0};
  if (selected_[channel] == parameter) {
    line(tick, {"Last NRPN in channel ", kChannelNumbers[channel], " was ", name,
                " , so direct data out :"});
  } else {
    const bool null = index == kNrpnNull;
    emitController(tick, channel, kNrpnMsbNumber, null ? 127 : 1, {"(NRPN MSB)"});
    emitController(tick, channel, kNrpnLsbNumber, kNrpnLsb[index], {"(NRPN LSB ", name, ")"});
    if (null) {
      selected_[channel] = {};
      return;
    }
    selected_[channel] = parameter;
  }
  emitController(tick, channel, kDataEntryNumber, value);
}

// Pitch bend sensitivity is selected with 0/0 and, once selected, later values send Data Entry
// only. The null RPN sends 127/127, clears the selection and sends no data.
void EventOutput::sendRpn(int channel, int index, int value, bool send, std::int64_t tick) {
  if (index < 0 || index >= kRpnValues) return;
  device_.rpn[channel][index] = value;
  if (!send) return;
  const SelectedParameter parameter{SelectedParameter::Kind::Rpn, kRpnPitchBendSensitivity, 0};
  if (!(index == kRpnPitchBendSensitivity && selected_[channel] == parameter)) {
    const int p = index == kRpnPitchBendSensitivity ? 0 : 127;
    emitController(tick, channel, kRpnMsbNumber, p, {"(RPN)"});
    emitController(tick, channel, kRpnLsbNumber, p, {"(RPN)"});
    if (index == kRpnNull) {
      selected_[channel] = {};
      return;
    }
    selected_[channel] = parameter;
  }
  emitController(tick, channel, kDataEntryNumber, value);
}

// The selection covers parameter and key together. The same parameter on key 38 twice sends Data
// Entry alone the second time, while changing to key 36 sends both selection controllers again.
// The first four parameters are XG-only.
void EventOutput::sendDrumNrpn(int channel, int index, int key, int value, bool send,
                               std::int64_t tick) {
  if (index < 0 || index >= kDrumNrpnParameterCount || key < 0 || key >= kDrumKeys) return;
  const std::string_view name = DrumNrpnMonitorName(index);
  if (device_.isGm()) {
    if (send) line(tick, {"DrNRPN (", name, ") skipped dev. in GM mode"});
    return;
  }
  if (index <= 3 && !device_.isXg()) {
    if (send) line(tick, {"DrNRPN (", name, ") skipped dev. not in XG mode"});
    return;
  }
  // `drumPart` is 1-based, 0 meaning melodic. The map is only written where `HoldsDrumMap` allows
  // it, but the message can still be sent.
  if (HoldsDrumMap(device_, channel))
    device_.drumMap[device_.drumPart[channel] - 1][key][index] = value;
  if (!send) return;
  const SelectedParameter parameter{SelectedParameter::Kind::DrumNrpn, index, key};
  if (selected_[channel] == parameter) {
    line(tick, {"Last NRPN in channel ", kChannelNumbers[channel], " was ", name, " for drum ",
                KeyNumber(key), ", so direct data out :"});
  } else {
    emitController(tick, channel, kNrpnMsbNumber, kDrumNrpnMsb[index],
                   {"(Drum NRPN MSB ", name, ")"});
    emitController(tick, channel, kNrpnLsbNumber, key, {"(Drum NRPN LSB (drum instr.selection))"});
    selected_[channel] = parameter;
  }
  emitController(tick, channel, kDataEntryNumber, value);
}

// `drumPart` is copied before the reset so only channels whose drum status actually flips are
// reported. The sampler is reset only when at least one channel is routed to it.
void EventOutput::enterMode(const ModeEntry& entry) {
  PerChannel<std::int32_t> drumBefore = device_.drumPart;
  device_.mode = static_cast<std::int32_t>(entry.mode);
  device_.gm2 = entry.gm2 ? 1 : 0;
  modeSeen_.store(device_.mode);
  ResetDeviceState(device_, "poweronmode");
  forgetSelections();
  if (observer_)
    for (int channel = 0; channel < kMidiChannels; ++channel)
      if ((drumBefore[channel] > 0) != (device_.drumPart[channel] > 0))
        observer_->drumStatusChanged(channel);
  if (sampler_) {
    bool anyRouted = false;
    for (int channel = 0; channel < kMidiChannels; ++channel) anyRouted |= routed(channel);
    if (anyRouted) {
      sampler_->SamplerModeReset();
      sampler_->UpdateSamplerContent();
    }
  }
  if (observer_) observer_->allChannelsReset();
}

void EventOutput::sendSysex(std::span<const std::uint8_t> data, std::int64_t tick, double stampMs) {
  // Decided by the message's kind, read from its bytes; its description is only made for the
  // monitor.
  const SysexKind kind = ClassifySysex(data);
  // Mode messages skip the XG/GS gate, since they are what changes the mode. Because this function
  // has no send flag, a skipped message always writes its monitor line.
  if (!kind.isModeMessage()) {
    if (kind.xgParameter && !device_.isXg()) {
      line(tick, {"XG sysex skipped, not in XG mode"});
      return;
    }
    if (kind.gsParameter && !device_.isGs()) {
      line(tick, {"GS sysex skipped, not in GS mode"});
      return;
    }
  }
  // A GS exit (checksum 42 at the reset address) or GM System Off returns the device to the
  // mode it had after switching on.
  if (const auto entry = ModeMessageTarget(kind, data, device_.deviceMode(), previousPowerOnMode_))
    enterMode(*entry);
  // Part-mode changes apply after any mode entry, so they act on the new mode's state. A negative
  // result means no part changed.
  const int changed = ApplyPartModeMessage(device_, kind, data);
  if (changed >= 0 && observer_) observer_->drumStatusChanged(changed);
  // A part that becomes a drum part (or melodic again) plays other samples.
  if (changed >= 0 && routed(changed)) sampler_->UpdateSamplerContent();

  // F0 and the stored bytes, in a buffer kept from message to message.
  sysexMessage_.resize(data.size() + 1);
  sysexMessage_[0] = 0xF0;
  std::copy(data.begin(), data.end(), sysexMessage_.begin() + 1);
  if (monitor_.isOpen())
    monitor_.addLine(tick, MonitorBytes(sysexMessage_) + "(" + DescribeSysex(data).text + ")");
  if (port_) port_->send(sysexMessage_, stampMs);
  // A Sysex interrupts running status, so the next short message must carry its status byte again.
  lastStatus_ = -1;
}

// Always sends, with send = true. WaveOn, ChanPrefx and non-channel types other than Sysex are not
// sent.
void SendSongEvent(EventOutput& output, const Event& event, bool fromPlayer) {
  if (event.type() == EventType::Sysex)
    output.SendSysex(event.sysexData(), event.tick, fromPlayer);
  else if (IsChannelStatus(event.status) && event.type() != EventType::WaveOn &&
           event.type() != EventType::ChanPrefx)
    output.SendEvent(event.status, event.data1, event.data2, event.data3, true, event.tick,
                     fromPlayer);
}

}  // namespace davuvi
