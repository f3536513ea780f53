/*
 * Turns the view's size, scroll position and column width into a grid of rows and measure columns,
 * and maps points back onto it. visibleRows and visibleMeasures derive the grid from width and
 * height. hitTest and nearestCell invert it with the same constants, so what is painted and what
 * is clicked agree. RulerMarkOf and ShowsMastertrack decide for each measure which decorations the
 * ruler and track 0 get.
 */
#include "views/TrackViewLayout.h"

#include <algorithm>

namespace davuvi {

int TrackViewLayout::visibleRows() const {
  // Rows fit between the ruler and the master rows. For example, height 300 gives (300 - 21 - 22)
  // / 21 = 12 rows. The result is 0 when the view is shorter than ruler plus master, and at most
  // kTrackSlots.
  return std::clamp((height - kRulerHeight - kMasterHeight) / kRowHeight, 0, kTrackSlots);
}

int TrackViewLayout::visibleMeasures() const {
  const int cells = std::max(0, width - kHeaderWidth);
  // The trailing +1 counts a column cut off at the right edge. For example, width 400 gives 242
  // cells, and at columnWidth 8 that is 243 / 8 + 1 = 31 columns.
  return (cells + 1) / columnWidth + 1;
}

int TrackViewLayout::ClampFirstTrack(int firstTrack, int visibleRows) {
  // The upper bound never drops below 0, so when more rows fit than there are slots the first
  // track is 0.
  return std::clamp(firstTrack, 0, std::max(0, kTrackSlots - visibleRows));
}

std::int64_t TrackViewLayout::columnLeft(Measure measure) const {
  return kHeaderWidth + (measure - firstMeasure) * columnWidth;
}

TrackViewLayout::Hit TrackViewLayout::hitTest(int x, int y) const {
  Hit hit;
  if (x < 0 || y < 0 || x >= width || y >= height) return hit;
  // Division truncates toward zero, so this measure means nothing left of the cells; each branch
  // that returns it first checks x >= kHeaderWidth.
  const Measure measure = firstMeasure + (x - kHeaderWidth) / columnWidth;
  if (y < kRulerHeight) {
    if (x >= kHeaderWidth) hit = {Area::Ruler, -1, measure};
    return hit;
  }
  if (y >= masterTop()) {
    if (x >= kHeaderWidth) hit = {Area::Master, -1, measure};
    return hit;
  }
  const int track = firstTrack + (y - kRulerHeight) / kRowHeight;
  // Rows below the last slot hit nothing.
  if (track >= kTrackSlots) return hit;
  if (x >= kHeaderWidth) return {Area::Cell, track, measure};
  if (x < kNameWidth) return {Area::Name, track, -1};
  if (x < kNameWidth + kChannelWidth) return {Area::Channel, track, -1};
  return {Area::Mute, track, -1};
}

TrackViewLayout::Hit TrackViewLayout::nearestCell(int x, int y) const {
  const auto floorDiv = [](std::int64_t a, std::int64_t b) {
    // Rounds toward negative infinity, so a point above or left of the cells gives a negative
    // index that the clamp holds at 0. For example, floorDiv(-5, 8) = -((5 + 7) / 8) = -1.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
  };
  const std::int64_t row = std::clamp<std::int64_t>(floorDiv(y - kRulerHeight, kRowHeight), 0,
                                                    std::max(1, visibleRows()) - 1);
  const std::int64_t column = std::clamp<std::int64_t>(floorDiv(x - kHeaderWidth, columnWidth), 0,
                                                       std::max(1, visibleMeasures()) - 1);
  const int track = std::clamp(firstTrack + static_cast<int>(row), 0, kTrackSlots - 1);
  return {Area::Cell, track, firstMeasure + column};
}

RulerMark RulerMarkOf(Measure measure, int columnWidth) {
  // Numbers every 8 measures at 8 pixels; at narrower columns every 16, 32 ... so that two numbers
  // stay at least 64 pixels apart.
  Measure numberStep = 8;
  while (numberStep * columnWidth < 64) numberStep *= 2;
  // At width 8 the number step is 8 and the long step 4. At width 2 the number step doubles 8 → 16
  // → 32 (32 * 2 = 64) and the long step is 16.
  const Measure longStep = std::max<Measure>(4, numberStep / 2);
  return {measure % longStep == 0, measure % numberStep == 0};
}

bool ShowsMastertrack(Measure measure, int visibleMeasures) {
  const int third = visibleMeasures / 3;
  // With 31 visible measures, third is 10, so the text shows at measures 0, 10, 20, 30. With fewer
  // than 3 visible it never shows.
  return third > 0 && measure % third == 0;
}

}  // namespace davuvi
