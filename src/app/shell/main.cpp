#include <QApplication>
#include <QCommandLineParser>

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
  QApplication::setApplicationVersion(QStringLiteral(DAVUVI_VERSION));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/midi-davuvi.svg")));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("MIDI Davuvi, a MIDI sequencer"));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("file"),
                               QStringLiteral("A MIDI file to load and play at once."));
  parser.process(application);

  ProgramOptions options;
  options.dataDir = davuvi::DataDirectory();
  if (!parser.positionalArguments().isEmpty())
    options.commandLineFile = parser.positionalArguments().first();
  QtPrompter prompter;
  DeviceDialogChooser chooser;
  SystemMidi midi;
  Program program(options, prompter, chooser, midi);
  if (!program.start()) return 1;
  const int status = QApplication::exec();
  program.finish();
  return status;
}
