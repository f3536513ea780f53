/*
 * Maps the core's Icon and Buttons choices onto QMessageBox settings and runs modal boxes that
 * show their text as plain text only. ShowPlainMessage and AskPlain both build the box from QtIcon
 * and FromView; AskPlain also uses StandardButtonsOf and then turns the clicked button back into
 * an Answer. Texts arrive as UTF-8 string_views and are converted with their explicit size, so
 * they need no terminating null.
 */
#include "app/widgets/PlainMessageBox.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

namespace davuvi::app {
namespace {

// Icon::None, and any value outside the enum, falls through to NoIcon.
QMessageBox::Icon QtIcon(Icon icon) {
  switch (icon) {
    case Icon::Information:
      return QMessageBox::Information;
    case Icon::Exclamation:
      return QMessageBox::Warning;
    case Icon::Error:
      return QMessageBox::Critical;
    case Icon::Question:
      return QMessageBox::Question;
    case Icon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

// YesNoAllCancel gets the same standard buttons as YesNoCancel, because AskPlain adds its extra
// "Yes, all" button itself. A value outside the enum gets a lone OK.
QMessageBox::StandardButtons StandardButtonsOf(Buttons buttons) {
  switch (buttons) {
    case Buttons::Ok:
      return QMessageBox::Ok;
    case Buttons::OkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNo:
      return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel:
    case Buttons::YesNoAllCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::RetryCancel:
      return QMessageBox::Retry | QMessageBox::Cancel;
  }
  return QMessageBox::Ok;
}

}  // namespace

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void ShowPlainMessage(QWidget* parent, std::string_view text, std::string_view caption, Icon icon) {
  QMessageBox box(QtIcon(icon), FromView(caption), FromView(text), QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

Answer AskPlain(QWidget* parent, std::string_view text, std::string_view caption, Buttons buttons,
                Icon icon) {
  QMessageBox box(QtIcon(icon), FromView(caption), FromView(text), StandardButtonsOf(buttons),
                  parent);
  box.setTextFormat(Qt::PlainText);
  // Stays null unless YesNoAllCancel was asked for. It is compared before the switch because a
  // custom button has no standard button and would otherwise fall into the default case.
  QAbstractButton* yesAll = nullptr;
  if (buttons == Buttons::YesNoAllCancel)
    yesAll = box.addButton(QStringLiteral("Yes, all"), QMessageBox::YesRole);
  box.exec();
  if (yesAll != nullptr && box.clickedButton() == yesAll) return Answer::YesAll;
  switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok:
      return Answer::Ok;
    case QMessageBox::Yes:
      return Answer::Yes;
    case QMessageBox::No:
      return Answer::No;
    case QMessageBox::Retry:
      return Answer::Retry;
    // Cancel, and a box closed without a standard button, land here. An OK-only box then reports
    // Ok and every other box reports Cancel.
    default:
      return buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
  }
}

}  // namespace davuvi::app
