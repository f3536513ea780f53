/*
 * Program entry point. It sets the application's names, version, window icon and desktop file
 * name, then parses the command line into ProgramOptions. It chooses the MIDI system: the real
 * one, or a capturing one when --capture is given. A Program is built over the prompter, device
 * chooser and chosen MIDI system, then started, run through the Qt event loop and finished inside
 * its own scope. The Program is therefore destroyed before the captured text is written out. A
 * failed start or a failed capture write gives exit status 1; otherwise the event loop's status is
 * returned.
 */
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>

#include "app/shell/DeviceDialog.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MidiSystem.h"
#include "app/shell/Program.h"
#include "app/shell/QtPrompter.h"
#include "platform/DataDirectory.h"

int main(int argc, char** argv) {
  using namespace davuvi::app;
  QApplication application(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Zizivar Applications"));
  QApplication::setApplicationName(QStringLiteral("MIDI Davuvi"));
  // DAVUVI_VERSION must be defined at build time as a string literal, because it goes straight
  // into QStringLiteral.
  QApplication::setApplicationVersion(QStringLiteral(DAVUVI_VERSION));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/midi-davuvi.svg")));
  // Lets the desktop match the windows with the installed menu entry and its icon.
  QApplication::setDesktopFileName(QStringLiteral("midi-davuvi"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("MIDI Davuvi, a MIDI sequencer"));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("file"),
                               QStringLiteral("A MIDI file to load and play at once."));
  const QCommandLineOption capture(
      QStringLiteral("capture"),
      QStringLiteral("Record what is sent to the MIDI output device into FILE instead of "
                     "playing it (written at exit)."),
      QStringLiteral("FILE"));
  const QCommandLineOption quitAfter(
      QStringLiteral("quit-after"),
      QStringLiteral("For scripted runs: close the program SECONDS after the start."),
      QStringLiteral("SECONDS"));
  const QCommandLineOption saveAs(
      QStringLiteral("save-as"),
      QStringLiteral(
          "For scripted runs: save the song to FILE before closing (with --quit-after)."),
      QStringLiteral("FILE"));
  parser.addOptions({capture, quitAfter, saveAs});
  // process() handles --help and --version itself and exits on a parse error, so the values read
  // below come from a valid command line.
  parser.process(application);

  ProgramOptions options;
  options.dataDir = davuvi::DataDirectory();
  // Only the first positional argument is used; any further ones are ignored.
  if (!parser.positionalArguments().isEmpty())
    options.commandLineFile = parser.positionalArguments().first();
  // A missing or unparsable value gives 0.0 and so 0 ms; fractions keep millisecond precision, for
  // example "2.5" becomes 2500.
  options.quitAfterMs = static_cast<int>(parser.value(quitAfter).toDouble() * 1000);
  options.saveAsPath = parser.value(saveAs);
  QtPrompter prompter;
  DeviceDialogChooser chooser;
  SystemMidi systemMidi;
  CaptureMidi captureMidi;
  const bool capturing = parser.isSet(capture);
  // Both MIDI systems are constructed, but only one is handed to Program. The capture object lives
  // in main's scope, so its text can still be read after Program is gone.
  MidiSystem& midi = capturing ? static_cast<MidiSystem&>(captureMidi) : systemMidi;
  int status = 1;
  {
    Program program(options, prompter, chooser, midi);
    // A failed start returns before the event loop runs, skipping both finish() and the capture
    // file.
    if (!program.start()) return 1;
    status = QApplication::exec();
    program.finish();
  }
  if (capturing) {
    const std::string text = captureMidi.text();
    QFile file(parser.value(capture));
    // A short write fails just like a failed open. The resulting status 1 replaces the event
    // loop's status.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()))
      return 1;
  }
  return status;
}
