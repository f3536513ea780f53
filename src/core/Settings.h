#pragma once
// Every persistent setting of MIDI Davuvi with its default, as a plain struct the core reads.
//
// Sections and keys are the names under which the settings file stores them; each field is named
// like its key where the key is a valid identifier. ForEachSetting() is the one list of
// {section, key, kind, field} that loading, saving and command-line overrides all walk, so a key is
// spelled exactly once.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>

namespace davuvi {

// How a field is kept in the settings file.
enum class SettingKind {
  YesNo,   // bool stored as the text "j" or "n"; any other stored text counts as no
  Flag,    // bool stored as the number 1 or 0 (the event filter's switches and channels)
  Number,  // int stored in decimal
  Text,    // std::string stored as it is
};

inline constexpr int kMidiChannels = 16;
inline constexpr int kMixerElements = 4;  // knob 1, knob 2, knob 3 and the switch of a strip

// Mixer control types per channel: knob 1 pans (5), knob 2 sets expression (6), knob 3 and the
// switch start at type 0.
using MixerTypes = std::array<std::array<int, kMixerElements>, kMidiChannels>;

constexpr MixerTypes DefaultMixerTypes() {
  MixerTypes types{};
  for (auto& channel : types) channel = {5, 6, 0, 0};
  return types;
}

constexpr std::array<bool, kMidiChannels> AllChannels(bool on) {
  std::array<bool, kMidiChannels> channels{};
  channels.fill(on);
  return channels;
}

struct Settings {
  struct Hardware {
    int outputDevice = -1;  // "output-device": -1 asks the user, 7171 runs without MIDI output
    int inputDevice = -1;   // "input-device": -1 asks; the device count means no input
    int poweronmode = 0;    // mode of the sound module after power-on (GM, GS or XG)
    bool operator==(const Hardware&) const = default;
  } hardware;

  struct General {
    bool determine = true;  // work out and send controller positions at the start point
    int detsenddelay = 5;   // ms between those events, 0 to 200
    bool runningstatus = false;
    bool midithru = true;
    bool soundefx = true;
    bool routeyn = false;  // route MIDI IN note-ons beyond the split key to splitchannel
    int splitkey = 64;
    int splitchannel = 2;
    bool shiftfrontyn = false;
    int shiftfrontoct = 0;
    bool shiftbeyondyn = false;
    int shiftbeyondoct = 0;
    bool operator==(const General&) const = default;
  } general;

  struct Audio {
    int earlier = 0;       // ms by which events of sampler channels are played earlier
    bool dxknack = false;  // "n" forces bass notes on the sampler to release for >= 600 ms
    int Headroom = 0;      // 0, 1 or 2 bits of headroom in the sampler's mix
    bool Interpolate = true;
    bool Ruler = true;
    std::string memigrfile;                           // instrument group loaded into the sampler
    std::string lastigrfilepath;                      // folder last used for instrument groups
    std::array<bool, kMidiChannels> samplechannel{};  // "samplechannel0".."samplechannel15"
    std::string Waveoutfilename = "audiostream.wav";
    std::string Waveoutpathname;  // data folder/igr/free
    bool operator==(const Audio&) const = default;
  } audio;

  struct Karaoke {
    int songtexttrack = 1;  // 1 to 256
    bool textaslyric = false;
    bool insertblank = false;
    bool openwindow = true;
    int karaoketakteprozeile = 2;  // measures per text row, 1 to 32
    int versatzms = 0;
    bool operator==(const Karaoke&) const = default;
  } karaoke;

  struct Mixer {
    bool setauto = true;
    bool speedknob = false;
    // [channel][element]; stored as "selectedtype" + char(64 + channel) + digit of the element.
    MixerTypes selectedtype = DefaultMixerTypes();
    bool operator==(const Mixer&) const = default;
  } mixer;

  struct Metronom {
    bool jn = true;  // metronome while recording
    int Instrument = 33;
    bool operator==(const Metronom&) const = default;
  } metronom;

  struct Keyboard {
    int channel = 14;
    int volume = 100;
    int octave = 5;
    bool operator==(const Keyboard&) const = default;
  } keyboard;

  struct Wave {
    int insertmode = 0;
    std::string Directory;  // data folder/igr/free
    bool operator==(const Wave&) const = default;
  } wave;

  struct Midi {
    std::string Directory;  // data folder/midi
    bool operator==(const Midi&) const = default;
  } midi;

  struct DirectX {
    int lastdxfilter = 0;  // transform plugin last chosen in the wave editor
    bool operator==(const DirectX&) const = default;
  } directx;

  struct Eventfilter {
    bool noteon_bool = false;
    bool chprefix_bool = false;
    bool contrch_bool = false;
    bool channelpr_bool = false;
    bool polypress_bool = false;
    bool pitchbend_bool = false;
    bool NRPN_bool = false;
    bool RPN_bool = false;
    bool drumNRPN_bool = false;
    bool waveon_bool = false;
    bool songtext_bool = false;
    bool sysex_bool = false;
    bool progch_bool = false;
    int noteon_from = 0;
    int noteon_to = 127;
    int contrch_from = 0;
    int contrch_to = 30;
    int progch_from = 0;
    int progch_to = 127;
    int polypress_from = 0;
    int polypress_to = 127;
    int NRPN_from = 0;
    int NRPN_to = 8;
    int RPN_from = 0;
    int RPN_to = 1;
    int drumNRPN_from = 0;
    int drumNRPN_to = 9;
    std::array<bool, kMidiChannels> ch = AllChannels(true);  // "ch1".."ch16"
    bool operator==(const Eventfilter&) const = default;
  } eventfilter;

  struct Display {
    // Tool windows open at start-up.
    bool sofort_mixer = true;
    bool soforttime = false;
    bool soforttoolbar = true;
    bool sofortstatusbar = true;
    bool sofortsampler = false;
    bool sofortkeyboard = false;
    bool soforttrackinfo = false;
    int timenormwidth = 300;
    int timenormheight = 110;
    int keyboardnormwidth = 300;
    int keyboardnormheight = 110;
    int fadernormx = 20;
    int fadernormy = 200;
    int faderminx = 610;
    int faderminy = 200;
    int keynormx = 50;
    int keynormy = 150;
    int waveedleft = 2;
    int waveedright = 786;
    int pianoleft = 2;
    int pianoright = 500;
    // The desktop program places these windows by the screen size. Until it has measured the
    // screen they fit a 1024 x 768 one: the wave editor and the piano roll fill the lower half
    // above a 40-pixel panel, the time window (300 wide) sits 10 pixels in from the top right
    // corner, and the sampler window opens at the centre of the screen.
    int waveedtop = 384;
    int waveedbottom = 728;
    int pianotop = 384;
    int pianobottom = 728;
    int timenormx = 714;
    int timenormy = 10;
    int samplernormx = 512;
    int samplernormy = 384;
    int Midiwindowbottom = 0;
    bool operator==(const Display&) const = default;
  } display;

  bool operator==(const Settings&) const = default;
};

// The defaults, with the folders that live in the data folder (instrument groups and MIDI files)
// made from dataDir.
Settings DefaultSettings(const std::filesystem::path& dataDir);

// The stored text of a value. The kind only matters for bool (YesNo gives "j"/"n", Flag "1"/"0").
std::string FormatSetting(SettingKind kind, bool value);
std::string FormatSetting(SettingKind kind, int value);
std::string FormatSetting(SettingKind kind, const std::string& value);

// Reads a stored text into value. Returns false and leaves value alone when the text cannot be
// read for this kind (a number that is not a whole decimal number in range). A YesNo text is always
// readable: "j" is yes, anything else is no.
bool ParseSetting(SettingKind kind, std::string_view text, bool& value);
bool ParseSetting(SettingKind kind, std::string_view text, int& value);
bool ParseSetting(SettingKind kind, std::string_view text, std::string& value);

// Calls visitor(section, key, kind, field) for every setting, section by section in the order the
// settings file lists them. section and key are std::string_view; field is a bool&, int& or
// std::string& into settings (const when settings is const). A key is only valid during its call:
// the numbered keys are built on the fly.
template <class SettingsType, class Visit>
requires std::is_same_v<std::remove_const_t<SettingsType>, Settings>
void ForEachSetting(SettingsType& settings, Visit&& visitor) {
  using K = SettingKind;
  auto visit = [&visitor](std::string_view section, std::string_view key, SettingKind kind,
                          auto& value) { visitor(section, key, kind, value); };
  std::string key;  // numbered keys

  auto& hardware = settings.hardware;
  visit("Hardware", "output-device", K::Number, hardware.outputDevice);
  visit("Hardware", "input-device", K::Number, hardware.inputDevice);
  visit("Hardware", "poweronmode", K::Number, hardware.poweronmode);

  auto& general = settings.general;
  visit("General", "determine", K::YesNo, general.determine);
  visit("General", "detsenddelay", K::Number, general.detsenddelay);
  visit("General", "runningstatus", K::YesNo, general.runningstatus);
  visit("General", "midithru", K::YesNo, general.midithru);
  visit("General", "soundefx", K::YesNo, general.soundefx);
  visit("General", "routeyn", K::YesNo, general.routeyn);
  visit("General", "splitkey", K::Number, general.splitkey);
  visit("General", "splitchannel", K::Number, general.splitchannel);
  visit("General", "shiftfrontyn", K::YesNo, general.shiftfrontyn);
  visit("General", "shiftfrontoct", K::Number, general.shiftfrontoct);
  visit("General", "shiftbeyondyn", K::YesNo, general.shiftbeyondyn);
  visit("General", "shiftbeyondoct", K::Number, general.shiftbeyondoct);

  auto& audio = settings.audio;
  visit("Audio", "earlier", K::Number, audio.earlier);
  visit("Audio", "dxknack", K::YesNo, audio.dxknack);
  visit("Audio", "Headroom", K::Number, audio.Headroom);
  visit("Audio", "Interpolate", K::YesNo, audio.Interpolate);
  visit("Audio", "Ruler", K::YesNo, audio.Ruler);
  visit("Audio", "memigrfile", K::Text, audio.memigrfile);
  visit("Audio", "lastigrfilepath", K::Text, audio.lastigrfilepath);
  for (int channel = 0; channel < kMidiChannels; ++channel) {
    key = "samplechannel" + std::to_string(channel);
    visit("Audio", key, K::YesNo, audio.samplechannel[channel]);
  }
  visit("Audio", "Waveoutfilename", K::Text, audio.Waveoutfilename);
  visit("Audio", "Waveoutpathname", K::Text, audio.Waveoutpathname);

  auto& karaoke = settings.karaoke;
  visit("Karaoke", "songtexttrack", K::Number, karaoke.songtexttrack);
  visit("Karaoke", "textaslyric", K::YesNo, karaoke.textaslyric);
  visit("Karaoke", "insertblank", K::YesNo, karaoke.insertblank);
  visit("Karaoke", "openwindow", K::YesNo, karaoke.openwindow);
  visit("Karaoke", "karaoketakteprozeile", K::Number, karaoke.karaoketakteprozeile);
  visit("Karaoke", "versatzms", K::Number, karaoke.versatzms);

  auto& mixer = settings.mixer;
  visit("Mixer", "setauto", K::YesNo, mixer.setauto);
  visit("Mixer", "speedknob", K::YesNo, mixer.speedknob);
  for (int channel = 0; channel < kMidiChannels; ++channel) {
    for (int element = 0; element < kMixerElements; ++element) {
      // Channel 0 is "@", channel 1 "A" ... channel 15 "O".
      key = "selectedtype";
      key += static_cast<char>(64 + channel);
      key += static_cast<char>('0' + element);
      visit("Mixer", key, K::Number, mixer.selectedtype[channel][element]);
    }
  }

  auto& metronom = settings.metronom;
  visit("Metronom", "jn", K::YesNo, metronom.jn);
  visit("Metronom", "Instrument", K::Number, metronom.Instrument);

  auto& keyboard = settings.keyboard;
  visit("Keyboard", "channel", K::Number, keyboard.channel);
  visit("Keyboard", "volume", K::Number, keyboard.volume);
  visit("Keyboard", "octave", K::Number, keyboard.octave);

  visit("Wave", "insertmode", K::Number, settings.wave.insertmode);
  visit("Wave", "Directory", K::Text, settings.wave.Directory);
  visit("Midi", "Directory", K::Text, settings.midi.Directory);
  visit("DirectX", "lastdxfilter", K::Number, settings.directx.lastdxfilter);

  auto& filter = settings.eventfilter;
  visit("Eventfilter", "noteon_bool", K::Flag, filter.noteon_bool);
  visit("Eventfilter", "chprefix_bool", K::Flag, filter.chprefix_bool);
  visit("Eventfilter", "contrch_bool", K::Flag, filter.contrch_bool);
  visit("Eventfilter", "channelpr_bool", K::Flag, filter.channelpr_bool);
  visit("Eventfilter", "polypress_bool", K::Flag, filter.polypress_bool);
  visit("Eventfilter", "pitchbend_bool", K::Flag, filter.pitchbend_bool);
  visit("Eventfilter", "NRPN_bool", K::Flag, filter.NRPN_bool);
  visit("Eventfilter", "RPN_bool", K::Flag, filter.RPN_bool);
  visit("Eventfilter", "drumNRPN_bool", K::Flag, filter.drumNRPN_bool);
  visit("Eventfilter", "waveon_bool", K::Flag, filter.waveon_bool);
  visit("Eventfilter", "songtext_bool", K::Flag, filter.songtext_bool);
  visit("Eventfilter", "sysex_bool", K::Flag, filter.sysex_bool);
  visit("Eventfilter", "progch_bool", K::Flag, filter.progch_bool);
  visit("Eventfilter", "noteon_from", K::Number, filter.noteon_from);
  visit("Eventfilter", "noteon_to", K::Number, filter.noteon_to);
  visit("Eventfilter", "contrch_from", K::Number, filter.contrch_from);
  visit("Eventfilter", "contrch_to", K::Number, filter.contrch_to);
  visit("Eventfilter", "progch_from", K::Number, filter.progch_from);
  visit("Eventfilter", "progch_to", K::Number, filter.progch_to);
  visit("Eventfilter", "polypress_from", K::Number, filter.polypress_from);
  visit("Eventfilter", "polypress_to", K::Number, filter.polypress_to);
  visit("Eventfilter", "NRPN_from", K::Number, filter.NRPN_from);
  visit("Eventfilter", "NRPN_to", K::Number, filter.NRPN_to);
  visit("Eventfilter", "RPN_from", K::Number, filter.RPN_from);
  visit("Eventfilter", "RPN_to", K::Number, filter.RPN_to);
  visit("Eventfilter", "drumNRPN_from", K::Number, filter.drumNRPN_from);
  visit("Eventfilter", "drumNRPN_to", K::Number, filter.drumNRPN_to);
  for (int channel = 0; channel < kMidiChannels; ++channel) {
    key = "ch" + std::to_string(channel + 1);
    visit("Eventfilter", key, K::Flag, filter.ch[channel]);
  }

  auto& display = settings.display;
  visit("Display", "sofort_mixer", K::YesNo, display.sofort_mixer);
  visit("Display", "soforttime", K::YesNo, display.soforttime);
  visit("Display", "soforttoolbar", K::YesNo, display.soforttoolbar);
  visit("Display", "sofortstatusbar", K::YesNo, display.sofortstatusbar);
  visit("Display", "sofortsampler", K::YesNo, display.sofortsampler);
  visit("Display", "sofortkeyboard", K::YesNo, display.sofortkeyboard);
  visit("Display", "soforttrackinfo", K::YesNo, display.soforttrackinfo);
  visit("Display", "timenormwidth", K::Number, display.timenormwidth);
  visit("Display", "timenormheight", K::Number, display.timenormheight);
  visit("Display", "keyboardnormwidth", K::Number, display.keyboardnormwidth);
  visit("Display", "keyboardnormheight", K::Number, display.keyboardnormheight);
  visit("Display", "fadernormx", K::Number, display.fadernormx);
  visit("Display", "fadernormy", K::Number, display.fadernormy);
  visit("Display", "faderminx", K::Number, display.faderminx);
  visit("Display", "faderminy", K::Number, display.faderminy);
  visit("Display", "keynormx", K::Number, display.keynormx);
  visit("Display", "keynormy", K::Number, display.keynormy);
  visit("Display", "waveedleft", K::Number, display.waveedleft);
  visit("Display", "waveedright", K::Number, display.waveedright);
  visit("Display", "pianoleft", K::Number, display.pianoleft);
  visit("Display", "pianoright", K::Number, display.pianoright);
  visit("Display", "waveedtop", K::Number, display.waveedtop);
  visit("Display", "waveedbottom", K::Number, display.waveedbottom);
  visit("Display", "pianotop", K::Number, display.pianotop);
  visit("Display", "pianobottom", K::Number, display.pianobottom);
  visit("Display", "timenormx", K::Number, display.timenormx);
  visit("Display", "timenormy", K::Number, display.timenormy);
  visit("Display", "samplernormx", K::Number, display.samplernormx);
  visit("Display", "samplernormy", K::Number, display.samplernormy);
  visit("Display", "Midiwindowbottom", K::Number, display.Midiwindowbottom);
}

}  // namespace davuvi
