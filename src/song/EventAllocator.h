#pragma once
// The allocator of Event arrays. Large arrays (a long track holds millions of Events) start on a
// 2 MiB boundary and are offered to the kernel for transparent huge pages: filling them then
// costs a few page faults instead of thousands.

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace davuvi {

template <typename T>
struct EventAllocator {
  using value_type = T;
  static constexpr std::size_t kHugePage = std::size_t{2} << 20;

  EventAllocator() = default;
  template <typename U>
  EventAllocator(const EventAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) {
    const std::size_t bytes = count * sizeof(T);
    if (bytes < kHugePage) return static_cast<T*>(::operator new(bytes));
    void* memory = nullptr;
    if (::posix_memalign(&memory, kHugePage, bytes) != 0) throw std::bad_alloc();
    ::madvise(memory, bytes, MADV_HUGEPAGE);
    return static_cast<T*>(memory);
  }

  void deallocate(T* memory, std::size_t count) noexcept {
    if (count * sizeof(T) < kHugePage)
      ::operator delete(memory);
    else
      std::free(memory);
  }

  template <typename U>
  friend bool operator==(const EventAllocator&, const EventAllocator<U>&) {
    return true;
  }
};

}  // namespace davuvi
