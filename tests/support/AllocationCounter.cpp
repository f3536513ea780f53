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

// The replaced allocation functions. Every plain form is replaced, so that memory from any of
// them is given back by the matching one even where a sanitizer supplies the others.
namespace {

void* Allocate(std::size_t size) noexcept {
  davuvi::testing::CountAllocation();
  return std::malloc(size == 0 ? 1 : size);
}

void* AllocateOrThrow(std::size_t size) {
  if (void* memory = Allocate(size)) return memory;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
  return AllocateOrThrow(size);
}
void* operator new[](std::size_t size) {
  return AllocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void operator delete(void* memory) noexcept {
  std::free(memory);
}
void operator delete[](void* memory) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
  std::free(memory);
}
