#pragma once
// The program-wide objects the windows share, made once at start-up and living until exit: the
// settings, the Song, the output path with its monitor, the Virtual Sampler, the player and the
// MIDI devices opened.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <filesystem>
#include <memory>

#include "app/shell/EditSession.h"
#include "app/shell/PlayerBridge.h"
#include "app/waveeditor/TransformMemory.h"
#include "core/Settings.h"
#include "platform/LadspaPlugins.h"
#include "playback/EventOutput.h"
#include "playback/MidiOpenFailure.h"
#include "playback/OutputMonitor.h"
#include "playback/Player.h"
#include "playback/Recording.h"
#include "playback/Sleeper.h"
#include "sampler/CAudioThread.h"
#include "sampler/LiveSampler.h"
#include "sampler/Sampler.h"
#include "song/Song.h"
#include "waveeditor/WaveCopyBuffer.h"
#include "waveeditor/WaveTempFolder.h"

namespace davuvi::app {

class MidiSystem;

class ProgramState {
 public:
  ProgramState(Settings settings, std::filesystem::path dataDir);
  ~ProgramState();
  ProgramState(const ProgramState&) = delete;
  ProgramState& operator=(const ProgramState&) = delete;

  Settings settings;
  const std::filesystem::path dataDir;
  QStringList recentFiles;
  std::unique_ptr<Song> song = std::make_unique<Song>();
  OutputMonitor monitor;
  ThreadSleeper sleeper;
  EventOutput output{monitor, sleeper};
  NoSamplerStatus samplerStatus;
  std::unique_ptr<Sampler> sampler;
  // The sampler's sound output and the live side that plays through it; null while the program
  // runs without sampler sound.
  std::unique_ptr<AudioOutput> soundOutput;
  std::string soundOutputName;  // "jack", "pulse", "alsa"; empty without sampler sound
  std::unique_ptr<CAudioThread> audio;
  std::unique_ptr<LiveSampler> live;
  PlayerBridge bridge;
  std::unique_ptr<Player> player;
  std::unique_ptr<RecordSession> recording;

  // This process's own folder for temporary files, removed at exit.
  QTemporaryDir temporaryFolder;
  // What the wave editor windows share: that folder for their undo files, the copy buffer file
  // in it (made by the start-up) and the plugins found on the system (scanned in the background
  // once the main window shows).
  WaveTempFolder waveTemp{std::filesystem::path(temporaryFolder.path().toStdString())};
  WaveCopyBuffer waveCopyBuffer{SystemWaveFiles(), waveTemp.file(kCopyBufferName)};
  LadspaCatalogue plugins;
  // The undo stack (its files in the temporary folder) and the MIDI clipboard.
  EditSession edit{*song, settings, std::filesystem::path(temporaryFolder.path().toStdString())};
  // The plugin last chosen for Transform (in the settings) and the values used with each.
  TransformMemory waveTransforms{settings.directx.lastdxfilter};

  MidiSystem* midi = nullptr;               // the devices the program chooses from
  std::unique_ptr<MidiOutputPort> midiOut;  // null: no MIDI output device
  std::unique_ptr<MidiInputPort> midiIn;    // null: no MIDI input device
  QString midiOutName;                      // the port's name, or empty
  // Every channel plays on the Virtual Sampler with the bundled GM kit, for this session only:
  // nothing of it reaches the settings.
  bool transientSamplerRouting = false;

  // Gives the output the device just opened (or none), set up as a device fresh from power-on.
  void useMidiOutput(std::unique_ptr<MidiOutputPort> port);
  // Closes the output device and opens the one the settings name again; None when it opened (or
  // the settings name no device).
  MidiOpenError reopenMidiOutput();
  // Opens the Virtual Sampler's sound output, the first of JACK, PulseAudio and ALSA the MIDI
  // system makes that opens, and gives the player the live sampler that plays through it. Before
  // any run. Returns empty, or why the program runs without sampler sound.
  std::string openSoundOutput();
  // The folder of the song open now (the working folder for a song without a file name).
  std::filesystem::path songFolder() const;
  // Before a run: the live sampler finds the song's WaveOn files in the song's folder.
  void prepareSamplerRun();
  // What MIDI input is taken with; read by the input device's thread.
  void updateInputSettings(int cursorTrack);
  // The callback the input device is opened with.
  MidiInputCallback inputCallback();
  // Routes the channels the settings give to the Virtual Sampler (or every channel when routed
  // transiently).
  void applySamplerRouting();

 private:
  std::atomic<std::shared_ptr<const InputSettings>> input_;
};

// The bundled General MIDI kit: in the data folder when installed, else where the build made it.
std::filesystem::path BundledGmKit(const std::filesystem::path& dataDir);

}  // namespace davuvi::app
