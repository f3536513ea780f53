#pragma once
// Numbers for the random test cases. std::mt19937's sequence is fixed by the standard, but the
// library's distributions are not: these mappings give the same cases on every standard library.

#include <cstdint>
#include <random>

namespace davuvi::testing {

// A whole number from low to high, both included.
inline int Draw(std::mt19937& random, int low, int high) {
  const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(high) - low + 1);
  return static_cast<int>(low + static_cast<std::int64_t>(std::uint64_t{random()} % span));
}

// A number from low up to high.
inline double DrawReal(std::mt19937& random, double low, double high) {
  return low + (high - low) * (static_cast<double>(random()) / 4294967296.0);
}

}  // namespace davuvi::testing
