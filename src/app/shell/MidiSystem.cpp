#include "app/shell/MidiSystem.h"

namespace davuvi::app {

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
  if (!choice().api) return MidiOpenResult<MidiOutputPort>::Failure(MidiOpenError::OutOfRange, "");
  return devices_.openOutput(*choice().api, index);
}

MidiOpenResult<MidiInputPort> SystemMidi::openInput(int index, MidiInputCallback callback) {
  if (!choice().api) return MidiOpenResult<MidiInputPort>::Failure(MidiOpenError::OutOfRange, "");
  return devices_.openInput(*choice().api, index, std::move(callback));
}

std::string SystemMidi::apiDescription() {
  if (choice().api) return std::string(MidiApiName(*choice().api));
  std::string text = "none";
  for (const std::string& reason : choice().reasons) text += "; " + reason;
  return text;
}

}  // namespace davuvi::app
