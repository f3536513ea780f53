#pragma once
// "Choose Direct X Transformfilter": the effects found on the system listed by name; the chosen
// one's control ports as a form (each with its range and default), in place of a property page;
// and the option to let the effect's tail ring out up to the first mark behind the selection.
// The plugin last chosen comes preselected, each plugin with the values last used with it.

#include <vector>

#include <QDialog>

#include "app/waveeditor/TransformMemory.h"
#include "platform/LadspaPlugins.h"

class QCheckBox;
class QFormLayout;
class QListWidget;

namespace davuvi::app {

class TransformDialog final : public QDialog {
  Q_OBJECT

 public:
  TransformDialog(const LadspaScan& scan, TransformMemory& memory, QWidget* parent = nullptr);

  // Remembers the choice and its values when the dialog is accepted.
  void done(int result) override;

  const LadspaPluginInfo* plugin() const;
  // The values of the chosen plugin's input controls, by port name.
  std::vector<LadspaControlValue> values() const;
  bool delayReleaseArea() const;

  QListWidget* list() const { return list_; }

 private:
  void showControls();

  const LadspaScan& scan_;
  TransformMemory& memory_;
  QListWidget* list_ = nullptr;
  QWidget* controls_ = nullptr;
  QFormLayout* form_ = nullptr;
  QCheckBox* delayRelease_ = nullptr;
  std::vector<QWidget*> fields_;  // per input control of the chosen plugin
};

}  // namespace davuvi::app
