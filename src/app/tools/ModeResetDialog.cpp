/*
 * Builds a dialog with one button for each of the GM, GS and XG modes. A click sends that mode's
 * reset through the given output and accepts the dialog; Cancel rejects it without sending. The
 * output is captured by reference, so it must outlive the dialog.
 */
#include "app/tools/ModeResetDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "playback/DeviceResets.h"

namespace davuvi::app {

ModeResetDialog::ModeResetDialog(EventOutput& output, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("MIDI mode reset"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(
      new QLabel(QStringLiteral("Send a mode reset to the MIDI output device:"), this));
  const std::pair<const char*, DeviceMode> kButtons[] = {
      {"Send G&M mode enter", DeviceMode::GM},
      {"Send G&S mode reset", DeviceMode::GS},
      {"Send &XG mode reset", DeviceMode::XG},
  };
  for (const auto& [text, mode] : kButtons) {
    auto* button = new QPushButton(QString::fromLatin1(text), this);
    // With autoDefault off, pressing Enter does not fire whichever reset button has focus.
    button->setAutoDefault(false);
    // mode is copied into the lambda because the binding refers to an array that ends with the
    // constructor.
    connect(button, &QPushButton::clicked, this, [this, &output, mode = mode] {
      SendModeReset(output, mode);
      accept();
    });
    layout->addWidget(button);
  }
  auto* cancel = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
  connect(cancel, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(cancel);
}

}  // namespace davuvi::app
