#pragma once
// Where the track view puts things, in device-independent pixels: the ruler on top, a row of 21
// pixels per track slot with its name, channel label and mute button on the left, one column per
// measure (8 pixels unless zoomed), and the meter and key rows of the master rows below the last
// visible track row. The widget paints and hit-tests with it.

#include <cstdint>
#include <optional>

#include "song/Song.h"

namespace davuvi {

struct TrackViewLayout {
  static constexpr int kRowHeight = 21;
  static constexpr int kRulerHeight = 21;
  // The meter row and, 12 pixels lower, the key row.
  static constexpr int kMasterHeight = 22;
  static constexpr int kKeyRowOffset = 12;
  static constexpr int kDefaultColumnWidth = 8;
  static constexpr int kMinColumnWidth = 2;
  static constexpr int kMaxColumnWidth = 64;
  // The left part of a row: name, channel label, mute button.
  static constexpr int kNameWidth = 112;
  static constexpr int kChannelWidth = 24;
  static constexpr int kMuteWidth = 22;
  static constexpr int kHeaderWidth = kNameWidth + kChannelWidth + kMuteWidth;

  int width = 0;  // of the whole view, scroll bars left out
  int height = 0;
  int columnWidth = kDefaultColumnWidth;
  int firstTrack = 0;
  Measure firstMeasure = 0;

  int visibleRows() const;
  int visibleMeasures() const;
  // The first track moved down so that the visible rows never pass the last slot.
  static int ClampFirstTrack(int firstTrack, int visibleRows);

  int rowTop(int track) const { return kRulerHeight + (track - firstTrack) * kRowHeight; }
  int masterTop() const { return kRulerHeight + visibleRows() * kRowHeight; }
  // Left edge of a measure's column, which lies off the view for measures not shown.
  std::int64_t columnLeft(Measure measure) const;

  enum class Area { None, Ruler, Name, Channel, Mute, Cell, Master };
  struct Hit {
    Area area = Area::None;
    int track = -1;        // Name, Channel, Mute, Cell
    Measure measure = -1;  // Ruler, Cell, Master
  };
  Hit hitTest(int x, int y) const;
  // The cell under a point, held to the nearest visible cell when the point lies outside the
  // cell area (dragging past an edge).
  Hit nearestCell(int x, int y) const;
};

// Ruler marks of a measure: a long tick every 4 measures, a number above every 8th. When columns
// are narrow, numbers and long ticks thin out so that numbers never touch.
struct RulerMark {
  bool longTick = false;
  bool number = false;
};
RulerMark RulerMarkOf(Measure measure, int columnWidth);

// Track 0 carries "Mastertrack" at the measures that are multiples of a third of the visible
// measures.
inline constexpr const char* kMastertrackText = "Mastertrack";
bool ShowsMastertrack(Measure measure, int visibleMeasures);

}  // namespace davuvi
