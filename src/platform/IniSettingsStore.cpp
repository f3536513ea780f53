#include "platform/IniSettingsStore.h"

#include "core/AtomicFile.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

// The file is the one the desktop program opens with QSettings, so both sides follow the rules
// QSettings uses for its INI files:
//
// File
//   - "[Name]" starts a section. "[General]" holds keys outside any section; a section really
//     called General is written "[%General]" (in the case of its name: "[%GENERAL]" is another
//     section). Both are read as our General section, the "[%General]" entries winning.
//   - "key=value" lines; a line starting with ";" is a comment, and an unquoted ";" ends a line.
//     A quoted value and a backslash before the line end carry a line on. Blank lines and blanks
//     around keys are ignored; a UTF-8 byte-order mark is skipped. The last of repeated keys wins.
// Keys and section names
//   - A-Z a-z 0-9 _ - . are written as they are, "/" as "\", any other character up to U+00FF as
//     %XX (two upper case hex digits of its code), up to U+FFFF as %UXXXX: "selectedtype@0" is
//     "selectedtype%400". Reading takes UTF-8 as well.
// Values
//   - Written as UTF-8. '"' and '\' get a backslash before them; \a \b \f \n \r \t \v stand for
//     those control characters, other control characters are \x followed by their lower case hex
//     code (and \0 for NUL); after a \x or \0 escape, hex digits are escaped as \x too so that
//     they are not read as part of it.
//   - A value holding ";", "," or "=", or beginning or ending with a blank, is put in double
//     quotes. Reading drops unquoted blanks at both ends and reads \ooo octal escapes too.
//   - An unquoted "," makes the value a list, which is not a readable text here.
//   - A text beginning with "@" is written with a second "@" before it; other "@" forms ending in
//     ")" (@Invalid(), @ByteArray(...), @Variant(...) ...) are QSettings' stored non-text values.

namespace davuvi {

namespace fs = std::filesystem;

namespace {

// ---- UTF-8 -----------------------------------------------------------------------------------

void AppendUtf8(std::string& out, char32_t code) {
  if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;  // a lone surrogate half from an escape
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The code point at text[pos], advancing pos; a byte that does not start a valid sequence is taken
// as the Latin-1 character of the same code. The form of a UTF-16 surrogate half is no character
// (it would be written as U+FFFD), so it counts as invalid.
char32_t NextCodePoint(std::string_view text, size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  int length = lead < 0x80           ? 1
               : (lead >> 5) == 0x6  ? 2
               : (lead >> 4) == 0xE  ? 3
               : (lead >> 3) == 0x1E ? 4
                                     : 0;
  if (length > 1 && pos + static_cast<size_t>(length) <= text.size()) {
    char32_t code = lead & (0x7F >> length);
    bool valid = true;
    for (int i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(text[pos + static_cast<size_t>(i)]);
      valid = valid && (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    if (valid && (code < 0xD800 || code > 0xDFFF)) {
      pos += static_cast<size_t>(length);
      return code;
    }
  }
  ++pos;
  return lead;
}

// ---- Keys and values ------------------------------------------------------------------------

constexpr char kUpperHex[] = "0123456789ABCDEF";

int HexValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

bool IsKeyCharacter(char32_t ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
         ch == '_' || ch == '-' || ch == '.';
}

// Control characters with a letter of their own, and the characters a backslash protects.
constexpr std::pair<char, char> kEscapes[] = {{'\a', 'a'}, {'\b', 'b'}, {'\f', 'f'},
                                              {'\n', 'n'}, {'\r', 'r'}, {'\t', 't'},
                                              {'\v', 'v'}, {'"', '"'},  {'\\', '\\'}};

char EscapeLetter(char ch) {
  for (const auto& [character, letter] : kEscapes) {
    if (character == ch) return letter;
  }
  return 0;
}

char EscapedCharacter(char letter) {
  for (const auto& [character, escapeLetter] : kEscapes) {
    if (escapeLetter == letter) return character;
  }
  return 0;
}

void AppendLowerHex(std::string& out, unsigned value) {
  char digits[8];
  int count = 0;
  do {
    digits[count++] = "0123456789abcdef"[value % 16];
    value /= 16;
  } while (value != 0);
  while (count > 0) out += digits[--count];
}

// Blanks around an unquoted value, and around keys.
bool IsBlank(char ch) {
  return ch == ' ' || ch == '\t';
}

std::string_view Trimmed(std::string_view text) {
  auto isSpace = [](char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// ---- Lines and sections ---------------------------------------------------------------------

// One logical line: its text without the line end, and the position of its first unquoted "=".
struct IniLine {
  std::string_view text;
  size_t equals = std::string_view::npos;
  // A line cut short by the end of the data: a quote left open, or an escape that a line end
  // written after it would join (a backslash alone, or before a carriage return), from here.
  bool openQuote = false;
  size_t openEscape = std::string_view::npos;
};

bool IsLineSpace(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
}

// Reads the next line from data at pos, skipping blank lines and comments.
bool NextIniLine(std::string_view data, size_t& pos, IniLine& line) {
  size_t start = pos;
  while (start < data.size() && IsLineSpace(data[start])) ++start;
  size_t equals = std::string_view::npos;
  size_t openEscape = std::string_view::npos;
  bool inQuotes = false;
  size_t i = start;
  while (i < data.size()) {
    const char ch = data[i++];
    openEscape = std::string_view::npos;
    if (ch == '=') {
      if (!inQuotes && equals == std::string_view::npos) equals = i - 1;
    } else if (ch == '\n' || ch == '\r') {
      if (!inQuotes) {
        --i;
        break;
      }
    } else if (ch == '\\') {
      // The escaped character belongs to the line, even a line end; "\r\n" counts as one.
      openEscape = i - 1;
      if (i < data.size()) {
        const char escaped = data[i++];
        const bool pair = i < data.size() && ((escaped == '\n' && data[i] == '\r') ||
                                              (escaped == '\r' && data[i] == '\n'));
        if (pair) ++i;
        // Only a carriage return at the very end still takes a line feed that follows it.
        if (escaped != '\r' || pair || i < data.size()) openEscape = std::string_view::npos;
      }
    } else if (ch == '"') {
      inQuotes = !inQuotes;
    } else if (ch == ';') {
      if (i == start + 1) {  // a comment line: skip it and go on with the next line
        while (i < data.size() && data[i] != '\n' && data[i] != '\r') ++i;
        while (i < data.size() && IsLineSpace(data[i])) ++i;
        start = i;
      } else if (!inQuotes) {  // the rest of the line is a comment, read as the next "line"
        --i;
        break;
      }
    }
  }
  pos = i;
  line.text = data.substr(start, i - start);
  line.equals = equals == std::string_view::npos ? equals : equals - start;
  line.openQuote = inQuotes;
  line.openEscape = openEscape == std::string_view::npos ? openEscape : openEscape - start;
  return !line.text.empty();
}

struct IniEntry {
  std::string key;       // decoded
  std::string rawKey;    // as written in the file
  std::string rawValue;  // as written in the file, everything after the "="
};

// A section; the keys outside any section ("[General]" in the file) have the name "".
struct IniSection {
  std::string name;
  std::vector<IniEntry> entries;
};

constexpr std::string_view kTopLevel = "";
constexpr std::string_view kGeneral = "General";

std::vector<IniSection> ParseIni(std::string_view data) {
  if (data.starts_with("\xEF\xBB\xBF")) data.remove_prefix(3);
  std::vector<IniSection> sections(1);  // the keys outside any section come first
  size_t current = 0;
  size_t pos = 0;
  IniLine line;
  while (NextIniLine(data, pos, line)) {
    if (line.text.front() == '[') {
      const size_t close = line.text.find(']');
      const std::string_view header =
          Trimmed(line.text.substr(1, close == std::string_view::npos ? close : close - 1));
      std::string name;
      if (EqualsIgnoringCase(header, "general")) {
        name = kTopLevel;
      } else if (EqualsIgnoringCase(header, "%general")) {
        name = header.substr(1);
      } else {
        name = DecodeIniKey(header);
      }
      current = 0;
      while (current < sections.size() && sections[current].name != name) ++current;
      if (current == sections.size()) sections.push_back(IniSection{name, {}});
      continue;
    }
    if (line.equals == std::string_view::npos) continue;  // not a key line
    const std::string_view keyText = line.text.substr(0, line.equals);
    const std::string_view key = Trimmed(keyText);
    // As written, the key keeps what its line begins with: a vertical tab or form feed before a
    // "[" is all that keeps the line from being read as a section.
    const std::string_view rawKey =
        keyText.substr(0, static_cast<size_t>(key.data() + key.size() - keyText.data()));
    // A value the end of the file cut short is closed where the file ended, which reads the same,
    // so that the lines written after it when the file is saved stay lines of their own.
    std::string rawValue(line.text.substr(line.equals + 1, line.openEscape - line.equals - 1));
    if (line.openQuote) rawValue += '"';
    sections[current].entries.push_back(
        IniEntry{DecodeIniKey(key), std::string(rawKey), std::move(rawValue)});
  }
  return sections;
}

std::string SectionHeader(std::string_view name) {
  if (name.empty()) return "[General]";
  // Read back with the case it has: "[%GENERAL]" is another program's section, not ours.
  if (EqualsIgnoringCase(name, kGeneral)) return "[%" + std::string(name) + "]";
  return "[" + EncodeIniKey(name) + "]";
}

std::string FormatIni(const std::vector<IniSection>& sections) {
  std::string out;
  for (const IniSection& section : sections) {
    if (section.entries.empty()) continue;
    if (!out.empty()) out += '\n';
    out += SectionHeader(section.name);
    out += '\n';
    for (const IniEntry& entry : section.entries) {
      out += entry.rawKey;
      out += '=';
      out += entry.rawValue;
      out += '\n';
    }
  }
  return out;
}

// ---- Files ----------------------------------------------------------------------------------

enum class ReadResult { Ok, Missing, Failed };

ReadResult ReadFile(const fs::path& file, std::string& contents, std::string& reason) {
  std::error_code ec;
  if (!fs::exists(file, ec)) {
    if (!ec) return ReadResult::Missing;
    reason = ec.message();
    return ReadResult::Failed;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    reason = std::strerror(errno);
    return ReadResult::Failed;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) {
    reason = "read error";
    return ReadResult::Failed;
  }
  contents = std::move(buffer).str();
  return ReadResult::Ok;
}

std::string Quoted(const fs::path& path) {
  return "\"" + path.string() + "\"";
}

bool SetError(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
  return false;
}

}  // namespace

// ---- Codec ----------------------------------------------------------------------------------

std::string EncodeIniKey(std::string_view key) {
  std::string out;
  size_t pos = 0;
  while (pos < key.size()) {
    const char32_t ch = NextCodePoint(key, pos);
    if (ch == '/') {
      out += '\\';
    } else if (IsKeyCharacter(ch)) {
      out += static_cast<char>(ch);
    } else if (ch <= 0xFF) {
      out += '%';
      out += kUpperHex[ch / 16];
      out += kUpperHex[ch % 16];
    } else if (ch <= 0xFFFF) {
      out += "%U";
      for (int shift = 12; shift >= 0; shift -= 4) out += kUpperHex[(ch >> shift) & 0xF];
    } else {
      AppendUtf8(out, ch);  // read back as it is, like any UTF-8 in a key
    }
  }
  return out;
}

std::string DecodeIniKey(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const char ch = text[i];
    if (ch == '\\') {
      out += '/';
      ++i;
      continue;
    }
    if (ch != '%' || i + 1 == text.size()) {
      out += ch;
      ++i;
      continue;
    }
    const bool wide = text[i + 1] == 'U';
    const size_t first = wide ? i + 2 : i + 1;
    const size_t digits = wide ? 4 : 2;
    char32_t code = 0;
    bool valid = first + digits <= text.size();
    for (size_t d = 0; valid && d < digits; ++d) {
      const int value = HexValue(text[first + d]);
      valid = value >= 0;
      code = code * 16 + static_cast<char32_t>(value);
    }
    if (!valid) {  // a "%" that starts no escape stands for itself
      out += '%';
      ++i;
      continue;
    }
    AppendUtf8(out, code);
    i = first + digits;
  }
  return out;
}

std::string EncodeIniValue(std::string_view value) {
  std::string out;
  if (value.starts_with('@')) out += '@';
  bool needsQuotes = false;
  bool escapeHexDigits = false;  // after \x.. or \0 a hex digit would be read as part of it
  for (const char ch : value) {
    if (ch == ';' || ch == ',' || ch == '=') needsQuotes = true;
    if (escapeHexDigits && HexValue(ch) >= 0) {
      out += "\\x";
      AppendLowerHex(out, static_cast<unsigned char>(ch));
      continue;
    }
    escapeHexDigits = false;
    if (ch == '\0') {
      out += "\\0";
      escapeHexDigits = true;
    } else if (const char letter = EscapeLetter(ch); letter != 0) {
      out += '\\';
      out += letter;
    } else if (static_cast<unsigned char>(ch) <= 0x1F) {
      out += "\\x";
      AppendLowerHex(out, static_cast<unsigned char>(ch));
      escapeHexDigits = true;
    } else {
      out += ch;  // printable ASCII and the bytes of UTF-8 sequences
    }
  }
  if (needsQuotes || (!out.empty() && (out.front() == ' ' || out.back() == ' '))) {
    out = '"' + out + '"';
  }
  return out;
}

std::optional<std::string> DecodeIniValue(std::string_view text) {
  std::string out;
  bool inQuotes = false;
  bool quoted = false;  // the value had quotes: its blanks are kept
  size_t keepFrom = 0;  // unquoted trailing blanks are dropped back to here, not further
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && IsBlank(text[i])) ++i;
    keepFrom = out.size();
  };
  // A numeric escape: the following digits of its base, as one UTF-16 code unit.
  auto numericEscape = [&](unsigned value, unsigned base) {
    while (i < text.size()) {
      const int digit = HexValue(text[i]);
      if (digit < 0 || static_cast<unsigned>(digit) >= base) break;
      value = (value * base + static_cast<unsigned>(digit)) & 0xFFFF;
      ++i;
    }
    AppendUtf8(out, value);
    keepFrom = out.size();
  };

  skipBlanks();
  while (i < text.size()) {
    const char ch = text[i];
    if (ch == '\\') {
      if (++i >= text.size()) break;
      const char escaped = text[i++];
      if (const char escapedCharacter = EscapedCharacter(escaped); escapedCharacter != 0) {
        out += escapedCharacter;
      } else if (escaped == '?' || escaped == '\'') {
        out += escaped;
      } else if (escaped == 'x') {
        if (i < text.size() && HexValue(text[i]) >= 0) numericEscape(0, 16);
      } else if (escaped >= '0' && escaped <= '7') {
        numericEscape(static_cast<unsigned>(escaped - '0'), 8);
      } else if (escaped == '\n' || escaped == '\r') {  // a continued line
        if (i < text.size() && (text[i] == '\n' || text[i] == '\r') && text[i] != escaped) ++i;
      }  // any other escaped character is dropped
      keepFrom = out.size();
    } else if (ch == '"') {
      ++i;
      quoted = true;
      inQuotes = !inQuotes;
      if (!inQuotes) skipBlanks();
    } else if (ch == ',' && !inQuotes) {
      return std::nullopt;  // a list
    } else {
      out += ch;
      ++i;
    }
  }
  if (!quoted) {
    size_t end = out.size();
    while (end > keepFrom && IsBlank(out[end - 1])) --end;
    out.resize(end);
  }

  if (out.starts_with('@')) {
    if (out.starts_with("@@")) return out.substr(1);
    if (out.ends_with(')')) {
      for (std::string_view stored :
           {"@Invalid(", "@ByteArray(", "@Variant(", "@DateTime(", "@Rect(", "@Size(", "@Point("}) {
        if (out.starts_with(stored)) return std::nullopt;
      }
    }
  }
  return out;
}

// ---- Settings file --------------------------------------------------------------------------

fs::path DefaultSettingsPath() {
  fs::path base;
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  if (configHome != nullptr && configHome[0] == '/') {
    base = configHome;
  } else {
    std::string home;
    if (const char* env = std::getenv("HOME"); env != nullptr && env[0] != '\0') {
      home = env;
    } else {
      passwd entry{};
      passwd* found = nullptr;
      std::vector<char> buffer(16384);
      if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
          found != nullptr) {
        home = found->pw_dir;
      }
    }
    base = fs::path(home) / ".config";
  }
  return base / "Zizivar Applications" / "MIDI Davuvi.conf";
}

Settings SettingsFromIni(std::string_view text, const fs::path& dataDir) {
  Settings settings = DefaultSettings(dataDir);
  std::map<std::pair<std::string, std::string>, std::string, std::less<>> values;
  for (IniSection& section : ParseIni(text)) {
    for (IniEntry& entry : section.entries) {
      values[{section.name, std::move(entry.key)}] = std::move(entry.rawValue);
    }
  }
  auto find = [&](std::string_view section, std::string_view key) -> const std::string* {
    auto it = values.find(std::pair{std::string(section), std::string(key)});
    if (it == values.end() && section == kGeneral) {
      it = values.find(std::pair{std::string(kTopLevel), std::string(key)});
    }
    return it == values.end() ? nullptr : &it->second;
  };

  ForEachSetting(
      settings, [&](std::string_view section, std::string_view key, SettingKind kind, auto& field) {
        const std::string* raw = find(section, key);
        if (raw == nullptr) return;
        if (const std::optional<std::string> decoded = DecodeIniValue(*raw)) {
          ParseSetting(kind, *decoded, field);  // an unreadable value keeps the default
        }
      });
  return settings;
}

Settings LoadSettings(const fs::path& file, const fs::path& dataDir) {
  std::string contents;
  std::string reason;
  if (ReadFile(file, contents, reason) != ReadResult::Ok) return DefaultSettings(dataDir);
  return SettingsFromIni(contents, dataDir);
}

std::string SettingsToIni(const Settings& settings, std::string_view existing) {
  std::vector<IniSection> sections = ParseIni(existing);
  auto sectionNamed = [&](std::string_view name) -> IniSection& {
    for (IniSection& section : sections) {
      if (section.name == name) return section;
    }
    return sections.emplace_back(IniSection{std::string(name), {}});
  };
  auto removeKey = [](IniSection& section, std::string_view key, size_t keep) {
    std::vector<IniEntry>& entries = section.entries;
    for (size_t i = entries.size(); i-- > 0;) {
      if (i != keep && entries[i].key == key) entries.erase(entries.begin() + static_cast<long>(i));
    }
  };

  ForEachSetting(settings, [&](std::string_view sectionName, std::string_view key, SettingKind kind,
                               const auto& field) {
    IniSection& section = sectionNamed(sectionName);
    IniEntry entry{std::string(key), EncodeIniKey(key), EncodeIniValue(FormatSetting(kind, field))};
    size_t at = 0;
    while (at < section.entries.size() && section.entries[at].key != key) ++at;
    if (at == section.entries.size()) {
      section.entries.push_back(std::move(entry));
    } else {
      section.entries[at] = std::move(entry);
      removeKey(section, key, at);
    }
    // Our General keys live in [%General]; copies among the keys outside any section would
    // only be stale.
    if (sectionName == kGeneral) removeKey(sectionNamed(kTopLevel), key, std::string_view::npos);
  });
  return FormatIni(sections);
}

bool SaveSettings(const Settings& settings, const fs::path& file, std::string* error) {
  // Write through a symbolic link rather than replacing it.
  std::error_code ec;
  fs::path target = file;
  if (fs::is_symlink(file, ec)) {
    const fs::path resolved = fs::weakly_canonical(file, ec);
    if (!ec) target = resolved;
  }

  const fs::path folder = target.parent_path();
  if (!folder.empty()) {
    fs::create_directories(folder, ec);
    if (ec)
      return SetError(error, "Cannot create the folder " + Quoted(folder) + ": " + ec.message());
  }

  std::string contents;
  std::string reason;
  if (ReadFile(target, contents, reason) == ReadResult::Failed)
    return SetError(error, "Cannot read " + Quoted(target) + ": " + reason);

  // The settings stay private to the user.
  const std::string text = SettingsToIni(settings, contents);
  const FileWriteResult written = ReplaceFileAtomically(
      target, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, 0600);
  if (!written) return SetError(error, "Cannot write " + Quoted(target) + ": " + written.error());
  return true;
}

bool ApplySettingOverride(Settings& settings, std::string_view argument, std::string* error) {
  const size_t equals = argument.find('=');
  const size_t slash = argument.substr(0, equals).find('/');
  if (equals == std::string_view::npos || slash == std::string_view::npos || slash == 0 ||
      slash + 1 == equals) {
    return SetError(error, "Expected Section/key=value, got \"" + std::string(argument) + "\"");
  }
  const std::string_view section = argument.substr(0, slash);
  const std::string key = DecodeIniKey(argument.substr(slash + 1, equals - slash - 1));
  const std::string_view value = argument.substr(equals + 1);
  const std::string name = std::string(section) + "/" + key;

  bool found = false;
  std::string problem;
  std::string nearName;  // the same name spelled with other upper and lower case letters
  ForEachSetting(settings, [&](std::string_view fieldSection, std::string_view fieldKey,
                               SettingKind kind, auto& field) {
    if (fieldSection != section || fieldKey != key) {
      if (EqualsIgnoringCase(fieldSection, section) && EqualsIgnoringCase(fieldKey, key)) {
        nearName = std::string(fieldSection) + "/" + std::string(fieldKey);
      }
      return;
    }
    found = true;
    bool readable = false;
    switch (kind) {
      case SettingKind::YesNo:
        readable = value == "j" || value == "n";
        if (!readable) problem = name + " takes j or n";
        break;
      case SettingKind::Flag:
        readable = value == "1" || value == "0";
        if (!readable) problem = name + " takes 1 or 0";
        break;
      case SettingKind::Number:
      case SettingKind::Text: {
        auto copy = field;
        readable = ParseSetting(kind, value, copy);
        if (!readable) problem = name + " takes a whole number";
        break;
      }
    }
    if (readable) ParseSetting(kind, value, field);
  });

  if (!found) {
    std::string message = "Unknown setting \"" + name + "\"";
    if (!nearName.empty()) message += " (did you mean \"" + nearName + "\"?)";
    return SetError(error, message);
  }
  if (!problem.empty()) {
    return SetError(error, problem + ", not \"" + std::string(value) + "\"");
  }
  return true;
}

}  // namespace davuvi
