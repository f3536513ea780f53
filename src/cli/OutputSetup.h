#pragma once
// How `play` and `record` get their output device: the port the options name, opened the same
// way for both, and the event output set up for it as the desktop program sets up a device it
// opens (running status, the power-on mode of the settings).

#include <memory>
#include <optional>
#include <string>

#include "core/Settings.h"
#include "device/DeviceMode.h"
#include "platform/CaptureMidiBackend.h"
#include "platform/MidiDevices.h"
#include "playback/EventOutput.h"

namespace davuvi::cli {

struct OutputRequest {
  // INDEX, NAME or "none"; nullptr for the default below.
  const std::string* port = nullptr;
  bool firstPortByDefault = true;  // without port: the API's first output, else none
  bool capture = false;            // the capture backend instead of a device
  std::optional<MidiApi> api;      // nothing: JACK when a server runs, else ALSA, else none
  // The mode the device is in before the run; nothing: the power-on mode of the settings.
  std::optional<DeviceMode> deviceMode;
};

struct OpenedOutput {
  std::unique_ptr<MidiOutputPort> port;  // null: no device (output index 7171)
  CaptureMidiBackend* capture = nullptr;
  bool failed = false;  // the port could not be opened; the reason is on standard error
};

// Opens the port the request names, gives it to output, and sets output up for a device just
// opened. The result owns the port: it must outlive output's use of it.
OpenedOutput OpenOutput(const OutputRequest& request, MidiDevices& devices, EventOutput& output,
                        const Settings& settings);

}  // namespace davuvi::cli
