#include "platform/RtAudioBackend.h"

#include <rtaudio/RtAudio.h>

#include <stdlib.h>

#include <algorithm>

namespace davuvi {
namespace {

// The period asked for: 10 ms.
constexpr unsigned kWantedPeriodMs = 10;
// The longest period the callback can fill, whatever the server hands it.
constexpr int kMostFrames = 8192;

// RtAudio's error callback carries no pointer of ours: the backend opened first is remembered
// here. That is the sampler's, which lives as long as the program; a wave editor window's stream
// opened beside it leaves it the reports instead of taking them away for good when it closes.
std::atomic<RtAudioBackend*> openBackend{nullptr};

void Remember(RtAudioBackend* backend) {
  RtAudioBackend* none = nullptr;
  openBackend.compare_exchange_strong(none, backend);
}

void Forget(RtAudioBackend* backend) {
  openBackend.compare_exchange_strong(backend, nullptr);
}

void OnError(RtAudioError::Type type, const std::string& text) {
  if (type == RtAudioError::DEBUG_WARNING) return;
  if (RtAudioBackend* backend = openBackend.load())
    backend->failed(text, type == RtAudioError::WARNING);
}

int OnPeriod(void* out, void*, unsigned frames, double, RtAudioStreamStatus status, void* self) {
  return static_cast<RtAudioBackend*>(self)->callback(static_cast<float*>(out), frames,
                                                      (status & RTAUDIO_OUTPUT_UNDERFLOW) != 0);
}

}  // namespace

RtAudioBackend::RtAudioBackend(RtAudioApi api) : api_(api) {
  info_.name = api == RtAudioApi::Pulse ? "pulse" : "alsa";
}

RtAudioBackend::~RtAudioBackend() {
  close();
}

std::string RtAudioBackend::open(AudioRenderer& renderer) {
  close();
  const std::string name = info_.name;
  info_ = AudioStreamInfo{};
  info_.name = name;
  {
    const std::lock_guard lock(lostMutex_);
    lostReason_.clear();
  }
  lost_.store(false);
  xruns_.store(0);
  framesDone_ = 0;
  // RtAudio does not hand PulseAudio the period it is given: a stream gets the server's default
  // buffer (145 ms) unless the client library is asked through its environment. A user's own
  // choice stays.
  if (api_ == RtAudioApi::Pulse) ::setenv("PULSE_LATENCY_MSEC", "10", 0);
  try {
    auto stream = std::make_unique<RtAudio>(api_ == RtAudioApi::Pulse ? RtAudio::LINUX_PULSE
                                                                      : RtAudio::LINUX_ALSA);
    stream->showWarnings(false);
    if (stream->getDeviceCount() == 0)
      return api_ == RtAudioApi::Pulse ? "no PulseAudio server is running" : "no ALSA sound device";
    RtAudio::StreamParameters parameters;
    parameters.deviceId = stream->getDefaultOutputDevice();
    parameters.nChannels = 2;
    const RtAudio::DeviceInfo device = stream->getDeviceInfo(parameters.deviceId);
    // 44100 Hz where the device offers it, else its own rate and our conversion.
    unsigned rate = kAudioEngineRate;
    if (!device.sampleRates.empty() &&
        std::find(device.sampleRates.begin(), device.sampleRates.end(), rate) ==
            device.sampleRates.end())
      rate = device.preferredSampleRate != 0 ? device.preferredSampleRate : device.sampleRates[0];
    unsigned frames = rate * kWantedPeriodMs / 1000;
    RtAudio::StreamOptions options;
    options.streamName = "MIDI Davuvi";
    options.flags = RTAUDIO_SCHEDULE_REALTIME | RTAUDIO_MINIMIZE_LATENCY;
    Remember(this);
    stream->openStream(&parameters, nullptr, RTAUDIO_FLOAT32, rate, &frames, &OnPeriod, this,
                       &options, &OnError);
    periods_.prepare(static_cast<int>(rate), std::max(static_cast<int>(frames), kMostFrames));
    periods_.setRenderer(&renderer);
    info_.deviceRate = static_cast<int>(rate);
    info_.periodFrames = static_cast<int>(frames);
    info_.latencyFrames = static_cast<int>(stream->getStreamLatency());
    // Pulse may hand the callback several periods in a row: twice the period and at least 20 ms
    // of room between the player's moment and the frame that sounds it.
    info_.scheduleFrames =
        std::max(2 * static_cast<int>(frames), static_cast<int>(rate) / 50) + info_.latencyFrames;
    warmUp_.reset(static_cast<int>(frames), static_cast<int>(rate));
    stream->startStream();
    stream_ = std::move(stream);
    streaming_.store(true);
  } catch (const std::exception& error) {
    Forget(this);
    periods_.setRenderer(nullptr);
    return error.what();
  }
  return {};
}

void RtAudioBackend::close() {
  if (!stream_) return;
  streaming_.store(false);
  try {
    if (stream_->isStreamRunning()) stream_->stopStream();
    if (stream_->isStreamOpen()) stream_->closeStream();
  } catch (const std::exception&) {
    // A stream whose server is gone cannot be stopped cleanly; it is dropped all the same.
  }
  stream_.reset();
  Forget(this);
  periods_.setRenderer(nullptr);
  placement_.clear();
}

void RtAudioBackend::beginRun(std::chrono::steady_clock::time_point songZero) {
  placement_.place(songZero, info_.scheduleFrames);
}

std::string RtAudioBackend::lostReason() const {
  if (!lost_.load()) return {};
  const std::lock_guard lock(lostMutex_);
  return lostReason_;
}

void RtAudioBackend::failed(const std::string& text, bool warning) {
  // While the stream plays, RtAudio reports a server that went away as a mere warning (a write
  // that failed); on ALSA an underrun is one too, and the stream goes on from it.
  if (warning && !streaming_.load()) return;
  if (warning && api_ == RtAudioApi::Alsa && text.find("underrun") != std::string::npos) {
    xruns_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  {
    const std::lock_guard lock(lostMutex_);
    if (lostReason_.empty()) lostReason_ = text.empty() ? info_.name + " stream failed" : text;
  }
  lost_.store(true);
}

int RtAudioBackend::callback(float* out, unsigned frames, bool underflow) noexcept {
  if (underflow) xruns_.fetch_add(1, std::memory_order_relaxed);
  const auto count = static_cast<int>(frames);
  if (count > kMostFrames) {
    std::fill_n(out, 2 * frames, 0.0f);
    return 0;
  }
  const auto now = std::chrono::steady_clock::now();
  if (!warmUp_.flowing(now)) {
    std::fill_n(out, 2 * frames, 0.0f);
    return 0;
  }
  const std::int64_t runFrame = placement_.runFrame(framesDone_, now, periods_.deviceRate());
  periods_.render(out, count, runFrame);
  framesDone_ += count;
  return 0;
}

}  // namespace davuvi
