// The settings struct, its key table and the INI file the desktop program shares with us.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "core/Settings.h"
#include "platform/IniSettingsStore.h"

namespace davuvi {
namespace {

namespace fs = std::filesystem;

// The blank inside this folder name checks that paths keep an inner space as it is: the codec
// cases quote a value only for a leading or trailing blank, a comma, a semicolon or an equals
// sign, so the saved Midi folder stays unquoted.
const fs::path kDataDir = "/opt/davuvi data/share";

// A folder of its own for one test, removed afterwards.
class TempDir {
 public:
  // mkdtemp replaces the trailing XXXXXX in the buffer itself, so the string's own writable
  // storage is passed and then holds the created folder's name. Throwing when it fails means no
  // test runs without its folder.
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "davuvi-settings-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  // The error_code form of remove_all reports failure instead of throwing, so a folder that cannot
  // be removed never makes the destructor throw.
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // Copying is deleted so that two objects never own, and later both remove, the same folder.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Reads the whole file in binary mode, so CR LF pairs and other bytes reach the comparison exactly
// as stored. A file that cannot be opened yields an empty string.
std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Binary mode writes "\r\n", a byte order mark and control bytes unchanged, with no newline
// translation. An existing file is truncated first.
void WriteText(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
}

// Each search resumes one character after the last match, so overlapping matches are counted:
// Count("aaa", "aa") is 2.
size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Every setting as "Section/key" -> its stored text.
std::map<std::string, std::string> StoredTexts(const Settings& settings) {
  // Being a map, the result is sorted by name, and a name visited twice keeps only its last text.
  std::map<std::string, std::string> texts;
  // ForEachSetting passes each setting's section, key, kind and field. The fields differ in type
  // (flags, numbers, text), so the lambda takes the field as const auto&.
  ForEachSetting(settings, [&](std::string_view section, std::string_view key, SettingKind kind,
                               const auto& field) {
    // Names are joined as "Section/key", the same form that ApplySettingOverride accepts.
    texts[std::string(section) + "/" + std::string(key)] = FormatSetting(kind, field);
  });
  return texts;
}

// Two settings count as equal when their stored texts match. Both maps come from the same table,
// so at() finds every name of the first in the second. The result follows the map's sorted name
// order.
std::vector<std::string> DifferingKeys(const Settings& a, const Settings& b) {
  const auto textsA = StoredTexts(a);
  const auto textsB = StoredTexts(b);
  std::vector<std::string> differing;
  for (const auto& [name, text] : textsA) {
    if (textsB.at(name) != text) differing.push_back(name);
  }
  return differing;
}

// Channels are spelled as one character counting up from '@' (64), and elements as one digit.
// Channel 0, element 1 gives "selectedtype@1"; channel 15, element 3 gives 64 + 15 = 'O', so
// "selectedtypeO3". An element above 9 would not be one digit.
std::string SelectedTypeKey(int channel, int element) {
  return std::string("selectedtype") + static_cast<char>(64 + channel) +
         static_cast<char>('0' + element);
}

// ---- The struct and its key table -------------------------------------------------------------

TEST(SettingsTest, DefaultsFollowTheSettingsTable) {
  // The folder defaults are built from the data folder given here, which is why the expected paths
  // are joined from kDataDir.
  const auto texts = StoredTexts(DefaultSettings(kDataDir));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Hardware/output-device", "-1"},
      {"Hardware/input-device", "-1"},
      {"Hardware/poweronmode", "0"},
      {"General/determine", "j"},
      {"General/detsenddelay", "5"},
      {"General/runningstatus", "n"},
      {"General/midithru", "j"},
      {"General/splitkey", "64"},
      {"General/splitchannel", "2"},
      {"General/shiftbeyondyn", "n"},
      {"Audio/dxknack", "n"},
      {"Audio/Interpolate", "j"},
      {"Audio/memigrfile", ""},
      {"Audio/samplechannel0", "n"},
      {"Audio/samplechannel15", "n"},
      {"Audio/Waveoutfilename", "audiostream.wav"},
      {"Audio/Waveoutpathname", (kDataDir / "igr" / "free").string()},
      {"Karaoke/songtexttrack", "1"},
      {"Karaoke/textaslyric", "n"},
      {"Karaoke/openwindow", "j"},
      {"Karaoke/karaoketakteprozeile", "2"},
      {"Mixer/setauto", "j"},
      {"Mixer/speedknob", "n"},
      {"Mixer/selectedtype@0", "5"},
      {"Mixer/selectedtype@1", "6"},
      {"Mixer/selectedtypeG2", "0"},
      {"Mixer/selectedtypeO0", "5"},
      {"Mixer/selectedtypeO3", "0"},
      {"Metronom/jn", "j"},
      {"Metronom/Instrument", "33"},
      {"Keyboard/channel", "14"},
      {"Keyboard/volume", "100"},
      {"Keyboard/octave", "5"},
      {"Wave/Directory", (kDataDir / "igr" / "free").string()},
      {"Midi/Directory", (kDataDir / "midi").string()},
      {"DirectX/lastdxfilter", "0"},
      {"Eventfilter/noteon_bool", "0"},
      {"Eventfilter/songtext_bool", "0"},
      {"Eventfilter/contrch_to", "30"},
      {"Eventfilter/NRPN_to", "8"},
      {"Eventfilter/RPN_to", "1"},
      {"Eventfilter/drumNRPN_to", "9"},
      {"Eventfilter/ch1", "1"},
      {"Eventfilter/ch16", "1"},
      {"Display/sofort_mixer", "j"},
      {"Display/soforttime", "n"},
      {"Display/sofortstatusbar", "j"},
      {"Display/soforttrackinfo", "n"},
      {"Display/keyboardnormheight", "110"},
      {"Display/faderminx", "610"},
      {"Display/keynormy", "150"},
      {"Display/waveedright", "786"},
      {"Display/pianoright", "500"},
      {"Display/Midiwindowbottom", "0"},
  };
  // ASSERT_TRUE ends the test before at() is reached for a missing name, because at() would throw.
  for (const auto& [name, text] : expected) {
    ASSERT_TRUE(texts.contains(name)) << name;
    EXPECT_EQ(texts.at(name), text) << name;
  }
  // The folders are joined for this system, never with backslashes.
  EXPECT_EQ(DefaultSettings(kDataDir).midi.Directory, "/opt/davuvi data/share/midi");
}

TEST(SettingsTest, KeyTableListsEveryKeyOnceSectionBySection) {
  // A section is appended only when it differs from the previous one. A section visited again
  // after another one therefore appears twice and fails the order comparison.
  std::vector<std::string> sectionOrder;
  std::set<std::string> names;
  int count = 0;
  const Settings defaults = DefaultSettings(kDataDir);
  ForEachSetting(
      defaults, [&](std::string_view section, std::string_view key, SettingKind, const auto&) {
        ++count;
        // insert() returns false as its second value for a name already seen, which flags a
        // duplicate key.
        EXPECT_TRUE(names.insert(std::string(section) + "/" + std::string(key)).second) << key;
        if (sectionOrder.empty() || sectionOrder.back() != section) {
          sectionOrder.emplace_back(section);
        }
      });
  // 3 + 12 + 25 + 6 + 66 + 2 + 3 + 2 + 1 + 1 + 43 + 30: each section comes once, in this order.
  EXPECT_EQ(count, 194);
  // The expected order is also the order of the sections in the saved file.
  EXPECT_EQ(sectionOrder, (std::vector<std::string>{"Hardware", "General", "Audio", "Karaoke",
                                                    "Mixer", "Metronom", "Keyboard", "Wave", "Midi",
                                                    "DirectX", "Eventfilter", "Display"}));
}

// Fills every mixer slot with a distinct value and flips one element in each of two other arrays,
// so a key tied to the wrong array slot shows up.
TEST(SettingsTest, NumberedKeysMapToTheirArrayElements) {
  Settings settings = DefaultSettings(kDataDir);
  for (int channel = 0; channel < kMidiChannels; ++channel) {
    for (int element = 0; element < kMixerElements; ++element) {
      // channel * 10 + element is distinct for every slot: channel 15, element 3 stores 153, which
      // must then appear under "selectedtypeO3".
      settings.mixer.selectedtype[channel][element] = channel * 10 + element;
    }
  }
  // samplechannel keys count from 0, so index 5 is "samplechannel5". The event filter's ch keys
  // count from 1, so index 0 is "ch1".
  settings.audio.samplechannel[5] = true;
  settings.eventfilter.ch[0] = false;  // MIDI channel 1

  const auto texts = StoredTexts(settings);
  for (int channel = 0; channel < kMidiChannels; ++channel) {
    for (int element = 0; element < kMixerElements; ++element) {
      EXPECT_EQ(texts.at("Mixer/" + SelectedTypeKey(channel, element)),
                std::to_string(channel * 10 + element))
          << channel << "/" << element;
    }
  }
  // The neighbouring keys are checked as well, so a shift of the array by one slot fails.
  EXPECT_EQ(texts.at("Audio/samplechannel5"), "j");
  EXPECT_EQ(texts.at("Audio/samplechannel6"), "n");
  EXPECT_EQ(texts.at("Eventfilter/ch1"), "0");
  EXPECT_EQ(texts.at("Eventfilter/ch2"), "1");
}

// FormatSetting writes YesNo as j/n, Flag as 1/0 and numbers in decimal. ParseSetting reports
// whether it could read the text and changes the field only when it could.
TEST(SettingsTest, StoredTextsOfFlagsAndNumbers) {
  EXPECT_EQ(FormatSetting(SettingKind::YesNo, true), "j");
  EXPECT_EQ(FormatSetting(SettingKind::YesNo, false), "n");
  EXPECT_EQ(FormatSetting(SettingKind::Flag, true), "1");
  EXPECT_EQ(FormatSetting(SettingKind::Flag, false), "0");
  EXPECT_EQ(FormatSetting(SettingKind::Number, -1), "-1");

  // One text read as a flag of the given kind, with the expected result.
  struct BoolCase {
    SettingKind kind;
    std::string text;
    std::optional<bool> value;  // nothing: not readable, the field keeps its value
  };
  const BoolCase boolCases[] = {
      // Only "j" is yes; any other stored text counts as no.
      {SettingKind::YesNo, "j", true},
      {SettingKind::YesNo, "n", false},
      {SettingKind::YesNo, "J", false},
      {SettingKind::YesNo, "ja", false},
      {SettingKind::YesNo, "yes", false},
      {SettingKind::YesNo, "1", false},
      {SettingKind::YesNo, "", false},
      // The event filter's switches are numbers.
      {SettingKind::Flag, "1", true},
      {SettingKind::Flag, "0", false},
      {SettingKind::Flag, "2", true},
      {SettingKind::Flag, "j", std::nullopt},
      {SettingKind::Flag, "", std::nullopt},
  };
  // Each case runs from both start values. A failed read must leave the field at its start, and a
  // successful read must set it whatever it started as. For example, Flag "j" starting at true
  // returns false and stays true. YesNo reads never fail: "" gives false.
  for (const BoolCase& c : boolCases) {
    for (const bool start : {false, true}) {
      bool value = start;
      EXPECT_EQ(ParseSetting(c.kind, c.text, value), c.value.has_value()) << c.text;
      EXPECT_EQ(value, c.value.value_or(start)) << c.text;
    }
  }

  // One text read as a number, with the expected result, if any.
  struct NumberCase {
    std::string text;
    std::optional<int> value;
  };
  // Accepted: one optional sign, then decimal digits only, within int's range. Leading zeros are
  // fine. Blanks, fractions, hex, a lone sign and 2147483648 (INT_MAX + 1) are rejected.
  const NumberCase numberCases[] = {
      {"5", 5},
      {"-1", -1},
      {"+3", 3},
      {"007", 7},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"5x", std::nullopt},
      {" 5", std::nullopt},
      {"1.5", std::nullopt},
      {"0x10", std::nullopt},
      {"2147483648", std::nullopt},
      {"+-1", std::nullopt},
      {"-", std::nullopt},
  };
  // 42 is a start value that no case parses to, so an unchanged 42 shows that the text was
  // rejected.
  for (const NumberCase& c : numberCases) {
    int value = 42;
    EXPECT_EQ(ParseSetting(SettingKind::Number, c.text, value), c.value.has_value()) << c.text;
    EXPECT_EQ(value, c.value.value_or(42)) << c.text;
  }
}

// ---- Codec ------------------------------------------------------------------------------------

TEST(SettingsIniCodecTest, ValuesAreWrittenAsQSettingsWritesThemAndReadBack) {
  // Each pair holds a value and its file text in the QSettings INI format. Values with a comma,
  // semicolon or equals sign, or with a blank at either end, are quoted. Backslashes and double
  // quotes are escaped, control bytes are written as \x hex, and a leading @ is doubled. Non-ASCII
  // UTF-8 passes through.
  const std::pair<std::string, std::string> cases[] = {
      {"audiostream.wav", "audiostream.wav"},
      {"", ""},
      {"/home/u/My Songs", "/home/u/My Songs"},
      {"/home/u/My Songs, old", "\"/home/u/My Songs, old\""},
      {"a;b", "\"a;b\""},
      {"x=y", "\"x=y\""},
      {" lead", "\" lead\""},
      {"trail ", "\"trail \""},
      {" ", "\" \""},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"C:\\dir\\", "C:\\\\dir\\\\"},
      {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
      {"\ttab ", "\"\\ttab \""},
      {"\x01g", "\\x1g"},
      // After a numeric escape, hex digits are escaped too, or they would extend it.
      {"\x01"
       "a1z",
       "\\x1\\x61\\x31z"},
      {std::string("\0"
                   "7",
                   2),
       "\\0\\x37"},
      {"@home", "@@home"},
      {"@@", "@@@"},
      {"Grüße 🎹", "Grüße 🎹"},
  };
  // Each pair is checked both ways, so encoding and decoding stay exact inverses for everything
  // written.
  for (const auto& [value, encoded] : cases) {
    EXPECT_EQ(EncodeIniValue(value), encoded) << value;
    EXPECT_EQ(DecodeIniValue(encoded), value) << encoded;
  }
}

// The reader accepts more than the writer produces: blanks around an unquoted value are trimmed,
// quoted parts keep theirs, and \x hex and backslash-octal escapes are read. A bare \x adds
// nothing, and a backslash before a newline joins the lines. An unquoted comma makes a list, and
// @Invalid() or @ByteArray(...) make non-text values. None of these three can fill a text setting,
// so they decode to nothing.
TEST(SettingsIniCodecTest, ReadsEveryFormQSettingsAccepts) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"  padded \t", "padded"},
      {"\"  kept  \"", "  kept  "},
      {"  \"quoted\"  ", "quoted"},
      {"\"a \" b ", "a b "},  // once quoted, no blank at the end is dropped
      {"tail\\t", "tail\t"},  // an escaped blank at the end is not trimmed
      {"\\x41\\102\\x", "AB"},
      {"\\xe9", "é"},
      {"say \\'hi\\?", "say 'hi?"},
      {"line\\\nnext", "linenext"},
      {"\"a, b\"", "a, b"},
      {"a, b", std::nullopt},  // a list
      {"@@x", "@x"},
      {"@odd", "@odd"},
      {"@Invalid()", std::nullopt},
      {"@ByteArray(abc)", std::nullopt},
  };
  // Only decoding is checked here, because these file texts are not what the writer would produce.
  for (const auto& [encoded, value] : cases) {
    EXPECT_EQ(DecodeIniValue(encoded), value) << encoded;
  }
}

// Letters, digits, '-', '.' and '_' stay as they are. A slash becomes a backslash. Other
// characters up to U+00FF become %XX, and characters above it become %UXXXX. For example, '@' is
// 0x40, giving "selectedtype%400".
TEST(SettingsIniCodecTest, KeysAreEscapedAsQSettingsEscapesThem) {
  const std::pair<std::string, std::string> cases[] = {
      {"output-device", "output-device"},
      {"x.y_Z9", "x.y_Z9"},
      {"selectedtype@0", "selectedtype%400"},
      {"selectedtypeA0", "selectedtypeA0"},
      {"a b", "a%20b"},
      {"a/b", "a\\b"},
      {"ü", "%FC"},
      {"€", "%U20AC"},
  };
  for (const auto& [key, encoded] : cases) {
    EXPECT_EQ(EncodeIniKey(key), encoded) << key;
    EXPECT_EQ(DecodeIniKey(encoded), key) << encoded;
  }
  // A "%" that starts no escape stands for itself.
  EXPECT_EQ(DecodeIniKey("100%"), "100%");
  EXPECT_EQ(DecodeIniKey("%4"), "%4");
  EXPECT_EQ(DecodeIniKey("%zz%U12"), "%zz%U12");
}

// ---- Loading and saving -----------------------------------------------------------------------

TEST(IniSettingsStoreTest, NoFileOrNoKeysGiveTheDefaults) {
  // A missing file, or a missing folder, is not an error: loading gives the defaults.
  TempDir dir;
  const Settings defaults = DefaultSettings(kDataDir);
  EXPECT_TRUE(LoadSettings(dir.path() / "missing.conf", kDataDir) == defaults);
  EXPECT_TRUE(LoadSettings(dir.path() / "no" / "such" / "folder.conf", kDataDir) == defaults);

  WriteText(dir.path() / "empty.conf", "");
  EXPECT_TRUE(LoadSettings(dir.path() / "empty.conf", kDataDir) == defaults);
  // Comments, unknown sections, unknown keys and lines without '=' are skipped without changing
  // any setting.
  WriteText(dir.path() / "other.conf",
            "; only a comment\n[Elsewhere]\nkey=value\nnot a key line\n");
  EXPECT_TRUE(LoadSettings(dir.path() / "other.conf", kDataDir) == defaults);
}

// Changes every one of the 194 settings, saves them, loads them back and expects them all to
// match. It then checks that saving again reproduces the file byte for byte.
TEST(IniSettingsStoreTest, EveryChangedFieldSurvivesSaveAndLoad) {
  TempDir dir;
  const Settings defaults = DefaultSettings(kDataDir);
  // The texts exercise quoting, backslashes, embedded quotes, a leading @, multibyte UTF-8 and
  // control bytes.
  const std::string texts[] = {
      "/home/user/My Songs, old/igr/piano.igr",  // blanks and a comma
      " leading and trailing blanks ",
      "C:\\Songs\\\"quoted\"; a=b",
      "@home/at sign",
      "Grüße/日本語/🎹",
      "tab\there\nnew line\x01"
      "abc",
  };
  Settings changed = defaults;
  int number = 0;
  size_t text = 0;
  // The lambda takes auto& so that it can write each field. if constexpr picks the change by the
  // field's type at compile time.
  ForEachSetting(changed, [&](std::string_view, std::string_view, SettingKind, auto& field) {
    using Field = std::remove_reference_t<decltype(field)>;
    if constexpr (std::is_same_v<Field, bool>) {
      field = !field;
    } else if constexpr (std::is_same_v<Field, int>) {
      ++number;
      // Numbers get distinct values of alternating sign: the 1st gets -2, the 2nd 1002, the 3rd
      // -4.
      field = number % 2 == 0 ? 1000 + number : -1 - number;
    } else {
      // Text fields cycle through the six texts in table order.
      field = texts[text++ % std::size(texts)];
    }
  });
  // The int extremes check that the full range is written and read back.
  changed.karaoke.versatzms = INT_MAX;
  changed.display.Midiwindowbottom = INT_MIN;
  // Makes sure that every key differs from its default, so a key lost on saving cannot pass by
  // being loaded from the default.
  ASSERT_EQ(DifferingKeys(changed, defaults).size(), 194u);

  const fs::path file = dir.path() / "MIDI Davuvi.conf";
  std::string error;
  ASSERT_TRUE(SaveSettings(changed, file, &error)) << error;
  const Settings loaded = LoadSettings(file, kDataDir);
  // Comparing texts first names any mismatching keys. The == comparison then covers the whole
  // struct.
  EXPECT_EQ(DifferingKeys(loaded, changed), std::vector<std::string>{});
  EXPECT_TRUE(loaded == changed);

  // Saving over the file again replaces every key in place.
  const std::string first = ReadText(file);
  ASSERT_TRUE(SaveSettings(loaded, file, &error)) << error;
  // The second save must give the same bytes: existing keys are replaced where they stand, nothing
  // is appended and no line is reordered.
  EXPECT_EQ(ReadText(file), first);
}

TEST(IniSettingsStoreTest, WritesTheLayoutQSettingsWrites) {
  TempDir dir;
  Settings settings = DefaultSettings(kDataDir);
  settings.wave.Directory = "/home/u/My Songs, old";
  const fs::path file = dir.path() / "davuvi.conf";
  ASSERT_TRUE(SaveSettings(settings, file, nullptr));
  const std::string text = ReadText(file);

  // In the QSettings format, [General] holds keys that belong to no group, so a group really named
  // General is written as [%General]. Sections are separated by one blank line.
  EXPECT_TRUE(text.starts_with(
      "[Hardware]\noutput-device=-1\ninput-device=-1\npoweronmode=0\n\n[%General]\ndetermine=j\n"))
      << text;
  EXPECT_EQ(Count(text, "[General]"), 0u);
  // Mixer keys run channel by channel, elements 0 to 3 each, with '@' escaped as %40 and 'A' left
  // as it is.
  EXPECT_NE(text.find("\n[Mixer]\nsetauto=j\nspeedknob=n\nselectedtype%400=5\nselectedtype%401=6\n"
                      "selectedtype%402=0\nselectedtype%403=0\nselectedtypeA0=5\n"),
            std::string::npos)
      << text;
  // Wave also holds insertmode, before Directory. The comma in the folder forces quotes.
  EXPECT_NE(text.find("\n[Wave]\ninsertmode=0\nDirectory=\"/home/u/My Songs, old\"\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n[Midi]\nDirectory=/opt/davuvi data/share/midi\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\nnoteon_bool=0\n"), std::string::npos);
  EXPECT_NE(text.find("\nch16=1\n"), std::string::npos);
  // The file ends with the last Display key and one newline, with no blank line after it.
  EXPECT_TRUE(text.ends_with("\nMidiwindowbottom=0\n"));
}

TEST(IniSettingsStoreTest, ReadsFilesWrittenByQSettingsOrByHand) {
  TempDir dir;
  const fs::path file = dir.path() / "davuvi.conf";
  // The file holds a byte order mark, CR LF line ends, a lower-case section name, a trailing
  // comment, blanks around '=', unreadable values, a key placed in the wrong section and a
  // repeated key.
  WriteText(file,
            "\xEF\xBB\xBF; written by hand\r\n"
            "[general]\r\n"
            "determine=n\r\n"
            "detsenddelay=17\r\n"
            "[Karaoke]\n"
            "  songtexttrack = 12   ; the text track\n"
            "openwindow=ja\n"  // any other text than j counts as no
            "karaoketakteprozeile=abc\n"
            "[Audio]\n"
            "memigrfile=\"/a b/c, d.igr\"\n"
            "lastigrfilepath=@@odd\n"
            "Waveoutfilename=  out.wav  \n"
            "Waveoutpathname=C:\\\\x\\\\y\n"
            "[Wave]\n"
            "Directory=a, b\n"
            "[Midi]\n"
            "Directory=@Invalid()\n"
            "[Mixer]\n"
            "selectedtype%400=9\n"
            "selectedtypeO3=4\n"
            "[Eventfilter]\n"
            "ch16=0\n"
            "noteon_bool=1\n"
            "[Display]\n"
            "output-device=3\n"  // a key of another section
            "[Keyboard]\n"
            "channel=3\n"
            "channel=4\n");
  const Settings defaults = DefaultSettings(kDataDir);
  const Settings loaded = LoadSettings(file, kDataDir);

  EXPECT_FALSE(loaded.general.determine);
  EXPECT_EQ(loaded.general.detsenddelay, 17);
  EXPECT_EQ(loaded.karaoke.songtexttrack, 12);
  EXPECT_FALSE(loaded.karaoke.openwindow);
  EXPECT_EQ(loaded.karaoke.karaoketakteprozeile, 2);  // unreadable: the default
  EXPECT_EQ(loaded.audio.memigrfile, "/a b/c, d.igr");
  EXPECT_EQ(loaded.audio.lastigrfilepath, "@odd");
  EXPECT_EQ(loaded.audio.Waveoutfilename, "out.wav");
  EXPECT_EQ(loaded.audio.Waveoutpathname, "C:\\x\\y");
  // The unquoted comma makes a list, and @Invalid() a non-text value, so both folders keep their
  // defaults.
  EXPECT_EQ(loaded.wave.Directory, defaults.wave.Directory);  // a list is no text
  EXPECT_EQ(loaded.midi.Directory, defaults.midi.Directory);
  EXPECT_EQ(loaded.mixer.selectedtype[0][0], 9);
  EXPECT_EQ(loaded.mixer.selectedtype[15][3], 4);
  EXPECT_FALSE(loaded.eventfilter.ch[15]);
  EXPECT_TRUE(loaded.eventfilter.noteon_bool);
  // output-device under [Display] is not the Hardware key: keys count only in their own section.
  EXPECT_EQ(loaded.hardware.outputDevice, -1);
  EXPECT_EQ(loaded.keyboard.channel, 4);  // the last of repeated keys
  // The 13 are determine, detsenddelay, songtexttrack, openwindow, memigrfile, lastigrfilepath,
  // Waveoutfilename, Waveoutpathname, selectedtype@0, selectedtypeO3, ch16, noteon_bool and
  // channel.
  EXPECT_EQ(DifferingKeys(loaded, defaults).size(), 13u);
}

// For a key present in both sections, [%General] wins: determine is n. A key found only in
// [General] is still read: midithru is n.
TEST(IniSettingsStoreTest, GeneralIsReadFromBothSpellingsPercentGeneralFirst) {
  TempDir dir;
  const fs::path file = dir.path() / "davuvi.conf";
  WriteText(file,
            "[%General]\ndetermine=n\n\n"
            "[General]\ndetermine=j\nmidithru=n\n");
  const Settings loaded = LoadSettings(file, kDataDir);
  EXPECT_FALSE(loaded.general.determine);
  EXPECT_FALSE(loaded.general.midithru);
}

// Found by the settings fuzzer: a section whose name is General in other upper and lower case
// letters is not ours, but was saved under our name, and its keys then replaced our settings.
TEST(IniSettingsStoreTest, SavingKeepsGeneralInOtherCaseApart) {
  // The upper-case section is read neither at loading nor at saving; it must come back unchanged
  // under its own name.
  TempDir dir;
  const fs::path file = dir.path() / "davuvi.conf";
  WriteText(file, "[%General]\ndetsenddelay=7\n\n[%GENERAL]\ndetsenddelay=12\n");
  const Settings settings = LoadSettings(file, kDataDir);
  // The value of 7 shows that only [%General] was read.
  ASSERT_EQ(settings.general.detsenddelay, 7);
  ASSERT_TRUE(SaveSettings(settings, file, nullptr));
  EXPECT_NE(ReadText(file).find("\n[%GENERAL]\ndetsenddelay=12\n"), std::string::npos)
      << ReadText(file);
  EXPECT_EQ(LoadSettings(file, kDataDir).general.detsenddelay, 7);
}

// The file holds foreign keys in our sections, a foreign section, our determine key under plain
// [General] and a repeated key.
TEST(IniSettingsStoreTest, SavingKeepsTheEntriesOfOthers) {
  TempDir dir;
  const fs::path file = dir.path() / "davuvi.conf";
  WriteText(file,
            "[General]\n"
            "geometry=@ByteArray(\\x1\\xd9)\n"
            "determine=n\n"
            "\n"
            "[MainWindow]\n"
            "state=\"a, b\"\n"
            "recent=one, two\n"
            "\n"
            "[Karaoke]\n"
            "songtexttrack=4\n"
            "windowX=10\n"
            "songtexttrack=5\n");
  Settings settings = DefaultSettings(kDataDir);
  settings.karaoke.songtexttrack = 7;
  std::string error;
  ASSERT_TRUE(SaveSettings(settings, file, &error)) << error;

  const std::string text = ReadText(file);
  // Foreign entries keep their place and order. Our determine key is removed from [General],
  // because it is saved in [%General]. The first songtexttrack is replaced in place, and its
  // repeat is dropped.
  EXPECT_TRUE(
      text.starts_with("[General]\ngeometry=@ByteArray(\\x1\\xd9)\n\n[MainWindow]\n"
                       "state=\"a, b\"\nrecent=one, two\n\n[Karaoke]\nsongtexttrack=7\n"
                       "windowX=10\n"))
      << text;
  EXPECT_EQ(Count(text, "songtexttrack="), 1u);
  EXPECT_EQ(Count(text, "determine="), 1u);  // in [%General] only
  EXPECT_TRUE(LoadSettings(file, kDataDir) == settings);
}

// Found by the settings fuzzer: a file that ends inside a value (in quotes, or after a backslash
// that would join the next line to it) swallowed the settings saved after it.
TEST(IniSettingsStoreTest, SavingAfterAValueTheFileEndsInClosesIt) {
  // Each case pairs a file ending inside an unfinished value with that value as it is saved
  // closed.
  const struct {
    std::string value;    // as the file ends
    std::string written;  // as it is saved
  } cases[] = {
      {"\"abc", "\"abc\""},   {"abc\\", "abc"},           {"abc\\\r", "abc"},
      {"\"a;b\\", "\"a;b\""}, {"abc\\\r\n", "abc\\\r\n"},  // a whole escaped line end is kept
  };
  // Each case gets a fresh folder, so no file is carried over from the previous case.
  for (const auto& c : cases) {
    TempDir dir;
    const fs::path file = dir.path() / "davuvi.conf";
    // No newline follows the value, so the file really ends inside it.
    WriteText(file, "[Karaoke]\nforeign=" + c.value);
    Settings settings = DefaultSettings(kDataDir);
    settings.karaoke.songtexttrack = 7;
    ASSERT_TRUE(SaveSettings(settings, file, nullptr));
    const std::string text = ReadText(file);
    // The foreign value is closed and ended with a newline, so our key starts on its own line.
    EXPECT_TRUE(text.starts_with("[Karaoke]\nforeign=" + c.written + "\nsongtexttrack=7\n"))
        << text;
    // Closing the value must not change what it decodes to.
    EXPECT_EQ(DecodeIniValue(c.written), DecodeIniValue(c.value));
    EXPECT_TRUE(LoadSettings(file, kDataDir) == settings) << text;
  }
}

// Found by the settings fuzzer: a key line that begins with a vertical tab or a form feed before
// a "[" was saved without them, as a section line that took the settings after it.
TEST(IniSettingsStoreTest, SavingKeepsAKeyLineFromBecomingASection) {
  TempDir dir;
  const fs::path file = dir.path() / "davuvi.conf";
  // A key line that starts with a vertical tab or form feed before '['.
  WriteText(file, "[Karaoke]\n\v[odd=1\n\f[odder=2\n");
  Settings settings = DefaultSettings(kDataDir);
  settings.karaoke.songtexttrack = 7;
  ASSERT_TRUE(SaveSettings(settings, file, nullptr));
  // The control characters are kept at the start of each line, so neither line reads as a section.
  EXPECT_TRUE(ReadText(file).starts_with("[Karaoke]\n\v[odd=1\n\f[odder=2\nsongtexttrack=7\n"))
      << ReadText(file);
  EXPECT_TRUE(LoadSettings(file, kDataDir) == settings);
}

// Found by the settings fuzzer: a section name holding the UTF-8 form of a UTF-16 surrogate half
// (not a character) was written as that code, read back as U+FFFD, and renamed at every save.
TEST(IniSettingsStoreTest, SavingTwiceGivesTheSameFile) {
  TempDir dir;
  const fs::path file = dir.path() / "davuvi.conf";
  // The section name holds bytes that are not valid UTF-8 text.
  WriteText(file, "[odd\xED\xB7\xB7]\nkey=1\n");
  const Settings settings = DefaultSettings(kDataDir);
  ASSERT_TRUE(SaveSettings(settings, file, nullptr));
  const std::string first = ReadText(file);
  // The bytes are percent-escaped, so the section name reads back the same at the next save.
  EXPECT_TRUE(first.starts_with("[odd%ED%B7%B7]\nkey=1\n")) << first;
  ASSERT_TRUE(SaveSettings(settings, file, nullptr));
  // substr keeps the failure message short.
  EXPECT_TRUE(ReadText(file) == first) << ReadText(file).substr(0, 20);
}

TEST(IniSettingsStoreTest, SavingMakesTheFolderAndReplacesTheFileWhole) {
  TempDir dir;
  // Neither folder exists yet: saving must create them.
  const fs::path file = dir.path() / "Zizivar Applications" / "sub" / "MIDI Davuvi.conf";
  Settings settings = DefaultSettings(kDataDir);
  std::string error;
  ASSERT_TRUE(SaveSettings(settings, file, &error)) << error;

  // The mode is set by hand, so that the second save can show that replacing the file keeps the
  // old file's permissions.
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  settings.metronom.Instrument = 40;
  ASSERT_TRUE(SaveSettings(settings, file, &error)) << error;
  EXPECT_EQ(LoadSettings(file, kDataDir).metronom.Instrument, 40);

  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // 07777 masks off the file type bits, leaving only the permission bits.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // Only the settings file is left in its folder: no temporary files.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

// Saving through a link writes the file it points to and leaves the link itself in place.
TEST(IniSettingsStoreTest, SavingThroughASymbolicLinkWritesItsTarget) {
  TempDir dir;
  const fs::path real = dir.path() / "real.conf";
  const fs::path link = dir.path() / "link.conf";
  WriteText(real, "");
  fs::create_symlink(real, link);
  Settings settings = DefaultSettings(kDataDir);
  settings.keyboard.octave = 3;
  // The data is checked through the real path, so it must have reached the target.
  ASSERT_TRUE(SaveSettings(settings, link, nullptr));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(LoadSettings(real, kDataDir).keyboard.octave, 3);
}

TEST(IniSettingsStoreTest, FailuresAreReportedAndLeaveNothingBehind) {
  TempDir dir;
  const Settings settings = DefaultSettings(kDataDir);

  // The file's place is taken by a folder: the final rename fails.
  const fs::path folder = dir.path() / "taken.conf";
  // The folder holds an entry so that it cannot be removed or replaced by the rename.
  fs::create_directories(folder / "inside");
  std::string error;
  EXPECT_FALSE(SaveSettings(settings, folder, &error));
  // The error message names the path that failed.
  EXPECT_NE(error.find(folder.string()), std::string::npos) << error;
  // taken.conf must be the only entry left in the test folder, so no temporary file remains after
  // the failure.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  EXPECT_TRUE(fs::exists(folder / "inside"));

  // A file stands where the folder should be made.
  WriteText(dir.path() / "plain", "x");
  // Clearing the message makes sure that the search finds text written by this call.
  error.clear();
  EXPECT_FALSE(SaveSettings(settings, dir.path() / "plain" / "davuvi.conf", &error));
  EXPECT_NE(error.find("Cannot create the folder"), std::string::npos) << error;
  // A null error pointer is allowed; the call still reports failure by its result.
  EXPECT_FALSE(SaveSettings(settings, dir.path() / "plain" / "davuvi.conf", nullptr));
}

// Sets or clears an environment variable for one test.
class ScopedEnv {
 public:
  // The old value is copied into a string, because the pointer from getenv may not stay valid
  // after setenv. A null value unsets the variable.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Restores the earlier value, or unsets the variable if it had none.
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Only the pointer is kept, so the name passed in must outlive the object. The callers pass
  // string literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(IniSettingsStoreTest, DefaultPathFollowsXdgConfigHome) {
  struct Case {
    const char* configHome;
    std::string expected;
  };
  // An absolute XDG_CONFIG_HOME is used as it is. An unset, empty or relative one falls back to
  // $HOME/.config.
  const Case cases[] = {
      {"/cfg", "/cfg/Zizivar Applications/MIDI Davuvi.conf"},
      {nullptr, "/home/u/.config/Zizivar Applications/MIDI Davuvi.conf"},
      {"", "/home/u/.config/Zizivar Applications/MIDI Davuvi.conf"},
      {"relative/cfg", "/home/u/.config/Zizivar Applications/MIDI Davuvi.conf"},  // ignored
  };
  // HOME is fixed so that the fallback path is known.
  ScopedEnv home("HOME", "/home/u");
  for (const Case& c : cases) {
    // Declared inside the loop, the variable is restored at the end of each case.
    ScopedEnv configHome("XDG_CONFIG_HOME", c.configHome);
    EXPECT_EQ(DefaultSettingsPath(), fs::path(c.expected)) << (c.configHome ? c.configHome : "-");
  }
}

// ---- Command-line overrides -------------------------------------------------------------------

TEST(SettingsOverrideTest, SetsExactlyTheNamedSetting) {
  struct Case {
    std::string argument;
    std::string name;
    std::string text;
  };
  // The argument is split at its first '=', so a value may hold '=' or be empty. A key may also be
  // given in the file's escaped spelling, %40 for '@'.
  const Case cases[] = {
      {"Karaoke/songtexttrack=3", "Karaoke/songtexttrack", "3"},
      {"General/determine=n", "General/determine", "n"},
      {"Hardware/output-device=7171", "Hardware/output-device", "7171"},
      {"Display/timenormx=-20", "Display/timenormx", "-20"},
      {"Mixer/selectedtype@0=7", "Mixer/selectedtype@0", "7"},
      {"Mixer/selectedtype%401=8", "Mixer/selectedtype@1", "8"},  // as the file spells it
      {"Mixer/selectedtypeO3=2", "Mixer/selectedtypeO3", "2"},
      {"Audio/samplechannel15=j", "Audio/samplechannel15", "j"},
      {"Eventfilter/ch3=0", "Eventfilter/ch3", "0"},
      {"Audio/memigrfile=/a=b/c d.igr", "Audio/memigrfile", "/a=b/c d.igr"},
      {"Wave/Directory=", "Wave/Directory", ""},
  };
  const Settings defaults = DefaultSettings(kDataDir);
  for (const Case& c : cases) {
    Settings settings = defaults;
    std::string error;
    EXPECT_TRUE(ApplySettingOverride(settings, c.argument, &error)) << c.argument << ": " << error;
    // Exactly one setting, the named one, must differ from the defaults.
    EXPECT_EQ(DifferingKeys(settings, defaults), std::vector<std::string>{c.name}) << c.argument;
    EXPECT_EQ(StoredTexts(settings).at(c.name), c.text) << c.argument;
  }
}

TEST(SettingsOverrideTest, RejectsMalformedUnknownAndUnreadableSettings) {
  // Overrides are stricter than file reading. "yes" for a YesNo setting is rejected here, though a
  // file read counts it as no, and Flag 2 is rejected, though a file read counts it as yes. A name
  // matching a key only apart from letter case gets a suggestion.
  const std::pair<std::string, std::string> cases[] = {
      {"Karaoke/songtexttrack", "Expected Section/key=value"},
      {"songtexttrack=3", "Expected Section/key=value"},
      {"/songtexttrack=3", "Expected Section/key=value"},
      {"Karaoke/=3", "Expected Section/key=value"},
      {"Karaoke/nosuch=1", "Unknown setting \"Karaoke/nosuch\""},
      {"Hardware/determine=j", "Unknown setting \"Hardware/determine\""},
      {"karaoke/Songtexttrack=3", "(did you mean \"Karaoke/songtexttrack\"?)"},
      {"General/determine=yes", "General/determine takes j or n, not \"yes\""},
      {"Karaoke/songtexttrack=abc", "Karaoke/songtexttrack takes a whole number, not \"abc\""},
      {"Karaoke/songtexttrack=", "takes a whole number"},
      {"Eventfilter/ch1=2", "Eventfilter/ch1 takes 1 or 0"},
  };
  const Settings defaults = DefaultSettings(kDataDir);
  for (const auto& [argument, message] : cases) {
    Settings settings = defaults;
    std::string error;
    EXPECT_FALSE(ApplySettingOverride(settings, argument, &error)) << argument;
    EXPECT_NE(error.find(message), std::string::npos) << argument << ": " << error;
    // A rejected override must leave every setting unchanged.
    EXPECT_TRUE(settings == defaults) << argument;
    // The same argument fails with a null error pointer, too.
    EXPECT_FALSE(ApplySettingOverride(settings, argument, nullptr)) << argument;
  }
}

}  // namespace
}  // namespace davuvi
