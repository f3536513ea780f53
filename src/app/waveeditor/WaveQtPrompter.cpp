/*
 * Carries out the three prompter requests by passing each dialog through OnGuiThread. A call from
 * a worker thread blocks until the GUI thread has shown the box and handed back its answer. A call
 * that is already on the GUI thread shows the box directly.
 */
#include "app/waveeditor/WaveQtPrompter.h"

#include "app/widgets/PlainMessageBox.h"

#include <QApplication>
#include <QFileDialog>
#include <QThread>

namespace davuvi::app {

namespace {

// Runs show on the GUI thread and waits for its result.
template <class Show>
auto OnGuiThread(Show&& show) {
  if (QThread::currentThread() == qApp->thread()) return show();
  // The result type must be default-constructible, because it is filled in on the GUI thread and
  // read here only after the blocking call has returned.
  decltype(show()) result{};
  QMetaObject::invokeMethod(
      qApp, [&] { result = show(); }, Qt::BlockingQueuedConnection);
  return result;
}

}  // namespace

void WaveQtPrompter::showMessage(std::string_view text, std::string_view caption, Icon icon) {
  OnGuiThread([&] {
    ShowPlainMessage(parent_, text, caption, icon);
    // The 0 only gives OnGuiThread a value type to store, since a void result could not be held in
    // its local.
    return 0;
  });
}

Answer WaveQtPrompter::ask(std::string_view text, std::string_view caption, Buttons buttons,
                           Icon icon) {
  return OnGuiThread([&] { return AskPlain(parent_, text, caption, buttons, icon); });
}

std::optional<std::filesystem::path> WaveQtPrompter::chooseSavePath(
    std::string_view suggestedName) {
  return OnGuiThread([&]() -> std::optional<std::filesystem::path> {
    const QString name =
        QFileDialog::getSaveFileName(parent_, QString(), FromView(suggestedName),
                                     QStringLiteral("16 bit uncompressed Wave files (*.wav)"));
    // An empty name means the dialog was cancelled.
    if (name.isEmpty()) return std::nullopt;
    return std::filesystem::path(name.toStdString());
  });
}

}  // namespace davuvi::app
