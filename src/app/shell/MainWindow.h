#pragma once
// The program's main window: the menus with their accelerators and hints, the toolbar, the track
// view in the middle, the status line with its text and the song position; the File commands
// and the transport.

#include <QMainWindow>
#include <QString>
#include <map>
#include <memory>

#include "app/shell/Commands.h"
#include "edit/EditMenuState.h"

class QAction;
class QLabel;
class QMenu;
class QTimer;

namespace davuvi::app {

class OutputMonitorWindow;
class TrackView;
class ProgramState;
class WaveEditorWindows;
class WindowPrompter;

// "MIDI Davuvi 0.1.0", then " [name]" for a song with a file name, then " *" when it changed.
QString WindowTitle(const QString& fileName, bool modified);

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  MainWindow(ProgramState& state, WindowPrompter& prompter, QWidget* parent = nullptr);
  ~MainWindow() override;

  QAction* action(Command command) const { return actions_.at(command); }
  // The status line's text ("Ready.") and the song position shown beside it.
  QString statusText() const { return statusText_; }
  QString positionText() const;
  ToolbarImage toolbarImage() const { return menuState_.toolbar; }
  OutputMonitorWindow* monitorWindow() const { return monitorWindow_; }
  TrackView* trackView() const { return trackView_; }
  WaveEditorWindows& waveWindows() const { return *waveWindows_; }

  // The File commands; each returns whether it was carried out.
  bool newSong();
  bool openSong();
  bool openFile(const QString& path);
  bool save();
  bool saveAs();
  // Save As without the dialog: to path.
  bool saveAsPath(const QString& path);
  // Loads a song kept for recovery as the unsaved changes of originalPath (empty: untitled).
  bool restoreSong(const QString& keptPath, const QString& originalPath);

  // The wave editor command: a .wav chosen in the file dialog opens in a new wave editor window;
  // whether it did.
  bool openWaveEditor();

  // The transport.
  void play();
  void stop();
  void loop();
  void record();
  void rewind();

  // Sets the status line's text, shown at once.
  void showStatus(const QString& text);
  // The title from the Song's file name and its changed flag.
  void updateTitle();
  // Applies the settings that take effect at once (toolbar and status bar shown, the devices'
  // output options); after the Settings dialog.
  void applySettings();

 signals:
  // A run has ended and the windows show the Song again as it is.
  void playbackFinished();

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void createActions();
  void createMenus();
  void createToolBar();
  void createStatusBar();
  void connectPlayer();
  void createTrackView();
  void createWaveWindows();
  // The track view shows the Song anew (after New, Open and a merged recording).
  void showNewSong();
  void trigger(Command command);
  void updateCommands();
  void updatePosition();
  void addRecentFile(const QString& path);
  void updateRecentFiles();
  void runFinished();
  void panic();
  void showMonitor();
  void showModeReset();
  void emergencyStop();
  void showSettings();
  void showHelp();
  void showAbout();
  bool startRun(int kind);
  void runTrackViewCommand(int command);
  // The Edit menu's commands on the Song (MainWindowEdit.cpp).
  void runEditCommand(Command command);
  void undoEdit();
  void copyOrCut(bool cut);
  void paste();
  void deleteOrInsertMeasures(bool insert);
  void deleteDoubles();
  void splitChannels();
  void insertOrDeleteTrack(bool insert);
  // The Song changed in tracks first..last from tick on: the view follows, the title shows it.
  void songEdited(std::uint32_t tick, int firstTrack, int lastTrack);

  ProgramState& state_;
  WindowPrompter& prompter_;
  std::map<Command, QAction*> actions_;
  std::map<Menu, QMenu*> menus_;
  QList<QAction*> recentActions_;
  QAction* recentSeparator_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  QLabel* positionLabel_ = nullptr;
  QTimer* positionTimer_ = nullptr;
  OutputMonitorWindow* monitorWindow_ = nullptr;
  TrackView* trackView_ = nullptr;
  std::unique_ptr<WaveEditorWindows> waveWindows_;
  QString statusText_;
  EditMenuState menuState_;
  std::uint32_t shownTick_ = 0;
  bool recordingRun_ = false;
  // The track the running take is recorded into.
  int recordTrack_ = 0;
};

}  // namespace davuvi::app
