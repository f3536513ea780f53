#pragma once
// The program's one JACK client. It carries the MIDI ports now and is meant to carry the
// Virtual Sampler's audio ports too, so that notes, WaveOns and MIDI messages share one frame
// clock. Each port's work in the process callback is a ProcessHandler; handlers come and go while
// the client runs.

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace davuvi {

class JackClient {
 public:
  // Work done in every process cycle, on JACK's real-time thread: it must neither allocate nor
  // block.
  class ProcessHandler {
   public:
    virtual void process(jack_nframes_t frames) noexcept = 0;

   protected:
    ~ProcessHandler() = default;
  };

  struct Options {
    std::string clientName = "MIDI Davuvi";
    // The JACK server to connect to; empty for the default one ($JACK_DEFAULT_SERVER or
    // "default"). A server is never started for us.
    std::string serverName;
  };

  struct OpenResult {
    std::shared_ptr<JackClient> client;
    std::string reason;  // why there is no client
  };

  // Connects to a running server and activates the client.
  static OpenResult open(const Options& options);

  JackClient(const JackClient&) = delete;
  JackClient& operator=(const JackClient&) = delete;
  ~JackClient();

  jack_client_t* handle() const { return client_; }
  // Our client's name as the server knows it (it may carry a number when the name was taken).
  std::string name() const;
  jack_nframes_t sampleRate() const { return jack_get_sample_rate(client_); }
  jack_nframes_t bufferSize() const { return jack_get_buffer_size(client_); }
  // False once the server has shut the client down.
  bool running() const { return running_.load(); }
  int xruns() const { return xruns_.load(); }

  // The full names of other clients' ports of a type ("8 bit raw midi") with the given flags
  // (JackPortIsInput for the ports we can send to, JackPortIsOutput for those we can listen to).
  std::vector<std::string> otherPorts(const char* type, unsigned long flags) const;

  // Runs handler in every cycle from now on; false when no slot is free.
  bool attach(ProcessHandler& handler);
  // Stops running handler; when it returns, the process callback is no longer inside it.
  void detach(ProcessHandler& handler);
  // Waits (half a second at most) until connections just made are in force in the server's
  // graph, so that the first message sent through them is not lost.
  void settleConnections();
  // Waits until the cycle running now (if any) and count - 1 more have finished, the server
  // has stopped, or patience runs out.
  void waitForCycles(std::uint64_t count, std::chrono::milliseconds patience) const;

  // The frame at which a moment of the steady clock falls on this server's frame clock, and the
  // other way round. Both count from the start of the latest cycle, as our process callback saw
  // it begin: the server's own estimate lags by whole cycles after a driver that fell behind has
  // caught up (a virtual machine's timer does that), which would make every message late.
  jack_nframes_t frameAt(std::chrono::steady_clock::time_point moment) const;
  std::chrono::steady_clock::time_point momentOf(jack_nframes_t frame) const;

  // The run that plays, shared by every port of the client so that MIDI and audio keep one frame
  // clock: song time 0 sounds at the anchor, two periods after songZero (so a message sent at its
  // moment still reaches the cycle that plays it). Placing the same songZero again gives the same
  // anchor, whichever port asks first.
  jack_nframes_t placeRun(std::chrono::steady_clock::time_point songZero);
  // A port found the frame clock drifting from the steady clock and moved the run.
  void moveRun(std::int32_t frames);
  void endRun();
  // The anchor of the run that plays, for the process callback; nothing outside a run.
  std::optional<jack_nframes_t> runAnchor() const noexcept {
    if (!runPlaced_.load(std::memory_order_acquire)) return std::nullopt;
    return runAnchor_.load(std::memory_order_relaxed);
  }
  // Frames between a message's moment and the frame that plays it.
  jack_nframes_t scheduleDelay() const { return 2 * bufferSize(); }

 private:
  struct Key {};

 public:
  JackClient(Key, jack_client_t* client) : client_(client) {}

 private:
  static int Process(jack_nframes_t frames, void* self);
  static void Shutdown(jack_status_t code, const char* reason, void* self);
  static int Xrun(void* self);
  struct CycleStart {
    jack_nframes_t frame = 0;
    std::chrono::steady_clock::time_point steady;
  };
  // The latest cycle's start, or nothing before the first cycle.
  std::optional<CycleStart> latestCycle() const;
  // Waits until this many cycles have finished, the server has stopped, or patience runs out.
  void waitUntilDone(std::uint64_t cycles, std::chrono::milliseconds patience) const;

  static constexpr std::size_t kHandlerSlots = 8;

  jack_client_t* client_ = nullptr;
  std::array<std::atomic<ProcessHandler*>, kHandlerSlots> handlers_{};
  std::atomic<std::uint64_t> cyclesStarted_{0};
  std::atomic<std::uint64_t> cyclesDone_{0};
  // The latest cycle's first frame and the steady clock when its callback began, written by the
  // callback between two steps of cycleSeq_ (odd while writing) and read consistently.
  std::atomic<std::uint64_t> cycleSeq_{0};
  std::atomic<jack_nframes_t> cycleFrame_{0};
  std::atomic<std::int64_t> cycleSteadyNs_{0};
  std::atomic<bool> running_{false};
  std::atomic<int> xruns_{0};
  std::mutex attachMutex_;
  std::mutex runMutex_;
  std::chrono::steady_clock::time_point runSongZero_{};
  std::atomic<jack_nframes_t> runAnchor_{0};
  std::atomic<bool> runPlaced_{false};
};

}  // namespace davuvi
