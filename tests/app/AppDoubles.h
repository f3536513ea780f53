#pragma once
// Doubles for the desktop program's tests: a prompter and device dialogs that answer from a
// script, MIDI devices whose output is the capture backend, and a program started in folders of
// its own (settings, state) with them.

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/MainWindow.h"
#include "app/shell/MidiSystem.h"
#include "app/shell/Program.h"
#include "app/shell/QtPrompter.h"
#include "app/shell/StartUp.h"
#include "platform/CaptureMidiBackend.h"
#include "platform/NullAudioBackend.h"
#include "song/Song.h"
#include "song/WriteSong.h"
#include "support/ScriptedPrompter.h"

namespace davuvi::testing {

// A silent output driven in real time (the "none" output inside) that keeps what reaches it:
// the frames rendered and the loudest sample since open. It can refuse to open and go away.
class ListeningOutput final : public AudioOutput, private AudioRenderer {
 public:
  std::string open(AudioRenderer& renderer) override {
    if (!failOpen.empty()) return failOpen;
    ++opens;
    renderer_.store(&renderer);
    frames.store(0);
    loudest.store(0);
    return inner_.open(*this);
  }
  void close() override { inner_.close(); }
  bool isOpen() const override { return inner_.isOpen(); }
  AudioStreamInfo info() const override { return inner_.info(); }
  void beginRun(std::chrono::steady_clock::time_point songZero) override {
    inner_.beginRun(songZero);
  }
  void endRun() override { inner_.endRun(); }
  std::string lostReason() const override {
    std::lock_guard lock(mutex_);
    return lost_;
  }
  void lose(std::string reason) {
    std::lock_guard lock(mutex_);
    lost_ = std::move(reason);
  }

  std::string failOpen;
  int opens = 0;
  std::atomic<std::int64_t> frames{0};
  std::atomic<int> loudest{0};
  // While set, the device asks for no frames: the mixer falls behind.
  std::atomic<bool> stalled{false};

 private:
  void renderAudio(std::span<std::int16_t> out, std::int64_t songFrame) noexcept override {
    while (stalled.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    renderer_.load()->renderAudio(out, songFrame);
    int peak = loudest.load(std::memory_order_relaxed);
    for (const std::int16_t sample : out) peak = std::max(peak, std::abs(int{sample}));
    loudest.store(peak, std::memory_order_relaxed);
    frames.fetch_add(static_cast<std::int64_t>(out.size() / 2), std::memory_order_relaxed);
  }

  NullAudioBackend inner_;
  std::atomic<AudioRenderer*> renderer_{nullptr};
  mutable std::mutex mutex_;
  std::string lost_;
};

class ScriptedWindowPrompter : public app::WindowPrompter {
 public:
  ScriptedPrompter script;
  std::deque<std::filesystem::path> openPaths;

  void showMessage(std::string_view text, std::string_view caption, Icon icon) override {
    script.showMessage(text, caption, icon);
  }
  Answer ask(std::string_view text, std::string_view caption, Buttons buttons, Icon icon) override {
    return script.ask(text, caption, buttons, icon);
  }
  std::optional<std::filesystem::path> chooseSavePath(std::string_view name) override {
    return script.chooseSavePath(name);
  }
  void showNotice(std::string_view text, std::string_view caption) override {
    script.showMessage(text, caption, Icon::Information);
  }
  std::optional<std::filesystem::path> chooseOpenPath(const std::filesystem::path& folder,
                                                      const QString&) override {
    openFolders.push_back(folder);
    if (openPaths.empty()) return std::nullopt;
    auto path = openPaths.front();
    openPaths.pop_front();
    return path;
  }
  std::vector<PromptRecord>& records() { return script.records; }
  std::vector<std::filesystem::path> openFolders;
};

// Answers the device dialogs from a script; nothing scripted is Cancel.
class ScriptedChooser : public app::DeviceChooser {
 public:
  std::deque<std::optional<int>> outputAnswers;
  std::deque<std::optional<int>> inputAnswers;
  std::vector<std::vector<std::string>> outputAsked;
  std::vector<std::vector<std::string>> inputAsked;

  std::optional<int> chooseOutput(const std::vector<std::string>& names) override {
    outputAsked.push_back(names);
    return take(outputAnswers);
  }
  std::optional<int> chooseInput(const std::vector<std::string>& names) override {
    inputAsked.push_back(names);
    return take(inputAnswers);
  }

 private:
  static std::optional<int> take(std::deque<std::optional<int>>& answers) {
    if (answers.empty()) return std::nullopt;
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

class FakeInputPort : public MidiInputPort {
 public:
  std::string name() const override { return "Fake in"; }
};

// Devices by name; an output opens as a capture backend unless its index is in refuse.
class FakeMidi : public app::MidiSystem {
 public:
  std::vector<std::string> outputs;
  std::vector<std::string> inputs;
  std::vector<std::pair<int, MidiOpenError>> refuse;  // index, and the error of its next open
  CaptureMidiBackend* capture = nullptr;              // the output opened last
  int outputOpens = 0;

  std::vector<std::string> outputNames() override { return outputs; }
  std::vector<std::string> inputNames() override { return inputs; }
  MidiOpenResult<MidiOutputPort> openOutput(int index) override {
    ++outputOpens;
    for (auto it = refuse.begin(); it != refuse.end(); ++it) {
      if (it->first != index) continue;
      const MidiOpenError error = it->second;
      refuse.erase(it);
      return MidiOpenResult<MidiOutputPort>::Failure(error, "refused");
    }
    MidiOpenResult<MidiOutputPort> opened;
    auto port = std::make_unique<CaptureMidiBackend>();
    capture = port.get();
    opened.port = std::move(port);
    return opened;
  }
  MidiInputCallback input;  // of the input device opened last: a test plays into it

  MidiOpenResult<MidiInputPort> openInput(int, MidiInputCallback callback) override {
    input = std::move(callback);
    MidiOpenResult<MidiInputPort> opened;
    opened.port = std::make_unique<FakeInputPort>();
    return opened;
  }
  std::string apiDescription() override { return "fake"; }
  // No sound output unless a test asks for one; then every name makes a listening output, which
  // refuses to open with the reason refusals gives for its name.
  bool sound = false;
  std::map<std::string, std::string, std::less<>> soundRefusals;
  std::string waveRefusal;                     // a wave window's output refuses with this
  std::vector<std::string> soundAsked;         // the names the sampler asked for, in turn
  std::vector<ListeningOutput*> soundOutputs;  // the sampler's, made; the program owns them
  std::vector<ListeningOutput*> waveOutputs;   // the wave windows', made
  std::unique_ptr<AudioOutput> makeSoundOutput(std::string_view name, SoundOutputUse use) override {
    if (!sound) return nullptr;
    auto made = std::make_unique<ListeningOutput>();
    if (use == SoundOutputUse::WaveEditor) {
      made->failOpen = waveRefusal;
      waveOutputs.push_back(made.get());
      return made;
    }
    soundAsked.emplace_back(name);
    if (auto refusal = soundRefusals.find(name); refusal != soundRefusals.end())
      made->failOpen = refusal->second;
    soundOutputs.push_back(made.get());
    return made;
  }
};

// A program with its own settings and state folders, fake devices and scripted answers.
struct ProgramRig {
  QTemporaryDir folder;
  ScriptedWindowPrompter prompter;
  ScriptedChooser chooser;
  FakeMidi midi;
  std::unique_ptr<app::Program> program;

  ProgramRig() {
    qputenv("XDG_STATE_HOME", QDir(folder.path()).filePath(QStringLiteral("state")).toUtf8());
  }
  ~ProgramRig() {
    if (program && program->window()) program->window()->hide();
  }
  QString settingsPath() const {
    return QDir(folder.path()).filePath(QStringLiteral("MIDI Davuvi.conf"));
  }
  std::filesystem::path path(const char* name) const {
    return std::filesystem::path(folder.path().toStdString()) / name;
  }
  void writeSettings(const std::string& text) const {
    std::ofstream(settingsPath().toStdString()) << text;
  }
  std::string settingsText() const {
    std::ifstream file(settingsPath().toStdString());
    return std::string(std::istreambuf_iterator<char>(file), {});
  }
  bool start(const QString& commandLineFile = {}) {
    program = std::make_unique<app::Program>(app::ProgramOptions{.settingsPath = settingsPath(),
                                                                 .dataDir = DAVUVI_DATA_DIR,
                                                                 .commandLineFile = commandLineFile,
                                                                 .startUpPicture = false,
                                                                 .quitAfterMs = 0,
                                                                 .saveAsPath = {}},
                                             prompter, chooser, midi);
    return program->start();
  }
  // Ends the program as the user's exit does: the window closes, the settings are written.
  void exit() {
    program->window()->close();
    program->finish();
    program.reset();
  }
};

// A short song: notes on channels 1 and 10 in one 4/4 measure at 600 bpm (a measure lasts 0.4 s).
inline void WriteShortSong(const std::filesystem::path& path) {
  Song song;
  song.InsertTempo(0, 600.0);
  for (std::uint32_t beat = 0; beat < 4; ++beat) {
    song.track(0).insertSorted(MakeChannelEvent(beat * 120, 0x90, 60 + beat, 100, 60));
    song.track(1).insertSorted(MakeChannelEvent(beat * 120, 0x99, 36, 90, 30));
  }
  song.track(0).name = "Piano";
  const std::vector<std::uint8_t> bytes = EncodeSong(song);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Takes the URLs the program asks the desktop to open, instead of a browser.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  explicit UrlCatcher(const QString& scheme) : scheme_(scheme) {
    QDesktopServices::setUrlHandler(scheme, this, "open");
  }
  ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(scheme_); }
  QList<QUrl> opened;

 public slots:
  void open(const QUrl& url) { opened << url; }

 private:
  QString scheme_;
};

// Answers every message box that appears with `answer` (or its first button) and keeps the
// texts, as a user reading them would.
class MessageBoxes {
 public:
  explicit MessageBoxes(QMessageBox::StandardButton answer = QMessageBox::Ok) : answer_(answer) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box == nullptr || !box->isVisible()) continue;
        texts.push_back(box->text().toStdString());
        formats.push_back(box->textFormat());
        QAbstractButton* button = box->button(answer_);
        if (button == nullptr) button = box->buttons().first();
        button->click();
      }
    });
    timer_.start();
  }
  void clear() {
    texts.clear();
    formats.clear();
  }
  std::vector<std::string> texts;
  std::vector<Qt::TextFormat> formats;

 private:
  QMessageBox::StandardButton answer_;
  QTimer timer_;
};

// Saves a screenshot of a widget under the build's screenshot folder.
inline void SaveScreenshot(QWidget& widget, const QString& name) {
  QDir().mkpath(QStringLiteral(DAVUVI_SCREENSHOT_DIR));
  widget.grab().save(QDir(QStringLiteral(DAVUVI_SCREENSHOT_DIR)).filePath(name + ".png"));
}

}  // namespace davuvi::testing
