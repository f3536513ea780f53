#pragma once
// The program from start to exit: the settings read, the start-up picture, the devices opened,
// the main window shown with the file of the command line playing; at exit the settings written,
// but only when the start-up ran to its end.

#include <QString>
#include <filesystem>
#include <memory>

#include "app/shell/AppSettingsStore.h"

class QPixmap;
class QSplashScreen;

namespace davuvi::app {

class DeviceChooser;
class MainWindow;
class MidiSystem;
class ProgramState;
class RecoveryFiles;
class WindowPrompter;

struct ProgramOptions {
  QString settingsPath = AppSettingsStore::DefaultPath();
  std::filesystem::path dataDir;
  QString commandLineFile;  // as given on the command line; empty for none
  bool startUpPicture = true;
  // For scripted runs: the song is saved to this path and the program closes this many
  // milliseconds after the start (0: never).
  int quitAfterMs = 0;
  QString saveAsPath;
};

// The start-up picture, drawn crisp at the screen's pixel ratio.
QPixmap StartUpPicture();

inline constexpr std::string_view kScreenTooSmall =
    "This program needs at least 800 x 600 resolution display !";

class Program {
 public:
  Program(ProgramOptions options, WindowPrompter& prompter, DeviceChooser& chooser,
          MidiSystem& midi);
  ~Program();

  // The start-up; false when it ended early (the settings file is then left alone).
  bool start();
  // Writes the settings when the start-up was complete; false when writing failed.
  bool finish();

  MainWindow* window() const { return window_.get(); }
  ProgramState* state() const { return state_.get(); }
  RecoveryFiles* recovery() const { return recovery_.get(); }
  bool startedCompletely() const { return complete_; }

 private:
  ProgramOptions options_;
  WindowPrompter& prompter_;
  DeviceChooser& chooser_;
  MidiSystem& midi_;
  AppSettingsStore store_;
  std::unique_ptr<ProgramState> state_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<RecoveryFiles> recovery_;
  std::unique_ptr<QSplashScreen> splash_;
  bool complete_ = false;
};

}  // namespace davuvi::app
