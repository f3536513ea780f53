#pragma once
// The track view: the main window's picture of the whole Song, one row per Track slot and one
// column per measure, with the ruler, the master rows, the cursor cell and the Selection. It paints
// what TrackViewModel has worked out and only what is visible.
//
// How the main window uses it:
//   setSong(...)         once, with the Song and what edits go through (undo stack, clipboard);
//   songReplaced()       after File New, Open and Undo (one pass over the Song);
//   songChanged(t, s)    after an edit that changed tracks s from tick t on;
//   setPlaying(...), setPositionSource(...) or setPlaybackTick(...) while playing;
//   the slots selectAll() ... selectNone() for the Edit menu's Selection commands;
//   selection(), editRange(), cursorTrack(), cursorMeasure() when an edit command runs;
//   commandRequested(c)  for the context menu's items the main window carries out;
//   songEdited()         when the view changed the Song itself (a drop): mark it modified.

#include <QAbstractScrollArea>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>

#include "edit/EditRange.h"
#include "edit/Selection.h"
#include "views/TrackViewLayout.h"
#include "views/TrackViewModel.h"

class QLabel;
class QMenu;

namespace davuvi {
class EditListener;
class Song;
class UndoStack;
struct MidiClipboard;
}  // namespace davuvi

namespace davuvi::app {

class TrackView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  // The context menu's items that the main window carries out, in menu order.
  enum class Command {
    Undo,
    Cut,
    Copy,
    Paste,
    SetControllerEvents,
    DeleteDoubles,
    Volume,
    ControllerValue,
    Quantize,
    Pitch,
    Move,
    Notelength,
    Channel,
    SplitChannels,
    InsertTrack,
    DeleteTrack,
  };
  Q_ENUM(Command)

  explicit TrackView(QWidget* parent = nullptr);
  ~TrackView() override;

  // The Song shown; undo and clipboard are what a drop goes through and what the context menu's
  // Undo and Paste items read (null: no drag and drop). The view keeps the pointers.
  void setSong(Song* song, UndoStack* undo = nullptr, MidiClipboard* clipboard = nullptr,
               EditListener* listener = nullptr);
  void songReplaced();
  void songChanged(std::uint32_t fromTick, const TrackSet& tracks);
  const TrackViewModel& model() const { return model_; }

  // While playing, drag and drop is refused and the context menu greys the edit commands.
  void setPlaying(bool playing);
  bool playing() const { return playing_; }
  // The play position; none hides it.
  void setPlaybackTick(std::optional<std::uint32_t> tick);
  std::optional<std::uint32_t> playbackTick() const { return playTick_; }
  // Read at the screen's rate while playing (the player's song-time position), so the position
  // moves smoothly whatever the Events do.
  void setPositionSource(std::function<std::optional<std::uint32_t>()> source);

  int cursorTrack() const { return cursorTrack_; }
  Measure cursorMeasure() const { return cursorMeasure_; }
  void setCursor(int track, Measure measure);
  const MaybeSelection& selection() const { return selection_; }
  void setSelection(const MaybeSelection& selection);
  // The From and Thru an edit function starts with: the Selection's ticks; none without one.
  std::optional<EditRange> editRange() const;

  int columnWidth() const { return layout_.columnWidth; }
  void setColumnWidth(int pixels);
  void zoomIn();
  void zoomOut();
  int firstTrack() const;
  Measure firstMeasure() const;
  // Scrolls as little as needed to show the cell.
  void ensureVisible(int track, Measure measure);

  // The layout of the view as it is now (for hit tests and tests).
  TrackViewLayout currentLayout() const;
  // Paints the whole view into a painter the size of the viewport (the widget and benchmarks).
  void paintView(QPainter& painter) const;
  // The context menu as a right click shows it; the caller owns it.
  QMenu* createContextMenu(QWidget* parent);
  // Whether the window offers a command now: the context menu greys what the window greys.
  void setCommandState(std::function<bool(Command)> offered) {
    commandOffered_ = std::move(offered);
  }
  // The hover popup's text, empty while it is hidden.
  QString hoverPopupText() const;

 public Q_SLOTS:
  void selectAll();
  void selectToRightEnd();
  void selectToBottom();
  void selectNone();

 Q_SIGNALS:
  void selectionChanged();
  void cursorChanged();
  void commandRequested(davuvi::app::TrackView::Command command);
  void muteToggled(int track, bool muted);
  void trackEditorRequested(int track);
  void songEdited();
  // A message for the user (a refused drop), shown by the main window's prompter.
  void messageRequested(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  enum class Gesture { None, Selecting, DragPending, Dragging, Mute };

  void updateScrollBars();
  void moveCursorBy(int tracks, Measure measures, bool extend);
  void selectCells(int trackA, Measure measureA, int trackB, Measure measureB);
  void dragTo(QPoint position);
  void drop();
  void checkHover();
  void hideHover();
  void pollPosition();
  void autoScroll();
  Measure scrollEnd() const;

  Song* song_ = nullptr;
  UndoStack* undo_ = nullptr;
  MidiClipboard* clipboard_ = nullptr;
  EditListener* listener_ = nullptr;
  TrackViewModel model_;
  TrackViewLayout layout_;

  int cursorTrack_ = 0;
  Measure cursorMeasure_ = 0;
  MaybeSelection selection_;
  // The cell a keyboard or mouse Selection grows from.
  int anchorTrack_ = 0;
  Measure anchorMeasure_ = 0;

  Gesture gesture_ = Gesture::None;
  QPoint pressPosition_;
  QPoint lastMouse_{-1, -1};
  int muteTrack_ = -1;
  // While dragging: the grabbed cell's offset inside the Selection, and where it would land.
  int grabTrackOffset_ = 0;
  Measure grabMeasureOffset_ = 0;
  std::optional<Selection> dropTarget_;

  bool playing_ = false;
  std::optional<std::uint32_t> playTick_;
  std::function<std::optional<std::uint32_t>()> positionSource_;
  std::function<bool(Command)> commandOffered_;
  QTimer positionTimer_;
  QTimer hoverTimer_;
  QTimer autoScrollTimer_;
  QPointer<QLabel> hoverPopup_;
  int hoverTrack_ = -1;
  Measure hoverMeasure_ = -1;
};

}  // namespace davuvi::app
