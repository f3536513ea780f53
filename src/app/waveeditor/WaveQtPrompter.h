#pragma once
// The wave editor's Prompter: message boxes and questions as plain text (texts from files are
// untrusted) over a window. An operation running on a worker thread asks through it too: the
// box is then shown on the GUI thread while the worker waits for the answer.

#include <QPointer>
#include <QWidget>

#include "core/Prompter.h"

namespace davuvi::app {

class WaveQtPrompter final : public Prompter {
 public:
  explicit WaveQtPrompter(QWidget* parent = nullptr) : parent_(parent) {}
  void setParent(QWidget* parent) { parent_ = parent; }

  void showMessage(std::string_view text, std::string_view caption, Icon icon) override;
  Answer ask(std::string_view text, std::string_view caption, Buttons buttons, Icon icon) override;
  std::optional<std::filesystem::path> chooseSavePath(std::string_view suggestedName) override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace davuvi::app
