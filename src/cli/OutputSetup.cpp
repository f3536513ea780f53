/*
 * Opens the output that play and record use and prepares the EventOutput for it. OpenPort picks
 * the capture backend, no port, or a device of the given or chosen API, found by index or by name.
 * OpenOutput then hands the port to the output and applies running status and the power-on mode
 * from the settings. Only a device that fails to open counts as failed; "none" and a system with
 * no devices give an empty result that is not failed.
 */
#include "cli/OutputSetup.h"

#include <algorithm>

#include "cli/CliSupport.h"
#include "cli/PlaybackOptions.h"

namespace davuvi::cli {
namespace {

// The port itself: the capture, a device, or none; failed when a named device does not open.
OpenedOutput OpenPort(const OutputRequest& request, MidiDevices& devices) {
  OpenedOutput opened;
  if (request.capture) {
    auto port = std::make_unique<CaptureMidiBackend>();
    opened.capture = port.get();
    opened.port = std::move(port);
    return opened;
  }
  const std::string* wanted = request.port;
  // "none", or no port when the request does not ask for the first port by default, returns an
  // empty result without choosing an API.
  if ((wanted != nullptr && *wanted == "none") ||
      (wanted == nullptr && !request.firstPortByDefault))
    return opened;
  std::optional<MidiApi> api = request.api;
  if (!api) {
    const MidiApiChoice choice = devices.chooseApi();
    for (const std::string& reason : choice.reasons) PrintError(reason);
    if (!choice.api) {
      PrintError("No MIDI output devices found in your system ! Playing without one.");
      return opened;
    }
    api = choice.api;
  }
  MidiOpenResult<MidiOutputPort> result;
  if (wanted == nullptr) {
    result = devices.openOutput(*api, 0);
  } else if (const auto index = ParseCount(*wanted); index || *wanted == "0") {
    result = devices.openOutput(*api, index ? *index : 0);
  } else {
    result = devices.openOutput(*api, std::string_view(*wanted));
  }
  if (!result.port) {
    PrintError(MidiOutputOpenFailureText(result.error) +
               (result.detail.empty() ? "" : "\n(" + result.detail + ")"));
    opened.failed = true;
  }
  opened.port = std::move(result.port);
  return opened;
}

}  // namespace

OpenedOutput OpenOutput(const OutputRequest& request, MidiDevices& devices, EventOutput& output,
                        const Settings& settings) {
  OpenedOutput opened = OpenPort(request, devices);
  if (opened.failed) return opened;
  // With no device the port is null, and the output is still set up.
  output.setPort(opened.port.get());
  output.setRunningStatus(settings.general.runningstatus);
  // A device just opened is in its power-on mode, so the chase switches it only when the song
  // needs another mode.
  output.setPowerOnMode(static_cast<DeviceMode>(std::clamp(settings.hardware.poweronmode, 0, 2)));
  output.deviceOpened();
  // This is assigned after deviceOpened(), so whatever that call leaves in device() is replaced by
  // the power-on state of the requested mode.
  if (request.deviceMode) output.device() = PowerOnDeviceState(*request.deviceMode);
  return opened;
}

}  // namespace davuvi::cli
