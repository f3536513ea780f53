/*
 * A real wait on the calling thread; zero or negative waits return at once.
 */
#include "playback/Sleeper.h"

#include <chrono>
#include <thread>

namespace davuvi {

void ThreadSleeper::sleepMs(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace davuvi
