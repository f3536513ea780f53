/*
 * Formats numbers and Song texts for the commands' outputs. Doubles take the shortest
 * std::to_chars form, with ".0" added when neither a point nor an exponent shows.
 * AppendDisplayText walks a text byte by byte and asks Utf8SequenceLength whether a well-formed
 * sequence starts there. If one does, it is copied whole; otherwise that single byte is re-encoded
 * through AppendLatin1. FormatDuration splits rounded milliseconds into minutes, seconds and
 * milliseconds.
 */
#include "cli/TextFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace davuvi::cli {

namespace {

// A byte that is not part of well-formed UTF-8, taken as the Latin-1 character U+0080..U+00FF.
void AppendLatin1(std::string& out, unsigned char byte) {
  // Two-byte UTF-8 for a code point 0x80..0xFF, for example byte 0xE9 becomes 0xC3 (0xC0 | 3)
  // followed by 0xA9 (0x80 | 0x29).
  out += static_cast<char>(0xC0 | (byte >> 6));
  out += static_cast<char>(0x80 | (byte & 0x3F));
}

}  // namespace

void AppendShortestDouble(std::string& out, double value) {
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  const std::string_view text(buffer,
                              error == std::errc{} ? static_cast<std::size_t>(end - buffer) : 0);
  out += text;
  // Infinity and NaN get nothing added; 120.0 prints as "120" and becomes "120.0".
  if (std::isfinite(value) && text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

void AppendInteger(std::string& out, std::int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) -> unsigned {
    // Bytes past the end read as 0, which no continuation range accepts, so a sequence cut off by
    // the end of the text gives 0.
    return pos + i < text.size() ? static_cast<unsigned char>(text[pos + i]) : 0u;
  };
  const auto continuation = [&](std::size_t i, unsigned low = 0x80, unsigned high = 0xBF) {
    const unsigned b = byte(i);
    return b >= low && b <= high;
  };
  const unsigned lead = byte(0);
  // An ASCII lead gives 1; the 0 result here only happens when pos is already at or past the end.
  if (lead < 0x80) return pos < text.size() ? 1 : 0;
  // Leads C0 and C1 are left out because they could only start overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    // No overlong forms (E0 80..9F) and no surrogates (ED A0..BF).
    const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned high = lead == 0xED ? 0x9F : 0xBF;
    return continuation(1, low, high) && continuation(2) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    // No overlong forms (F0 80..8F) and nothing beyond U+10FFFF (F4 90..).
    const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
    return continuation(1, low, high) && continuation(2) && continuation(3) ? 4 : 0;
  }
  return 0;
}

void AppendDisplayText(std::string& out, std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x20 || byte == 0x7F) {
      out += ' ';
      ++pos;
      continue;
    }
    const std::size_t length = Utf8SequenceLength(text, pos);
    if (length == 0) {
      AppendLatin1(out, byte);
      ++pos;
      continue;
    }
    out.append(text, pos, length);
    pos += length;
  }
}

std::string FormatDuration(double milliseconds) {
  // Zero, negative and NaN inputs all become 0, so "0:00.000"; 125432.6 rounds to 125433, giving
  // "2:05.433".
  const long long total = milliseconds > 0 ? std::llround(milliseconds) : 0;
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%lld:%02lld.%03lld", total / 60000, total / 1000 % 60,
                total % 1000);
  return buffer;
}

}  // namespace davuvi::cli
