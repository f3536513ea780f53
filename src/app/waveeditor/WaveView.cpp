/*
 * Maps between pixels, frames and file offsets, and turns mouse, wheel and resize events into
 * document edits or view changes. The visible range is held as firstFrame_ and framesPerPixel_,
 * and every change goes through setView, which clamps both and emits viewChanged. A press picks
 * the drag_ mode (ruler menu, marker, flag, mix handle or selection). Moves and the release then
 * feed dragTo, which edits the document or placement_ and emits changed. A flag drag only moves
 * dragOffset_ until the release commits it, and while busy_ is set the mouse is ignored.
 */
#include "app/waveeditor/WaveView.h"

#include <algorithm>
#include <cmath>

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "sampler/WavFormat.h"

namespace davuvi::app {

namespace {

// The closest zoom: 16 pixels per frame.
constexpr double kMinFramesPerPixel = 1.0 / 16.0;
constexpr int kFlagGrip = 4;  // pixels either side of a flag that take it

}  // namespace

WaveView::WaveView(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(200, kRulerHeight + 60);
  // paintEvent covers the whole widget with its image, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

WaveView::~WaveView() = default;

void WaveView::setDocument(WaveDocument* document, std::unique_ptr<WaveFileIo> samples) {
  document_ = document;
  samples_ = std::move(samples);
  // A new document may be shorter, so the first frame is clamped again.
  firstFrame_ = clampFirst(firstFrame_);
  update();
}

void WaveView::setBusy(bool busy) {
  busy_ = busy;
  // A busy view keeps its last picture; leaving busy repaints from the document.
  if (!busy) update();
}

std::uint32_t WaveView::frameBytes() const {
  // With no document this gives 4, so the divisions in the geometry still have a nonzero divisor.
  return document_ ? document_->frameBytes() : 4;
}

std::int64_t WaveView::frames() const {
  return document_ ? document_->dataLength() / document_->frameBytes() : 0;
}

std::int64_t WaveView::clampFirst(std::int64_t first) const {
  // Scrolling may go until half a screen lies past the end: for example, 1000 frames and 400
  // pixels at 2 frames per pixel give visible 800, so the first frame can reach at most 600.
  const auto visible = static_cast<std::int64_t>(std::ceil(width() * framesPerPixel_));
  return std::clamp<std::int64_t>(first, 0, std::max<std::int64_t>(frames() - visible / 2, 0));
}

void WaveView::setView(std::int64_t firstFrame, double framesPerPixel) {
  // The widest zoom fits the file into half the width and is never below 1 frame per pixel: for
  // example, 100000 frames over 500 pixels allow up to 400.
  const double largest = std::max(1.0, static_cast<double>(frames()) / std::max(width(), 1) * 2);
  framesPerPixel_ = std::clamp(framesPerPixel, kMinFramesPerPixel, std::max(largest, 1.0));
  firstFrame_ = clampFirst(firstFrame);
  Q_EMIT viewChanged();
  update();
}

void WaveView::zoom(double factor, int x) {
  // The frame under x stays under x: with first 1000, 4 frames per pixel, x 100 and factor 0.5,
  // frame 1400 gives scale 2 and a new first frame of 1200.
  const double frameAtX = static_cast<double>(firstFrame_) + x * framesPerPixel_;
  const double scale = framesPerPixel_ * factor;
  setView(static_cast<std::int64_t>(std::llround(frameAtX - x * scale)), scale);
}

void WaveView::zoomAll() {
  // The scale is kept at least kMinFramesPerPixel, so an empty file or narrow widget still gives a
  // valid zoom.
  setView(0, std::max(static_cast<double>(frames()) / std::max(width(), 1), kMinFramesPerPixel));
}

std::uint32_t WaveView::offsetAt(int x) const {
  // Rounds to the nearest frame and clamps it to 0..frames(), so a click beyond the data lands on
  // its end; the result counts the WAV header.
  const auto frame = static_cast<std::int64_t>(
      std::llround(static_cast<double>(firstFrame_) + x * framesPerPixel_));
  return static_cast<std::uint32_t>(kWavHeaderSize +
                                    std::clamp<std::int64_t>(frame, 0, frames()) * frameBytes());
}

double WaveView::xOf(std::uint32_t offset) const {
  // The inverse of offsetAt, without rounding; offsets off-screen give negative x or x beyond the
  // width.
  const double frame =
      (static_cast<double>(offset) - kWavHeaderSize) / static_cast<double>(frameBytes());
  return (frame - static_cast<double>(firstFrame_)) / framesPerPixel_;
}

QRect WaveView::laneRect(int channel) const {
  const int channels = document_ ? document_->channels() : 1;
  const int top = kRulerHeight + 1;
  // The height under the ruler is split evenly between channels, and every lane but the last gives
  // up 2 pixels as a gap.
  const int height = (this->height() - top) / std::max(channels, 1);
  return QRect(0, top + channel * height, width(), height - (channel + 1 < channels ? 2 : 0));
}

void WaveView::setFloatingBuffer(const WaveCopyBuffer* buffer, const MixPlacement& placement) {
  buffer_ = buffer;
  placement_ = placement;
  update();
}

void WaveView::clearFloatingBuffer() {
  buffer_ = nullptr;
  mixHandle_ = MixHandle::Nothing;
  unsetCursor();
  update();
}

QPoint WaveView::handlePoint(MixHandle handle) const {
  if (buffer_ == nullptr || document_ == nullptr) return {};
  // A placement with 0 frames means the buffer at its own, unstretched length.
  const std::uint32_t frames =
      placement_.frames != 0 ? placement_.frames : buffer_->length() / frameBytes();
  const int left = static_cast<int>(std::lround(xOf(placement_.offset)));
  const int right = static_cast<int>(std::lround(xOf(placement_.offset + frames * frameBytes())));
  const int middle = (left + right) / 2;
  const auto volume = [&](int channel, bool up) {
    // The channel is clamped to the last lane, so second-channel handles of a mono file fall on
    // the first lane.
    const QRect lane = laneRect(std::min(channel, document_->channels() - 1));
    // The up box sits a quarter lane above the middle line, and the down box a quarter lane below
    // it.
    return QPoint(middle, lane.center().y() + (up ? -1 : 1) * lane.height() / 4);
  };
  switch (handle) {
    case MixHandle::Nothing:
      return {};
    case MixHandle::Moving:
      // The move point sits three handle widths left of the middle, away from the volume boxes.
      return QPoint(middle - 3 * kHandleSize, laneRect(0).center().y());
    case MixHandle::StretchLeft:
      return QPoint(left + kEdgeGrip / 2, laneRect(0).center().y());
    case MixHandle::StretchRight:
      return QPoint(right - kEdgeGrip / 2, laneRect(0).center().y());
    case MixHandle::VolumeUp1:
      return volume(0, true);
    case MixHandle::VolumeDown1:
      return volume(0, false);
    case MixHandle::VolumeUp2:
      return volume(1, true);
    case MixHandle::VolumeDown2:
      return volume(1, false);
  }
  return {};
}

MixHandle WaveView::handleAt(QPoint point) const {
  if (buffer_ == nullptr || document_ == nullptr || point.y() < kRulerHeight)
    return MixHandle::Nothing;
  const bool stereo = document_->channels() == 2;
  // Volume boxes are tested first, because they lie inside the buffer's span, where a hit would
  // otherwise count as Moving.
  for (MixHandle handle : {MixHandle::VolumeUp1, MixHandle::VolumeDown1, MixHandle::VolumeUp2,
                           MixHandle::VolumeDown2}) {
    if (!stereo && (handle == MixHandle::VolumeUp2 || handle == MixHandle::VolumeDown2)) continue;
    const QPoint centre = handlePoint(handle);
    if (std::abs(point.x() - centre.x()) <= kHandleSize / 2 + 1 &&
        std::abs(point.y() - centre.y()) <= kHandleSize / 2 + 1)
      return handle;
  }
  // The stretch points sit half a grip inside the edges, so these give back the buffer's left and
  // right x. The outer kEdgeGrip pixels at each end stretch, and the rest moves.
  const int left = handlePoint(MixHandle::StretchLeft).x() - kEdgeGrip / 2;
  const int right = handlePoint(MixHandle::StretchRight).x() + kEdgeGrip / 2;
  if (point.x() < left || point.x() > right) return MixHandle::Nothing;
  if (point.x() < left + kEdgeGrip) return MixHandle::StretchLeft;
  if (point.x() > right - kEdgeGrip) return MixHandle::StretchRight;
  return MixHandle::Moving;
}

std::optional<FlagId> WaveView::flagAt(QPoint point) const {
  if (document_ == nullptr || point.y() < kFlagBandTop || point.y() >= kRulerHeight) return {};
  const WaveFlags& flags = document_->flags();
  const auto near = [&](std::int32_t flag) {
    // Unset flags never match. Flags are tested as marks, loop start, loop end and then anchor, so
    // where flags overlap the first one in that order wins.
    return flag != kFlagNotSet &&
           std::abs(xOf(static_cast<std::uint32_t>(flag)) - point.x()) <= kFlagGrip;
  };
  for (int mark = 0; mark < kWaveMarks; ++mark)
    if (near(flags.marks[static_cast<std::size_t>(mark)])) return FlagId{FlagKind::Mark, mark};
  if (near(flags.loopStart)) return FlagId{FlagKind::LoopStart};
  if (near(flags.loopEnd)) return FlagId{FlagKind::LoopEnd};
  if (near(flags.anchor)) return FlagId{FlagKind::Anchor};
  return {};
}

void WaveView::setPlayCursor(std::optional<std::uint32_t> offset) {
  // No repaint when the position has not moved.
  if (offset == playCursor_) return;
  playCursor_ = offset;
  update();
}

void WaveView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // While busy, the last picture is reused; render runs only when idle or when there is no picture
  // yet.
  if (!busy_ || last_.isNull()) last_ = render();
  painter.drawImage(0, 0, last_);
}

void WaveView::resizeEvent(QResizeEvent*) {
  // setView clamps both values again for the new width and emits viewChanged.
  setView(firstFrame_, framesPerPixel_);
}

void WaveView::mousePressEvent(QMouseEvent* event) {
  if (busy_ || document_ == nullptr) return;
  const QPoint point = event->position().toPoint();
  // Kept because a mix drag measures its delta from the press.
  pressPoint_ = point;
  if (event->button() == Qt::RightButton && point.y() < kRulerHeight) {
    // Flags are set and removed from the ruler's menu.
    QMenu menu(this);
    // Taken from the click, not from where the menu item is chosen.
    const std::uint32_t offset = offsetAt(point.x());
    const auto place = [&](FlagKind kind) {
      document_->placeFlag(kind, offset);
      Q_EMIT changed();
      update();
    };
    menu.addAction(QStringLiteral("Set anchor here"), [&] { place(FlagKind::Anchor); });
    menu.addAction(QStringLiteral("Set loop start here"), [&] { place(FlagKind::LoopStart); });
    menu.addAction(QStringLiteral("Set loop end here"), [&] { place(FlagKind::LoopEnd); });
    menu.addAction(QStringLiteral("Set mark here"), [&] { place(FlagKind::Mark); });
    if (const std::optional<FlagId> flag = flagAt(point)) {
      menu.addSeparator();
      menu.addAction(QStringLiteral("Remove this flag"), [&] {
        document_->clearFlag(*flag);
        Q_EMIT changed();
        update();
      });
    }
    // exec blocks until the menu closes, so the actions' by-reference captures of locals are still
    // alive when they run.
    menu.exec(event->globalPosition().toPoint());
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  if (buffer_ != nullptr) {
    // Handles of the floating buffer take the press before the ruler and the selection.
    mixHandle_ = handleAt(point);
    if (mixHandle_ != MixHandle::Nothing) {
      drag_ = Drag::Mix;
      // DragMix always starts from this placement, so it sees the total movement since the press
      // rather than steps.
      pressPlacement_ = placement_;
      return;
    }
  }
  if (point.y() < kRulerHeight) {
    const double marker = xOf(document_->cursor());
    // The marker is grabbed within 10 pixels above the ruler's bottom and kFlagGrip + 1 pixels to
    // either side.
    if (point.y() >= kRulerHeight - 10 && std::abs(marker - point.x()) <= kFlagGrip + 1) {
      drag_ = Drag::Marker;
    } else if (const std::optional<FlagId> flag = flagAt(point)) {
      drag_ = Drag::Flag;
      draggedFlag_ = *flag;
      WaveFlags flags = document_->flags();
      // Starting at the flag's own value shows it unmoved until the mouse moves.
      dragOffset_ = static_cast<std::uint32_t>(FlagValue(flags, *flag));
    } else {
      // A click on the ruler puts the small marker there.
      drag_ = Drag::Marker;
      document_->setCursor(offsetAt(point.x()));
      Q_EMIT changed();
    }
    update();
    return;
  }
  drag_ = Drag::Select;
  anchorOffset_ = offsetAt(point.x());
  // A press in the wave starts an empty selection and puts the cursor there; moves extend the
  // selection from anchorOffset_.
  document_->select(anchorOffset_, anchorOffset_);
  document_->setCursor(anchorOffset_);
  Q_EMIT changed();
  update();
}

void WaveView::mouseMoveEvent(QMouseEvent* event) {
  if (busy_ || document_ == nullptr) return;
  dragTo(event->position().toPoint());
}

void WaveView::dragTo(QPoint point) {
  switch (drag_) {
    case Drag::None: {
      // With nothing held, only the pointer shape and the status hint follow the mouse, and
      // changed is not emitted.
      const MixHandle handle = handleAt(point);
      switch (handle) {
        case MixHandle::Nothing:
          unsetCursor();
          break;
        case MixHandle::Moving:
          setCursor(Qt::SizeAllCursor);
          break;
        case MixHandle::StretchLeft:
        case MixHandle::StretchRight:
          setCursor(Qt::SizeHorCursor);
          break;
        // The four volume boxes.
        default:
          setCursor(Qt::SizeVerCursor);
          break;
      }
      if (buffer_ != nullptr) Q_EMIT hovering(QString::fromUtf8(MixHandleName(handle).data()));
      return;
    }
    case Drag::Select: {
      const std::uint32_t offset = offsetAt(point.x());
      // min and max keep start at or before end whichever way the mouse goes.
      document_->select(std::min(anchorOffset_, offset), std::max(anchorOffset_, offset));
      break;
    }
    case Drag::Flag:
      dragOffset_ = offsetAt(point.x());
      break;
    case Drag::Marker:
      document_->setCursor(offsetAt(point.x()));
      break;
    case Drag::Mix: {
      const bool volume = mixHandle_ != MixHandle::Moving && mixHandle_ != MixHandle::StretchLeft &&
                          mixHandle_ != MixHandle::StretchRight;
      // Volume handles take pixels moved upward; the others take frames moved right, so 20 pixels
      // at 4 frames per pixel give 80.
      const std::int64_t delta =
          volume ? pressPoint_.y() - point.y()
                 : std::llround((point.x() - pressPoint_.x()) * framesPerPixel_);
      placement_ = DragMix(pressPlacement_, mixHandle_, delta, frameBytes(),
                           buffer_->length() / frameBytes());
      Q_EMIT hovering(QString::fromUtf8(MixHandleName(mixHandle_).data()));
      break;
    }
  }
  Q_EMIT changed();
  update();
}

void WaveView::mouseReleaseEvent(QMouseEvent* event) {
  if (busy_ || document_ == nullptr) return;
  // The release position is applied as a last move before the drag ends.
  if (drag_ != Drag::None) dragTo(event->position().toPoint());
  const Drag drag = drag_;
  drag_ = Drag::None;
  // Only a flag drag is committed at release, since during the drag only dragOffset_ changed.
  if (drag == Drag::Flag) {
    // The core checks the order of anchor and loop; a refused move leaves the flag where it was.
    document_->setFlagByAddress(draggedFlag_, std::int64_t{dragOffset_} - kWavHeaderSize);
  }
  mixHandle_ = MixHandle::Nothing;
  Q_EMIT changed();
  update();
}

void WaveView::wheelEvent(QWheelEvent* event) {
  // One wheel notch is 120 units; a smaller delta rounds to 0 and is ignored.
  const int steps = event->angleDelta().y() / 120;
  if (steps == 0) return;
  if (event->modifiers() & Qt::ControlModifier) {
    // With Ctrl, each notch up halves the frames per pixel around the pointer, and each notch down
    // doubles them.
    zoom(std::pow(2.0, -steps), static_cast<int>(event->position().x()));
  } else {
    // Without Ctrl, each notch scrolls an eighth of the width; up moves toward the start.
    setView(firstFrame_ - static_cast<std::int64_t>(steps * width() * framesPerPixel_ / 8),
            framesPerPixel_);
  }
}

}  // namespace davuvi::app
