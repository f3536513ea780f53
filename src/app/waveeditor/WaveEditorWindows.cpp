/*
 * Owns the program's wave editor windows and keeps at most kMaxWindows of them. newWindow() gives
 * each window an undo letter that no open window uses and connects its closing signal to forget().
 * open() and create() delete a window whose file could not be opened or created. Windows are held
 * through QPointer, because each one deletes itself on close, and entries for deleted windows are
 * skipped or removed.
 */
#include "app/waveeditor/WaveEditorWindows.h"

#include <algorithm>

#include "sampler/WaveEditorOpenCheck.h"

namespace davuvi::app {

WaveEditorWindows::WaveEditorWindows(WaveWindowServices services, QWidget* dialogParent)
    : services_(std::move(services)), prompter_(dialogParent) {}

WaveEditorWindows::~WaveEditorWindows() {
  // A window that already deleted itself leaves a null QPointer, and deleting null does nothing.
  for (const QPointer<WaveEditorWindow>& window : windows_) delete window.data();
}

std::vector<WaveEditorWindow*> WaveEditorWindows::windows() const {
  std::vector<WaveEditorWindow*> open;
  for (const QPointer<WaveEditorWindow>& window : windows_)
    if (window) open.push_back(window.data());
  return open;
}

void WaveEditorWindows::forget(WaveEditorWindow* window) {
  std::erase_if(windows_, [&](const QPointer<WaveEditorWindow>& held) {
    // Entries for windows that were already deleted are removed at the same time.
    return !held || held.data() == window;
  });
}

WaveEditorWindow* WaveEditorWindows::newWindow() {
  std::erase_if(windows_, [](const QPointer<WaveEditorWindow>& held) { return !held; });
  if (windows_.size() >= kMaxWindows) {
    prompter_.showMessage(kTooManyWindows, kWaveEditorCaption, Icon::Exclamation);
    return nullptr;
  }
  // Each window names its undo files with a letter no other open window uses.
  char letter = 'a';
  // The list is shorter than kMaxWindows at this point, so a free letter between 'a' and 'a' + 9
  // is always found before the loop ends.
  for (; letter < 'a' + kMaxWindows; ++letter)
    if (std::none_of(windows_.begin(), windows_.end(),
                     [&](const auto& held) { return held->windowCharacter() == letter; }))
      break;
  auto* window = new WaveEditorWindow(services_, letter);
  connect(window, &WaveEditorWindow::closing, this, &WaveEditorWindows::forget);
  windows_.emplace_back(window);
  return window;
}

WaveEditorWindow* WaveEditorWindows::open(const std::filesystem::path& path) {
  WaveEditorWindow* window = newWindow();
  if (window == nullptr) return nullptr;
  if (!window->openFile(path)) {
    forget(window);
    // The window was never shown; it is removed from the list before being deleted.
    delete window;
    return nullptr;
  }
  window->show();
  return window;
}

WaveEditorWindow* WaveEditorWindows::create(const std::filesystem::path& path, int minutes,
                                            bool stereo) {
  WaveEditorWindow* window = newWindow();
  if (window == nullptr) return nullptr;
  if (!window->createFile(path, minutes, stereo)) {
    forget(window);
    delete window;
    return nullptr;
  }
  window->show();
  return window;
}

bool WaveEditorWindows::closeAll() {
  // The loop walks a copy, because each accepted close emits closing, and forget() then changes
  // windows_.
  for (WaveEditorWindow* window : windows())
    if (!window->close()) return false;
  return true;
}

}  // namespace davuvi::app
