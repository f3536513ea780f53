/*
 * Fills the dialog from a LadspaScan: one list row per plugin, then a form of that plugin's input
 * controls that showControls rebuilds each time the current row changes. Each field starts from
 * the value last stored in the TransformMemory for that plugin, or else from the port's default.
 * values() walks the ports in the same order as showControls and skips output ports the same way,
 * so the n-th entry of fields_ belongs to the n-th input port. On Accept, done() stores the row,
 * the plugin and its values in the memory before the dialog closes. scan_ and memory_ are
 * references, so both must outlive the dialog.
 */
#include "app/waveeditor/TransformDialog.h"

#include <cmath>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace davuvi::app {

TransformDialog::TransformDialog(const LadspaScan& scan, TransformMemory& memory, QWidget* parent)
    : QDialog(parent), scan_(scan), memory_(memory) {
  setWindowTitle(QStringLiteral("Choose Direct X Transformfilter"));
  auto* layout = new QVBoxLayout(this);
  list_ = new QListWidget(this);
  for (const LadspaPluginInfo& plugin : scan.plugins) {
    auto* item = new QListWidgetItem(QString::fromStdString(plugin.name), list_);
    // The tooltip names the library's file and the plugin's label, which tells apart plugins that
    // share a display name.
    item->setToolTip(
        QString::fromStdString(plugin.library.filename().string() + " (" + plugin.label + ")"));
  }
  auto* listLabel = new QLabel(QStringLiteral("&Effects:"), this);
  listLabel->setBuddy(list_);
  layout->addWidget(listLabel);
  layout->addWidget(list_, 1);
  auto* box = new QGroupBox(QStringLiteral("Transformfilter Property Frame"), this);
  form_ = new QFormLayout(box);
  controls_ = box;
  layout->addWidget(box);
  delayRelease_ =
      new QCheckBox(QStringLiteral("Use first mark behind selection as delay release area"), this);
  layout->addWidget(delayRelease_);
  // Each reason the scan gave for a plugin it skipped gets its own plain-text line, so the reasons
  // are not read as markup.
  if (!scan.skipped.empty()) {
    QString skipped = QStringLiteral("Not loaded:");
    for (const std::string& reason : scan.skipped)
      skipped += QStringLiteral("\n") + QString::fromStdString(reason);
    auto* note = new QLabel(skipped, this);
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    layout->addWidget(note);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // This is connected before setCurrentRow below, so choosing the preselected row already builds
  // its form.
  connect(list_, &QListWidget::currentRowChanged, this, &TransformDialog::showControls);
  // With no plugins nothing is selected, and plugin() stays null.
  if (!scan.plugins.empty()) list_->setCurrentRow(memory_.preselected(scan.plugins.size()));
  resize(460, 480);
}

const LadspaPluginInfo* TransformDialog::plugin() const {
  const int row = list_->currentRow();
  // currentRow is -1 when nothing is selected; that case and any row beyond the scan both give
  // null.
  if (row < 0 || static_cast<std::size_t>(row) >= scan_.plugins.size()) return nullptr;
  return &scan_.plugins[static_cast<std::size_t>(row)];
}

void TransformDialog::showControls() {
  while (form_->rowCount() > 0) form_->removeRow(0);
  fields_.clear();
  const LadspaPluginInfo* chosen = plugin();
  if (chosen == nullptr) return;
  // Remembered values are matched by port name, and the last match wins; a port with no remembered
  // value keeps its default.
  const std::vector<LadspaControlValue> used = memory_.values(*chosen);
  for (const LadspaControlPort& port : chosen->controls) {
    if (port.output) continue;
    float value = port.defaultValue;
    for (const LadspaControlValue& last : used)
      if (last.port == port.name) value = last.value;
    QWidget* field = nullptr;
    if (port.toggled) {
      auto* check = new QCheckBox(controls_);
      check->setChecked(value > 0);
      field = check;
    } else {
      auto* spin = new QDoubleSpinBox(controls_);
      // An unbounded side is held to ±1e6, so the spin box still has a finite range.
      const double lower = port.boundedBelow ? port.lower : -1e6;
      const double upper = port.boundedAbove ? port.upper : 1e6;
      spin->setRange(lower, upper);
      spin->setDecimals(port.integer ? 0 : 4);
      // Example: for the range 0..1 the step is 0.01; an unbounded range gives a step of 20000.
      // Integer ports step by 1.
      spin->setSingleStep(port.integer ? 1.0 : std::max((upper - lower) / 100.0, 0.0001));
      // The value is set after the range, so a remembered value outside it gets clamped into the
      // range.
      spin->setValue(value);
      field = spin;
    }
    field->setObjectName(QString::fromStdString(port.name));
    form_->addRow(QString::fromStdString(port.name), field);
    fields_.push_back(field);
  }
}

std::vector<LadspaControlValue> TransformDialog::values() const {
  std::vector<LadspaControlValue> values;
  const LadspaPluginInfo* chosen = plugin();
  if (chosen == nullptr) return values;
  std::size_t field = 0;
  for (const LadspaControlPort& port : chosen->controls) {
    // Output ports have no field, so field only advances on input ports; this matches the order
    // showControls used.
    if (port.output || field >= fields_.size()) continue;
    QWidget* widget = fields_[field++];
    float value = 0;
    if (auto* check = qobject_cast<QCheckBox*>(widget))
      value = check->isChecked() ? 1.0f : 0.0f;
    else if (auto* spin = qobject_cast<QDoubleSpinBox*>(widget))
      value = static_cast<float>(spin->value());
    values.push_back({port.name, value});
  }
  return values;
}

void TransformDialog::done(int result) {
  if (result == QDialog::Accepted) {
    // Cancel, or Accept with no plugin chosen, stores nothing; QDialog::done runs either way.
    if (const LadspaPluginInfo* chosen = plugin())
      memory_.remember(list_->currentRow(), *chosen, values());
  }
  QDialog::done(result);
}

bool TransformDialog::delayReleaseArea() const {
  return delayRelease_->isChecked();
}

}  // namespace davuvi::app
