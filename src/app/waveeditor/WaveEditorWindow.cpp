/*
 * Runs one editing window around a WaveDocument: toolbar actions, keys and dialogs call the public
 * operations, and each one that changes or reads the file goes through run(), which stops
 * playback, marks the view busy and hands the work to runner_. After every operation refresh()
 * rebuilds the status line, repaints the view and realigns the scroll bar. The view and the scroll
 * bar keep each other in step in both directions. Playback is driven by player_ and followed by a
 * 16 ms timer that moves the play cursor and stops everything once the player reports it has
 * finished.
 */
#include "app/waveeditor/WaveEditorWindow.h"

#include <cmath>

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/waveeditor/TransformDialog.h"
#include "app/waveeditor/WaveView.h"
#include "platform/LadspaPlugins.h"
#include "sampler/WavFormat.h"
#include "sampler/WaveEditorOpenCheck.h"

namespace davuvi::app {

namespace {

// Turns a byte count into seconds at a fixed 44100 frames per second, three decimals; for example
// 176400 bytes of stereo 16-bit (frameBytes 4) give 44100 frames, shown as "1.000 s".
QString Seconds(std::uint32_t bytes, std::uint32_t frameBytes) {
  return QString::number(static_cast<double>(bytes) / frameBytes / 44100.0, 'f', 3) +
         QStringLiteral(" s");
}

}  // namespace

// player_ is built from services_ members, which works because services_ is declared before
// player_ and so is already initialized.
WaveEditorWindow::WaveEditorWindow(WaveWindowServices services, char window, QWidget* parent)
    : QMainWindow(parent),
      services_(std::move(services)),
      window_(window),
      prompter_(this),
      runner_(this),
      player_(services_.audio, services_.files) {
  // The window deletes itself once a close is accepted, so its owner must hold it through a
  // pointer that notices the deletion.
  setAttribute(Qt::WA_DeleteOnClose);
  view_ = new WaveView(this);
  scrollBar_ = new QScrollBar(Qt::Horizontal, this);
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(view_, 1);
  layout->addWidget(scrollBar_);
  setCentralWidget(central);
  status_ = new QLabel(this);
  status_->setTextFormat(Qt::PlainText);
  statusBar()->addWidget(status_, 1);
  buildToolbar();
  resize(900, 420);

  connect(view_, &WaveView::changed, this, &WaveEditorWindow::refresh);
  connect(view_, &WaveView::viewChanged, this, &WaveEditorWindow::syncScrollBar);
  // The view reports what the mouse is over during a mix; the text becomes the last part of the
  // status line.
  connect(view_, &WaveView::hovering, this, [this](const QString& what) {
    operationText_ = what;
    refresh();
  });
  // Only a value that differs from the view's first frame moves the view, so the scroll bar's own
  // updates do not feed back into setView.
  connect(scrollBar_, &QScrollBar::valueChanged, this, [this](int value) {
    if (value != view_->firstFrame()) view_->setView(value, view_->framesPerPixel());
  });
  playTimer_.setInterval(16);  // the play cursor moves at the screen's rate
  connect(&playTimer_, &QTimer::timeout, this, &WaveEditorWindow::showPlayCursor);
}

// Closes the output and joins the feeder thread before the members they use are destroyed.
WaveEditorWindow::~WaveEditorWindow() {
  player_.stop();
}

void WaveEditorWindow::buildToolbar() {
  QToolBar* bar = addToolBar(QStringLiteral("Wave editor"));
  bar->setObjectName(QStringLiteral("waveToolBar"));
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Each action's shortcut is limited to this window, so several editor windows can use the same
  // keys without clashing.
  const auto add = [&](const char* name, const QString& text, const QKeySequence& key,
                       auto&& slot) {
    QAction* action = bar->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, slot);
    return action;
  };
  add("actionSave", QStringLiteral("Save..."), QKeySequence::Save, [this] { askSave(); });
  bar->addSeparator();
  add("actionCopy", QStringLiteral("Copy"), QKeySequence::Copy, [this] { copySelection(); });
  add("actionDelete", QStringLiteral("Delete"), QKeySequence::Delete,
      [this] { deleteSelection(); });
  add("actionInsert", QStringLiteral("Insert"), QKeySequence::Paste, [this] { insertBuffer(); });
  mixAction_ =
      add("actionMix", QStringLiteral("Mix copy buffer"), QKeySequence(Qt::CTRL | Qt::Key_M),
          [this] { view_->floating() ? confirmMix() : startMix(); });
  add("actionVolume", QStringLiteral("Volume..."), QKeySequence(Qt::CTRL | Qt::Key_L),
      [this] { askVolume(); });
  add("actionTransform", QStringLiteral("Transform..."), QKeySequence(Qt::CTRL | Qt::Key_T),
      [this] { askTransform(); });
  add("actionFlags", QStringLiteral("Flags..."), QKeySequence(Qt::CTRL | Qt::Key_F),
      [this] { askFlagAddress(); });
  add("actionUndo", QStringLiteral("Undo"), QKeySequence::Undo, [this] { undo(); });
  bar->addSeparator();
  playAction_ = add("actionPlay", QStringLiteral("Play"), QKeySequence(Qt::Key_Space),
                    [this] { togglePlayback(); });
  bar->addSeparator();
  add("actionZoomIn", QStringLiteral("Zoom in"), QKeySequence(Qt::Key_Plus),
      [this] { view_->zoom(0.5, view_->width() / 2); });
  add("actionZoomOut", QStringLiteral("Zoom out"), QKeySequence(Qt::Key_Minus),
      [this] { view_->zoom(2.0, view_->width() / 2); });
  add("actionZoomAll", QStringLiteral("Whole file"), QKeySequence(Qt::Key_0),
      [this] { view_->zoomAll(); });
}

bool WaveEditorWindow::openFile(const std::filesystem::path& path) {
  // The document is given this window's prompter and runner, so its checks and questions appear
  // over this window.
  const WaveEditorServices services{services_.files, services_.temp, prompter_, runner_};
  run([&] {
    document_ = WaveDocument::Open(path, services, window_);
    // A null document counts as refused; the caller then returns false and does not show this
    // window.
    return document_ ? WaveOutcome::Done : WaveOutcome::Refused;
  });
  if (!document_) return false;
  showDocument();
  return true;
}

bool WaveEditorWindow::createFile(const std::filesystem::path& path, int minutes, bool stereo) {
  const WaveEditorServices services{services_.files, services_.temp, prompter_, runner_};
  run([&] {
    document_ = WaveDocument::Create(path, minutes, stereo, services, window_);
    return document_ ? WaveOutcome::Done : WaveOutcome::Refused;
  });
  if (!document_) return false;
  showDocument();
  return true;
}

void WaveEditorWindow::showDocument() {
  // The view reads samples through a separate read handle; if the open fails the view is given no
  // sample source rather than the call failing.
  auto samples = services_.files.open(document_->path(), WaveOpenMode::Read);
  view_->setDocument(document_.get(), samples ? std::move(*samples) : nullptr);
  setWindowTitle(QString::fromStdString(document_->title()));
  view_->zoomAll();
  refresh();
}

WaveOutcome WaveEditorWindow::run(const std::function<WaveOutcome()>& operation) {
  // A second operation is refused while one is still running, and playback is stopped first, so
  // the player never reads a file that the operation is changing.
  if (runner_.running()) return WaveOutcome::Refused;
  stopPlayback();
  view_->setBusy(true);
  WaveOutcome outcome = WaveOutcome::Refused;
  // outcome is captured by reference and read as soon as runner_.run returns, so the code depends
  // on that call having finished the operation by then.
  runner_.run([&] { outcome = operation(); });
  view_->setBusy(false);
  refresh();
  return outcome;
}

QString WaveEditorWindow::statusText() const {
  return status_->text();
}

void WaveEditorWindow::refresh() {
  if (!document_) return;
  const std::uint32_t frameBytes = document_->frameBytes();
  const WaveSelection& selection = document_->selection();
  // Cursor and selection are file offsets, so the header size is taken off before the conversion
  // to seconds; dataLength() is already a data length and needs no such step.
  QString text =
      QStringLiteral("Cursor %1").arg(Seconds(document_->cursor() - kWavHeaderSize, frameBytes));
  if (!selection.empty())
    text += QStringLiteral("   Selection %1 - %2 (%3)")
                .arg(Seconds(selection.start - kWavHeaderSize, frameBytes),
                     Seconds(selection.end - kWavHeaderSize, frameBytes),
                     Seconds(selection.end - selection.start, frameBytes));
  text += QStringLiteral("   Length %1").arg(Seconds(document_->dataLength(), frameBytes));
  if (!operationText_.isEmpty()) text += QStringLiteral("   ") + operationText_;
  status_->setText(text);
  view_->update();
  syncScrollBar();
}

void WaveEditorWindow::syncScrollBar() {
  // Blocking the signals stops the setValue below from running the valueChanged handler and moving
  // the view back.
  const QSignalBlocker block(scrollBar_);
  // page is the number of frames on screen; for example 900 pixels at 100 frames per pixel give
  // 90000 frames, a maximum of frames minus 45000, a page step of 90000 and a single step of 9000.
  const auto page = static_cast<int>(view_->width() * view_->framesPerPixel());
  // The range ends half a page before the last frame, so the end of the file can be scrolled to
  // the middle of the view; a file shorter than half a page gets a range of 0.
  scrollBar_->setRange(0, static_cast<int>(std::max<std::int64_t>(view_->frames() - page / 2, 0)));
  scrollBar_->setPageStep(std::max(page, 1));
  scrollBar_->setSingleStep(std::max(page / 10, 1));
  scrollBar_->setValue(static_cast<int>(view_->firstFrame()));
}

void WaveEditorWindow::copySelection() {
  if (!document_) return;
  run([&] { return document_->copy(services_.copyBuffer); });
}

void WaveEditorWindow::deleteSelection() {
  if (!document_) return;
  run([&] { return document_->deleteSelection(); });
}

void WaveEditorWindow::insertBuffer() {
  if (!document_) return;
  // Above the zoom limit one pixel covers too many frames to place the cursor exactly, so Insert
  // is refused with a message.
  if (view_->framesPerPixel() > kInsertZoomLimit) {
    prompter_.showMessage("First zoom more !", kWaveEditorCaption, Icon::Exclamation);
    return;
  }
  run([&] { return document_->insert(services_.copyBuffer); });
}

void WaveEditorWindow::startMix() {
  // Nothing is mixed here: the copy buffer is only shown floating at the cursor, ready to be
  // moved, and the document changes when confirmMix runs.
  if (!document_ || runner_.running()) return;
  if (services_.copyBuffer.empty()) {
    prompter_.showMessage("The copy buffer is empty.", kWaveEditorCaption, Icon::Exclamation);
    return;
  }
  MixPlacement placement;
  placement.offset = document_->cursor();
  view_->setFloatingBuffer(&services_.copyBuffer, placement);
  mixAction_->setText(QStringLiteral("Mix it in"));
  operationText_ = QStringLiteral("nothing");
  refresh();
}

void WaveEditorWindow::confirmMix() {
  if (!document_ || !view_->floating()) return;
  // The placement is read before the floating buffer is cleared from the view, and the toolbar and
  // status text are reset before the mix starts.
  const MixPlacement placement = view_->placement();
  view_->clearFloatingBuffer();
  mixAction_->setText(QStringLiteral("Mix copy buffer"));
  operationText_.clear();
  run([&] { return document_->mix(services_.copyBuffer, placement); });
}

// Drops the floating buffer without touching the document.
void WaveEditorWindow::cancelMix() {
  view_->clearFloatingBuffer();
  mixAction_->setText(QStringLiteral("Mix copy buffer"));
  operationText_.clear();
  refresh();
}

void WaveEditorWindow::changeVolume(std::int32_t percent) {
  if (!document_) return;
  run([&] { return document_->changeVolume(percent); });
}

void WaveEditorWindow::changeVolume(const VolumeCurve& curve) {
  if (!document_) return;
  run([&] { return document_->changeVolume(curve); });
}

void WaveEditorWindow::transform(SampleTransform& effect, bool delayReleaseArea) {
  if (!document_) return;
  run([&] { return document_->transform(effect, delayReleaseArea); });
}

void WaveEditorWindow::undo() {
  if (!document_) return;
  run([&] { return document_->undo(); });
}

void WaveEditorWindow::togglePlayback() {
  // Playback cannot start or stop while an operation runs, because run() already stopped it and
  // the file may be changing.
  if (!document_ || runner_.running()) return;
  if (player_.active()) {
    stopPlayback();
    return;
  }
  // The selection, or the file from the cursor on.
  const WaveSelection& selection = document_->selection();
  const std::uint32_t start = selection.empty() ? document_->cursor() : selection.start;
  // With no selection, playback runs from the cursor to the end of the data.
  const std::uint32_t end = selection.empty() ? document_->dataEnd() : selection.end;
  if (std::string failed = player_.play(document_->path(), document_->channels(), start, end);
      !failed.empty()) {
    prompter_.showMessage("Unable to prepare DirectSound playback !\n\n" + failed,
                          kWaveEditorCaption, Icon::Error);
    return;
  }
  playAction_->setText(QStringLiteral("Stop"));
  // Starting the timer only after a successful play() means showPlayCursor only runs while the
  // player has a position to report.
  playTimer_.start();
}

void WaveEditorWindow::stopPlayback() {
  playTimer_.stop();
  player_.stop();
  view_->setPlayCursor(std::nullopt);
  // The null check covers calls made before buildToolbar has created the action.
  if (playAction_ != nullptr) playAction_->setText(QStringLiteral("Play"));
}

void WaveEditorWindow::showPlayCursor() {
  // Each 16 ms tick first checks whether the last frame has been heard; stopPlayback then closes
  // the output and puts the Play label back.
  if (player_.finished()) {
    stopPlayback();
    return;
  }
  const std::uint32_t position = player_.position();
  // The view follows the cursor a page at a time.
  const double x = view_->xOf(position);
  // When the play position leaves the visible area the view jumps so that position is its first
  // frame; at 4 bytes per frame, a position 400000 bytes into the data becomes frame 100000.
  if (x < 0 || x > view_->width())
    view_->setView(static_cast<std::int64_t>((position - kWavHeaderSize) / document_->frameBytes()),
                   view_->framesPerPixel());
  view_->setPlayCursor(position);
}

void WaveEditorWindow::keyPressEvent(QKeyEvent* event) {
  // While a buffer floats, Return or Enter mixes it and Escape drops it; these keys are handled
  // before any scrolling key.
  if (view_->floating() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    confirmMix();
    return;
  }
  if (view_->floating() && event->key() == Qt::Key_Escape) {
    cancelMix();
    return;
  }
  // Left and Right move an eighth of the visible frames, PageUp and PageDown a whole screen, and
  // Home and End go to the file's ends; other keys go to QMainWindow.
  const std::int64_t page = static_cast<std::int64_t>(view_->width() * view_->framesPerPixel());
  switch (event->key()) {
    case Qt::Key_Left:
      view_->setView(view_->firstFrame() - page / 8, view_->framesPerPixel());
      return;
    case Qt::Key_Right:
      view_->setView(view_->firstFrame() + page / 8, view_->framesPerPixel());
      return;
    case Qt::Key_PageUp:
      view_->setView(view_->firstFrame() - page, view_->framesPerPixel());
      return;
    case Qt::Key_PageDown:
      view_->setView(view_->firstFrame() + page, view_->framesPerPixel());
      return;
    case Qt::Key_Home:
      view_->setView(0, view_->framesPerPixel());
      return;
    case Qt::Key_End:
      view_->setView(view_->frames(), view_->framesPerPixel());
      return;
    default:
      QMainWindow::keyPressEvent(event);
  }
}

void WaveEditorWindow::closeEvent(QCloseEvent* event) {
  // A close is refused while an operation runs, which is how closeAll learns that a window is
  // still busy.
  if (runner_.running()) {
    event->ignore();
    return;
  }
  stopPlayback();
  if (document_) document_->close();
  // The signal lets the window collection forget this window before it is deleted.
  Q_EMIT closing(this);
  event->accept();
}

void WaveEditorWindow::askVolume() {
  if (!document_) return;
  QDialog dialog(this);
  dialog.setWindowTitle(QStringLiteral("Volume"));
  auto* form = new QFormLayout(&dialog);
  auto* percent = new QSpinBox(&dialog);
  // Both spin boxes allow -100 to 1000 percent; with the box checked, the volume follows a curve
  // from the first value to the second, shaped by the bend, otherwise it changes by the first
  // value alone.
  percent->setRange(-100, 1000);
  percent->setSuffix(QStringLiteral(" %"));
  auto* curveMode = new QCheckBox(QStringLiteral("Follow a &curve to"), &dialog);
  auto* endPercent = new QSpinBox(&dialog);
  endPercent->setRange(-100, 1000);
  endPercent->setSuffix(QStringLiteral(" %"));
  auto* bend = new QDoubleSpinBox(&dialog);
  bend->setRange(-10, 10);
  bend->setSingleStep(0.5);
  form->addRow(QStringLiteral("&Change by"), percent);
  form->addRow(curveMode, endPercent);
  form->addRow(QStringLiteral("Curve &bend"), bend);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  if (dialog.exec() != QDialog::Accepted) return;
  if (curveMode->isChecked())
    changeVolume(VolumeCurve{static_cast<double>(percent->value()),
                             static_cast<double>(endPercent->value()), bend->value()});
  else
    changeVolume(percent->value());
}

void WaveEditorWindow::askTransform() {
  if (!document_ || runner_.running()) return;
  const LadspaScan& scan = services_.plugins.plugins();
  if (scan.plugins.empty()) {
    prompter_.showMessage("No Direct X transformfilters found in your System !", kWaveEditorCaption,
                          Icon::Exclamation);
    return;
  }
  // The dialog reads and updates the shared TransformMemory, so the plugin choice and its control
  // values carry over between windows.
  TransformDialog dialog(scan, services_.transforms, this);
  if (dialog.exec() != QDialog::Accepted || dialog.plugin() == nullptr) return;
  // MakeLadspaTransform gives either an effect or an error text; the effect is held through a
  // pointer inside the result, hence the double dereference when it is passed on.
  auto effect = MakeLadspaTransform(*dialog.plugin(), dialog.values());
  if (!effect) {
    prompter_.showMessage(effect.error(), kWaveEditorCaption, Icon::Error);
    return;
  }
  transform(**effect, dialog.delayReleaseArea());
}

void WaveEditorWindow::askFlagAddress() {
  if (!document_) return;
  QDialog dialog(this);
  dialog.setWindowTitle(QStringLiteral("Enter flag's position by address"));
  auto* form = new QFormLayout(&dialog);
  auto* which = new QComboBox(&dialog);
  // The combo box rows follow ids exactly: anchor, loop start, loop end, then kWaveMarks marks.
  // The row index later picks the flag from ids, so these two lists must stay in the same order.
  std::vector<FlagId> ids = {{FlagKind::Anchor}, {FlagKind::LoopStart}, {FlagKind::LoopEnd}};
  for (int mark = 0; mark < kWaveMarks; ++mark) ids.push_back({FlagKind::Mark, mark});
  const QStringList names = {QStringLiteral("Anchor"), QStringLiteral("Loop start"),
                             QStringLiteral("Loop end")};
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const QString name =
        i < 3 ? names[static_cast<qsizetype>(i)] : QStringLiteral("Mark %1").arg(ids[i].mark + 1);
    which->addItem(name + QStringLiteral(": ") +
                   QString::fromStdString(DescribeFlag(document_->flags(), ids[i])));
  }
  auto* address = new QLineEdit(&dialog);
  form->addRow(QStringLiteral("&Flag"), which);
  form->addRow(QStringLiteral("Byte &address"), address);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  if (dialog.exec() != QDialog::Accepted) return;
  bool number = false;
  const qlonglong value = address->text().trimmed().toLongLong(&number);
  // Text that is not a whole number closes the dialog without changing anything.
  if (!number) return;
  document_->setFlagByAddress(ids[static_cast<std::size_t>(which->currentIndex())], value);
  refresh();
}

void WaveEditorWindow::askSave() {
  if (!document_) return;
  QDialog dialog(this);
  dialog.setWindowTitle(QStringLiteral("Save File"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* rename =
      new QRadioButton(QStringLiteral("Close the current file, RENAME and open it again"), &dialog);
  auto* part = new QRadioButton(
      QStringLiteral("Save selection as a separate wave file (partial export)"), &dialog);
  rename->setChecked(true);
  layout->addWidget(rename);
  layout->addWidget(part);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  if (dialog.exec() != QDialog::Accepted) return;
  const QString name = QFileDialog::getSaveFileName(
      this, QString(), QString::fromStdString(document_->path().parent_path().string()),
      QStringLiteral("16 bit uncompressed Wave files (*.wav)"));
  if (name.isEmpty()) return;
  const std::filesystem::path target(name.toStdString());
  // A partial export writes a new file and leaves this window on the same document, so the view
  // keeps its sample source.
  if (part->isChecked()) {
    run([&] { return document_->saveSelection(target); });
    return;
  }
  // The view lets go of the document and its sample reader before the rename closes and reopens
  // the file; showDocument then attaches a fresh reader to the renamed path.
  view_->setDocument(nullptr, nullptr);
  run([&] { return document_->rename(target); });
  showDocument();
}

}  // namespace davuvi::app
