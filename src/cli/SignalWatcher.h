#pragma once
// Ctrl-C (SIGINT) and SIGTERM while a command plays, records or renders: both end the run through
// its normal Stop, so sounding notes get their note-offs and files are completed, and the command
// then exits with 128 + the signal's number, as a shell expects of a program a signal ended.
// Nothing is done in a signal handler: the signals are blocked and a thread of ours waits for
// them.

#include <atomic>
#include <functional>
#include <thread>

#include <signal.h>

namespace davuvi::cli {

class SignalWatcher {
 public:
  // Blocks SIGINT and SIGTERM in the calling thread and in every thread started from it from now
  // on, so create the watcher before any other thread. onSignal runs on the watcher's thread when
  // a signal arrives, and again every few milliseconds until the watcher ends, so that a run that
  // was just starting when the signal came is stopped too; it must be safe to call repeatedly.
  explicit SignalWatcher(std::function<void()> onSignal);
  ~SignalWatcher();
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

  // The signal that arrived first, or 0.
  int signal() const { return signal_.load(); }
  // status, or 128 + the signal once one has arrived.
  int exitStatus(int status) const;

 private:
  void watch();

  std::function<void()> onSignal_;
  sigset_t previousMask_;
  int signalFd_ = -1;
  int wakeFd_ = -1;
  std::atomic<int> signal_{0};
  std::thread thread_;
};

}  // namespace davuvi::cli
