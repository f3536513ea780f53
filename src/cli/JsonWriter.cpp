/*
 * Holds JsonWriter's buffer growth and the value writers that need escaping or formatting. Each
 * writer reserves its worst-case byte count once, writes through a raw pointer without per-byte
 * checks, and then sets size_ from where the pointer ended.
 */
#include "cli/JsonWriter.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "cli/TextFormat.h"

namespace davuvi::cli {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Bytes that go into a JSON string unchanged: printable ASCII other than the quote and backslash.
constexpr bool IsPlainAscii(unsigned char byte) {
  return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
}

}  // namespace

void JsonWriter::grow(std::size_t count) {
  // Grows to at least double the capacity, to at least the bytes needed, and to at least 4096. For
  // example, capacity 4096, size 4000 and count 200 give max(8192, 4200, 4096) = 8192. The new
  // bytes past size_ are left uninitialised; only the first size_ bytes are ever read.
  const std::size_t capacity = std::max({capacity_ * 2, size_ + count, std::size_t{4096}});
  auto data = std::make_unique_for_overwrite<char[]>(capacity);
  if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
  data_ = std::move(data);
  capacity_ = capacity;
}

JsonWriter& JsonWriter::string(std::string_view text) {
  // No byte takes more than six in the output ("\u001F").
  char* out = reserve(text.size() * 6 + 2);
  *out++ = '"';
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (IsPlainAscii(byte)) {
      *out++ = static_cast<char>(byte);
      ++pos;
    } else if (byte == '"' || byte == '\\') {
      *out++ = '\\';
      *out++ = static_cast<char>(byte);
      ++pos;
    } else if (byte < 0x20) {
      std::memcpy(out, "\\u00", 4);
      out += 4;
      *out++ = kHexDigits[byte >> 4];
      *out++ = kHexDigits[byte & 0x0F];
      ++pos;
    } else if (const std::size_t length = Utf8SequenceLength(text, pos); length > 0) {
      std::memcpy(out, text.data() + pos, length);
      out += length;
      pos += length;
    } else {
      // Not UTF-8: the byte is a Latin-1 character, U+0080..U+00FF in two bytes.
      *out++ = static_cast<char>(0xC0 | (byte >> 6));
      *out++ = static_cast<char>(0x80 | (byte & 0x3F));
      // For example, byte 0xE9 becomes C3 A9.
      ++pos;
    }
  }
  *out++ = '"';
  size_ = static_cast<std::size_t>(out - data_.get());
  return *this;
}

// Three bytes per input byte cover the hex pair and its blank; for example {0xF0, 0x7F} becomes
// "F0 7F".
JsonWriter& JsonWriter::hexBytes(std::span<const std::uint8_t> bytes) {
  char* out = reserve(bytes.size() * 3 + 2);
  *out++ = '"';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) *out++ = ' ';
    *out++ = kHexDigits[bytes[i] >> 4];
    *out++ = kHexDigits[bytes[i] & 0x0F];
  }
  *out++ = '"';
  size_ = static_cast<std::size_t>(out - data_.get());
  return *this;
}

JsonWriter& JsonWriter::number(double value) {
  // JSON has no non-finite numbers, so infinity and NaN are written as the literal null.
  if (!std::isfinite(value)) return raw("null");
  std::string text;
  AppendShortestDouble(text, value);
  return raw(text);
}

}  // namespace davuvi::cli
