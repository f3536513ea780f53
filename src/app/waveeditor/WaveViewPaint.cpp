// The wave view's drawing: ruler, waves, flags, selection, floating buffer and play cursor, for
// the visible range only.
#include <algorithm>
#include <cmath>
#include <vector>

#include <QPainter>
#include <QPainterPath>

#include "app/waveeditor/WaveView.h"
#include "sampler/WavFormat.h"

namespace davuvi::app {

namespace {

const QColor kWaveColour(30, 110, 190);
const QColor kAnchorColour(200, 30, 30);
const QColor kLoopColour(20, 150, 60);
const QColor kMarkColour(120, 60, 190);
const QColor kBufferColour(235, 140, 20);
const QColor kPlayColour(220, 40, 40);

// The frames each overview group covers; used to index both the document's and the buffer's
// overviews.
constexpr int kOverviewGroupFrames = 300;

}  // namespace

QImage WaveView::render() const {
  const qreal ratio = devicePixelRatioF();
  // The image is sized in device pixels and tagged with the ratio, so painting in widget
  // coordinates stays sharp on high-density screens.
  QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(palette().color(QPalette::Base));
  QPainter painter(&image);
  paintRuler(painter);
  // With no document, only the empty ruler is drawn.
  if (document_ == nullptr) return image;
  // Later layers paint over earlier ones: waves with their selection, then flags, the buffer and
  // the play cursor on top.
  for (int channel = 0; channel < document_->channels(); ++channel) paintWave(painter, channel);
  paintFlags(painter);
  if (buffer_ != nullptr) paintFloatingBuffer(painter);
  if (playCursor_) {
    const double x = xOf(*playCursor_);
    painter.setPen(QPen(kPlayColour, 1.5));
    painter.drawLine(QPointF(x, kRulerHeight), QPointF(x, height()));
  }
  return image;
}

void WaveView::paintRuler(QPainter& painter) const {
  const QRect ruler(0, 0, width(), kRulerHeight);
  painter.fillRect(ruler, palette().color(QPalette::Window));
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawLine(0, kRulerHeight, width(), kRulerHeight);
  if (document_ == nullptr) return;
  const FviContents& info = document_->infoFields();
  // A missing tempo falls back to 120 BPM, and each part of the meter to at least 1.
  const double tempo = info.tempo > 0 ? info.tempo : 120.0;
  const int numerator = std::max(info.tempoNumerator, 1);
  const int denominator = std::max(info.tempoDenominator, 1);
  // The ruler counts from the anchor when there is one.
  const std::int32_t anchor = document_->flags().anchor;
  // zero is the anchor's frame, so measure 1 starts at the anchor.
  const double zero =
      anchor == kFlagNotSet ? 0.0 : (static_cast<double>(anchor) - kWavHeaderSize) / frameBytes();
  // Frames per beat at 44100 Hz, with the beat as a 1/denominator note: 120 BPM gives 22050 in 4/4
  // and 11025 in 6/8.
  const double beatFrames = 44100.0 * 60.0 / tempo * 4.0 / denominator;
  const double measureFrames = beatFrames * numerator;
  const double beatPixels = beatFrames / framesPerPixel_;

  painter.setPen(palette().color(QPalette::WindowText));
  QFont font = painter.font();
  font.setPointSizeF(std::max(6.0, font.pointSizeF() * 0.8));
  painter.setFont(font);
  // Whole tempos print without decimals, others with two.
  const QString tempoText = QStringLiteral("%1 BPM  %2/%3")
                                .arg(tempo, 0, 'f', tempo == std::floor(tempo) ? 0 : 2)
                                .arg(numerator)
                                .arg(denominator);
  const int textWidth = painter.fontMetrics().horizontalAdvance(tempoText) + 8;
  painter.fillRect(QRect(0, 0, textWidth, kFlagBandTop), palette().color(QPalette::Button));
  painter.drawText(QRect(4, 0, textWidth, kFlagBandTop), Qt::AlignVCenter, tempoText);

  // Measures (labelled when there is room) and beats (when they are apart enough).
  const int labelEvery = std::max(
      1, static_cast<int>(std::ceil(40.0 / std::max(measureFrames / framesPerPixel_, 1e-9))));
  const double first = static_cast<double>(firstFrame_);
  const double last = first + width() * framesPerPixel_;
  // Beats are counted from zero and can be negative left of the anchor.
  const auto firstBeat = static_cast<std::int64_t>(std::floor((first - zero) / beatFrames));
  const auto lastBeat = static_cast<std::int64_t>(std::ceil((last - zero) / beatFrames));
  // Below 4 pixels per beat, only the measure lines are drawn.
  const std::int64_t beatStep = beatPixels >= 4 ? 1 : numerator;
  // Rounds firstBeat down to a multiple of beatStep, negative values included: -5 with step 4
  // gives -8, since -5 % 4 is -1 in C++.
  for (std::int64_t beat = firstBeat - (firstBeat % beatStep + beatStep) % beatStep;
       beat <= lastBeat; beat += beatStep) {
    const double x = (zero + static_cast<double>(beat) * beatFrames - first) / framesPerPixel_;
    // Ticks under the tempo box are skipped.
    if (x < textWidth) continue;
    const bool measure = beat % numerator == 0;
    const std::int64_t measureNumber = beat / numerator;
    painter.drawLine(QPointF(x, measure ? kFlagBandTop - 8 : kFlagBandTop - 4),
                     QPointF(x, kFlagBandTop));
    // labelEvery keeps labels at least 40 pixels apart: measures 15 pixels wide give ceil(40 / 15)
    // = 3, so measures 1, 4, 7 and so on are labelled.
    if (measure && measureNumber % labelEvery == 0)
      painter.drawText(QPointF(x + 2, kFlagBandTop - 6), QString::number(measureNumber + 1));
  }
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawLine(0, kFlagBandTop, width(), kFlagBandTop);
}

void WaveView::paintWave(QPainter& painter, int channel) const {
  const QRect lane = laneRect(channel);
  painter.save();
  painter.setClipRect(lane);
  // The selection behind the wave.
  const WaveSelection& selection = document_->selection();
  if (!selection.empty()) {
    // The edges are clamped just outside the widget, so a very long selection still gives a finite
    // rectangle.
    const double left = std::max(xOf(selection.start), -1.0);
    const double right = std::min(xOf(selection.end), static_cast<double>(width() + 1));
    QColor colour = palette().color(QPalette::Highlight);
    colour.setAlpha(90);
    painter.fillRect(QRectF(left, lane.top(), right - left, lane.height()), colour);
  }
  painter.setPen(palette().color(QPalette::Midlight));
  painter.drawLine(lane.left(), lane.center().y(), lane.right(), lane.center().y());
  // Samples are read only at kSamplesUpTo frames per pixel or closer and when a sample file is
  // set; otherwise the overview is used.
  if (framesPerPixel_ <= kSamplesUpTo && samples_ != nullptr)
    paintFromSamples(painter, lane, channel);
  else
    paintFromOverview(painter, lane, channel);
  // The end of the data.
  const double end = xOf(document_->dataEnd());
  // Past the end of the data, the lane is painted in the window colour.
  if (end < width())
    painter.fillRect(QRectF(end, lane.top(), width() - end, lane.height()),
                     palette().color(QPalette::Window));
  painter.restore();
}

void WaveView::paintFromOverview(QPainter& painter, const QRect& lane, int channel) const {
  const WaveOverview& overview = document_->overview();
  const std::size_t groups = overview.groups();
  if (groups == 0) return;
  const double middle = lane.top() + lane.height() / 2.0;
  // Full 16-bit scale maps to half the lane, less a 2-pixel margin.
  const double scale = (lane.height() / 2.0 - 2) / 32768.0;
  std::vector<QLineF> lines;
  lines.reserve(static_cast<std::size_t>(width()));
  for (int x = 0; x < width(); ++x) {
    const double from = static_cast<double>(firstFrame_) + x * framesPerPixel_;
    const double to = from + framesPerPixel_;
    // Columns past the last frame stay empty.
    if (from >= static_cast<double>(frames())) break;
    // Each column takes the largest value of the groups it touches, at least one group: at 1000
    // frames per pixel, column 0 covers groups 0 to 3.
    auto group = static_cast<std::size_t>(from / kOverviewGroupFrames);
    const auto last = std::min(
        groups,
        std::max(group + 1, static_cast<std::size_t>(std::ceil(to / kOverviewGroupFrames))));
    std::int32_t value = 0;
    for (; group < last; ++group)
      value = std::max(value, overview.value(group, static_cast<std::uint16_t>(channel)));
    // A mean of absolute values reads as about half the peak: drawn twice as high.
    const double height = std::max(0.5, std::min(2.0 * value * scale, lane.height() / 2.0 - 1));
    // Lines at x + 0.5 fall on pixel centres. The height is at least half a pixel, so silence
    // still shows.
    lines.emplace_back(x + 0.5, middle - height, x + 0.5, middle + height);
  }
  painter.setPen(QPen(kWaveColour, 1));
  painter.drawLines(lines.data(), static_cast<int>(lines.size()));
}

void WaveView::paintFromSamples(QPainter& painter, const QRect& lane, int channel) const {
  const int channels = document_->channels();
  // Reads the visible frames plus 2, so the last column has its following sample, capped at the
  // data end.
  const std::int64_t first = firstFrame_;
  const std::int64_t count = std::min<std::int64_t>(
      frames() - first, static_cast<std::int64_t>(std::ceil(width() * framesPerPixel_)) + 2);
  if (count <= 0) return;
  // Holds count interleaved frames of channels 16-bit samples, read as raw bytes from the frame at
  // firstFrame_.
  std::vector<std::int16_t> samples(static_cast<std::size_t>(count) * channels);
  const std::span<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(samples.data()),
                                      samples.size() * 2);
  // A failed read leaves the lane with only its middle line.
  if (!samples_->readAt(kWavHeaderSize + static_cast<std::uint64_t>(first) * frameBytes(), bytes))
    return;
  const double middle = lane.top() + lane.height() / 2.0;
  const double scale = (lane.height() / 2.0 - 2) / 32768.0;
  const auto sample = [&](std::int64_t frame) {
    return samples[static_cast<std::size_t>(frame * channels + channel)];
  };
  painter.setPen(QPen(kWaveColour, 1));
  if (framesPerPixel_ >= 1.0) {
    // Each pixel spans its frames from the lowest to the highest sample, joined to the next.
    std::vector<QLineF> lines;
    lines.reserve(static_cast<std::size_t>(width()));
    std::int64_t frame = 0;
    // to is the first frame of the next column. Including it in the column's min and max joins
    // neighbouring columns: at 2.5 frames per pixel, column 0 spans frames 0 to 3, and column 1
    // starts at 3.
    for (int x = 0; x < width() && frame < count; ++x) {
      const auto to = std::min<std::int64_t>(
          count, static_cast<std::int64_t>(std::llround((x + 1) * framesPerPixel_)));
      int low = sample(frame), high = low;
      for (std::int64_t f = frame; f <= std::min(to, count - 1); ++f) {
        low = std::min<int>(low, sample(f));
        high = std::max<int>(high, sample(f));
      }
      // Screen y falls as sample values rise, so high is drawn above low.
      lines.emplace_back(x + 0.5, middle - high * scale, x + 0.5, middle - low * scale);
      // frame advances at least one, so scales near 1 never stall.
      frame = std::max(to, frame + 1);
    }
    painter.drawLines(lines.data(), static_cast<int>(lines.size()));
    return;
  }
  // Zoomed past one frame per pixel: the samples joined by lines, each marked by a dot.
  QPainterPath path;
  for (std::int64_t f = 0; f < count; ++f) {
    // x counts from firstFrame_, which is the frame at the left edge.
    const QPointF point(static_cast<double>(f) / framesPerPixel_, middle - sample(f) * scale);
    if (f == 0)
      path.moveTo(point);
    else
      path.lineTo(point);
  }
  painter.setRenderHint(QPainter::Antialiasing);
  painter.drawPath(path);
  // Dots are drawn only at 4 or more pixels per frame.
  if (framesPerPixel_ <= 0.25) {
    painter.setBrush(kWaveColour);
    for (std::int64_t f = 0; f < count; ++f)
      painter.drawEllipse(
          QPointF(static_cast<double>(f) / framesPerPixel_, middle - sample(f) * scale), 1.5, 1.5);
  }
}

void WaveView::paintFlags(QPainter& painter) const {
  WaveFlags flags = document_->flags();
  // A dragged flag is drawn at dragOffset_ on a copy of the flags; the document is changed only at
  // release.
  if (drag_ == Drag::Flag) FlagValue(flags, draggedFlag_) = static_cast<std::int32_t>(dragOffset_);
  const int bottom = height();
  const auto flag = [&](std::int32_t offset, const QColor& colour, const QString& label,
                        bool pointsLeft) {
    if (offset == kFlagNotSet) return;
    const double x = xOf(static_cast<std::uint32_t>(offset));
    // Flags more than 30 pixels off-screen are skipped; nearer ones may still show part of their
    // tag.
    if (x < -30 || x > width() + 30) return;
    painter.setPen(QPen(colour, 1, Qt::DashLine));
    painter.drawLine(QPointF(x, kRulerHeight), QPointF(x, bottom));
    painter.setPen(QPen(colour, 1.5));
    painter.drawLine(QPointF(x, kFlagBandTop + 1), QPointF(x, kRulerHeight));
    const double width = painter.fontMetrics().horizontalAdvance(label) + 6;
    // The loop end's tag hangs left of its line, and the others to the right.
    const QRectF tag(pointsLeft ? x - width : x, kFlagBandTop + 2, width, 13);
    painter.fillRect(tag, colour);
    painter.setPen(Qt::white);
    painter.drawText(tag, Qt::AlignCenter, label);
  };
  flag(flags.anchor, kAnchorColour, QStringLiteral("A"), false);
  flag(flags.loopStart, kLoopColour, QStringLiteral("["), false);
  flag(flags.loopEnd, kLoopColour, QStringLiteral("]"), true);
  for (int mark = 0; mark < kWaveMarks; ++mark)
    flag(flags.marks[static_cast<std::size_t>(mark)], kMarkColour, QString::number(mark + 1),
         false);
  // The small marker at the cursor: where Insert puts the copy buffer.
  const double x = xOf(document_->cursor());
  // The triangle's tip is 8 pixels above the ruler's bottom, inside the 10-pixel band where
  // mousePressEvent grabs the marker.
  QPolygonF marker;
  marker << QPointF(x - 5, kRulerHeight) << QPointF(x + 5, kRulerHeight)
         << QPointF(x, kRulerHeight - 8);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.setBrush(palette().color(QPalette::WindowText));
  painter.drawPolygon(marker);
  painter.setBrush(Qt::NoBrush);
  painter.drawLine(QPointF(x, kRulerHeight), QPointF(x, bottom));
}

void WaveView::paintFloatingBuffer(QPainter& painter) const {
  // An empty buffer draws nothing.
  const std::uint32_t bufferFrames = buffer_->length() / frameBytes();
  if (bufferFrames == 0) return;
  const std::uint32_t frames = placement_.frames != 0 ? placement_.frames : bufferFrames;
  const double left = xOf(placement_.offset);
  const double right = xOf(placement_.offset + frames * frameBytes());
  const WaveOverview& overview = buffer_->overview();
  const int bufferChannels = std::max<int>(overview.channels(), 1);
  for (int channel = 0; channel < document_->channels(); ++channel) {
    const QRect lane = laneRect(channel);
    QColor fill = kBufferColour;
    fill.setAlpha(50);
    painter.fillRect(QRectF(left, lane.top(), right - left, lane.height()), fill);
    const double middle = lane.top() + lane.height() / 2.0;
    // volumePercent is a change from 100: 0 draws at full size, -50 at half, +20 at 1.2 times.
    const double gain = (100.0 + placement_.volumePercent[channel]) / 100.0;
    const double scale = (lane.height() / 2.0 - 2) / 32768.0 * gain;
    // A mono buffer over a stereo file feeds both lanes from its one channel.
    const int source = std::min(channel, bufferChannels - 1);
    std::vector<QLineF> lines;
    const int from = std::max(0, static_cast<int>(std::floor(left)));
    const int to = std::min(width(), static_cast<int>(std::ceil(right)));
    for (int x = from; x < to; ++x) {
      // Maps the pixel back to a frame of the unstretched buffer: halfway across a 6000-frame
      // buffer is frame 3000, which is group 10.
      const double stretched = (x - left) / (right - left) * bufferFrames;
      const auto group = std::min<std::size_t>(
          overview.groups() - 1, static_cast<std::size_t>(stretched / kOverviewGroupFrames));
      if (overview.groups() == 0) break;
      const double height =
          std::min(2.0 * overview.value(group, static_cast<std::uint16_t>(source)) * scale,
                   lane.height() / 2.0 - 1);
      lines.emplace_back(x + 0.5, middle - height, x + 0.5, middle + height);
    }
    painter.setPen(QPen(kBufferColour.darker(115), 1));
    painter.drawLines(lines.data(), static_cast<int>(lines.size()));
    painter.setPen(QPen(kBufferColour.darker(130), 2));
    painter.drawRect(QRectF(left, lane.top() + 1, right - left, lane.height() - 2));
    // The channel's volume, readable over the buffer's wave.
    const QString volume = QStringLiteral("%1 %").arg(placement_.volumePercent[channel]);
    // The label sits just inside the left edge grip, or at the view's left edge when the buffer
    // starts off-screen.
    const QRectF label(std::max(left, 0.0) + kEdgeGrip + 2, lane.top() + 3,
                       painter.fontMetrics().horizontalAdvance(volume) + 6, 15);
    painter.fillRect(label, palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(label, Qt::AlignCenter, volume);
  }
  // The handles: the edges stretch, the boxes above and below each middle line change volume.
  painter.setBrush(kBufferColour.darker(130));
  // Each edge bar runs from the first lane's top to the last lane's bottom.
  for (MixHandle handle : {MixHandle::StretchLeft, MixHandle::StretchRight}) {
    const QPoint centre = handlePoint(handle);
    painter.drawRect(QRectF(centre.x() - kEdgeGrip / 2.0, laneRect(0).top() + 1, kEdgeGrip,
                            laneRect(document_->channels() - 1).bottom() - laneRect(0).top()));
  }
  // Second-channel volume boxes are added only for stereo, the same set handleAt tests.
  std::vector<MixHandle> volumes = {MixHandle::VolumeUp1, MixHandle::VolumeDown1};
  if (document_->channels() == 2) {
    volumes.push_back(MixHandle::VolumeUp2);
    volumes.push_back(MixHandle::VolumeDown2);
  }
  for (MixHandle handle : volumes) {
    const QPoint centre = handlePoint(handle);
    painter.drawRect(QRectF(centre.x() - kHandleSize / 2.0, centre.y() - kHandleSize / 2.0,
                            kHandleSize, kHandleSize));
  }
  painter.setBrush(Qt::NoBrush);
}

}  // namespace davuvi::app
