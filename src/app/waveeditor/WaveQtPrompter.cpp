#include "app/waveeditor/WaveQtPrompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

namespace davuvi::app {

namespace {

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QMessageBox::Icon BoxIcon(Icon icon) {
  switch (icon) {
    case Icon::None:
      return QMessageBox::NoIcon;
    case Icon::Information:
      return QMessageBox::Information;
    case Icon::Exclamation:
      return QMessageBox::Warning;
    case Icon::Error:
      return QMessageBox::Critical;
    case Icon::Question:
      return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

// Runs show on the GUI thread and waits for its result.
template <class Show>
auto OnGuiThread(Show&& show) {
  if (QThread::currentThread() == qApp->thread()) return show();
  decltype(show()) result{};
  QMetaObject::invokeMethod(
      qApp, [&] { result = show(); }, Qt::BlockingQueuedConnection);
  return result;
}

}  // namespace

void WaveQtPrompter::showMessage(std::string_view text, std::string_view caption, Icon icon) {
  OnGuiThread([&] {
    QMessageBox box(BoxIcon(icon), ToQString(caption), ToQString(text), QMessageBox::Ok, parent_);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return 0;
  });
}

Answer WaveQtPrompter::ask(std::string_view text, std::string_view caption, Buttons buttons,
                           Icon icon) {
  return OnGuiThread([&] {
    QMessageBox box(BoxIcon(icon), ToQString(caption), ToQString(text), QMessageBox::NoButton,
                    parent_);
    box.setTextFormat(Qt::PlainText);
    QPushButton* yesAll = nullptr;
    switch (buttons) {
      case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
      case Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
      case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
      case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
      case Buttons::RetryCancel:
        box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
        break;
      case Buttons::YesNoAllCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        yesAll = box.addButton(QStringLiteral("Yes, all"), QMessageBox::YesRole);
        break;
    }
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
      default:
        return buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
    }
  });
}

std::optional<std::filesystem::path> WaveQtPrompter::chooseSavePath(
    std::string_view suggestedName) {
  return OnGuiThread([&]() -> std::optional<std::filesystem::path> {
    const QString name =
        QFileDialog::getSaveFileName(parent_, QString(), ToQString(suggestedName),
                                     QStringLiteral("16 bit uncompressed Wave files (*.wav)"));
    if (name.isEmpty()) return std::nullopt;
    return std::filesystem::path(name.toStdString());
  });
}

}  // namespace davuvi::app
