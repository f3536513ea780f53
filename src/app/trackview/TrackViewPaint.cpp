// How the track view draws itself: everything from the model's cache, only the visible rows and
// measures.

#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <algorithm>

#include "app/trackview/TrackView.h"
#include "song/Song.h"
#include "views/CellCode.h"

namespace davuvi::app {
namespace {

using Layout = TrackViewLayout;

QColor ToColor(const Rgb& rgb) {
  return QColor(rgb.r, rgb.g, rgb.b);
}

// Columns as pixels, held to the view so that a bar of a million measures stays drawable.
int ClampedX(std::int64_t x, int width) {
  // The work is done in 64 bits, so a column far off screen cannot overflow an int. Example with
  // width 800: -5000 becomes -16 and 10,000,000 becomes 816, so the edges of an off-screen shape
  // stay just outside the view.
  return static_cast<int>(std::clamp<std::int64_t>(x, -16, std::int64_t{width} + 16));
}

// The rectangle of cells first..last of a row, clipped to the view.
QRect CellsRect(const Layout& layout, int track, Measure first, Measure last) {
  const int left = ClampedX(layout.columnLeft(first), layout.width);
  // The right edge is the left edge of the next column, so the last cell is covered in full.
  // Example: columnWidth 8, first at x=100 and last two columns later gives right 124, a rectangle
  // from 100 to 123.
  const int right = ClampedX(layout.columnLeft(last + 1), layout.width);
  return QRect(QPoint(left, layout.rowTop(track)),
               QPoint(right - 1, layout.rowTop(track) + Layout::kRowHeight - 1));
}

// A metronome: the tempo-change icon of the ruler, 8 x 11 pixels.
void DrawTempoIcon(QPainter& painter, int left, int top, const QColor& colour) {
  QPainterPath path;
  // Coordinates on half pixels put the 1-pixel outline on whole pixels.
  path.moveTo(left + 1.5, top + 10.5);
  path.lineTo(left + 3.0, top + 0.5);
  path.lineTo(left + 5.0, top + 0.5);
  path.lineTo(left + 6.5, top + 10.5);
  path.closeSubpath();
  painter.setPen(QPen(colour, 1));
  painter.setBrush(colour.lighter(170));
  painter.drawPath(path);
  // The pendulum, drawn from the lower middle up to the right.
  painter.drawLine(QPointF(left + 4.0, top + 8.5), QPointF(left + 6.5, top + 2.0));
}

// The meter-change icon: two stacked dots between bars, as a time signature reads.
void DrawMeterIcon(QPainter& painter, int left, int top, const QColor& colour) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  painter.drawRect(left, top + 1, 7, 3);
  painter.drawRect(left, top + 6, 7, 3);
}

// The key-change icon: a small sharp sign.
void DrawKeyIcon(QPainter& painter, int left, int top, const QColor& colour) {
  painter.setPen(QPen(colour, 1));
  painter.drawLine(left + 2, top, left + 2, top + 9);
  painter.drawLine(left + 5, top, left + 5, top + 9);
  // The crossbars rise by one pixel to the right, as a sharp's strokes do.
  painter.drawLine(left, top + 3, left + 7, top + 2);
  painter.drawLine(left, top + 7, left + 7, top + 6);
}

// The mute button: a loudspeaker, crossed out while the track is muted.
void DrawMuteButton(QPainter& painter, const QRect& box, bool muted, const QPalette& palette) {
  painter.setPen(palette.color(QPalette::Mid));
  painter.setBrush(muted ? QColor(240, 200, 200) : palette.color(QPalette::Button));
  // The inset leaves a gap to the neighbouring header cells and to the row lines.
  painter.drawRect(box.adjusted(1, 2, -2, -3));
  const QPoint c = box.center();
  QPainterPath speaker;
  speaker.moveTo(c.x() - 5, c.y() - 2);
  speaker.lineTo(c.x() - 2, c.y() - 2);
  speaker.lineTo(c.x() + 2, c.y() - 6);
  speaker.lineTo(c.x() + 2, c.y() + 5);
  speaker.lineTo(c.x() - 2, c.y() + 1);
  speaker.lineTo(c.x() - 5, c.y() + 1);
  speaker.closeSubpath();
  painter.setPen(Qt::NoPen);
  // On the pink of a muted button the speaker is dark in any theme.
  painter.setBrush(muted ? QColor(60, 40, 40) : palette.color(QPalette::ButtonText));
  painter.drawPath(speaker);
  if (muted) {
    painter.setPen(QPen(QColor(200, 0, 0), 2));
    painter.drawLine(c.x() - 6, c.y() - 6, c.x() + 6, c.y() + 6);
  }
}

}  // namespace

void TrackView::paintView(QPainter& painter) const {
  const Layout layout = currentLayout();
  const QPalette& colours = palette();
  const int width = layout.width;
  const int height = layout.height;
  // This stops the rows at the last slot. Example: with 10 rows visible and firstTrack three slots
  // before the end, only 3 rows are drawn.
  const int rows = std::min(layout.visibleRows(), kTrackSlots - layout.firstTrack);
  const int columns = layout.visibleMeasures();
  const Measure firstMeasure = layout.firstMeasure;
  // lastMeasure is inclusive; the loops below run up to and including it.
  const Measure lastMeasure = firstMeasure + columns - 1;
  const int rowsBottom = layout.masterTop();
  const int cellsLeft = Layout::kHeaderWidth;
  const int columnWidth = layout.columnWidth;

  // Cells get the Base colour; the header column, the ruler and the master rows below the tracks
  // get Window.
  painter.fillRect(QRect(0, 0, width, height), colours.color(QPalette::Base));
  painter.fillRect(QRect(0, 0, cellsLeft, height), colours.color(QPalette::Window));
  painter.fillRect(QRect(cellsLeft, 0, width - cellsLeft, Layout::kRulerHeight),
                   colours.color(QPalette::Window));
  painter.fillRect(QRect(cellsLeft, rowsBottom, width - cellsLeft, height - rowsBottom),
                   colours.color(QPalette::Window));

  // Column lines every 4 measures (every measure when they are wide), row lines.
  const QColor gridColour = colours.color(QPalette::Midlight);
  painter.setPen(gridColour);
  // Example: columnWidth 8 gives a step of 4, 2 gives 16, and 1 gives 32. This divides by
  // columnWidth, so it relies on a width of at least 1.
  const Measure lineStep = columnWidth >= 16 ? 1 : std::max<Measure>(4, 32 / columnWidth);
  // The first line is rounded up to a multiple of the step, so lines stay on the same measures
  // while scrolling. Example: first 5, step 4 starts at 8.
  for (Measure m = (firstMeasure + lineStep - 1) / lineStep * lineStep; m <= lastMeasure;
       m += lineStep) {
    const int x = ClampedX(layout.columnLeft(m), width);
    painter.drawLine(x, Layout::kRulerHeight, x, rowsBottom - 1);
  }
  // There are rows+1 lines, each on the last pixel above a row; r=0 is the line under the ruler.
  for (int r = 0; r <= rows; ++r) {
    const int y = Layout::kRulerHeight + r * Layout::kRowHeight - 1;
    painter.drawLine(0, y, width, y);
  }

  // Bars.
  painter.setPen(Qt::NoPen);
  for (int r = 0; r < rows; ++r) {
    const int track = layout.firstTrack + r;
    // A bar may reach past the visible measures, so it is cut to them before its rectangle is
    // built.
    for (const TrackBar& bar : model_.barsIn(track, firstMeasure, lastMeasure)) {
      const QRect box = CellsRect(layout, track, std::max(bar.first, firstMeasure),
                                  std::min(bar.last, lastMeasure))
                            .adjusted(0, 3, -1, -4);
      if (bar.code == CellCode::SeveralChannels) {
        // The third stripe takes the remainder. Example: a height of 13 gives the stripes 4, 4 and
        // 5 pixels high.
        const int stripe = std::max(1, box.height() / 3);
        for (int s = 0; s < 3; ++s) {
          const int top = box.top() + s * stripe;
          const int bottom = s == 2 ? box.bottom() : top + stripe - 1;
          painter.fillRect(QRect(QPoint(box.left(), top), QPoint(box.right(), bottom)),
                           ToColor(kStripeColours[static_cast<std::size_t>(s)]));
        }
      } else {
        painter.fillRect(box, ToColor(CellColour(bar.code)));
      }
    }
  }

  // "Mastertrack" in the row of track 0.
  if (layout.firstTrack == 0 && rows > 0) {
    painter.setPen(QColor(90, 150, 235));
    // The label repeats every third of the visible columns, on multiples of that third. Example:
    // 30 columns with the first at 14 put labels at 20, 30 and so on; fewer than 3 columns give no
    // label.
    const int third = columns / 3;
    if (third > 0) {
      for (Measure m = (firstMeasure + third - 1) / third * third; m <= lastMeasure; m += third) {
        const QRect box = CellsRect(layout, 0, m, m);
        painter.drawText(QRect(box.left() + 2, box.top(), 120, box.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, QString::fromLatin1(kMastertrackText));
      }
    }
  }

  // Selection, cursor cell, drop target.
  const QColor highlight = colours.color(QPalette::Highlight);
  const auto selectionBox = [&](const Selection& s) -> std::optional<QRect> {
    // A Selection that misses the visible rows or measures gets no box; otherwise the box is cut
    // to the visible rows, and its left edge is held at the cells so it never covers the headers.
    if (s.lastTrack < layout.firstTrack || s.firstTrack >= layout.firstTrack + rows ||
        s.lastMeasure < firstMeasure || s.firstMeasure > lastMeasure)
      return std::nullopt;
    const int top = layout.rowTop(std::max(s.firstTrack, layout.firstTrack));
    const int bottom =
        layout.rowTop(std::min(s.lastTrack, layout.firstTrack + rows - 1)) + Layout::kRowHeight - 1;
    const int left = ClampedX(layout.columnLeft(s.firstMeasure), width);
    const int right = ClampedX(layout.columnLeft(s.lastMeasure + 1), width) - 1;
    return QRect(QPoint(std::max(left, cellsLeft), top), QPoint(right, bottom));
  };
  // Clipping to the cell area keeps the 2-pixel frames out of the headers, the ruler and the
  // master rows; restore() below removes the clip.
  painter.save();
  painter.setClipRect(
      QRect(cellsLeft, Layout::kRulerHeight, width - cellsLeft, rowsBottom - Layout::kRulerHeight));
  if (selection_) {
    if (const auto box = selectionBox(*selection_)) {
      QColor fill = highlight;
      // The translucent fill lets the bars under the Selection show through.
      fill.setAlpha(70);
      painter.fillRect(*box, fill);
      painter.setPen(QPen(highlight, 2));
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(box->adjusted(1, 1, -1, -1));
    }
  }
  if (cursorTrack_ >= layout.firstTrack && cursorTrack_ < layout.firstTrack + rows &&
      cursorMeasure_ >= firstMeasure && cursorMeasure_ <= lastMeasure) {
    painter.setPen(QPen(colours.color(QPalette::Text), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(
        CellsRect(layout, cursorTrack_, cursorMeasure_, cursorMeasure_).adjusted(0, 0, -1, -1));
  }
  // The dashed frame shows where a drag would land. It is drawn after the Selection, so it shows
  // on top of it.
  if (dropTarget_) {
    if (const auto box = selectionBox(*dropTarget_)) {
      painter.setPen(QPen(colours.color(QPalette::Text), 2, Qt::DashLine));
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(box->adjusted(1, 1, -1, -1));
    }
  }
  painter.restore();

  // Row headers: name, channel label, mute button.
  const QColor text = colours.color(QPalette::WindowText);
  for (int r = 0; r < rows; ++r) {
    const int track = layout.firstTrack + r;
    const int top = layout.rowTop(track);
    const QRect nameBox(2, top, Layout::kNameWidth - 4, Layout::kRowHeight - 1);
    const QRect channelBox(Layout::kNameWidth, top, Layout::kChannelWidth, Layout::kRowHeight - 1);
    const QRect muteBox(Layout::kNameWidth + Layout::kChannelWidth, top, Layout::kMuteWidth,
                        Layout::kRowHeight - 1);
    QString name;
    QString channel = QStringLiteral("--");
    bool muted = false;
    // Without a Song, each row shows no name, "--" as its channel and an unmuted button.
    if (song_ != nullptr) {
      const Track& t = song_->track(track);
      name = QString::fromStdString(t.name);
      channel = QString::fromStdString(t.channelLabel);
      muted = t.muted;
    }
    if (track == cursorTrack_)
      painter.fillRect(nameBox.adjusted(-2, 0, 0, 0), colours.color(QPalette::Midlight));
    painter.setPen(colours.color(QPalette::PlaceholderText));
    // Track numbers are 1-based and get the first 26 pixels; the name is cut short to fit the
    // rest.
    painter.drawText(QRect(2, top, 26, Layout::kRowHeight - 1), Qt::AlignVCenter | Qt::AlignLeft,
                     QString::number(track + 1));
    painter.setPen(text);
    painter.drawText(nameBox.adjusted(26, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(name, Qt::ElideRight, nameBox.width() - 26));
    painter.drawText(channelBox, Qt::AlignCenter, channel);
    DrawMuteButton(painter, muteBox, muted, colours);
    painter.setPen(Qt::NoPen);
  }
  // The separator line between the headers and the cells.
  painter.setPen(colours.color(QPalette::Mid));
  painter.drawLine(cellsLeft - 1, 0, cellsLeft - 1, height);

  // Ruler: ticks, numbers, tempo icons, the cursor mark.
  painter.setPen(text);
  for (Measure m = firstMeasure; m <= lastMeasure; ++m) {
    // Ticks, numbers and icons are centred on their column.
    const int x = ClampedX(layout.columnLeft(m), width) + columnWidth / 2;
    const RulerMark mark = RulerMarkOf(m, columnWidth);
    // Long ticks run from y 10 to 20 and short ones from 17 to 20; short ticks are left out when
    // columns are under 4 pixels wide.
    if (mark.longTick)
      painter.drawLine(x, 10, x, 20);
    else if (columnWidth >= 4)
      painter.drawLine(x, 17, x, 20);
    if (mark.number) {
      const QString number = QString::number(m + 1);
      // The offset centres the number on its tick: 4 pixels for one digit, 7 for two, and half the
      // measured width after that. Example: measure index 9 shows "10" with offset 7.
      const int offset = m + 1 <= 9    ? 4
                         : m + 1 <= 99 ? 7
                                       : painter.fontMetrics().horizontalAdvance(number) / 2;
      painter.drawText(QRect(x - offset, -1, 80, 11), Qt::AlignLeft | Qt::AlignTop, number);
    }
  }
  const QColor iconColour(40, 110, 60);
  // The marks are taken to be in measure order: those before the view are skipped, and the loop
  // stops at the first one past it.
  for (const MasterMark& mark : model_.tempoMarks()) {
    if (mark.measure < firstMeasure) continue;
    if (mark.measure > lastMeasure) break;
    DrawTempoIcon(painter, ClampedX(layout.columnLeft(mark.measure), width) + columnWidth / 2 - 4,
                  10, iconColour);
  }
  // The ruler dot marks the cursor's measure only while there is no Selection.
  if (!selection_ && cursorMeasure_ >= firstMeasure && cursorMeasure_ <= lastMeasure) {
    const int x = ClampedX(layout.columnLeft(cursorMeasure_), width) + columnWidth / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(highlight);
    painter.drawEllipse(QPoint(x, 14), 3, 3);
  }

  // Master rows: meter icons, and 12 pixels lower key icons.
  const QColor meterColour(150, 80, 30);
  const QColor keyColour(50, 70, 170);
  // Meter icons sit just under the track rows; key icons sit kKeyRowOffset lower, in the second
  // master row.
  for (const MasterMark& mark : model_.meterMarks()) {
    if (mark.measure < firstMeasure) continue;
    if (mark.measure > lastMeasure) break;
    DrawMeterIcon(painter, ClampedX(layout.columnLeft(mark.measure), width) + columnWidth / 2 - 3,
                  rowsBottom + 1, meterColour);
  }
  for (const MasterMark& mark : model_.keyMarks()) {
    if (mark.measure < firstMeasure) continue;
    if (mark.measure > lastMeasure) break;
    DrawKeyIcon(painter, ClampedX(layout.columnLeft(mark.measure), width) + columnWidth / 2 - 3,
                rowsBottom + Layout::kKeyRowOffset, keyColour);
  }

  // The play position, placed inside its measure by the tick.
  if (playTick_ && song_ != nullptr) {
    // Example: a measure from tick 1920 to 3840 with the play tick at 2400 gives the fraction
    // 0.25; with columnWidth 16 the line falls 4 pixels into the column. The length is at least 1,
    // so a zero-length measure does not divide by zero.
    const Measure measure = song_->TickToMeasure(*playTick_);
    if (measure >= firstMeasure && measure <= lastMeasure) {
      const std::int64_t start = song_->MeasureToTick(measure);
      const std::int64_t length =
          std::max<std::int64_t>(1, song_->MeasureToTick(measure + 1) - start);
      const double fraction = static_cast<double>(*playTick_ - start) / static_cast<double>(length);
      const double x = static_cast<double>(layout.columnLeft(measure)) + fraction * columnWidth;
      painter.setPen(QPen(QColor(220, 30, 30), 1.5));
      painter.drawLine(QPointF(x, 0), QPointF(x, rowsBottom));
    }
  }
}

}  // namespace davuvi::app
