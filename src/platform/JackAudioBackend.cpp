/*
 * Plays the sampler's rendered audio through two output ports on a shared JACK client. open gets
 * the client, registers the ports, prepares AudioPeriods for the server's rate and then attaches,
 * so the client calls process each cycle; close undoes this. process renders one interleaved
 * stereo period at the frame given by the client's run anchor and splits it into the two port
 * buffers. beginRun and endRun only forward to the client, which holds that anchor.
 */
#include "platform/JackAudioBackend.h"

#include <algorithm>

namespace davuvi {

JackAudioBackend::JackAudioBackend(ClientSource source, std::string ports)
    : source_(std::move(source)), ports_(std::move(ports)) {}

JackAudioBackend::~JackAudioBackend() {
  close();
}

std::string JackAudioBackend::open(AudioRenderer& renderer) {
  // Reopening first releases the previous client and ports.
  close();
  std::string reason;
  std::shared_ptr<JackClient> client = source_ ? source_(&reason) : nullptr;
  if (!client) return reason.empty() ? "no JACK server is running" : reason;
  jack_client_t* handle = client->handle();
  left_ = jack_port_register(handle, (ports_ + "_left").c_str(), JACK_DEFAULT_AUDIO_TYPE,
                             JackPortIsOutput, 0);
  right_ = jack_port_register(handle, (ports_ + "_right").c_str(), JACK_DEFAULT_AUDIO_TYPE,
                              JackPortIsOutput, 0);
  // Either both ports stay registered or neither does.
  if (left_ == nullptr || right_ == nullptr) {
    if (left_ != nullptr) jack_port_unregister(handle, left_);
    if (right_ != nullptr) jack_port_unregister(handle, right_);
    left_ = right_ = nullptr;
    return "the JACK server refused the audio ports " + ports_ + "_left and " + ports_ + "_right";
  }
  // The converter and buffer must be ready before attach, since the callback may run as soon as
  // this is attached.
  periods_.prepare(static_cast<int>(client->sampleRate()), kMaxPeriod);
  periods_.setRenderer(&renderer);
  mixed_ = std::make_unique<float[]>(2 * kMaxPeriod);
  xrunsAtOpen_ = client->xruns();
  client_ = std::move(client);
  // client_ is already set here, so close() unregisters both ports when attaching fails.
  if (!client_->attach(*this)) {
    close();
    return "the JACK client has no room for the sampler's audio";
  }
  connectToPlayback();
  return {};
}

void JackAudioBackend::connectToPlayback() {
  const char** ports = jack_get_ports(client_->handle(), nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                      JackPortIsPhysical | JackPortIsInput);
  if (ports == nullptr) return;
  if (ports[0] != nullptr) {
    jack_connect(client_->handle(), jack_port_name(left_), ports[0]);
    // With a single physical playback port, both channels go to it.
    jack_connect(client_->handle(), jack_port_name(right_),
                 ports[1] != nullptr ? ports[1] : ports[0]);
  }
  jack_free(ports);
}

void JackAudioBackend::close() {
  if (!client_) return;
  client_->detach(*this);
  // Ports are unregistered only while the client still runs.
  if (client_->running()) {
    jack_port_unregister(client_->handle(), left_);
    jack_port_unregister(client_->handle(), right_);
  }
  left_ = right_ = nullptr;
  periods_.setRenderer(nullptr);
  client_.reset();
}

AudioStreamInfo JackAudioBackend::info() const {
  AudioStreamInfo info;
  info.name = "jack";
  if (!client_) return info;
  info.deviceRate = static_cast<int>(client_->sampleRate());
  info.periodFrames = static_cast<int>(client_->bufferSize());
  info.scheduleFrames = static_cast<int>(client_->scheduleDelay());
  if (client_->running()) {
    jack_latency_range_t range{};
    jack_port_get_latency_range(left_, JackPlaybackLatency, &range);
    info.latencyFrames = static_cast<int>(range.max);
  }
  return info;
}

void JackAudioBackend::beginRun(std::chrono::steady_clock::time_point songZero) {
  if (client_) client_->placeRun(songZero);
}

void JackAudioBackend::endRun() {
  if (client_) client_->endRun();
}

std::string JackAudioBackend::lostReason() const {
  if (client_ && !client_->running()) return "the JACK server shut down";
  return {};
}

int JackAudioBackend::xruns() const {
  // Counts only the xruns since this open.
  return client_ ? client_->xruns() - xrunsAtOpen_ : 0;
}

void JackAudioBackend::process(jack_nframes_t frames) noexcept {
  auto* left = static_cast<float*>(jack_port_get_buffer(left_, frames));
  auto* right = static_cast<float*>(jack_port_get_buffer(right_, frames));
  const int count = static_cast<int>(frames);
  // mixed_ holds only kMaxPeriod frames, so a longer period is left silent.
  if (count > kMaxPeriod) {
    std::fill_n(left, count, 0.0f);
    std::fill_n(right, count, 0.0f);
    return;
  }
  std::int64_t runFrame = kFreeRunning;
  if (const auto anchor = client_->runAnchor())
    runFrame = static_cast<std::int32_t>(jack_last_frame_time(client_->handle()) - *anchor);
  float* mixed = mixed_.get();
  periods_.render(mixed, count, runFrame);
  for (int i = 0; i < count; ++i) {
    left[i] = mixed[2 * i];
    right[i] = mixed[2 * i + 1];
  }
}

}  // namespace davuvi
