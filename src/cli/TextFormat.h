#pragma once
// Number and text formatting shared by the commands' outputs.

#include <cstdint>
#include <string>
#include <string_view>

namespace davuvi::cli {

// The shortest text that reads back as exactly this value, always with a decimal point or an
// exponent so that it reads as a fraction ("120.0", "133.333", "1e+300").
void AppendShortestDouble(std::string& out, double value);

void AppendInteger(std::string& out, std::int64_t value);

// The length of the well-formed UTF-8 sequence that starts at text[pos] (1 for ASCII), or 0 when
// the bytes there are not one.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos);

// A text of the Song for a human reader: well-formed UTF-8 is kept, any other byte is taken as
// Latin-1 (texts in MIDI files are often Latin-1), control characters become blanks.
void AppendDisplayText(std::string& out, std::string_view text);

// "Ticks as m:ss.mmm": milliseconds rounded to whole ones, minutes not limited to 59.
std::string FormatDuration(double milliseconds);

}  // namespace davuvi::cli
