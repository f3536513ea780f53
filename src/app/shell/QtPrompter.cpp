#include "app/shell/QtPrompter.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace davuvi::app {
namespace {

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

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

}  // namespace

void QtPrompter::showMessage(std::string_view text, std::string_view caption, Icon icon) {
  QMessageBox box(QtIcon(icon), FromView(caption), FromView(text), QMessageBox::Ok, parent_);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

Answer QtPrompter::ask(std::string_view text, std::string_view caption, Buttons buttons,
                       Icon icon) {
  QMessageBox box(QtIcon(icon), FromView(caption), FromView(text), QMessageBox::NoButton, parent_);
  box.setTextFormat(Qt::PlainText);
  QAbstractButton* yesAll = nullptr;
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
      return Answer::Cancel;
  }
}

std::optional<std::filesystem::path> QtPrompter::chooseSavePath(std::string_view suggestedName) {
  QString start = startFolder_ ? startFolder_() : QString();
  if (!suggestedName.empty()) start = QDir(start).filePath(FromView(suggestedName));
  QFileDialog dialog(parent_, QStringLiteral("Save As"), start, QString::fromLatin1(kSaveFilter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("mid"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return std::filesystem::path(dialog.selectedFiles().first().toStdString());
}

}  // namespace davuvi::app

namespace davuvi::app {

void QtPrompter::showNotice(std::string_view text, std::string_view caption) {
  auto* box =
      new QMessageBox(QMessageBox::Information,
                      QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())),
                      QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                      QMessageBox::Ok, parent_);
  box->setTextFormat(Qt::PlainText);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->show();
}

std::optional<std::filesystem::path> QtPrompter::chooseOpenPath(const std::filesystem::path& folder,
                                                                const QString& filter) {
  const QString chosen = QFileDialog::getOpenFileName(
      parent_, QStringLiteral("Open"), QString::fromStdString(folder.string()), filter);
  if (chosen.isEmpty()) return std::nullopt;
  return std::filesystem::path(chosen.toStdString());
}

}  // namespace davuvi::app
