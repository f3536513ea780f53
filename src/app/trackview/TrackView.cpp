/*
 * Draws and drives a grid of track rows and measure columns inside a scroll area. The vertical
 * scroll bar's value gives the first visible track and the horizontal one's the first visible
 * measure. A TrackViewModel computed from the song feeds painting and hover texts. layout_ holds
 * only settings such as column width; currentLayout() adds the viewport size and scroll positions
 * each time. Keys and mouse move a cursor cell and build a rectangular Selection; a press inside
 * it can turn into a drag that ends in DragAndDrop. Three timers poll the play position, the hover
 * popup and auto-scrolling.
 */
#include "app/trackview/TrackView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <limits>

#include "edit/Clipboard.h"
#include "edit/ClipboardDragDrop.h"
#include "edit/EditMenuState.h"
#include "edit/UndoStack.h"
#include "song/Song.h"

namespace davuvi::app {
namespace {

// The play position is read at about the screen's rate.
constexpr int kPositionIntervalMs = 16;
// The pointer must stay put for about this long before a hover popup is looked up.
constexpr int kHoverIntervalMs = 300;
constexpr int kAutoScrollIntervalMs = 60;
// Measures beyond this are clamped to it, so scroll values, and sums of them with a page step, fit
// in int.
constexpr int kScrollBarLimit = std::numeric_limits<int>::max() / 2;

int ToScrollValue(Measure measure) {
  // Negative measures clamp to 0.
  return static_cast<int>(std::clamp<Measure>(measure, 0, kScrollBarLimit));
}

// Orders the corners of a rectangle given in any direction: (5, 10) to (2, 3) becomes tracks 2 to
// 5 and measures 3 to 10.
Selection Normalised(int trackA, Measure measureA, int trackB, Measure measureB) {
  return {std::min(trackA, trackB), std::max(trackA, trackB), std::min(measureA, measureB),
          std::max(measureA, measureB)};
}

bool Contains(const Selection& selection, int track, Measure measure) {
  // Both bounds are inclusive on each axis.
  return track >= selection.firstTrack && track <= selection.lastTrack &&
         measure >= selection.firstMeasure && measure <= selection.lastMeasure;
}

}  // namespace

TrackView::TrackView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
  // Qt does not clear the viewport before painting, so paintView must cover every pixel.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  horizontalScrollBar()->setSingleStep(1);
  verticalScrollBar()->setSingleStep(1);
  // With both scroll bars shown at all times, the viewport's size stays the same when their ranges
  // change.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  positionTimer_.setInterval(kPositionIntervalMs);
  connect(&positionTimer_, &QTimer::timeout, this, &TrackView::pollPosition);
  hoverTimer_.setInterval(kHoverIntervalMs);
  connect(&hoverTimer_, &QTimer::timeout, this, &TrackView::checkHover);
  autoScrollTimer_.setInterval(kAutoScrollIntervalMs);
  connect(&autoScrollTimer_, &QTimer::timeout, this, &TrackView::autoScroll);
  // An empty song's model lets the view paint and size its scroll bars before setSong is called.
  model_.compute(Song());
  updateScrollBars();
}

TrackView::~TrackView() {
  // The popup is created without a parent, so the view deletes it itself if it still exists.
  if (hoverPopup_) delete hoverPopup_.data();
}

void TrackView::setSong(Song* song, UndoStack* undo, MidiClipboard* clipboard,
                        EditListener* listener) {
  // Any of these may be null. A null song falls back to an empty model, and null undo or clipboard
  // disables dragging.
  song_ = song;
  undo_ = undo;
  clipboard_ = clipboard;
  listener_ = listener;
  songReplaced();
}

// Full recompute, as opposed to the partial update in songChanged.
void TrackView::songReplaced() {
  if (song_ != nullptr)
    model_.compute(*song_);
  else
    model_.compute(Song());
  hideHover();
  updateScrollBars();
  viewport()->update();
}

void TrackView::songChanged(std::uint32_t fromTick, const TrackSet& tracks) {
  if (song_ == nullptr) return;
  // Only the given tracks from fromTick on are recomputed; without a song the call does nothing.
  model_.update(*song_, fromTick, tracks);
  hideHover();
  updateScrollBars();
  viewport()->update();
}

void TrackView::setPlaying(bool playing) {
  playing_ = playing;
  // The position timer runs only with both a position source and playback on.
  if (playing && positionSource_) positionTimer_.start();
  if (!playing) positionTimer_.stop();
  // Starting playback cancels a drag under way: the drop target is forgotten, so releasing the
  // mouse drops nothing.
  if (playing && gesture_ == Gesture::Dragging) {
    gesture_ = Gesture::None;
    dropTarget_.reset();
  }
  viewport()->update();
}

void TrackView::setPlaybackTick(std::optional<std::uint32_t> tick) {
  // Equal ticks return early, so polling a stopped position does not repaint every 16 ms.
  if (tick == playTick_) return;
  playTick_ = tick;
  if (tick && song_ != nullptr) {
    // Follow the position a page at a time, as a reader turns pages.
    const TrackViewLayout layout = currentLayout();
    const Measure measure = song_->TickToMeasure(*tick);
    // The view jumps only when the measure leaves the fully visible columns. For example, with the
    // first measure at 10 and 8 columns visible, measures 10 to 16 stay put, while 17 scrolls so
    // that 17 becomes the first column.
    if (measure < layout.firstMeasure ||
        measure >= layout.firstMeasure + layout.visibleMeasures() - 1)
      horizontalScrollBar()->setValue(ToScrollValue(measure));
  }
  viewport()->update();
}

void TrackView::setPositionSource(std::function<std::optional<std::uint32_t>()> source) {
  positionSource_ = std::move(source);
  // Clearing the source also stops the timer, even while playing.
  if (positionSource_ && playing_)
    positionTimer_.start();
  else
    positionTimer_.stop();
}

void TrackView::pollPosition() {
  if (positionSource_) setPlaybackTick(positionSource_());
}

void TrackView::setCursor(int track, Measure measure) {
  // The track is clamped to the slots and the measure to 0 and above. An unchanged cell returns
  // with no signal.
  track = std::clamp(track, 0, kTrackSlots - 1);
  measure = std::max<Measure>(measure, 0);
  if (track == cursorTrack_ && measure == cursorMeasure_) return;
  cursorTrack_ = track;
  cursorMeasure_ = measure;
  // The range is updated before ensureVisible, because scrollEnd() counts the cursor and the range
  // may have to grow first.
  updateScrollBars();
  ensureVisible(track, measure);
  viewport()->update();
  Q_EMIT cursorChanged();
}

void TrackView::setSelection(const MaybeSelection& selection) {
  // An equal selection, including two empty ones, emits nothing.
  if (selection == selection_) return;
  selection_ = selection;
  updateScrollBars();
  viewport()->update();
  Q_EMIT selectionChanged();
}

std::optional<EditRange> TrackView::editRange() const {
  // No range without both a selection and a song.
  if (!selection_ || song_ == nullptr) return std::nullopt;
  return DefaultEditRange(*song_, *selection_);
}

void TrackView::selectAll() {
  if (song_ != nullptr) setSelection(SelectAll(*song_));
}

void TrackView::selectToRightEnd() {
  if (song_ != nullptr)
    setSelection(SelectToRightEnd(*song_, selection_, cursorTrack_, cursorMeasure_));
}

void TrackView::selectToBottom() {
  if (song_ != nullptr)
    setSelection(SelectToBottom(*song_, selection_, cursorTrack_, cursorMeasure_));
}

void TrackView::selectNone() {
  setSelection(std::nullopt);
}

void TrackView::setColumnWidth(int pixels) {
  // Clamped to the layout's limits; an unchanged width returns early.
  pixels = std::clamp(pixels, TrackViewLayout::kMinColumnWidth, TrackViewLayout::kMaxColumnWidth);
  if (pixels == layout_.columnWidth) return;
  layout_.columnWidth = pixels;
  // Cell positions move with the width, so the popup beside the old cell is hidden.
  hideHover();
  updateScrollBars();
  viewport()->update();
}

void TrackView::zoomIn() {
  // At the maximum width the doubled value clamps back to the current one and nothing happens.
  setColumnWidth(layout_.columnWidth * 2);
}
void TrackView::zoomOut() {
  // Integer halving, clamped up to the minimum width.
  setColumnWidth(layout_.columnWidth / 2);
}

int TrackView::firstTrack() const {
  return currentLayout().firstTrack;
}
Measure TrackView::firstMeasure() const {
  return currentLayout().firstMeasure;
}

void TrackView::ensureVisible(int track, Measure measure) {
  const TrackViewLayout layout = currentLayout();
  // For example, with the first track at 10 and 20 rows, track 40 sets the first track to 21, so
  // it becomes the last visible row.
  const int rows = std::max(1, layout.visibleRows());
  if (track < layout.firstTrack) verticalScrollBar()->setValue(track);
  if (track >= layout.firstTrack + rows) verticalScrollBar()->setValue(track - rows + 1);
  // The last visible column is cut by the edge: a cell there counts as hidden.
  const Measure columns = std::max(1, layout.visibleMeasures() - 1);
  if (measure < layout.firstMeasure) horizontalScrollBar()->setValue(ToScrollValue(measure));
  if (measure >= layout.firstMeasure + columns)
    horizontalScrollBar()->setValue(ToScrollValue(measure - columns + 1));
}

TrackViewLayout TrackView::currentLayout() const {
  TrackViewLayout layout = layout_;
  layout.width = viewport()->width();
  layout.height = viewport()->height();
  // The first track goes through ClampFirstTrack with the row count rather than being taken from
  // the scroll value directly.
  layout.firstTrack =
      TrackViewLayout::ClampFirstTrack(verticalScrollBar()->value(), layout.visibleRows());
  layout.firstMeasure = horizontalScrollBar()->value();
  return layout;
}

Measure TrackView::scrollEnd() const {
  // The scroll end covers the song, the cursor, the selection and a pending drop target, so each
  // can be scrolled to.
  Measure end = model_.measureCount();
  end = std::max(end, cursorMeasure_ + 1);
  if (selection_) end = std::max(end, selection_->lastMeasure + 1);
  if (dropTarget_) end = std::max(end, dropTarget_->lastMeasure + 1);
  return end;
}

void TrackView::updateScrollBars() {
  const TrackViewLayout layout = currentLayout();
  const int rows = layout.visibleRows();
  // Range 0 to the slot count less the visible rows, so the last page ends at the final slot.
  verticalScrollBar()->setRange(0, std::max(0, kTrackSlots - rows));
  verticalScrollBar()->setPageStep(std::max(1, rows));
  const int columns = std::max(1, layout.visibleMeasures() - 1);
  // Half a page of room after the song's end, to drop or paste behind it.
  horizontalScrollBar()->setRange(0, ToScrollValue(scrollEnd() + columns / 2 - columns));
  horizontalScrollBar()->setPageStep(columns);
}

void TrackView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateScrollBars();
}

// currentLayout() reads the scroll values directly, so nothing needs moving: a repaint is enough.
void TrackView::scrollContentsBy(int, int) {
  hideHover();
  viewport()->update();
}

void TrackView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  paintView(painter);
}

// --- keyboard -------------------------------------------------------------------------------

void TrackView::moveCursorBy(int tracks, Measure measures, bool extend) {
  // When extending starts with no selection, the anchor is the cell the cursor leaves.
  if (extend && !selection_) {
    anchorTrack_ = cursorTrack_;
    anchorMeasure_ = cursorMeasure_;
  }
  const int track = std::clamp(cursorTrack_ + tracks, 0, kTrackSlots - 1);
  const Measure measure = std::max<Measure>(0, cursorMeasure_ + measures);
  setCursor(track, measure);
  // Shift movement spans anchor to cursor; plain movement drops any selection.
  if (extend)
    selectCells(anchorTrack_, anchorMeasure_, track, measure);
  else if (selection_)
    selectNone();
}

void TrackView::selectCells(int trackA, Measure measureA, int trackB, Measure measureB) {
  setSelection(Normalised(trackA, measureA, trackB, measureB));
}

void TrackView::keyPressEvent(QKeyEvent* event) {
  const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
  const bool control = event->modifiers().testFlag(Qt::ControlModifier);
  const TrackViewLayout layout = currentLayout();
  const int rows = std::max(1, layout.visibleRows());
  // Ctrl with Left or Right moves by the fully visible columns, not counting the one cut off at
  // the edge.
  const Measure columns = std::max(1, layout.visibleMeasures() - 1);
  switch (event->key()) {
    case Qt::Key_Left:
      moveCursorBy(0, control ? -columns : -1, shift);
      break;
    case Qt::Key_Right:
      moveCursorBy(0, control ? columns : 1, shift);
      break;
    case Qt::Key_Up:
      moveCursorBy(-1, 0, shift);
      break;
    case Qt::Key_Down:
      moveCursorBy(1, 0, shift);
      break;
    case Qt::Key_PageUp:
      moveCursorBy(-rows, 0, shift);
      break;
    case Qt::Key_PageDown:
      moveCursorBy(rows, 0, shift);
      break;
    case Qt::Key_Home:
      // Home goes to measure 0; with Ctrl, also to track 0.
      moveCursorBy(control ? -cursorTrack_ : 0, -cursorMeasure_, shift);
      break;
    case Qt::Key_End:
      // End goes to the model's last measure; in an empty song this is -1, which moveCursorBy
      // raises to 0.
      moveCursorBy(0, model_.measureCount() - 1 - cursorMeasure_, shift);
      break;
    case Qt::Key_Escape:
      selectNone();
      break;
    case Qt::Key_Plus:
    // Key_Equal makes Ctrl+= zoom as well, without Shift.
    case Qt::Key_Equal:
      if (control) zoomIn();
      break;
    case Qt::Key_Minus:
      if (control) zoomOut();
      break;
    default:
      // Keys not handled here go to the base class and return without being accepted here.
      QAbstractScrollArea::keyPressEvent(event);
      return;
  }
  event->accept();
}

// --- mouse ----------------------------------------------------------------------------------

void TrackView::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  hideHover();
  // Only the left button starts gestures; other buttons go to the base class after focus is taken
  // and the popup is hidden.
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  const QPoint at = event->position().toPoint();
  const TrackViewLayout layout = currentLayout();
  const auto hit = layout.hitTest(at.x(), at.y());
  pressPosition_ = at;
  using Area = TrackViewLayout::Area;
  if (hit.area == Area::Mute) {
    // The mute toggle waits for the release, which must land on the same mute box.
    gesture_ = Gesture::Mute;
    muteTrack_ = hit.track;
    return;
  }
  if (hit.area == Area::Name || hit.area == Area::Channel) {
    // A name or channel click moves the cursor to that row and keeps its measure.
    setCursor(hit.track, cursorMeasure_);
    return;
  }
  if (hit.area != Area::Cell) return;
  // A drag can begin only inside the selection, without Shift, with song, undo and clipboard all
  // set, and while not playing. The grab offsets keep the block's position relative to the
  // pointer.
  if (selection_ && Contains(*selection_, hit.track, hit.measure) &&
      !event->modifiers().testFlag(Qt::ShiftModifier) && undo_ != nullptr &&
      clipboard_ != nullptr && song_ != nullptr && !playing_) {
    gesture_ = Gesture::DragPending;
    grabTrackOffset_ = hit.track - selection_->firstTrack;
    grabMeasureOffset_ = hit.measure - selection_->firstMeasure;
    return;
  }
  if (event->modifiers().testFlag(Qt::ShiftModifier)) {
    // A Shift-click with no selection anchors at the cursor; otherwise the existing anchor stays.
    if (!selection_) {
      anchorTrack_ = cursorTrack_;
      anchorMeasure_ = cursorMeasure_;
    }
    selectCells(anchorTrack_, anchorMeasure_, hit.track, hit.measure);
    gesture_ = Gesture::Selecting;
    return;
  }
  // A plain click anchors a new selection at this cell. It drops the old one and moves the cursor
  // there.
  anchorTrack_ = hit.track;
  anchorMeasure_ = hit.measure;
  selectNone();
  setCursor(hit.track, hit.measure);
  gesture_ = Gesture::Selecting;
}

void TrackView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // Only a real change of position restarts hover handling.
  if (at != lastMouse_) {
    lastMouse_ = at;
    // The hover popup is looked after only while the mouse is over the view: an idle program
    // wakes for nothing.
    if (!hoverTimer_.isActive()) hoverTimer_.start();
    if (gesture_ == Gesture::None && hoverPopup_ && hoverPopup_->isVisible()) {
      const auto hit = currentLayout().hitTest(at.x(), at.y());
      // A visible popup is hidden as soon as the pointer leaves the cell it describes.
      if (hit.track != hoverTrack_ || hit.measure != hoverMeasure_) hideHover();
    }
  }
  switch (gesture_) {
    case Gesture::Selecting: {
      const auto cell = currentLayout().nearestCell(at.x(), at.y());
      // A press that has not left its cell creates no selection, so a plain click selects nothing.
      // Once the pointer reaches another cell, or a selection exists, the rectangle follows the
      // nearest cell.
      if (cell.track != anchorTrack_ || cell.measure != anchorMeasure_ || selection_)
        selectCells(anchorTrack_, anchorMeasure_, cell.track, cell.measure);
      // Beyond the viewport, the auto-scroll timer carries the gesture on while the mouse is
      // still.
      if (!viewport()->rect().contains(at)) autoScrollTimer_.start();
      break;
    }
    case Gesture::DragPending:
      // Until the pointer moves the platform's drag distance, releasing counts as a click.
      if ((at - pressPosition_).manhattanLength() >= QApplication::startDragDistance()) {
        gesture_ = Gesture::Dragging;
        dragTo(at);
      }
      break;
    case Gesture::Dragging:
      dragTo(at);
      if (!viewport()->rect().contains(at)) autoScrollTimer_.start();
      break;
    default:
      break;
  }
}

void TrackView::dragTo(QPoint position) {
  if (!selection_) return;
  const auto cell = currentLayout().nearestCell(position.x(), position.y());
  const int height = selection_->lastTrack - selection_->firstTrack;
  const Measure width = selection_->lastMeasure - selection_->firstMeasure;
  // The target keeps the selection's size. With three tracks grabbed at offset 1 and the pointer
  // on track 10, the target covers tracks 9 to 11.
  const int top = std::clamp(cell.track - grabTrackOffset_, 0, kTrackSlots - 1);
  const Measure left = std::max<Measure>(0, cell.measure - grabMeasureOffset_);
  // The bottom is clipped to the last slot, so a target near the bottom can hold fewer tracks than
  // the selection.
  const Selection target{top, std::min(top + height, kTrackSlots - 1), left, left + width};
  if (dropTarget_ != target) {
    dropTarget_ = target;
    viewport()->update();
  }
}

void TrackView::autoScroll() {
  // The timer stops itself once no selection or drag is under way, or once the pointer is back
  // inside.
  if (gesture_ != Gesture::Selecting && gesture_ != Gesture::Dragging) {
    autoScrollTimer_.stop();
    return;
  }
  const QRect area = viewport()->rect();
  if (area.contains(lastMouse_)) {
    autoScrollTimer_.stop();
    return;
  }
  // One measure or track per tick toward each side the pointer is past.
  if (lastMouse_.x() >= area.right())
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + 1);
  if (lastMouse_.x() < TrackViewLayout::kHeaderWidth)
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - 1);
  if (lastMouse_.y() >= area.bottom())
    verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
  if (lastMouse_.y() < TrackViewLayout::kRulerHeight)
    verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
  if (gesture_ == Gesture::Dragging) {
    dragTo(lastMouse_);
  } else {
    const auto cell = currentLayout().nearestCell(lastMouse_.x(), lastMouse_.y());
    selectCells(anchorTrack_, anchorMeasure_, cell.track, cell.measure);
  }
  // The range is updated because the grown selection or drop target can extend scrollEnd().
  updateScrollBars();
}

void TrackView::mouseReleaseEvent(QMouseEvent* event) {
  autoScrollTimer_.stop();
  const QPoint at = event->position().toPoint();
  // The gesture is reset first, so every path below leaves none active.
  const Gesture gesture = std::exchange(gesture_, Gesture::None);
  switch (gesture) {
    case Gesture::Mute: {
      const auto hit = currentLayout().hitTest(at.x(), at.y());
      // Toggling needs the release over the same mute box that was pressed; muteTrack_ is reset
      // either way.
      if (hit.area == TrackViewLayout::Area::Mute && hit.track == muteTrack_ && song_ != nullptr) {
        Track& track = song_->track(muteTrack_);
        track.muted = !track.muted;
        viewport()->update();
        Q_EMIT muteToggled(muteTrack_, track.muted);
      }
      muteTrack_ = -1;
      break;
    }
    case Gesture::DragPending: {
      // A click inside the Selection without moving: the cursor goes there, the Selection goes.
      const auto hit = currentLayout().hitTest(at.x(), at.y());
      // The click clears the selection and, on a cell, moves the cursor there.
      selectNone();
      if (hit.area == TrackViewLayout::Area::Cell) setCursor(hit.track, hit.measure);
      break;
    }
    case Gesture::Dragging:
      // The target is updated for the release point before dropping.
      dragTo(at);
      drop();
      break;
    default:
      break;
  }
}

void TrackView::drop() {
  // The target is taken first, so its outline goes from the next paint even when the drop is
  // refused.
  const std::optional<Selection> target = std::exchange(dropTarget_, std::nullopt);
  viewport()->update();
  if (!target || !selection_ || song_ == nullptr || undo_ == nullptr || clipboard_ == nullptr ||
      playing_)
    return;
  const Selection dragged = *selection_;
  // A target with the same top-left cell means nothing to move.
  if (target->firstTrack == dragged.firstTrack && target->firstMeasure == dragged.firstMeasure)
    return;
  const auto result = DragAndDrop(*song_, *undo_, *clipboard_, dragged, target->firstTrack,
                                  target->firstMeasure, listener_);
  if (!result) {
    // A refused drop is reported as a message, with the view unchanged.
    Q_EMIT messageRequested(QString::fromStdString(result.error()));
    return;
  }
  // Nothing was dropped, so nothing needs refreshing.
  if (!result->dropped) return;
  TrackSet tracks;
  // The source and target rows both changed. The refresh starts at the start of the earlier of the
  // two first measures.
  for (int t = dragged.firstTrack; t <= dragged.lastTrack; ++t)
    tracks.set(static_cast<std::size_t>(t));
  for (int t = target->firstTrack; t <= target->lastTrack; ++t)
    tracks.set(static_cast<std::size_t>(t));
  const Measure first = std::min(dragged.firstMeasure, target->firstMeasure);
  songChanged(HeldToTicks(song_->MeasureToTick(first)), tracks);
  // Selection and cursor follow the moved block.
  setSelection(*target);
  setCursor(target->firstTrack, target->firstMeasure);
  Q_EMIT songEdited();
}

void TrackView::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const auto hit = currentLayout().hitTest(at.x(), at.y());
  using Area = TrackViewLayout::Area;
  // Ruler, master and other areas open no editor.
  if (hit.area == Area::Name || hit.area == Area::Channel || hit.area == Area::Cell)
    Q_EMIT trackEditorRequested(hit.track);
}

void TrackView::wheelEvent(QWheelEvent* event) {
  // 120 units per wheel notch. Smaller deltas from fine-grained wheels give 0 steps and do
  // nothing.
  const int steps = event->angleDelta().y() / 120;
  if (event->modifiers().testFlag(Qt::ControlModifier)) {
    if (steps > 0) zoomIn();
    if (steps < 0) zoomOut();
  } else if (event->modifiers().testFlag(Qt::ShiftModifier)) {
    // With Shift, each notch scrolls 4 measures; turning the wheel forward scrolls back.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - steps * 4);
  } else {
    // Without modifiers, each notch scrolls 3 tracks.
    verticalScrollBar()->setValue(verticalScrollBar()->value() - steps * 3);
  }
  // The event is accepted even with 0 steps, so it does not pass to the parent.
  event->accept();
}

void TrackView::leaveEvent(QEvent* event) {
  lastMouse_ = {-1, -1};
  hoverTimer_.stop();
  hideHover();
  QAbstractScrollArea::leaveEvent(event);
}

bool TrackView::viewportEvent(QEvent* event) {
  // QAbstractScrollArea passes viewport events here, not to leaveEvent, so leaving the viewport is
  // handled here too.
  if (event->type() == QEvent::Leave) {
    lastMouse_ = {-1, -1};
    hoverTimer_.stop();
    hideHover();
  }
  return QAbstractScrollArea::viewportEvent(event);
}

// --- hover popup ----------------------------------------------------------------------------

void TrackView::checkHover() {
  // The hover timer stops itself when the pointer is outside.
  if (!viewport()->rect().contains(lastMouse_)) hoverTimer_.stop();
  if (gesture_ != Gesture::None || !viewport()->rect().contains(lastMouse_)) {
    hideHover();
    return;
  }
  const TrackViewLayout layout = currentLayout();
  const auto hit = layout.hitTest(lastMouse_.x(), lastMouse_.y());
  QString text;
  using Area = TrackViewLayout::Area;
  // The cursor's own cell shows no hover text.
  if (hit.area == Area::Cell && !(hit.track == cursorTrack_ && hit.measure == cursorMeasure_)) {
    text = QString::fromStdString(model_.hoverText(hit.track, hit.measure));
  } else if (hit.area == Area::Ruler) {
    if (const MasterMark* mark = TrackViewModel::MarkAt(model_.tempoMarks(), hit.measure))
      text = QString::fromStdString(mark->text);
  } else if (hit.area == Area::Master) {
    // Inside the master area, the key row lies kKeyRowOffset below its top; above that is the
    // meter row.
    const bool keyRow = lastMouse_.y() >= layout.masterTop() + TrackViewLayout::kKeyRowOffset;
    if (const MasterMark* mark =
            TrackViewModel::MarkAt(keyRow ? model_.keyMarks() : model_.meterMarks(), hit.measure))
      text = QString::fromStdString(mark->text);
  }
  if (text.isEmpty()) {
    hideHover();
    return;
  }
  // Same text on the same cell keeps the popup where it is, with no re-placing.
  if (hoverPopup_ && hoverPopup_->isVisible() && hoverPopup_->text() == text &&
      hit.track == hoverTrack_ && hit.measure == hoverMeasure_)
    return;
  if (!hoverPopup_) {
    hoverPopup_ = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    hoverPopup_->setTextFormat(Qt::PlainText);  // texts from MIDI files are untrusted
    hoverPopup_->setMargin(3);
    hoverPopup_->setFrameShape(QFrame::Box);
    hoverPopup_->setForegroundRole(QPalette::ToolTipText);
    hoverPopup_->setBackgroundRole(QPalette::ToolTipBase);
    hoverPopup_->setAutoFillBackground(true);
  }
  hoverTrack_ = hit.track;
  hoverMeasure_ = hit.measure;
  hoverPopup_->setText(text);
  hoverPopup_->adjustSize();
  // Beside the cell, moved so that it stays inside the view.
  const int cellRight = static_cast<int>(layout.columnLeft(hit.measure + 1));
  const int top =
      hit.track >= 0 ? layout.rowTop(hit.track) + TrackViewLayout::kRowHeight : lastMouse_.y() + 12;
  QPoint place(cellRight + 2, top);
  const QSize size = hoverPopup_->size();
  // Kept inside the viewport horizontally; if it would overflow the bottom, it flips above the
  // row.
  place.setX(std::clamp(place.x(), 0, std::max(0, viewport()->width() - size.width())));
  if (place.y() + size.height() > viewport()->height())
    place.setY(std::max(0, top - TrackViewLayout::kRowHeight - size.height()));
  // The popup is a top-level window, so viewport coordinates are mapped to global ones.
  hoverPopup_->move(viewport()->mapToGlobal(place));
  hoverPopup_->show();
}

void TrackView::hideHover() {
  if (hoverPopup_) hoverPopup_->hide();
  // Forgetting the cell lets the next check show the popup again.
  hoverTrack_ = -1;
  hoverMeasure_ = -1;
}

QString TrackView::hoverPopupText() const {
  // Empty when no popup is showing.
  return hoverPopup_ && hoverPopup_->isVisible() ? hoverPopup_->text() : QString();
}

// --- context menu ---------------------------------------------------------------------------

QMenu* TrackView::createContextMenu(QWidget* parent) {
  // The menu is built from the current undo, clipboard and playing state each time it is asked
  // for.
  auto* menu = new QMenu(parent);
  EditMenuInput input;
  input.playing = playing_;
  if (undo_ != nullptr && !undo_->empty()) {
    input.undoAvailable = true;
    input.undoLabel = undo_->topLabel();
  }
  input.clipboardFilled = clipboard_ != nullptr && clipboard_->holdsEvents();
  const EditMenuState state = ComputeEditMenuState(input);
  const auto command = [&](const QString& text, Command c, MenuCommand menuCommand) {
    QAction* action = menu->addAction(text);
    // Enabled only if the menu state allows it and, when a commandOffered_ filter is set, the
    // filter accepts the command.
    action->setEnabled(state.isEnabled(menuCommand) && (!commandOffered_ || commandOffered_(c)));
    // The action only emits commandRequested; the command itself is not run here.
    connect(action, &QAction::triggered, this, [this, c] { Q_EMIT commandRequested(c); });
  };
  const auto selectionCommand = [&](const QString& text, void (TrackView::*slot)(),
                                    MenuCommand menuCommand) {
    QAction* action = menu->addAction(text);
    action->setEnabled(state.isEnabled(menuCommand));
    // Selection entries call the view's own slots and skip the commandOffered_ filter.
    connect(action, &QAction::triggered, this, slot);
  };
  QString undoText = QStringLiteral("&Undo");
  if (input.undoAvailable) undoText += QLatin1Char(' ') + QString::fromUtf8(input.undoLabel);
  command(undoText, Command::Undo, MenuCommand::Undo);
  // Undo is disabled whenever there is nothing to undo, whatever the menu state says.
  if (!input.undoAvailable) menu->actions().back()->setEnabled(false);
  menu->addSeparator();
  command(QStringLiteral("Cu&t"), Command::Cut, MenuCommand::Cut);
  command(QStringLiteral("&Copy"), Command::Copy, MenuCommand::Copy);
  command(QStringLiteral("&Paste"), Command::Paste, MenuCommand::Paste);
  // Paste is disabled whenever the clipboard holds no events.
  if (!input.clipboardFilled) menu->actions().back()->setEnabled(false);
  menu->addSeparator();
  selectionCommand(QStringLiteral("Select A&ll"), &TrackView::selectAll, MenuCommand::SelectAll);
  selectionCommand(QStringLiteral("&Select to right end"), &TrackView::selectToRightEnd,
                   MenuCommand::SelectToRightEnd);
  selectionCommand(QStringLiteral("Select to &bottom"), &TrackView::selectToBottom,
                   MenuCommand::SelectToBottom);
  selectionCommand(QStringLiteral("Select &None"), &TrackView::selectNone, MenuCommand::SelectNone);
  menu->addSeparator();
  command(QStringLiteral("Set controller events"), Command::SetControllerEvents,
          MenuCommand::SetControllerEvents);
  command(QStringLiteral("Delete doubles"), Command::DeleteDoubles, MenuCommand::DeleteDoubles);
  menu->addSeparator();
  command(QStringLiteral("V&olume (Databyte 2 of Note On events)"), Command::Volume,
          MenuCommand::Volume);
  command(QStringLiteral("Controller &value (Databyte 2 of controllers)"), Command::ControllerValue,
          MenuCommand::ControllerValue);
  command(QStringLiteral("&Quantize"), Command::Quantize, MenuCommand::Quantize);
  command(QStringLiteral("Pi&tch"), Command::Pitch, MenuCommand::Pitch);
  command(QStringLiteral("&Move"), Command::Move, MenuCommand::Move);
  command(QStringLiteral("Notelen&gth"), Command::Notelength, MenuCommand::Notelength);
  command(QStringLiteral("C&hannel"), Command::Channel, MenuCommand::Channel);
  menu->addSeparator();
  command(QStringLiteral("Split channels"), Command::SplitChannels, MenuCommand::SplitChannels);
  command(QStringLiteral("Ins&ert track"), Command::InsertTrack, MenuCommand::InsertTrack);
  command(QStringLiteral("Delete t&rack"), Command::DeleteTrack, MenuCommand::DeleteTrack);
  return menu;
}

void TrackView::contextMenuEvent(QContextMenuEvent* event) {
  hideHover();
  const auto hit = currentLayout().hitTest(event->pos().x(), event->pos().y());
  // Menus open only over cells, names, channels and mute boxes.
  if (hit.area != TrackViewLayout::Area::Cell && hit.area != TrackViewLayout::Area::Name &&
      hit.area != TrackViewLayout::Area::Channel && hit.area != TrackViewLayout::Area::Mute)
    return;
  QMenu* menu = createContextMenu(this);
  // The menu opens without blocking and is deleted when it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

}  // namespace davuvi::app
