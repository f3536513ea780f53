/*
 * Builds a MIDI port on the shared client in two steps and maps each failure to a MidiOpenError
 * with a readable reason. The first step checks that the server runs and the peer port exists,
 * registers our port and gets its ring. If the ring cannot be had, the port is unregistered again.
 * The second step attaches the handler, connects in the direction the flags give and waits for the
 * graph to take the connection.
 */
#include "platform/JackMidiPortSetup.h"

#include <jack/midiport.h>

#include <cerrno>

namespace davuvi {
namespace {

JackPortSetup Failure(MidiOpenError error, std::string detail) {
  JackPortSetup setup;
  setup.error = error;
  setup.detail = std::move(detail);
  return setup;
}

}  // namespace

JackPortSetup RegisterJackMidiPort(const std::shared_ptr<JackClient>& client,
                                   const std::string& peer, const char* portName,
                                   unsigned long flags, std::size_t ringBytes) {
  if (!client || !client->running())
    return Failure(MidiOpenError::Other, "the JACK server is not running");
  jack_client_t* handle = client->handle();
  if (jack_port_by_name(handle, peer.c_str()) == nullptr)
    return Failure(MidiOpenError::OutOfRange, "no JACK port \"" + peer + "\"");

  jack_port_t* port = jack_port_register(handle, portName, JACK_DEFAULT_MIDI_TYPE, flags, 0);
  if (port == nullptr) {
    // After a refused registration, a port already under our name means the device is open
    // already.
    const std::string ours = client->name() + ":" + portName;
    if (jack_port_by_name(handle, ours.c_str()) != nullptr)
      return Failure(MidiOpenError::Allocated, "the port " + ours + " is already open");
    return Failure(MidiOpenError::Other, "the JACK server refused the port " + ours);
  }
  JackPortSetup setup;
  setup.ring = MakeJackMidiRing(ringBytes);
  if (!setup.ring) {
    jack_port_unregister(handle, port);
    return Failure(MidiOpenError::NoMemory, "no memory for the JACK MIDI ring");
  }
  setup.port = port;
  return setup;
}

std::string ConnectJackMidiPort(JackClient& client, JackClient::ProcessHandler& handler,
                                jack_port_t* port, const std::string& peer, unsigned long flags) {
  // Attaching before connecting makes the handler run by the time data flows through the
  // connection.
  if (!client.attach(handler)) return "the JACK client has no room for another port";
  const bool output = (flags & JackPortIsOutput) != 0;
  const char* ours = jack_port_name(port);
  const int connected = output ? jack_connect(client.handle(), ours, peer.c_str())
                               : jack_connect(client.handle(), peer.c_str(), ours);
  // EEXIST counts as success, since the ports are already connected.
  if (connected != 0 && connected != EEXIST)
    return (output ? "cannot connect to \"" : "cannot connect \"") + peer + "\"";
  client.settleConnections();
  return {};
}

}  // namespace davuvi
