#pragma once
// The steps of opening a port on our JACK client, alike for output and input: the other end must
// exist, our port must register (a second one under the same name means the device is already
// open) and its ring must get its memory; then the port's work joins the process callback and
// the port is connected to the other end.

#include <jack/jack.h>

#include <cstddef>
#include <memory>
#include <string>

#include "platform/JackMidiClient.h"
#include "platform/JackMidiRing.h"
#include "playback/MidiOpenFailure.h"

namespace davuvi {

struct JackPortSetup {
  jack_port_t* port = nullptr;  // null when it failed: error and detail say why
  JackMidiRing ring;
  MidiOpenError error = MidiOpenError::None;
  std::string detail;
};

// peer: the other client's port we will connect to; flags: JackPortIsOutput or JackPortIsInput.
JackPortSetup RegisterJackMidiPort(const std::shared_ptr<JackClient>& client,
                                   const std::string& peer, const char* portName,
                                   unsigned long flags, std::size_t ringBytes);

// Runs handler in every cycle from now on, connects port with peer (flags as registered) and
// waits until the connection is in force. Empty, or why it failed.
std::string ConnectJackMidiPort(JackClient& client, JackClient::ProcessHandler& handler,
                                jack_port_t* port, const std::string& peer, unsigned long flags);

}  // namespace davuvi
