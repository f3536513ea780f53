#pragma once
// The painted wave of one editor window: the ruler with BPM, meter and the flags (anchor, loop
// points, ten marks and the small marker at the cursor), the wave of each channel drawn from the
// overview when a pixel shows many frames and from the samples when zoomed in, the selection,
// the floating copy buffer of Mix with its handles, and the play cursor. Only the visible range
// is painted. The mouse selects, drags flags and handles; every change goes through the
// document's functions, and the window is told to refresh.

#include <cstdint>
#include <memory>
#include <optional>

#include <QImage>
#include <QWidget>

#include "waveeditor/WaveDocument.h"
#include "waveeditor/WaveMixDrag.h"

namespace davuvi::app {

class WaveView final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kRulerHeight = 44;
  static constexpr int kFlagBandTop = 18;  // the flags' band of the ruler starts here
  static constexpr int kHandleSize = 10;
  static constexpr int kEdgeGrip = 6;
  // Up to this many frames per pixel the samples themselves are drawn.
  static constexpr double kSamplesUpTo = 64.0;

  explicit WaveView(QWidget* parent = nullptr);
  ~WaveView() override;

  // The document shown (nullptr: none) and a file to read samples from for the zoomed-in view.
  void setDocument(WaveDocument* document, std::unique_ptr<WaveFileIo> samples);
  // While an operation runs on another thread the view shows its last picture.
  void setBusy(bool busy);

  // The visible range: the first frame at the left edge and the frames per pixel (1/16 ...).
  double framesPerPixel() const { return framesPerPixel_; }
  std::int64_t firstFrame() const { return firstFrame_; }
  void setView(std::int64_t firstFrame, double framesPerPixel);
  std::int64_t frames() const;
  // Zooms in (factor < 1) or out around the pixel x.
  void zoom(double factor, int x);
  // The whole file in the width.
  void zoomAll();

  // Geometry: the file offset (aligned to a frame) under x, and the x of an offset.
  std::uint32_t offsetAt(int x) const;
  double xOf(std::uint32_t offset) const;
  // The rectangle of a channel's lane.
  QRect laneRect(int channel) const;

  // The floating copy buffer of Mix, or nothing.
  void setFloatingBuffer(const WaveCopyBuffer* buffer, const MixPlacement& placement);
  void clearFloatingBuffer();
  bool floating() const { return buffer_ != nullptr; }
  const MixPlacement& placement() const { return placement_; }
  MixHandle handleAt(QPoint point) const;
  // Where a handle of the floating buffer is drawn (its centre), for the keyboard-less tests and
  // the pointer shapes.
  QPoint handlePoint(MixHandle handle) const;

  // The flag under a point of the ruler, if any.
  std::optional<FlagId> flagAt(QPoint point) const;
  // The play cursor's file offset, or nothing.
  void setPlayCursor(std::optional<std::uint32_t> offset);

 Q_SIGNALS:
  // The selection, cursor, a flag or the floating buffer changed through the mouse.
  void changed();
  // The first frame or zoom changed (the window moves its scroll bar).
  void viewChanged();
  // The mouse is over a handle of the floating buffer (its name for the status line).
  void hovering(const QString& what);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // WaveViewPaint.cpp
  void paintRuler(QPainter& painter) const;
  void paintWave(QPainter& painter, int channel) const;
  void paintFromOverview(QPainter& painter, const QRect& lane, int channel) const;
  void paintFromSamples(QPainter& painter, const QRect& lane, int channel) const;
  void paintFlags(QPainter& painter) const;
  void paintFloatingBuffer(QPainter& painter) const;
  QImage render() const;

  // The mouse, holding what it took, is at point.
  void dragTo(QPoint point);
  std::int64_t clampFirst(std::int64_t first) const;
  std::uint32_t frameBytes() const;

  WaveDocument* document_ = nullptr;
  std::unique_ptr<WaveFileIo> samples_;
  bool busy_ = false;
  QImage last_;
  std::int64_t firstFrame_ = 0;
  double framesPerPixel_ = 256.0;
  std::optional<std::uint32_t> playCursor_;

  const WaveCopyBuffer* buffer_ = nullptr;
  MixPlacement placement_;

  // What the mouse is doing.
  enum class Drag { None, Select, Flag, Marker, Mix };
  Drag drag_ = Drag::None;
  std::uint32_t anchorOffset_ = 0;  // where a selection began
  FlagId draggedFlag_;
  std::uint32_t dragOffset_ = 0;  // where the dragged flag is shown now
  MixHandle mixHandle_ = MixHandle::Nothing;
  MixPlacement pressPlacement_;
  QPoint pressPoint_;
};

}  // namespace davuvi::app
