#pragma once
// One wave editor window: a .wav file edited in place, with its toolbar, keys, painted view,
// status line and playback. Operations run on a worker thread behind the "Working..." window;
// their messages and questions come as message boxes over this window.

#include <functional>
#include <memory>

#include <QMainWindow>
#include <QTimer>

#include "app/waveeditor/TransformMemory.h"
#include "app/waveeditor/WavePlayer.h"
#include "app/waveeditor/WaveQtPrompter.h"
#include "app/waveeditor/WaveTaskRunner.h"
#include "waveeditor/WaveDocument.h"

class QAction;
class QLabel;
class QScrollBar;

namespace davuvi {
class LadspaCatalogue;
}

namespace davuvi::app {

class WaveView;

// What every wave editor window shares, owned by the program (or a test).
struct WaveWindowServices {
  WaveFileSystem& files;
  WaveTempFolder& temp;
  WaveCopyBuffer& copyBuffer;
  LadspaCatalogue& plugins;
  TransformMemory& transforms;      // the Transform dialog's choice, shared by the windows
  WavePlayer::OutputFactory audio;  // a sound output of the editor's own, per playback
};

class WaveEditorWindow final : public QMainWindow {
  Q_OBJECT

 public:
  // Above this many frames per pixel the cursor cannot be placed exactly: Insert refuses.
  static constexpr double kInsertZoomLimit = 1000.0;

  // window: the character that names this window's undo files.
  WaveEditorWindow(WaveWindowServices services, char window, QWidget* parent = nullptr);
  ~WaveEditorWindow() override;

  // Opens path (the checks' messages shown); false when it was refused.
  bool openFile(const std::filesystem::path& path);
  // Writes a new silent file and opens it; false when that failed.
  bool createFile(const std::filesystem::path& path, int minutes, bool stereo);

  WaveDocument* document() const { return document_.get(); }
  WaveView* view() const { return view_; }
  char windowCharacter() const { return window_; }
  WaveTaskRunner& runner() { return runner_; }
  WavePlayer& player() { return player_; }
  QString statusText() const;

  // The operations behind the toolbar and the keys.
  void copySelection();
  void deleteSelection();
  void insertBuffer();
  void startMix();
  void confirmMix();
  void cancelMix();
  void changeVolume(std::int32_t percent);
  void changeVolume(const VolumeCurve& curve);
  void transform(SampleTransform& effect, bool delayReleaseArea);
  void undo();
  void togglePlayback();
  void stopPlayback();

 Q_SIGNALS:
  // The window is closing (its document was closed).
  void closing(WaveEditorWindow* window);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void buildToolbar();
  void showDocument();
  WaveOutcome run(const std::function<WaveOutcome()>& operation);
  void refresh();
  void syncScrollBar();
  void askVolume();
  void askTransform();
  void askFlagAddress();
  void askSave();
  void showPlayCursor();

  WaveWindowServices services_;
  char window_;
  WaveQtPrompter prompter_;
  WaveTaskRunner runner_;
  WavePlayer player_;
  std::unique_ptr<WaveDocument> document_;
  WaveView* view_ = nullptr;
  QScrollBar* scrollBar_ = nullptr;
  QLabel* status_ = nullptr;
  QString operationText_;
  QTimer playTimer_;
  QAction* mixAction_ = nullptr;
  QAction* playAction_ = nullptr;
};

}  // namespace davuvi::app
