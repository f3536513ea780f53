#pragma once
// Counts the allocations the calling thread makes while a counter lives: the test binary replaces
// the global operator new so that a test can show that a path allocates nothing.

#include <cstddef>

namespace davuvi::testing {

class AllocationCounter {
 public:
  AllocationCounter();
  ~AllocationCounter();
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;

  std::size_t count() const { return count_; }

 private:
  std::size_t count_ = 0;
  AllocationCounter* outer_;
};

}  // namespace davuvi::testing
