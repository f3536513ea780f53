/*
 * A Hold raises its party's flag when it is built and lowers it when it is destroyed.
 */
#include "playback/OutputGate.h"

#include <thread>

namespace davuvi {

void ThreadSleeper::sleepMs(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

OutputGate::Hold::Hold(OutputGate& gate, OutputParty party)
    : gate_(gate), party_(static_cast<int>(party)) {
  gate_.flags_[party_].store(true);
  // Each back-off lowers the flag for kBackOffMs so the other sender can finish. After
  // kMaxBackOffs the hold goes ahead with the flag up, which caps the wait at 5 × 50 = 250 ms.
  for (int backOff = 0; backOff < kMaxBackOffs && gate_.otherRaised(party_); ++backOff) {
    gate_.flags_[party_].store(false);
    gate_.sleeper_.sleepMs(kBackOffMs);
    gate_.flags_[party_].store(true);
  }
}

OutputGate::Hold::~Hold() {
  gate_.flags_[party_].store(false);
}

bool OutputGate::otherRaised(int party) const {
  for (int other = 0; other < static_cast<int>(flags_.size()); ++other)
    if (other != party && flags_[other].load()) return true;
  return false;
}

}  // namespace davuvi
