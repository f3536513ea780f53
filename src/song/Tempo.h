#pragma once

#include <cstdint>

namespace davuvi {

// The bpm of a tempo meta event: 60000000 / microseconds per quarter, rounded to three decimals,
// an exact half rounded down.
inline double BpmOfMicroseconds(std::uint32_t microseconds) {
  constexpr std::uint64_t kScaled = 60'000'000ULL * 1000ULL;
  std::uint64_t thousandths = kScaled / microseconds;
  if (2 * (kScaled % microseconds) > microseconds) ++thousandths;
  return static_cast<double>(thousandths) / 1000.0;
}

}  // namespace davuvi
