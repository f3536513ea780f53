/*
 * Gives the desktop program its MIDI devices in two ways. SystemMidi chooses one API on first use
 * and keeps that choice. Every method then lists or opens ports of that API, and returns empty
 * lists or failures when no API could be chosen. CaptureMidi offers one output at index 0. Each
 * open makes a new capture, held both by the port and by captures_, so a capture outlives the port
 * and text() can still read it.
 */
#include "app/shell/MidiSystem.h"

#include "platform/SoundOutputs.h"

namespace davuvi::app {

// The chosen_ flag, not the presence of an API, marks the choice as done. A choice with no API,
// and the reasons for that, is kept too and is not tried again.
const MidiApiChoice& SystemMidi::choice() {
  if (!chosen_) {
    choice_ = devices_.chooseApi();
    chosen_ = true;
  }
  return choice_;
}

std::vector<std::string> SystemMidi::outputNames() {
  if (!choice().api) return {};
  return devices_.ports(*choice().api, MidiDirection::Output).names;
}

std::vector<std::string> SystemMidi::inputNames() {
  if (!choice().api) return {};
  return devices_.ports(*choice().api, MidiDirection::Input).names;
}

MidiOpenResult<MidiOutputPort> SystemMidi::openOutput(int index) {
  // Without an API, the open fails with the same error a bad index gives, and no message.
  if (!choice().api) return MidiOpenResult<MidiOutputPort>::Failure(MidiOpenError::OutOfRange, "");
  return devices_.openOutput(*choice().api, index);
}

MidiOpenResult<MidiInputPort> SystemMidi::openInput(int index, MidiInputCallback callback) {
  if (!choice().api) return MidiOpenResult<MidiInputPort>::Failure(MidiOpenError::OutOfRange, "");
  return devices_.openInput(*choice().api, index, std::move(callback));
}

std::string SystemMidi::apiDescription() {
  // Example: with no API and reasons "a" and "b", the text is "none; a; b".
  if (choice().api) return std::string(MidiApiName(*choice().api));
  std::string text = "none";
  for (const std::string& reason : choice().reasons) text += "; " + reason;
  return text;
}

std::unique_ptr<AudioOutput> SystemMidi::makeSoundOutput(std::string_view name,
                                                         SoundOutputUse use) {
  // This does not depend on the API choice; the sound output is made from the same devices_.
  return MakeSoundOutput(name, devices_, use);
}

namespace {

// A port that hands on to a capture the program keeps after the port is closed.
class SharedCapturePort final : public MidiOutputPort {
 public:
  explicit SharedCapturePort(std::shared_ptr<CaptureMidiBackend> capture)
      : capture_(std::move(capture)) {}
  void send(std::span<const std::uint8_t> bytes, double songMs) override {
    capture_->send(bytes, songMs);
  }
  std::string name() const override { return capture_->name(); }

 private:
  std::shared_ptr<CaptureMidiBackend> capture_;
};

}  // namespace

MidiOpenResult<MidiOutputPort> CaptureMidi::openOutput(int index) {
  // Any index other than 0 fails, because index 0 is the only output listed.
  if (index != 0) return MidiOpenResult<MidiOutputPort>::Failure(MidiOpenError::OutOfRange, "");
  captures_.push_back(std::make_shared<CaptureMidiBackend>());
  MidiOpenResult<MidiOutputPort> opened;
  opened.port = std::make_unique<SharedCapturePort>(captures_.back());
  return opened;
}

MidiOpenResult<MidiInputPort> CaptureMidi::openInput(int, MidiInputCallback) {
  return MidiOpenResult<MidiInputPort>::Failure(MidiOpenError::OutOfRange, "");
}

std::string CaptureMidi::text() const {
  std::string all;
  // The texts are joined in the order the outputs were opened. Outputs that are already closed
  // still count.
  for (const auto& capture : captures_) all += capture->text();
  return all;
}

}  // namespace davuvi::app
