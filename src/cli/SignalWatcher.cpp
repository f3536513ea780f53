/*
 * Turns SIGINT and SIGTERM into calls of onSignal on a thread of its own. The constructor blocks
 * both signals, reads them through a signalfd and keeps an eventfd to wake the thread. The watch
 * loop keeps the first signal in signal_ and then calls onSignal again every kRepeatMs. The
 * destructor wakes and joins the thread, then restores the old mask.
 */
#include "cli/SignalWatcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace davuvi::cli {
namespace {

// How often onSignal is repeated once a signal has arrived.
constexpr int kRepeatMs = 10;

sigset_t WatchedSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

}  // namespace

SignalWatcher::SignalWatcher(std::function<void()> onSignal) : onSignal_(std::move(onSignal)) {
  const sigset_t signals = WatchedSignals();
  // Blocked first, so the signals are read from signalFd_ and not delivered with their default
  // effect.
  pthread_sigmask(SIG_BLOCK, &signals, &previousMask_);
  signalFd_ = signalfd(-1, &signals, SFD_CLOEXEC);
  wakeFd_ = eventfd(0, EFD_CLOEXEC);
  if (signalFd_ >= 0 && wakeFd_ >= 0)
    thread_ = std::thread([this] { watch(); });
  else  // nobody could watch: the signals keep their usual effect
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

SignalWatcher::~SignalWatcher() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    // Retried when interrupted, so the wake-up is written and join can return.
    while (::write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  if (signalFd_ >= 0) ::close(signalFd_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
  // A signal that arrives from here on has its usual effect.
  pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

int SignalWatcher::exitStatus(int status) const {
  const int arrived = signal();
  // SIGINT, number 2, gives 130.
  return arrived != 0 ? 128 + arrived : status;
}

void SignalWatcher::watch() {
  pollfd watched[2] = {{signalFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  for (;;) {
    const int ready = ::poll(watched, 2, signal() != 0 ? kRepeatMs : -1);
    // An interrupted poll just polls again; any other error ends the thread.
    if (ready < 0 && errno != EINTR) return;
    if (ready > 0 && (watched[1].revents & POLLIN) != 0) return;
    if (ready > 0 && (watched[0].revents & POLLIN) != 0) {
      signalfd_siginfo info{};
      if (::read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        int expected = 0;
        // Only the first signal is kept; later ones are read and dropped.
        signal_.compare_exchange_strong(expected, static_cast<int>(info.ssi_signo));
      }
    }
    if (signal() != 0 && onSignal_) onSignal_();
  }
}

}  // namespace davuvi::cli
