// The Settings dialog: its eight tabs, the controls a user changes, what takes effect on OK, that
// Cancel changes nothing, and that the changes survive a restart.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include "app/AppDoubles.h"
#include "app/shell/ProgramState.h"
#include "app/shell/SettingsDialog.h"

namespace davuvi::testing {
namespace {

struct SettingsRig : ProgramRig {
  SettingsRig() {
    // The file sets only the two device keys. Output 0 exists among the two offered outputs, so
    // start opens it without a dialog. Input 1 is past the one real input and selects the list's
    // "Pseudo if none installed" entry.
    writeSettings("[Hardware]\noutput-device=0\ninput-device=1\n");
    midi.outputs = {"Synth A", "Synth B"};
    midi.inputs = {"Keys"};
    EXPECT_TRUE(start());
    // Start-up notices are dropped here, so any prompt a test finds afterwards came from the
    // dialog.
    prompter.records().clear();
  }
  app::ProgramState& state() { return *program->state(); }
};

// Controls are looked up by object name. A miss becomes a test failure that carries the name, so a
// renamed control is reported by name.
template <class Widget>
Widget* Find(app::SettingsDialog& dialog, const char* name) {
  auto* widget = dialog.findChild<Widget*>(QLatin1String(name));
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

TEST(SettingsDialog, NoteNamesAndSystemText) {
  // The octave is key / 12 and the note is key % 12. For example 64 is 5 rem 4, giving E5, and 127
  // is 10 rem 7, giving G10.
  const std::pair<int, const char*> cases[] = {
      {0, "C0"}, {1, "C#0"}, {33, "A2"}, {64, "E5"}, {127, "G10"}};
  for (const auto& [key, name] : cases) EXPECT_EQ(app::NoteName(key), QLatin1String(name)) << key;
  const QString system = app::SystemText();
  EXPECT_TRUE(system.startsWith(QStringLiteral("Qt 6."))) << system.toStdString();
  EXPECT_TRUE(system.contains(QSysInfo::kernelVersion())) << system.toStdString();
}

TEST(SettingsDialog, EightTabsShowTheRunningSettings) {
  SettingsRig rig;
  app::SettingsDialog dialog(rig.state(), rig.prompter);
  QStringList titles;
  for (int i = 0; i < dialog.tabs()->count(); ++i) titles << dialog.tabs()->tabText(i);
  EXPECT_EQ(titles, (QStringList{"General", "Karaoke", "Wave editor", "Audio", "Record midi",
                                 "Devices", "Copyright edit", "Mixer"}));
  // Only the Hardware keys were written, so these controls show the values loaded for absent keys.
  EXPECT_TRUE(Find<QCheckBox>(dialog, "determine")->isChecked());
  EXPECT_EQ(Find<QSpinBox>(dialog, "detsenddelay")->value(), 5);
  EXPECT_EQ(Find<QComboBox>(dialog, "splitkey")->currentText(), QStringLiteral("E5"));
  EXPECT_EQ(Find<QComboBox>(dialog, "splitchannel")->currentText(), QStringLiteral("2"));
  EXPECT_TRUE(Find<QCheckBox>(dialog, "dxknack")->isChecked());  // "n": bass notes forced
  EXPECT_EQ(Find<QSpinBox>(dialog, "ticksperquarter")->value(), 120);
  EXPECT_EQ(Find<QLabel>(dialog, "system")->text(), app::SystemText());
  QStringList outputs;
  for (int i = 0; i < Find<QListWidget>(dialog, "outputs")->count(); ++i)
    outputs << Find<QListWidget>(dialog, "outputs")->item(i)->text();
  // The list ends with one entry beyond the real devices, for running without a MIDI output.
  EXPECT_EQ(outputs,
            (QStringList{"Synth A", "Synth B", "No MIDI output device (Virtual Sampler only)"}));
  // Row 0 is the stored output-device=0.
  EXPECT_EQ(Find<QListWidget>(dialog, "outputs")->currentRow(), 0);
  EXPECT_EQ(Find<QListWidget>(dialog, "inputs")->currentItem()->text(),
            QStringLiteral("Pseudo if none installed"));

  // The dialog must be shown before grabs. Each tab is made current in turn and saved under its
  // lower-cased title with spaces as hyphens, e.g. "settings-wave-editor".
  dialog.show();
  for (int i = 0; i < dialog.tabs()->count(); ++i) {
    dialog.tabs()->setCurrentIndex(i);
    SaveScreenshot(dialog, QStringLiteral("settings-") +
                               dialog.tabs()->tabText(i).toLower().replace(' ', '-'));
  }
}

TEST(SettingsDialog, OkAppliesTheChangesAndTheySurviveARestart) {
  SettingsRig rig;
  // The open count is taken after start, so the check below counts only openings caused by OK.
  const int opens = rig.midi.outputOpens;
  {
    // The dialog lives in its own scope, so everything checked below must already have been
    // applied by accept(), not by the dialog's destruction.
    app::SettingsDialog dialog(rig.state(), rig.prompter);
    dialog.show();
    QTest::mouseClick(Find<QCheckBox>(dialog, "runningstatus"), Qt::LeftButton);
    QTest::mouseClick(Find<QCheckBox>(dialog, "dxknack"), Qt::LeftButton);
    // Note names map back to keys: C5 is 5 * 12 + 0 = 60.
    Find<QComboBox>(dialog, "splitkey")->setCurrentText(QStringLiteral("C5"));
    Find<QSpinBox>(dialog, "songtexttrack")->setValue(4);
    Find<QComboBox>(dialog, "headroom")->setCurrentIndex(2);
    Find<QComboBox>(dialog, "poweronmode")->setCurrentIndex(2);
    Find<QPlainTextEdit>(dialog, "copyright")->setPlainText(QStringLiteral("(c) 2026 Someone"));
    // Row 1 is "Synth B", stored as outputDevice 1.
    Find<QListWidget>(dialog, "outputs")->setCurrentRow(1);
    dialog.accept();
  }
  const Settings& settings = rig.state().settings;
  EXPECT_TRUE(settings.general.runningstatus);
  EXPECT_TRUE(settings.audio.dxknack);
  EXPECT_EQ(settings.general.splitkey, 60);
  EXPECT_EQ(settings.karaoke.songtexttrack, 4);
  EXPECT_EQ(settings.audio.Headroom, 2);
  EXPECT_EQ(settings.hardware.poweronmode, 2);
  EXPECT_EQ(settings.hardware.outputDevice, 1);
  EXPECT_EQ(rig.state().song->copyright, "(c) 2026 Someone");
  EXPECT_TRUE(rig.state().song->songModified);
  // The device chosen is opened at once, in the power-on mode chosen.
  EXPECT_EQ(rig.midi.outputOpens, opens + 1);
  EXPECT_EQ(rig.state().output.currentMode(), DeviceMode::XG);

  // A copy is needed because the state is rebuilt by the restart.
  const Settings changed = settings;
  rig.state().song->songModified = false;  // no question at exit
  rig.exit();
  ASSERT_TRUE(rig.start());
  EXPECT_EQ(rig.state().settings, changed);
}

TEST(SettingsDialog, CancelChangesNothing) {
  SettingsRig rig;
  const Settings before = rig.state().settings;
  app::SettingsDialog dialog(rig.state(), rig.prompter);
  // The dialog is never shown. The check only depends on reject() discarding the control values.
  QTest::mouseClick(Find<QCheckBox>(dialog, "determine"), Qt::LeftButton);
  Find<QListWidget>(dialog, "outputs")->setCurrentRow(2);
  dialog.reject();
  EXPECT_EQ(rig.state().settings, before);
  // Row 2 (no device) was chosen but cancelled, so the open output stays open.
  EXPECT_NE(rig.state().midiOut, nullptr);
}

TEST(SettingsDialog, NoOutputDeviceChosenPlaysOnTheBundledKit) {
  SettingsRig rig;
  EXPECT_FALSE(rig.state().transientSamplerRouting);
  app::SettingsDialog dialog(rig.state(), rig.prompter);
  // Row 2 is the extra entry after the two devices. Choosing it stores 7171, closes the output and
  // routes the sampler.
  Find<QListWidget>(dialog, "outputs")->setCurrentRow(2);
  dialog.accept();
  EXPECT_EQ(rig.state().settings.hardware.outputDevice, 7171);
  EXPECT_EQ(rig.state().midiOut, nullptr);
  EXPECT_TRUE(rig.state().transientSamplerRouting);
  // Channel 9 is checked as one of the routed channels.
  EXPECT_TRUE(rig.state().sampler->voices().isRouted(9));
  // The sampler routing belongs to this session only, so no sample channel is switched on in the
  // stored settings.
  EXPECT_EQ(rig.state().settings.audio.samplechannel, (std::array<bool, 16>{}));
}

}  // namespace
}  // namespace davuvi::testing
