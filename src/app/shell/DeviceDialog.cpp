/*
 * Shows the device names in a modal list and turns the chosen row into the index the start-up asks
 * for. Each chooser appends one extra entry after the names, runs a DeviceDialog with exec and
 * reads chosenRow. Cancelling, or having no current row, yields no answer.
 */
#include "app/shell/DeviceDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "playback/MidiPort.h"

namespace davuvi::app {
namespace {

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QStringList Entries(const std::vector<std::string>& names) {
  QStringList entries;
  for (const std::string& name : names) entries << QString::fromStdString(name);
  return entries;
}

}  // namespace

DeviceDialog::DeviceDialog(const QString& title, const QStringList& entries, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(title);
  list_ = new QListWidget(this);
  list_->addItems(entries);
  // The first row starts current, so pressing OK at once returns row 0.
  list_->setCurrentRow(0);
  auto* note = new QLabel(FromView(kReselectNote), this);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addWidget(note);
  layout->addWidget(buttons);
  resize(380, 260);
}

int DeviceDialog::chosenRow() const {
  return list_->currentRow();
}

std::optional<int> DeviceDialogChooser::chooseOutput(const std::vector<std::string>& names) {
  QStringList entries = Entries(names);
  entries << FromView(kNoOutputEntry);
  DeviceDialog dialog(QStringLiteral("MIDI output device"), entries);
  if (dialog.exec() != QDialog::Accepted || dialog.chosenRow() < 0) return std::nullopt;
  const int row = dialog.chosenRow();
  // The appended entry sits at row names.size(). With three devices, rows 0 to 2 are the devices
  // and row 3 becomes kNoMidiOutputIndex.
  return row == static_cast<int>(names.size()) ? kNoMidiOutputIndex : row;
}

std::optional<int> DeviceDialogChooser::chooseInput(const std::vector<std::string>& names) {
  QStringList entries = Entries(names);
  entries << FromView(kPseudoInput);
  DeviceDialog dialog(QStringLiteral("MIDI input device"), entries);
  if (dialog.exec() != QDialog::Accepted || dialog.chosenRow() < 0) return std::nullopt;
  // Unlike output, the appended entry is returned as its plain row, names.size(), so the caller
  // tells it apart from the devices by that index.
  return dialog.chosenRow();
}

}  // namespace davuvi::app
