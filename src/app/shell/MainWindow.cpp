/*
 * Hosts the main window. It turns the command table into actions, menus and a toolbar, and routes
 * every triggered action through trigger(). updateCommands keeps their enabled states in step,
 * using the edit menu model computed from the playing state, the undo stack and the clipboard. All
 * shared state lives in ProgramState: the song, the player, the edit session and the settings.
 * Player events arrive from the PlayerBridge as queued calls. A run starts in startRun, a timer
 * redraws the position while it plays, and runFinished merges any recording into the song and
 * refreshes the window.
 */
#include "app/shell/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <chrono>

#include "app/shell/AppSettingsStore.h"
#include "app/shell/ProgramState.h"
#include "app/shell/QtPrompter.h"
#include "app/shell/Resources.h"
#include "app/shell/ThemedIcon.h"
#include "app/tools/OutputMonitorWindow.h"
#include "app/trackview/TrackView.h"
#include "app/waveeditor/WaveEditorWindows.h"
#include "edit/UndoStack.h"
#include "playback/PlayRange.h"
#include "playback/PlayerClock.h"

namespace davuvi::app {
namespace {

constexpr const char* kReady = "Ready.";
// The position display follows playback at the screen's rate.
constexpr int kPositionIntervalMs = 16;

// Exactly the fifteen commands placed on the toolbar get a picture. Every other command gets an
// empty icon, so its menu item shows text only.
QIcon IconOf(Command command) {
  const char* name = nullptr;
  switch (command) {
    case Command::New:
      name = "new";
      break;
    case Command::Open:
      name = "open";
      break;
    case Command::Save:
      name = "save";
      break;
    case Command::Undo:
      name = "undo";
      break;
    case Command::Cut:
      name = "cut";
      break;
    case Command::Copy:
      name = "copy";
      break;
    case Command::Paste:
      name = "paste";
      break;
    case Command::Play:
      name = "play";
      break;
    case Command::Stop:
      name = "stop";
      break;
    case Command::Loop:
      name = "loop";
      break;
    case Command::Record:
      name = "record";
      break;
    case Command::Rewind:
      name = "rewind";
      break;
    case Command::OutputMonitor:
      name = "monitor";
      break;
    case Command::Settings:
      name = "settings";
      break;
    case Command::Help:
      name = "help";
      break;
    default:
      return {};
  }
  return ThemedIcon(name);
}

// Which menu command of the edit menu's model stands for a command of this window.
std::optional<MenuCommand> MenuCommandOf(Command command) {
  // Commands that return nullopt here, such as Stop, Exit or Help, keep the enabled state set once
  // in createActions, because updateCommands changes only mapped commands.
  switch (command) {
    case Command::Play:
      return MenuCommand::Play;
    case Command::Loop:
      return MenuCommand::Loop;
    case Command::Rewind:
      return MenuCommand::Rewind;
    case Command::Record:
      return MenuCommand::Record;
    case Command::Undo:
      return MenuCommand::Undo;
    case Command::Paste:
      return MenuCommand::Paste;
    case Command::New:
      return MenuCommand::New;
    case Command::Open:
      return MenuCommand::Open;
    case Command::Save:
      return MenuCommand::Save;
    case Command::SaveAs:
      return MenuCommand::SaveAs;
    case Command::Settings:
      return MenuCommand::Settings;
    case Command::SelectAll:
      return MenuCommand::SelectAll;
    case Command::SelectToRightEnd:
      return MenuCommand::SelectToRightEnd;
    case Command::SelectToBottom:
      return MenuCommand::SelectToBottom;
    case Command::SelectNone:
      return MenuCommand::SelectNone;
    case Command::Cut:
      return MenuCommand::Cut;
    case Command::Copy:
      return MenuCommand::Copy;
    case Command::Delete:
      return MenuCommand::Delete;
    case Command::Insert:
      return MenuCommand::Insert;
    case Command::DeleteDoubles:
      return MenuCommand::DeleteDoubles;
    case Command::SplitChannels:
      return MenuCommand::SplitChannels;
    case Command::InsertTrack:
      return MenuCommand::InsertTrack;
    case Command::DeleteTrack:
      return MenuCommand::DeleteTrack;
    default:
      return std::nullopt;
  }
}

// The context menu's items are the window's commands of the same name.
std::optional<Command> WindowCommandOf(TrackView::Command command) {
  using V = TrackView::Command;
  // Built once, on the first call. A context-menu command missing from the map is never run and is
  // reported as disabled.
  static const std::map<V, Command> kCommands = {
      {V::Undo, Command::Undo},
      {V::Cut, Command::Cut},
      {V::Copy, Command::Copy},
      {V::Paste, Command::Paste},
      {V::SetControllerEvents, Command::SetControllerEvents},
      {V::DeleteDoubles, Command::DeleteDoubles},
      {V::Volume, Command::Volume},
      {V::ControllerValue, Command::ControllerValue},
      {V::Quantize, Command::Quantize},
      {V::Pitch, Command::Pitch},
      {V::Move, Command::Move},
      {V::Notelength, Command::Notelength},
      {V::Channel, Command::Channel},
      {V::SplitChannels, Command::SplitChannels},
      {V::InsertTrack, Command::InsertTrack},
      {V::DeleteTrack, Command::DeleteTrack},
  };
  const auto found = kCommands.find(command);
  if (found == kCommands.end()) return std::nullopt;
  return found->second;
}

}  // namespace

// For a file named a.mid that is modified, the result is the program's name and version followed
// by " [a.mid] *". An unnamed, unmodified song shows the name and version alone.
QString WindowTitle(const QString& fileName, bool modified) {
  QString title = QStringLiteral("MIDI Davuvi " DAVUVI_VERSION);
  if (!fileName.isEmpty()) title += QStringLiteral(" [") + fileName + QLatin1Char(']');
  if (modified) title += QStringLiteral(" *");
  return title;
}

// The order of these calls matters. applySettings and updateCommands need the toolbar, status bar
// and actions. updateCommands also reads the track view's selection. The status bar's first
// updatePosition reads the song, which must already exist in state_.
MainWindow::MainWindow(ProgramState& state, WindowPrompter& prompter, QWidget* parent)
    : QMainWindow(parent), state_(state), prompter_(prompter) {
  RegisterResources();
  setWindowIcon(QIcon(QStringLiteral(":/icons/midi-davuvi.svg")));
  setAcceptDrops(true);
  createActions();
  createMenus();
  createToolBar();
  createStatusBar();
  createTrackView();
  createWaveWindows();
  positionTimer_ = new QTimer(this);
  positionTimer_->setInterval(kPositionIntervalMs);
  connect(positionTimer_, &QTimer::timeout, this, &MainWindow::updatePosition);
  connectPlayer();
  resize(1000, 640);
  applySettings();
  updateRecentFiles();
  updateCommands();
  updateTitle();
  showStatus(QString::fromLatin1(kReady));
}

MainWindow::~MainWindow() {
  // The changed callback captures this window. Clearing it means an edit session that outlives the
  // window no longer calls into it.
  state_.edit.changed = nullptr;
}

// Makes one action per table entry and keeps it in actions_ by command. Entries marked later start
// disabled, and updateCommands skips them, so they stay greyed.
void MainWindow::createActions() {
  for (const CommandInfo& info : AllCommands()) {
    auto* action = new QAction(IconOf(info.command), QString::fromUtf8(info.text), this);
    // An empty shortcut text leaves the action without an accelerator.
    if (info.shortcut[0] != '\0')
      action->setShortcut(QKeySequence(QString::fromLatin1(info.shortcut)));
    action->setStatusTip(QString::fromUtf8(info.hint));
    action->setEnabled(!info.later);
    const Command command = info.command;
    connect(action, &QAction::triggered, this, [this, command] { trigger(command); });
    actions_[command] = action;
  }
  // A checkable action flips its check before triggered fires, so trigger reads the new state for
  // Toolbar and StatusBar.
  action(Command::Toolbar)->setCheckable(true);
  action(Command::StatusBar)->setCheckable(true);
  action(Command::OutputMonitor)->setCheckable(true);
  action(Command::Record)->setCheckable(true);
}

// Menus appear on the bar in the listed order. Each command is then appended to its own menu in
// table order.
void MainWindow::createMenus() {
  for (const Menu menu :
       {Menu::File, Menu::Edit, Menu::Play, Menu::Editors, Menu::Tools, Menu::View, Menu::Help})
    menus_[menu] = menuBar()->addMenu(QString::fromLatin1(MenuTitle(menu)));
  for (const CommandInfo& info : AllCommands()) {
    QMenu* menu = menus_.at(info.menu);
    if (info.command == Command::Exit) {
      // The recent files sit above Exit.
      recentSeparator_ = menu->addSeparator();
      for (int i = 0; i < kRecentFileCount; ++i) {
        auto* recent = new QAction(this);
        connect(recent, &QAction::triggered, this, [this, recent] {
          // Opening is refused while a run plays, on top of updateCommands disabling these slots
          // during playback.
          if (!state_.player->isPlaying()) openFile(recent->data().toString());
        });
        recentActions_ << recent;
        menu->addAction(recent);
      }
    }
    if (info.separatorBefore) menu->addSeparator();
    menu->addAction(actions_.at(info.command));
  }
}

void MainWindow::createToolBar() {
  toolBar_ = addToolBar(QStringLiteral("Toolbar"));
  toolBar_->setObjectName(QStringLiteral("toolbar"));
  toolBar_->setIconSize(QSize(22, 22));
  for (const Command command :
       {Command::New, Command::Open, Command::Save, Command::Undo, Command::Cut, Command::Copy,
        Command::Paste, Command::Rewind, Command::Play, Command::Loop, Command::Record,
        Command::Stop, Command::OutputMonitor, Command::Settings, Command::Help}) {
    // Separators go before Undo, Rewind and OutputMonitor, splitting the bar into file, edit,
    // transport and tool groups.
    if (command == Command::Undo || command == Command::Rewind || command == Command::OutputMonitor)
      toolBar_->addSeparator();
    toolBar_->addAction(action(command));
  }
  // Keeps the View menu's Toolbar check in step when the toolbar is shown or hidden other than
  // through that menu item.
  connect(toolBar_, &QToolBar::visibilityChanged, this,
          [this](bool visible) { action(Command::Toolbar)->setChecked(visible); });
}

void MainWindow::createStatusBar() {
  positionLabel_ = new QLabel(this);
  positionLabel_->setObjectName(QStringLiteral("position"));
  positionLabel_->setToolTip(QStringLiteral("Song position: measure, beat, tick"));
  QFont mono = positionLabel_->font();
  mono.setFamily(QStringLiteral("DejaVu Sans Mono"));
  mono.setStyleHint(QFont::Monospace);
  // A monospaced font keeps the label's width steady as the digits of the position change.
  positionLabel_->setFont(mono);
  statusBar()->addPermanentWidget(positionLabel_);
  updatePosition();
}

void MainWindow::connectPlayer() {
  PlayerBridge* bridge = &state_.bridge;
  // Every connection here is queued. Each slot therefore runs later from this window's event loop,
  // whichever thread emits, and never inside the emitter's own call.
  connect(
      bridge, &PlayerBridge::messageShown, this,
      [this](const QString& text) {
        prompter_.showMessage(text.toStdString(), "MIDI Davuvi", Icon::Information);
      },
      Qt::QueuedConnection);
  connect(bridge, &PlayerBridge::statusChanged, this, &MainWindow::showStatus,
          Qt::QueuedConnection);
  connect(bridge, &PlayerBridge::runFinished, this, &MainWindow::runFinished, Qt::QueuedConnection);
  connect(bridge, &PlayerBridge::rewindRequested, this, &MainWindow::rewind, Qt::QueuedConnection);
  connect(
      bridge, &PlayerBridge::afterStopRequested, this,
      [this](int action) {
        // The signal carries the action as an int, which is cast back here. Values not listed do
        // nothing.
        switch (static_cast<AfterStopAction>(action)) {
          case AfterStopAction::Close:
            close();
            break;
          case AfterStopAction::PlayAgain:
            play();
            break;
          // An edit dialog's test has ended: its change is taken back.
          case AfterStopAction::Undo:
            runEditCommand(Command::Undo);
            break;
          case AfterStopAction::UndoAndRewind:
            // Undo comes first, so the test's change is taken back before the cursor returns to
            // the start.
            runEditCommand(Command::Undo);
            rewind();
            break;
          default:
            break;
        }
      },
      Qt::QueuedConnection);
}

void MainWindow::createTrackView() {
  trackView_ = new TrackView(this);
  trackView_->setObjectName(QStringLiteral("trackView"));
  setCentralWidget(trackView_);
  // A drop goes through the program's undo stack and clipboard.
  trackView_->setSong(state_.song.get(), &state_.edit.undo(), &state_.edit.clipboard());
  // Every change to the undo stack or the clipboard re-enables or greys the Edit commands.
  state_.edit.changed = [this] { updateCommands(); };
  // The play position comes from song time, read at the screen's rate.
  trackView_->setPositionSource([this]() -> std::optional<std::uint32_t> {
    // While stopped, the view gets no play position to draw.
    if (!state_.player->isPlaying()) return std::nullopt;
    return state_.player->tickAt(std::chrono::steady_clock::now());
  });
  connect(trackView_, &TrackView::selectionChanged, this, &MainWindow::updateCommands);
  connect(trackView_, &TrackView::muteToggled, this,
          [this](int track, bool muted) { state_.player->setTrackMuted(track, muted); });
  connect(trackView_, &TrackView::songEdited, this, [this] {
    // An edit in the view marks the song modified, so the title gains its star.
    state_.song->songModified = true;
    updateTitle();
  });
  connect(trackView_, &TrackView::messageRequested, this, [this](const QString& text) {
    prompter_.showMessage(text.toStdString(), "MIDI Davuvi", Icon::Exclamation);
  });
  connect(trackView_, &TrackView::commandRequested, this,
          [this](TrackView::Command command) { runTrackViewCommand(static_cast<int>(command)); });
  // The context menu greys what the window greys.
  trackView_->setCommandState([this](TrackView::Command command) {
    const std::optional<Command> same = WindowCommandOf(command);
    return same && action(*same)->isEnabled();
  });
}

void MainWindow::showNewSong() {
  // The view is told of the new song first. Then the cursor goes to track 0 at position 0, the
  // selection is released, and the shown position returns to tick 0.
  trackView_->songReplaced();
  trackView_->setCursor(0, 0);
  trackView_->selectNone();
  shownTick_ = 0;
  updatePosition();
  updateCommands();
}

void MainWindow::runTrackViewCommand(int command) {
  // Only what the menu offers now is carried out.
  const std::optional<Command> same = WindowCommandOf(static_cast<TrackView::Command>(command));
  // Going through the action's trigger gives the context menu exactly the menu's path. A disabled
  // or unmapped command is dropped.
  if (same && action(*same)->isEnabled()) action(*same)->trigger();
}

void MainWindow::trigger(Command command) {
  switch (command) {
    case Command::New:
      newSong();
      break;
    case Command::Open:
      openSong();
      break;
    case Command::Save:
      save();
      break;
    case Command::SaveAs:
      saveAs();
      break;
    case Command::Exit:
      close();
      break;
    case Command::Play:
      play();
      break;
    case Command::Stop:
      stop();
      break;
    case Command::Loop:
      loop();
      break;
    case Command::Record:
      record();
      break;
    case Command::Rewind:
      rewind();
      break;
    case Command::SelectAll:
      trackView_->selectAll();
      break;
    case Command::SelectToRightEnd:
      trackView_->selectToRightEnd();
      break;
    case Command::SelectToBottom:
      trackView_->selectToBottom();
      break;
    case Command::SelectNone:
      trackView_->selectNone();
      break;
    case Command::WaveEditor:
      openWaveEditor();
      break;
    case Command::OutputMonitor:
      showMonitor();
      break;
    case Command::ModeReset:
      showModeReset();
      break;
    case Command::EmergencyStopper:
      emergencyStop();
      break;
    case Command::Settings:
      showSettings();
      break;
    case Command::Toolbar:
      // The check was already toggled by the action. Storing it in the settings keeps it with
      // them.
      state_.settings.display.soforttoolbar = action(Command::Toolbar)->isChecked();
      toolBar_->setVisible(state_.settings.display.soforttoolbar);
      break;
    case Command::StatusBar:
      state_.settings.display.sofortstatusbar = action(Command::StatusBar)->isChecked();
      statusBar()->setVisible(state_.settings.display.sofortstatusbar);
      break;
    case Command::Help:
      showHelp();
      break;
    case Command::About:
      showAbout();
      break;
    default:
      // Every command not named above, such as Cut, Copy or Undo, goes to runEditCommand.
      runEditCommand(command);
      break;
  }
}

void MainWindow::updateCommands() {
  const bool playing = state_.player->isPlaying();
  // The model is computed once per refresh. menuState_ keeps it for the Loop and Record checks
  // below.
  menuState_ = ComputeEditMenuState(playing, playing && recordingRun_, state_.edit.undo(),
                                    state_.edit.clipboard());
  for (const CommandInfo& info : AllCommands()) {
    if (info.later) continue;
    if (const auto menuCommand = MenuCommandOf(info.command))
      action(info.command)->setEnabled(menuState_.isEnabled(*menuCommand));
  }
  // Only the text before the first tab is kept. An undo text of "Undo Cut", a tab, then "Ctrl+Z"
  // would show as "Undo Cut".
  action(Command::Undo)->setText(QString::fromStdString(menuState_.undoText).section('\t', 0, 0));
  // The Selection commands that grow or release a Selection need one.
  const bool selected = trackView_->selection().has_value();
  // These come after the mapping loop above and override what the menu model gave these commands.
  action(Command::SelectToRightEnd)->setEnabled(selected && !playing);
  action(Command::SelectToBottom)->setEnabled(selected && !playing);
  action(Command::SelectNone)->setEnabled(selected && !playing);
  action(Command::Loop)->setEnabled(menuState_.isEnabled(MenuCommand::Loop));
  for (QAction* recent : recentActions_) recent->setEnabled(!playing);
  // The toolbar's picture: the transport shows whether a run plays and whether it records.
  action(Command::Record)->setChecked(menuState_.toolbar == ToolbarImage::Recording);
}

QString MainWindow::positionText() const {
  return positionLabel_->text();
}

void MainWindow::updatePosition() {
  const Song& song = *state_.song;
  // When stopped, shownTick_ keeps whatever startRun, rewind or showNewSong last set.
  if (state_.player->isPlaying()) {
    // Drawn from song time, not stepped by the ticks the player reaches.
    shownTick_ = state_.player->tickAt(std::chrono::steady_clock::now());
  }
  positionLabel_->setText(
      QStringLiteral(" %1 ").arg(QString::fromStdString(MbtText(song.TickToMbt(shownTick_)))));
}

void MainWindow::showStatus(const QString& text) {
  statusText_ = text;
  statusBar()->showMessage(text);
  // repaint draws at once, so a status such as the one shown before merging a recording is visible
  // even while the work after it blocks the event loop.
  statusBar()->repaint();
}

void MainWindow::updateTitle() {
  const Song& song = *state_.song;
  setWindowTitle(WindowTitle(QString::fromStdString(song.fileName), song.songModified));
}

void MainWindow::applySettings() {
  const Settings::Display& display = state_.settings.display;
  toolBar_->setVisible(display.soforttoolbar);
  action(Command::Toolbar)->setChecked(display.soforttoolbar);
  statusBar()->setVisible(display.sofortstatusbar);
  action(Command::StatusBar)->setChecked(display.sofortstatusbar);
}

bool MainWindow::event(QEvent* event) {
  // A hint leaves the status line: its own text comes back.
  if (event->type() == QEvent::StatusTip) {
    const auto* tip = static_cast<QStatusTipEvent*>(event);
    statusBar()->showMessage(tip->tip().isEmpty() ? statusText_ : tip->tip());
    return true;
  }
  return QMainWindow::event(event);
}

// ---- transport ----

bool MainWindow::startRun(int kind) {
  // Refuses to start while a run plays, before any state is touched.
  if (state_.player->isPlaying()) return false;
  const Song& song = *state_.song;
  RunRequest request;
  request.kind = static_cast<RunKind>(kind);
  const Measure cursorMeasure = trackView_->cursorMeasure();
  // The default range starts at the cursor measure, with no measure range given to PlayEndTick.
  request.startTick = PlayStartTick(song, cursorMeasure);
  request.endTick = PlayEndTick(song, cursorMeasure, std::nullopt);
  // Loop requires a selection, which loop() checks before calling. Its start and end come from the
  // selected measures, and that end is also the point the loop returns from.
  if (request.kind == RunKind::Loop) {
    // Loop plays the selected measures over and over.
    const Selection& selection = *trackView_->selection();
    request.startTick = PlayStartTick(song, selection.firstMeasure);
    request.endTick = PlayEndTick(song, selection.firstMeasure,
                                  MeasureRange{selection.firstMeasure, selection.lastMeasure});
    request.loopEndTick = request.endTick;
  }
  recordTrack_ = trackView_->cursorTrack();
  request.recordTrack = recordTrack_;
  recordingRun_ = request.kind == RunKind::Record;
  if (recordingRun_) {
    // Input settings follow the cursor track before the recording object is handed to the player
    // below.
    state_.updateInputSettings(recordTrack_);
    // One Undo takes the whole take back.
    state_.edit.undo().record_undo(kRecordLabel);
  }
  state_.prepareSamplerRun();
  const bool started = state_.player->start(request, PlayerSettingsFrom(state_.settings),
                                            std::make_unique<SteadyPlayerClock>(),
                                            recordingRun_ ? state_.recording.get() : nullptr);
  if (!started) return false;
  // Until the timer's first tick, the label shows the run's start.
  shownTick_ = request.startTick;
  positionTimer_->start();
  trackView_->setPlaying(true);
  updateCommands();
  return true;
}

void MainWindow::play() {
  startRun(static_cast<int>(RunKind::Play));
}

void MainWindow::record() {
  // If the start fails, the Record action, already checked by the click, is set back by
  // updateCommands.
  if (!startRun(static_cast<int>(RunKind::Record))) updateCommands();
}

void MainWindow::loop() {
  if (state_.player->isPlaying()) return;
  // Loop plays the selected measures; the selection is made in the track view.
  if (!trackView_->selection()) {
    prompter_.showMessage("Please make selection to loop !", "MIDI Davuvi", Icon::Exclamation);
    return;
  }
  startRun(static_cast<int>(RunKind::Loop));
}

void MainWindow::stop() {
  if (state_.player->isPlaying()) {
    state_.player->stopRun();
    return;
  }
  // When nothing plays, Stop silences the device through panic.
  panic();
}

void MainWindow::rewind() {
  // Ignored while playing, so a queued rewind request from the bridge also does nothing then.
  if (state_.player->isPlaying()) return;
  trackView_->setCursor(trackView_->cursorTrack(), 0);
  trackView_->ensureVisible(trackView_->cursorTrack(), 0);
  shownTick_ = 0;
  updatePosition();
}

void MainWindow::runFinished() {
  positionTimer_->stop();
  // The view leaves playing mode and drops its playback marker before any merge.
  trackView_->setPlaying(false);
  trackView_->setPlaybackTick(std::nullopt);
  if (recordingRun_) {
    // The run leaves the recorded Events to this thread, so the Song changes only here.
    showStatus(QStringLiteral("Reading buffer..."));
    const std::size_t merged =
        MergeRecording(*state_.song, recordTrack_, state_.recording->takeEvents());
    if (merged > 0) {
      state_.song->songModified = true;
      // The take can change what every later cell of the song sounds like.
      trackView_->songReplaced();
    }
    showStatus(QString::fromLatin1(kReady));
  }
  // Cleared before updateCommands, so the menus and the Record check no longer show a recording.
  recordingRun_ = false;
  updatePosition();
  updateCommands();
  updateTitle();
  // Emitted last, once the song, title and menus reflect the finished run.
  emit playbackFinished();
}

}  // namespace davuvi::app
