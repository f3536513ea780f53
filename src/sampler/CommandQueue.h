#pragma once
// A fixed-size ring that one thread writes and one other thread reads, without locks: how
// commands reach the sampler engine's audio side. Both ends only load and store two counters;
// nothing is allocated after construction. A full ring refuses the new entry (the writer decides
// what that means), it never overwrites one the reader has not taken.

#include <atomic>
#include <cstddef>
#include <memory>
#include <new>

namespace davuvi {

template <typename T>
class SpscQueue {
 public:
  // capacity: a power of two.
  explicit SpscQueue(std::size_t capacity)
      : mask_(capacity - 1), slots_(std::make_unique<T[]>(capacity)) {}
  SpscQueue(const SpscQueue&) = delete;
  SpscQueue& operator=(const SpscQueue&) = delete;

  // The writer's end.
  bool push(const T& value) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) > mask_) return false;
    slots_[tail & mask_] = value;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }

  // The reader's end: the oldest entry, or null when there is none.
  const T* front() const {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return nullptr;
    return &slots_[head & mask_];
  }
  void pop() { head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

  // Either end; exact only at the end that asks.
  std::size_t size() const {
    return tail_.load(std::memory_order_acquire) - head_.load(std::memory_order_acquire);
  }
  std::size_t capacity() const { return mask_ + 1; }

 private:
  // The two counters on lines of their own, so that the ends do not slow each other down.
  static constexpr std::size_t kLine = 64;
  const std::size_t mask_;
  std::unique_ptr<T[]> slots_;
  alignas(kLine) std::atomic<std::size_t> head_{0};  // the reader's
  alignas(kLine) std::atomic<std::size_t> tail_{0};  // the writer's
};

}  // namespace davuvi
