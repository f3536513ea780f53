#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace davuvi::testing {
namespace {

thread_local AllocationCounter* t_counter = nullptr;
thread_local std::size_t* t_count = nullptr;

void CountAllocation() {
  if (t_count != nullptr) ++*t_count;
}

}  // namespace

AllocationCounter::AllocationCounter() : outer_(t_counter) {
  t_counter = this;
  t_count = &count_;
}

AllocationCounter::~AllocationCounter() {
  t_counter = outer_;
  t_count = outer_ != nullptr ? &outer_->count_ : nullptr;
}

}  // namespace davuvi::testing

// The replaced allocation functions; the array and nothrow forms of the library call these.
void* operator new(std::size_t size) {
  davuvi::testing::CountAllocation();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
  std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}
