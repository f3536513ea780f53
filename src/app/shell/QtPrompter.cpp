/*
 * Thin Qt wrappers that show plain-text message boxes and file dialogs over parent_. parent_ may
 * change after construction; Program moves it onto the main window.
 */
#include "app/shell/QtPrompter.h"

#include "app/widgets/PlainMessageBox.h"

#include <QFileDialog>
#include <QMessageBox>

namespace davuvi::app {

void QtPrompter::showMessage(std::string_view text, std::string_view caption, Icon icon) {
  ShowPlainMessage(parent_, text, caption, icon);
}

Answer QtPrompter::ask(std::string_view text, std::string_view caption, Buttons buttons,
                       Icon icon) {
  return AskPlain(parent_, text, caption, buttons, icon);
}

// The folder is asked for on every Save As, and is empty when no callback is set. A suggested name
// is joined to it: "/songs" and "tune.mid" give "/songs/tune.mid".
std::optional<std::filesystem::path> QtPrompter::chooseSavePath(std::string_view suggestedName) {
  QString start = startFolder_ ? startFolder_() : QString();
  if (!suggestedName.empty()) start = QDir(start).filePath(FromView(suggestedName));
  QFileDialog dialog(parent_, QStringLiteral("Save As"), start, QString::fromLatin1(kSaveFilter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // A name typed without a suffix gets ".mid".
  dialog.setDefaultSuffix(QStringLiteral("mid"));
  // A cancel, or an accept with no file, gives nothing.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return std::filesystem::path(dialog.selectedFiles().first().toStdString());
}

}  // namespace davuvi::app

namespace davuvi::app {

void QtPrompter::showNotice(std::string_view text, std::string_view caption) {
  // The box is made on the heap and deletes itself when closed. Because it is non-modal, show()
  // returns at once.
  auto* box = new QMessageBox(QMessageBox::Information, FromView(caption), FromView(text),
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
  // An empty name from the dialog means it was cancelled.
  if (chosen.isEmpty()) return std::nullopt;
  return std::filesystem::path(chosen.toStdString());
}

}  // namespace davuvi::app
