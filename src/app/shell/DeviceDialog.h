#pragma once
// The "MIDI output device" and "MIDI input device" dialogs: the devices by name, with the entry
// for running without one, and the note that the choice can be changed later.

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/StartUp.h"

class QListWidget;

namespace davuvi::app {

class DeviceDialog final : public QDialog {
  Q_OBJECT

 public:
  // entries: what the list shows, in the order of the indexes returned.
  DeviceDialog(const QString& title, const QStringList& entries, QWidget* parent = nullptr);
  // The row chosen, or -1.
  int chosenRow() const;

 private:
  QListWidget* list_ = nullptr;
};

// The dialogs as the start-up asks them.
class DeviceDialogChooser final : public DeviceChooser {
 public:
  std::optional<int> chooseOutput(const std::vector<std::string>& names) override;
  std::optional<int> chooseInput(const std::vector<std::string>& names) override;
};

}  // namespace davuvi::app
