#include "app/shell/SettingsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QSysInfo>
#include <QTabWidget>
#include <QVBoxLayout>
#include <array>

#include "app/shell/MidiSystem.h"
#include "app/shell/ProgramState.h"
#include "app/shell/StartUp.h"
#include "playback/MidiOpenFailure.h"

namespace davuvi::app {
namespace {

// Passes the length explicitly, because a string_view need not end in a null character.
QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A page of the dialog: a form of labelled controls bound to fields of the edited settings.
class Page {
 public:
  // A short-lived builder: the page widget is parented to the dialog, and each connection uses
  // widget_ as its context, so the connections end when the page widget is destroyed. The bound
  // fields are references into the dialog's edited_.
  explicit Page(QWidget* parent) : widget_(new QWidget(parent)), form_(new QFormLayout(widget_)) {
    form_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form_->setRowWrapPolicy(QFormLayout::WrapLongRows);
  }
  QWidget* widget() const { return widget_; }
  QFormLayout* form() const { return form_; }

  // inverted: the box shows the opposite of the stored value.
  QCheckBox* check(const QString& text, bool& field, const char* name, bool inverted = false) {
    auto* box = new QCheckBox(text, widget_);
    box->setObjectName(QLatin1String(name));
    // With inverted false the box shows the stored value; with inverted true a stored true shows
    // unchecked.
    box->setChecked(field != inverted);
    // Writes back through the same mapping in reverse: with inverted true, checking the box stores
    // false.
    QObject::connect(box, &QCheckBox::toggled, widget_,
                     [&field, inverted](bool on) { field = on != inverted; });
    form_->addRow(box);
    return box;
  }
  QSpinBox* spin(const QString& text, int& field, int minimum, int maximum, const char* name) {
    auto* box = new QSpinBox(widget_);
    box->setObjectName(QLatin1String(name));
    box->setRange(minimum, maximum);
    // The value is set before the connection exists, so the clamped value is written to field by
    // hand. A stored value outside the range is therefore corrected in edited_ even if the box is
    // never touched: a stored 500 with range 0 to 200 becomes 200.
    box->setValue(std::clamp(field, minimum, maximum));
    field = box->value();
    QObject::connect(box, &QSpinBox::valueChanged, widget_, [&field](int value) { field = value; });
    form_->addRow(text, box);
    return box;
  }
  QComboBox* combo(const QString& text, int& field, const QStringList& items, const char* name,
                   int offset = 0) {
    auto* box = new QComboBox(widget_);
    box->setObjectName(QLatin1String(name));
    box->addItems(items);
    // offset maps the stored value to an index: a channel stored as 1 to 16 with offset 1 gives
    // index 0 to 15. An out-of-range value shows the nearest item, but field keeps its value until
    // the selection changes.
    box->setCurrentIndex(std::clamp(field - offset, 0, static_cast<int>(items.size()) - 1));
    QObject::connect(box, &QComboBox::currentIndexChanged, widget_,
                     [&field, offset](int index) { field = index + offset; });
    form_->addRow(text, box);
    return box;
  }
  QLineEdit* line(const QString& text, std::string& field, const char* name) {
    // Converts with fromStdString, and on every edit writes the whole text back with toStdString.
    auto* edit = new QLineEdit(QString::fromStdString(field), widget_);
    edit->setObjectName(QLatin1String(name));
    QObject::connect(edit, &QLineEdit::textChanged, widget_,
                     [&field](const QString& value) { field = value.toStdString(); });
    form_->addRow(text, edit);
    return edit;
  }
  // A word-wrapped label that spans the full row, bound to no field.
  void note(const QString& text) {
    auto* label = new QLabel(text, widget_);
    label->setWordWrap(true);
    form_->addRow(label);
  }

 private:
  QWidget* widget_;
  QFormLayout* form_;
};

// Has 128 entries, one per MIDI key, so a combo index over this list equals the key number with
// offset 0.
QStringList NoteNames() {
  QStringList names;
  for (int key = 0; key < 128; ++key) names << NoteName(key);
  return names;
}

// Labels 1 to 16; used with offset 1, so the stored channel is the label's number.
QStringList Channels() {
  QStringList channels;
  for (int channel = 1; channel <= 16; ++channel) channels << QString::number(channel);
  return channels;
}

}  // namespace

// key % 12 picks the name and key / 12 the octave. For key 64, 64 % 12 = 4 gives "E" and 64 / 12 =
// 5 gives "E5"; key 0 gives "C0".
QString NoteName(int key) {
  static constexpr std::array<const char*, 12> kNames = {"C",  "C#", "D",  "D#", "E",  "F",
                                                         "F#", "G",  "G#", "A",  "A#", "B"};
  return QString::fromLatin1(kNames[static_cast<std::size_t>(key % 12)]) +
         QString::number(key / 12);
}

// Uses the Qt runtime version from qVersion, not the version built against.
QString SystemText() {
  return QStringLiteral("Qt %1 on %2 %3 (%4)")
      .arg(QString::fromLatin1(qVersion()), QSysInfo::kernelType(), QSysInfo::kernelVersion(),
           QSysInfo::currentCpuArchitecture());
}

SettingsDialog::SettingsDialog(ProgramState& state, Prompter& prompter, QWidget* parent)
    : QDialog(parent), state_(state), prompter_(prompter), edited_(state.settings) {
  setWindowTitle(QStringLiteral("Settings"));
  tabs_ = new QTabWidget(this);
  tabs_->addTab(generalTab(), QStringLiteral("General"));
  tabs_->addTab(karaokeTab(), QStringLiteral("Karaoke"));
  tabs_->addTab(waveEditorTab(), QStringLiteral("Wave editor"));
  tabs_->addTab(audioTab(), QStringLiteral("Audio"));
  tabs_->addTab(recordTab(), QStringLiteral("Record midi"));
  tabs_->addTab(devicesTab(), QStringLiteral("Devices"));
  tabs_->addTab(copyrightTab(), QStringLiteral("Copyright edit"));
  tabs_->addTab(mixerTab(), QStringLiteral("Mixer"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // Goes to the accept override, which applies the settings before calling QDialog::accept.
  connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addWidget(buttons);
  resize(700, 500);
}

QWidget* SettingsDialog::generalTab() {
  Page page(this);
  Settings::General& general = edited_.general;
  page.check(QStringLiteral("Determine and send controller positions at your startpoint inside "
                            "sequence"),
             general.determine, "determine");
  page.spin(QStringLiteral("Delay between each  MIDI event in ms"), general.detsenddelay, 0, 200,
            "detsenddelay");
  page.check(QStringLiteral("Reduce data flow to MIDI device by 'running status'"),
             general.runningstatus, "runningstatus");
  page.check(QStringLiteral("Sound effects"), general.soundefx, "soundefx");
  // Shows information only; it is selectable for copying and bound to no setting.
  auto* system = new QLabel(SystemText(), page.widget());
  system->setObjectName(QStringLiteral("system"));
  system->setTextInteractionFlags(Qt::TextSelectableByMouse);
  page.form()->addRow(QStringLiteral("System:"), system);
  return page.widget();
}

QWidget* SettingsDialog::karaokeTab() {
  Page page(this);
  Settings::Karaoke& karaoke = edited_.karaoke;
  page.spin(QStringLiteral("Song text track (Song text events containing track)"),
            karaoke.songtexttrack, 1, 256, "songtexttrack");
  page.check(QStringLiteral("Song text event is text instead of lyric"), karaoke.textaslyric,
             "textaslyric");
  page.check(QStringLiteral("Insert missing blank behind each text fragment"), karaoke.insertblank,
             "insertblank");
  page.check(QStringLiteral("Open karaoke window on play if MIDI data contains song text events"),
             karaoke.openwindow, "openwindow");
  page.spin(QStringLiteral("Maximum number of measures in one text row"),
            karaoke.karaoketakteprozeile, 1, 32, "karaoketakteprozeile");
  // Bound to no setting: this is a property of the current Song, read here and written back only
  // in accept. setRange comes first, so an out-of-range value in the Song is clamped into 1 to
  // 99999 on display.
  ticksPerQuarter_ = new QSpinBox(page.widget());
  ticksPerQuarter_->setObjectName(QStringLiteral("ticksperquarter"));
  ticksPerQuarter_->setRange(1, 99999);
  ticksPerQuarter_->setValue(state_.song->ticksPerQuarter);
  page.form()->addRow(QStringLiteral("'Ticks per quarter note' of current MIDI file"),
                      ticksPerQuarter_);
  return page.widget();
}

QWidget* SettingsDialog::waveEditorTab() {
  Page page(this);
  // The ruler flag is stored with the audio settings, although it appears on this tab.
  page.check(QStringLiteral("Work with ruler in wave editor"), edited_.audio.Ruler, "ruler");
  page.combo(QStringLiteral("Insert mode"), edited_.wave.insertmode,
             {QStringLiteral("Insert"), QStringLiteral("Overwrite")}, "insertmode");
  page.line(QStringLiteral("Folder of .wav files"), edited_.wave.Directory, "wavedirectory");
  return page.widget();
}

QWidget* SettingsDialog::audioTab() {
  Page page(this);
  Settings::Audio& audio = edited_.audio;
  page.spin(QStringLiteral("SAMPLER  : Play events earlier if their channel is active at sampler "
                           "(ms)"),
            audio.earlier, 0, 2000, "earlier");
  // This value is stored in the karaoke settings, although it appears on the audio tab.
  page.spin(QStringLiteral("MIDI OUT   : Play all other events earlier if not matching the above "
                           "condition. (ms)"),
            edited_.karaoke.versatzms, 0, 2000, "versatzms");
  // Inverted: checking the box stores dxknack as false.
  page.check(QStringLiteral("Force every bass instrument note to a release time of at least "
                            "600 ms"),
             audio.dxknack, "dxknack", /*inverted=*/true);
  page.combo(QStringLiteral("Headroom"), audio.Headroom,
             {QStringLiteral("No headroom"), QStringLiteral("1 bit headroom"),
              QStringLiteral("2 bit headroom")},
             "headroom");
  page.check(QStringLiteral("Interpolation (consumes more system resources)"), audio.Interpolate,
             "interpolate");
  page.line(QStringLiteral("File name of the sampler's file writer"), audio.Waveoutfilename,
            "waveoutfilename");
  page.line(QStringLiteral("Folder of the sampler's file writer"), audio.Waveoutpathname,
            "waveoutpathname");
  page.note(QStringLiteral("The sampler's options take effect the next time MIDI Davuvi starts."));
  return page.widget();
}

QWidget* SettingsDialog::recordTab() {
  Page page(this);
  Settings::General& general = edited_.general;
  page.check(QStringLiteral("MIDI Thru (echo incoming data)"), general.midithru, "midithru");
  page.check(QStringLiteral("Route MIDI IN Note Ons beyond key"), general.routeyn, "routeyn");
  // The index is the key number, via NoteNames.
  page.combo(QStringLiteral("Split key"), general.splitkey, NoteNames(), "splitkey");
  // Offset 1, so the stored channel is the selected index plus 1.
  page.combo(QStringLiteral("to channel"), general.splitchannel, Channels(), "splitchannel", 1);
  page.check(QStringLiteral("Shift area in front of"), general.shiftfrontyn, "shiftfrontyn");
  page.spin(QStringLiteral("the split key by octaves (+/-)"), general.shiftfrontoct, -10, 10,
            "shiftfrontoct");
  page.check(QStringLiteral("Shift area beyond of"), general.shiftbeyondyn, "shiftbeyondyn");
  page.spin(QStringLiteral("the split key by octaves (+/-)"), general.shiftbeyondoct, -10, 10,
            "shiftbeyondoct");
  page.check(QStringLiteral("Metronome while recording"), edited_.metronom.jn, "metronome");
  page.combo(QStringLiteral("Metronome sound (key on channel 10)"), edited_.metronom.Instrument,
             NoteNames(), "metronomeinstrument");
  return page.widget();
}

QWidget* SettingsDialog::devicesTab() {
  Page page(this);
  // midi may be null; each list then holds only its extra entry.
  MidiSystem* midi = state_.midi;
  const std::vector<std::string> outputNames =
      midi ? midi->outputNames() : std::vector<std::string>{};
  const std::vector<std::string> inputNames =
      midi ? midi->inputNames() : std::vector<std::string>{};
  outputCount_ = static_cast<int>(outputNames.size());
  outputs_ = new QListWidget(page.widget());
  outputs_->setObjectName(QStringLiteral("outputs"));
  for (const std::string& name : outputNames) outputs_->addItem(QString::fromStdString(name));
  // The extra entry sits at row outputCount_, so that row stands for no output device.
  outputs_->addItem(FromView(kNoOutputEntry));
  const int output = edited_.hardware.outputDevice;
  // kNoMidiOutputIndex, a negative value or an index past the devices selects the no-output row.
  // With 3 devices and a stored 5, row 3 is selected.
  outputs_->setCurrentRow(
      output == kNoMidiOutputIndex || output < 0 || output >= outputCount_ ? outputCount_ : output);
  inputs_ = new QListWidget(page.widget());
  inputs_->setObjectName(QStringLiteral("inputs"));
  for (const std::string& name : inputNames) inputs_->addItem(QString::fromStdString(name));
  // The pseudo entry sits at row inputCount, matching the names.size() that chooseInput returns
  // for it.
  inputs_->addItem(FromView(kPseudoInput));
  const int input = edited_.hardware.inputDevice;
  const int inputCount = static_cast<int>(inputNames.size());
  // input == inputCount is valid and selects the pseudo row, so only values above it, or negative
  // ones, fall back to that row.
  inputs_->setCurrentRow(input < 0 || input > inputCount ? inputCount : input);
  page.form()->addRow(QStringLiteral("MIDI output device"), outputs_);
  page.form()->addRow(QStringLiteral("MIDI input device"), inputs_);
  page.combo(QStringLiteral("Power-on mode"), edited_.hardware.poweronmode,
             {QStringLiteral("GM"), QStringLiteral("GS"), QStringLiteral("XG")}, "poweronmode");
  page.note(
      QStringLiteral("If you set the right power-on mode of your device, you can prevent "
                     "MIDI Davuvi from\nswitching your device to that mode, unnecessarily."));
  // The API description exists only when there is a MIDI system.
  if (midi != nullptr)
    page.note(QStringLiteral("MIDI system: ") + QString::fromStdString(midi->apiDescription()));
  return page.widget();
}

QWidget* SettingsDialog::copyrightTab() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(new QLabel(QStringLiteral("Copyright of the current MIDI file:"), page));
  copyright_ = new QPlainTextEdit(QString::fromStdString(state_.song->copyright), page);
  copyright_->setObjectName(QStringLiteral("copyright"));
  layout->addWidget(copyright_);
  return page;
}

QWidget* SettingsDialog::mixerTab() {
  Page page(this);
  page.check(QStringLiteral("Set knob's controller types when loading MIDI file automatically"),
             edited_.mixer.setauto, "setauto");
  page.check(QStringLiteral("Knobs fast turnable"), edited_.mixer.speedknob, "speedknob");
  return page.widget();
}

void SettingsDialog::accept() {
  const int outputRow = outputs_->currentRow();
  // The no-output row, or anything beyond it, is stored as kNoMidiOutputIndex; the other rows are
  // device indices.
  edited_.hardware.outputDevice = outputRow >= outputCount_ ? kNoMidiOutputIndex : outputRow;
  // The row is stored as it is: the last row, equal to the number of devices, is the pseudo input.
  edited_.hardware.inputDevice = inputs_->currentRow();
  // Kept so the device settings can be compared after edited_ replaces them.
  const Settings before = state_.settings;
  state_.settings = edited_;

  Song& song = *state_.song;
  const std::string copyright = copyright_->toPlainText().toStdString();
  if (copyright != song.copyright || ticksPerQuarter_->value() != song.ticksPerQuarter) {
    song.copyright = copyright;
    song.ticksPerQuarter = ticksPerQuarter_->value();
    song.songModified = true;
  }
  {
    // Both output changes are made within one EventOutput::Hold, released at the end of this
    // block.
    EventOutput::Hold hold(state_.output);
    state_.output.setRunningStatus(edited_.general.runningstatus);
    // Clamped to 0 to 2 before the cast, the range of the three combo items GM, GS and XG.
    state_.output.setPowerOnMode(
        static_cast<DeviceMode>(std::clamp(edited_.hardware.poweronmode, 0, 2)));
  }
  // -2 means unchanged. The output is also reopened when only the power-on mode changed: the same
  // device switched from GS to XG is reopened.
  applyDevices(before.hardware.outputDevice != edited_.hardware.outputDevice ||
                       before.hardware.poweronmode != edited_.hardware.poweronmode
                   ? edited_.hardware.outputDevice
                   : -2,
               before.hardware.inputDevice != edited_.hardware.inputDevice
                   ? edited_.hardware.inputDevice
                   : -2);
  // Runs after state_.settings already holds edited_, so it sees the new values.
  state_.updateInputSettings(-1);
  QDialog::accept();
}

// Opens the devices chosen anew; -2 leaves a device as it is.
void SettingsDialog::applyDevices(int output, int input) {
  if (output != -2) {
    // reopenMidiOutput takes no index; it runs only after state_.settings has been replaced.
    const MidiOpenError error = state_.reopenMidiOutput();
    if (error != MidiOpenError::None) {
      prompter_.showMessage(MidiOutputOpenFailureText(error), kMidiOutOpenTitle, Icon::Error);
      // After a failure, the stored choice becomes no output device.
      state_.settings.hardware.outputDevice = kNoMidiOutputIndex;
    }
    // A MIDI device plays the songs from now on; without one the bundled kit does.
    state_.transientSamplerRouting = false;
    // Without an output port, the bundled kit may be loaded and channels routed to the sampler.
    if (state_.midiOut == nullptr) RouteToSamplerOutOfTheBox(state_, prompter_);
    // Runs whether or not a device opened.
    state_.applySamplerRouting();
  }
  // Input changes need a MIDI system; without one the stored choice is kept as edited.
  if (input != -2 && state_.midi != nullptr) {
    // The old port is released first, so choosing the pseudo input, or a failed open, leaves no
    // input open.
    state_.midiIn.reset();
    const int count = static_cast<int>(state_.midi->inputNames().size());
    // An index equal to count is the pseudo input and opens nothing.
    if (input >= 0 && input < count) {
      MidiOpenResult<MidiInputPort> opened = state_.midi->openInput(input, state_.inputCallback());
      if (opened.port) {
        state_.midiIn = std::move(opened.port);
      } else {
        prompter_.showMessage(MidiInputOpenFailureText(opened.error, MidiInputOpenMoment::Settings),
                              kMidiInOpenTitle, Icon::Error);
        // After a failure, the stored choice becomes count, the pseudo input row.
        state_.settings.hardware.inputDevice = count;
      }
    }
  }
}

}  // namespace davuvi::app
