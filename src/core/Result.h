#pragma once
// The outcome of an operation that can fail: its value on success (or nothing), the message the
// user is shown on failure. A result must be looked at: dropping one is a compile warning.
//
//   Result<std::uint32_t> tick = song.MbtToTick(m, b, t);
//   if (!tick) return Failure(tick.error());
//   Use(*tick);

#include <cassert>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace davuvi {

// The failure side of a Result, made by Failure(error).
template <class E>
struct Failed {
  E error;
};

template <class E>
Failed<std::decay_t<E>> Failure(E&& error) {
  return {std::forward<E>(error)};
}
inline Failed<std::string> Failure(const char* text) {
  return {std::string(text)};
}

template <class T = void, class E = std::string>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  template <class F>
  requires std::is_constructible_v<E, F&&> Result(Failed<F> failed)
      : state_(std::in_place_index<1>, std::move(failed.error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  const T& value() const& {
    assert(ok());
    return std::get<0>(state_);
  }
  T& value() & {
    assert(ok());
    return std::get<0>(state_);
  }
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(state_));
  }
  const T& operator*() const& { return value(); }
  T& operator*() & { return value(); }
  const T* operator->() const { return &value(); }
  T* operator->() { return &value(); }
  // The value, or fallback after a failure.
  T valueOr(T fallback) const { return ok() ? value() : std::move(fallback); }

  const E& error() const {
    assert(!ok());
    return std::get<1>(state_);
  }

 private:
  std::variant<T, E> state_;
};

// Success without a value, or the failure's message.
template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  template <class F>
  requires std::is_constructible_v<E, F&&> Result(Failed<F> failed)
      : error_(std::move(failed.error)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const E& error() const {
    assert(!ok());
    return *error_;
  }

 private:
  std::optional<E> error_;
};

using Status = Result<void>;

}  // namespace davuvi
