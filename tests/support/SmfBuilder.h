/*
 * TrackBuilder gathers an MTrk body from delta-timed events. AppendChunk frames a body with a
 * four-character id and a big-endian length, SmfHeader builds the MThd chunk, and Smf joins a
 * header with one MTrk per builder, in the order given. Nothing is checked, so raw() and a false
 * statedLength can also build broken files.
 */
#pragma once
// Builds small Standard MIDI File images byte by byte for tests.

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace davuvi::testing {

using Bytes = std::vector<std::uint8_t>;

// Variable-length quantity, 7 bits per byte with the most significant group first and the top bit
// set on every byte but the last. For 200 the buffer gets 0x48 then 0x01, and the output is 0x81
// 0x48; 0 gives the single byte 0x00. Five bytes are enough for any 32-bit value.
inline void AppendVlq(Bytes& out, std::uint32_t value) {
  std::uint8_t buffer[5];
  int count = 0;
  do {
    buffer[count++] = static_cast<std::uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (count > 1) out.push_back(static_cast<std::uint8_t>(buffer[--count] | 0x80));
  out.push_back(buffer[0]);
}

// Track data: a sequence of (delta, bytes) pairs, with helpers for metas.
class TrackBuilder {
 public:
  TrackBuilder& event(std::uint32_t delta, std::initializer_list<std::uint8_t> bytes) {
    AppendVlq(data_, delta);
    data_.insert(data_.end(), bytes);
    return *this;
  }
  // Written as FF, the type, the VLQ length of the body, then the body.
  TrackBuilder& meta(std::uint32_t delta, std::uint8_t type, std::string_view body) {
    AppendVlq(data_, delta);
    data_.push_back(0xFF);
    data_.push_back(type);
    AppendVlq(data_, static_cast<std::uint32_t>(body.size()));
    data_.insert(data_.end(), body.begin(), body.end());
    return *this;
  }
  // No delta is added, so a test can write running status or malformed bytes.
  TrackBuilder& raw(std::initializer_list<std::uint8_t> bytes) {
    data_.insert(data_.end(), bytes);
    return *this;
  }
  TrackBuilder& end(std::uint32_t delta = 0) { return event(delta, {0xFF, 0x2F, 0x00}); }
  const Bytes& data() const { return data_; }

 private:
  Bytes data_;
};

// A statedLength of -1 writes the body's true size. Any non-negative value is written in its
// place, so the chunk can claim more or fewer bytes than actually follow.
inline void AppendChunk(Bytes& out, std::string_view id, const Bytes& body,
                        std::int64_t statedLength = -1) {
  out.insert(out.end(), id.begin(), id.end());
  const auto length =
      static_cast<std::uint32_t>(statedLength >= 0 ? statedLength : std::int64_t(body.size()));
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(length >> shift));
  out.insert(out.end(), body.begin(), body.end());
}

// format fills one byte after a zero byte, and tracks and division are each written as their low
// 16 bits, high byte first.
inline Bytes SmfHeader(int format, int tracks, int division) {
  Bytes out;
  AppendChunk(out, "MThd",
              {0, static_cast<std::uint8_t>(format), static_cast<std::uint8_t>(tracks >> 8),
               static_cast<std::uint8_t>(tracks), static_cast<std::uint8_t>(division >> 8),
               static_cast<std::uint8_t>(division)});
  return out;
}

inline Bytes Smf(int format, int division, std::initializer_list<TrackBuilder> tracks) {
  Bytes out = SmfHeader(format, static_cast<int>(tracks.size()), division);
  for (const TrackBuilder& track : tracks) AppendChunk(out, "MTrk", track.data());
  return out;
}

}  // namespace davuvi::testing
