/*
 * Builds the Edit menu's range dialog and the Split channels options dialog. The range dialog
 * fills From and thru from the initial range as position text. Only when OK passes CheckEditRange
 * does it store the parsed range for range() and close. Otherwise it reports the error through the
 * Prompter and stays open. The split dialog only carries its two check boxes in and out of
 * SplitOptions.
 */
#include "app/shell/EditDialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/Prompter.h"
#include "edit/EventFilter.h"
#include "song/Song.h"

namespace davuvi::app {
namespace {

// The restriction warning blinks at this pace.
constexpr int kBlinkMs = 600;

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A shared OK and Cancel row whose button texts can be replaced, as the range dialog does from
// RangeDialogTexts. The button box is created as a child of dialog, which owns it.
QDialogButtonBox* Buttons(QDialog* dialog, const QString& okText, const QString& cancelText) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(okText);
  buttons->button(QDialogButtonBox::Cancel)->setText(cancelText);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

}  // namespace

EditRangeDialog::EditRangeDialog(const Song& song, const EditRange& initial,
                                 const RangeDialogTexts& texts, bool restricted, Prompter& prompter,
                                 QWidget* parent)
    : QDialog(parent), song_(song), prompter_(prompter), caption_(texts.caption), range_(initial) {
  setWindowTitle(texts.caption);
  auto* explanation = new QLabel(texts.explanation, this);
  explanation->setTextFormat(Qt::PlainText);
  explanation->setWordWrap(true);
  // FormatPosition turns each tick position into the text the user edits. accept parses the text
  // back after trimming surrounding spaces.
  from_ = new QLineEdit(QString::fromStdString(FormatPosition(song, initial.from)), this);
  from_->setObjectName(QStringLiteral("from"));
  thru_ = new QLineEdit(QString::fromStdString(FormatPosition(song, initial.thru)), this);
  thru_->setObjectName(QStringLiteral("thru"));
  auto* fields = new QFormLayout;
  fields->addRow(QStringLiteral("&From"), from_);
  fields->addRow(QStringLiteral("&thru"), thru_);
  // The filter's own dialog comes with a later version; its settings already apply.
  auto* filterButton = new QPushButton(QStringLiteral("Event Filter"), this);
  filterButton->setEnabled(false);
  auto* warning = new QLabel(FromView(kFilterRestrictionWarning), this);
  warning->setObjectName(QStringLiteral("filterWarning"));
  warning->setTextFormat(Qt::PlainText);
  warning->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold"));
  warning->setVisible(restricted);
  if (restricted) {
    auto* blink = new QTimer(this);
    // Toggling enabled switches the label between greyed and normal, so it shows bold red for 600
    // ms, then greyed for 600 ms. Without a restriction the label stays hidden and no timer is
    // made.
    connect(blink, &QTimer::timeout, warning,
            [warning] { warning->setEnabled(!warning->isEnabled()); });
    blink->start(kBlinkMs);
  }
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(explanation);
  layout->addLayout(fields);
  layout->addWidget(filterButton, 0, Qt::AlignLeft);
  layout->addWidget(warning);
  layout->addWidget(Buttons(this, texts.okText, texts.cancelText));
  setMinimumWidth(360);
}

// Overrides OK so the dialog closes only with a valid range. When exec returns Accepted, range()
// therefore holds a checked range.
void EditRangeDialog::accept() {
  const RangeCheck check = CheckEditRange(song_, from_->text().trimmed().toStdString(),
                                          thru_->text().trimmed().toStdString());
  if (!check) {
    const FieldError& error = check.error();
    // An error that has no caption of its own uses the dialog's caption.
    const std::string caption = error.caption.empty() ? caption_.toStdString() : error.caption;
    prompter_.showMessage(error.text, caption, Icon::Exclamation);
    // Focus goes back to the faulty field with its text selected, so typing replaces it. Returning
    // here without calling the base keeps the dialog open.
    QLineEdit* field = error.field == EditField::From ? from_ : thru_;
    field->setFocus();
    field->selectAll();
    return;
  }
  range_ = *check;
  QDialog::accept();
}

SplitChannelsDialog::SplitChannelsDialog(const SplitOptions& defaults, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Split channels into separate tracks"));
  drums_ = new QCheckBox(
      QStringLiteral("Create own track for each drum instrument of a drum set (kit)"), this);
  drums_->setChecked(defaults.drums);
  sfx_ = new QCheckBox(QStringLiteral("XG : Create own track for each SFX instrument of a SFX kit"),
                       this);
  sfx_->setChecked(defaults.sfx);
  // Only an XG song has SFX kits.
  sfx_->setEnabled(defaults.sfx);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(drums_);
  layout->addWidget(sfx_);
  layout->addWidget(Buttons(this, QStringLiteral("OK"), QStringLiteral("Cancel")));
}

SplitOptions SplitChannelsDialog::options() const {
  return SplitOptions{.drums = drums_->isChecked(), .sfx = sfx_->isChecked()};
}

}  // namespace davuvi::app
