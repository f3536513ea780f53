#pragma once
// The message of a result, so a test compares texts: "" for a success.

#include <string>
#include <type_traits>

#include "core/Result.h"

namespace davuvi::testing {

template <class T, class E>
std::string MessageOf(const Result<T, E>& result) {
  if (result.ok()) return {};
  if constexpr (std::is_convertible_v<E, std::string>)
    return result.error();
  else
    return result.error().text;  // a dialog's FieldError
}

}  // namespace davuvi::testing
