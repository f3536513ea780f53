#pragma once
// The wave editor windows of the program: one per open file, at most 10, sharing the copy
// buffer, the plugin list and the temporary folder. The main window opens files through open()
// or create(), lists the windows, and closes them all when the program ends (each asking about
// its changed wave info).

#include <QObject>
#include <QPointer>
#include <vector>

#include "app/waveeditor/WaveEditorWindow.h"
#include "app/waveeditor/WaveQtPrompter.h"

namespace davuvi::app {

class WaveEditorWindows final : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMaxWindows = 10;
  static constexpr std::string_view kTooManyWindows =
      "10 wave editor windows are open.\nPlease close one first !";

  // dialogParent: over which the refusals of open() are shown.
  explicit WaveEditorWindows(WaveWindowServices services, QWidget* dialogParent = nullptr);
  ~WaveEditorWindows() override;

  // Opens path in a new window and shows it; nullptr when refused (the reason was shown).
  WaveEditorWindow* open(const std::filesystem::path& path);
  // Writes a new silent file and opens it in a new window.
  WaveEditorWindow* create(const std::filesystem::path& path, int minutes, bool stereo);
  // The open windows, oldest first.
  std::vector<WaveEditorWindow*> windows() const;
  // Closes every window; false when one refused (an operation still runs).
  bool closeAll();

 private:
  WaveEditorWindow* newWindow();
  void forget(WaveEditorWindow* window);

  WaveWindowServices services_;
  WaveQtPrompter prompter_;
  std::vector<QPointer<WaveEditorWindow>> windows_;
};

}  // namespace davuvi::app
