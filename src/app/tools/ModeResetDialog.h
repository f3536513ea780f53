#pragma once
// The "MIDI mode reset" dialog: one button per mode reset; each sends its message and closes.

#include <QDialog>

namespace davuvi {
class EventOutput;
}

namespace davuvi::app {

class ModeResetDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit ModeResetDialog(EventOutput& output, QWidget* parent = nullptr);
};

}  // namespace davuvi::app
