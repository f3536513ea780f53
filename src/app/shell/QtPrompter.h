#pragma once
// The desktop program's Prompter: message boxes in plain text (a text from a MIDI file is never
// rendered as rich text) and the Save As file dialog, over the window given.

#include <QString>
#include <functional>

#include "core/Prompter.h"

class QWidget;

namespace davuvi::app {

// A Prompter that can also ask for a file to open, as File Open does.
class WindowPrompter : public Prompter {
 public:
  // A message that does not wait for its OK: the program goes on while it is shown.
  virtual void showNotice(std::string_view text, std::string_view caption) = 0;
  // A file chosen in folder with the filter given, or nothing when cancelled.
  virtual std::optional<std::filesystem::path> chooseOpenPath(const std::filesystem::path& folder,
                                                              const QString& filter) = 0;
};

class QtPrompter : public WindowPrompter {
 public:
  // parent: the window the boxes are centred on; startFolder: where Save As opens.
  explicit QtPrompter(QWidget* parent = nullptr) : parent_(parent) {}

  void setParent(QWidget* parent) { parent_ = parent; }
  // The folder Save As opens in, asked each time (the folder File Open last used).
  void setStartFolder(std::function<QString()> folder) { startFolder_ = std::move(folder); }

  void showMessage(std::string_view text, std::string_view caption, Icon icon) override;
  Answer ask(std::string_view text, std::string_view caption, Buttons buttons, Icon icon) override;
  std::optional<std::filesystem::path> chooseSavePath(std::string_view suggestedName) override;
  std::optional<std::filesystem::path> chooseOpenPath(const std::filesystem::path& folder,
                                                      const QString& filter) override;
  void showNotice(std::string_view text, std::string_view caption) override;

 private:
  QWidget* parent_;
  std::function<QString()> startFolder_;
};

// The filter of the Save As dialog, and of File Open.
inline constexpr const char* kSaveFilter = "Midi files (*.mid);;All Files (*)";
inline constexpr const char* kOpenFilter = "Midi and karaoke files (*.mid *.kar)";
// The filter of the wave editor's file dialog.
inline constexpr const char* kWaveFilter = "16 bit uncompressed Wave files (*.wav)";

}  // namespace davuvi::app
