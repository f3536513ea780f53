#pragma once
// The Virtual Sampler's sound on JACK: two audio output ports on the program's one JACK client,
// the one that carries MIDI, so that notes, WaveOns and MIDI messages share the server's frame
// clock and one run anchor: a note stamped for song frame F sounds at frame anchor + F, where the
// MIDI port sends a message of the same song time. A server at another rate than 44100 Hz gets
// the engine's frames converted (AudioPeriods). The ports are connected to the first two physical
// playback ports, when there are any.

#include <jack/jack.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/JackMidiClient.h"
#include "playback/AudioOutput.h"
#include "playback/AudioPeriods.h"

namespace davuvi {

class JackAudioBackend final : public AudioOutput, private JackClient::ProcessHandler {
 public:
  // The ports are named "<prefix>_left" and "<prefix>_right": the sampler's, and beside them on
  // the same client those of a wave editor window that plays.
  static constexpr const char* kSamplerPorts = "sampler";
  static constexpr const char* kWavePorts = "wave";
  // The longest period the ports can fill; JACK's own limit.
  static constexpr int kMaxPeriod = 8192;

  // Gives the program's JACK client, connecting it when needed; null with the reason.
  using ClientSource = std::function<std::shared_ptr<JackClient>(std::string* reason)>;

  explicit JackAudioBackend(ClientSource source, std::string ports = kSamplerPorts);
  ~JackAudioBackend() override;

  std::string open(AudioRenderer& renderer) override;
  void close() override;
  bool isOpen() const override { return client_ != nullptr; }
  AudioStreamInfo info() const override;
  void beginRun(std::chrono::steady_clock::time_point songZero) override;
  void endRun() override;
  std::string lostReason() const override;
  int xruns() const override;

 private:
  void process(jack_nframes_t frames) noexcept override;
  void connectToPlayback();

  ClientSource source_;
  std::string ports_;
  std::shared_ptr<JackClient> client_;
  jack_port_t* left_ = nullptr;
  jack_port_t* right_ = nullptr;
  int xrunsAtOpen_ = 0;
  AudioPeriods periods_;
  std::unique_ptr<float[]> mixed_;  // one period, interleaved
};

}  // namespace davuvi
