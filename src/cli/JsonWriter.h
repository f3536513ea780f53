#pragma once
// A small JSON writer that builds the whole document in one buffer. The caller places the
// structure (brackets, commas, line breaks) itself with raw(), so the layout stays under its
// control; the writer takes care of the values. A dump of a million Events is over 100 MB, so the
// frequent calls write straight into the buffer.

#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>

namespace davuvi::cli {

class JsonWriter {
 public:
  explicit JsonWriter(std::size_t expectedSize = 0) { reserve(expectedSize); }

  // Structure as it is: brackets, commas, blanks, line breaks.
  JsonWriter& raw(std::string_view text) {
    std::memcpy(reserve(text.size()), text.data(), text.size());
    size_ += text.size();
    return *this;
  }
  // "name": — names are this program's own keys and need no escaping.
  JsonWriter& key(std::string_view name) {
    char* out = reserve(name.size() + 3);
    *out++ = '"';
    std::memcpy(out, name.data(), name.size());
    out += name.size();
    *out++ = '"';
    *out++ = ':';
    size_ = static_cast<std::size_t>(out - data_.get());
    return *this;
  }
  JsonWriter& integer(std::int64_t value) {
    char* out = reserve(24);
    size_ = static_cast<std::size_t>(std::to_chars(out, out + 24, value).ptr - data_.get());
    return *this;
  }
  // A quoted string. Well-formed UTF-8 is kept; any other byte is taken as a Latin-1 character,
  // so the document is valid UTF-8 whatever the bytes. Quotes, backslashes and control
  // characters are escaped.
  JsonWriter& string(std::string_view text);
  // Bytes as a quoted string of upper-case hex pairs with one blank between them.
  JsonWriter& hexBytes(std::span<const std::uint8_t> bytes);
  // A number that always reads back exactly and always shows a fraction ("120.0"). JSON has no
  // infinity or NaN; those are written as null.
  JsonWriter& number(double value);
  JsonWriter& boolean(bool value) { return raw(value ? "true" : "false"); }

  std::string_view text() const { return {data_.get(), size_}; }

 private:
  // Room for at least count more bytes; returns where they go.
  char* reserve(std::size_t count) {
    if (capacity_ - size_ < count) grow(count);
    return data_.get() + size_;
  }
  void grow(std::size_t count);

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace davuvi::cli
