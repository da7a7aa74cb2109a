/*
 * Gathers what the installer is told into three process-wide objects: numbered configuration
 * lines, response values by field, and settings. Both file kinds pass through one line reader. A
 * configuration file fills the table by position, while a response file is matched by keyword and
 * may pull in further files. The command line only stores the names of response files; it opens
 * none, so the caller must read them afterwards. Likewise, configuration lines affect the settings
 * only once ApplyConfigLines has run on the filled table.
 */
#include "installer/install_config.h"

#include <algorithm>
#include <cctype>

#include "foundation/diagnostic_log.h"
#include "foundation/text_lines.h"
#include "platform/system/file.h"
#include "platform/system/result_codes.h"

namespace olm {

namespace {

// These defaults hold for lines the file does not reach. A line that is present replaces its
// default, even when it is empty.
InstallConfigTable InitialConfigTable() {
  InstallConfigTable table;
  table[kConfigProductTitle] = "Zorvel Net";
  table[kConfigListFile] = "ZNET.LST";
  table[kConfigSpaceNeeded] = "0";
  table[kConfigSpaceNeededSameDirectory] = "0";
  return table;
}

// Yes/no fields hold "1" or "0", the same form YesNo gives for values read from a file.
ResponseValues InitialResponses() {
  ResponseValues values;
  values[kResponseTarget] = "C:\\Zorvel";
  values[kResponseUpdateStartup] = "1";
  values[kResponseLogFile] = "Zorvel.Log";
  values[kResponseAllowUpdate] = "0";
  values[kResponseAllowSameAsSource] = "0";
  values[kResponseAllowLowSpace] = "0";
  return values;
}

InstallConfigTable g_config = InitialConfigTable();
ResponseValues g_responses = InitialResponses();
InstallSettings g_settings;

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

void TrimTrailingWhite(std::string* line) {
  while (!line->empty() && IsWhite(line->back())) line->pop_back();
}

// The width counts one place more than the text may fill: at width 10, nine characters pass
// unchanged and ten are cut to nine. It must be above 0, or the subtraction wraps.
std::string Bounded(const std::string& text, size_t width) {
  return text.size() < width ? text : text.substr(0, width - 1);
}

// The casts to unsigned char are needed because tolower is undefined for a negative char, which
// bytes above 127 can be.
bool StartsWithPrefixNoCase(const std::string& text, const char* prefix) {
  const size_t n = std::char_traits<char>::length(prefix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

// "1" for a value that begins with 1, Y or y, and for an empty value.
std::string YesNo(const std::string& value) {
  if (value.empty()) return "1";
  // Only the first character counts, so "yes" and "1x" give "1", while "no", "true" and "on" give
  // "0".
  const char c = value[0];
  return (c == '1' || c == 'Y' || c == 'y') ? "1" : "0";
}

// A file as the reading knows it: the same file reached under two names is
// one file.
struct FileId {
  // Inode numbers are unique only within one device, so both must match.
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileId&) const = default;
};

// The files of one reading of a response file and its includes.
struct IncludeReading {
  std::vector<FileId> read;   // every file opened so far
  std::vector<FileId> chain;  // the files being read, the top one first
};

// Declared ahead because it and ApplyKeywordLine call each other, once for each level of include.
int ReadKeywordFile(const std::string& fileName, int depth, ResponseValues* values, IncludeReading* reading);

// One keyword line; true when some keyword recognised it.
bool ApplyKeywordLine(const std::string& line, const std::string& directory, int depth, ResponseValues* values,
                      IncludeReading* reading) {
  struct TextKey {
    const char* key;
    ResponseField field;
  };
  // Every key ends in "=", so no line can match two of them. The line must already be squeezed, or
  // a blank before the "=" would prevent the match.
  static constexpr TextKey kTextKeys[] = {
      {"TargetPath=", kResponseTarget},
      {"SourcePath=", kResponseSource},
      {"Log1PathAndFile=", kResponseLogFile},
  };
  static constexpr TextKey kYesNoKeys[] = {
      {"UpdateStartupCmd=", kResponseUpdateStartup},
      {"AllowTargetUpdate=", kResponseAllowUpdate},
      {"AllowTargetSameAsSource=", kResponseAllowSameAsSource},
      {"AllowTargetSpaceTooLow=", kResponseAllowLowSpace},
  };
  bool recognised = false;
  for (const TextKey& key : kTextKeys) {
    if (StartsWithPrefixNoCase(line, key.key)) {
      (*values)[key.field] = Bounded(line.substr(std::char_traits<char>::length(key.key)), kResponseValueWidth);
      recognised = true;
    }
  }
  for (const TextKey& key : kYesNoKeys) {
    if (StartsWithPrefixNoCase(line, key.key)) {
      (*values)[key.field] = YesNo(line.substr(std::char_traits<char>::length(key.key)));
      recognised = true;
    }
  }
  // An include is read at the point where its line stands: its values replace those set earlier,
  // and later lines of the including file replace them in turn.
  static constexpr char kInclude[] = "Include=";
  if (StartsWithPrefixNoCase(line, kInclude)) {
    // A relative name is taken from the including file's directory, so a
    // set of response files can be moved together.
    std::string name = line.substr(sizeof(kInclude) - 1);
    if (!name.empty() && name[0] != '/') name = sys::JoinPath(directory, name);
    // A failed include does not stop the reading. The line merely stays unrecognised, and the
    // caller records it as such.
    if (ReadKeywordFile(name, depth + 1, values, reading) == 0) recognised = true;
  }
  return recognised;
}

}  // namespace

InstallConfigTable& ConfigTable() { return g_config; }
ResponseValues& Responses() { return g_responses; }
InstallSettings& Settings() { return g_settings; }

// Assigns in place, so references handed out by the accessors above stay valid and show the
// initial values again.
void ResetInstallSettings() {
  g_config = InitialConfigTable();
  g_responses = InitialResponses();
  g_settings = InstallSettings{};
}

const std::string& GetConfigLine(int n) {
  static const std::string kEmpty;
  return n >= 0 && n < kConfigLineCount ? g_config[n] : kEmpty;
}

const std::string& GetResponseValue(int n) {
  static const std::string kEmpty;
  return n >= 0 && n < kResponseFieldCount ? g_responses[n] : kEmpty;
}

// Blanks are dropped throughout the keyword but only at the start of the value: "Target Path =
// C:\My Dir" becomes "TargetPath=C:\My Dir". Without an "=" the whole line loses its blanks.
void SqueezeKeywordLine(std::string* line) {
  std::string out;
  out.reserve(line->size());
  const size_t equals = line->find('=');
  size_t i = 0;
  for (; i < line->size() && i != equals; ++i) {
    if (!IsWhite((*line)[i])) out.push_back((*line)[i]);
  }
  if (equals != std::string::npos) {
    out.push_back('=');
    i = equals + 1;
    while (i < line->size() && IsWhite((*line)[i])) ++i;
    out.append(*line, i, std::string::npos);
  }
  *line = out;
}

namespace {

// Opens `fileName` and hands its lines, of at most `size` - 1 characters,
// to `take` until it returns false or the text ends. The result is the
// open error (logged) or that of the last read.
template <typename Take>
int ReadFileLines(const std::string& fileName, size_t size, Take take) {
  sys::FileHandle file = sys::kNoFile;
  int rc = sys::OpenFile(fileName, sys::kOpenRead, &file);
  if (rc != sys::kOk) {
    LogWithValue("Can't open configuration file: %d", rc);
    return rc;
  }
  for (;;) {
    std::string line;
    bool atEnd = false;
    rc = ReadLine(file, &line, size, &atEnd);
    if (rc != sys::kOk) break;
    // A last line without its line end comes back with the end mark: it is
    // read like any other (the design's reader dropped it).
    if (atEnd && line.empty()) break;
    // The end mark is tested after the line is handed over, so that an unterminated last line
    // still counts.
    if (!take(line) || atEnd) break;
  }
  sys::CloseFile(file);
  return rc;
}

int ReadKeywordFile(const std::string& fileName, int depth, ResponseValues* values, IncludeReading* reading) {
  // The limit itself is still read; one level deeper is refused before anything is opened. For
  // files without a stamp, this is the only bound on a cycle.
  if (depth > kMaxIncludeDepth) return -1;
  // A file that cannot be told apart is simply opened (and fails there).
  sys::FileStamp stamp;
  const bool known = sys::GetFileStamp(fileName, &stamp) == 0;
  const FileId id{stamp.device, stamp.inode};
  if (known) {
    const auto has = [&](const std::vector<FileId>& files) {
      return std::find(files.begin(), files.end(), id) != files.end();
    };
    // The chain must be checked first, since its files are also in the read list and a cycle would
    // otherwise pass as a harmless repeat. If A includes B and B includes A, the second A is found
    // here and reported. If B and C both include D, the second D is skipped below with success.
    if (has(reading->chain)) {
      (*values)[kResponseIncludeCycle] = Bounded(fileName, kResponseValueWidth);
      return -1;
    }
    if (has(reading->read)) return 0;
    reading->read.push_back(id);
    reading->chain.push_back(id);
  }
  const std::string directory = sys::DirectoryOf(fileName);
  const int rc = ReadFileLines(fileName, kResponseValueWidth, [&](std::string& line) {
    TrimTrailingWhite(&line);
    SqueezeKeywordLine(&line);
    // Tested after squeezing, so an indented "*" or ";" also marks a line to ignore.
    if (!line.empty() && line[0] != '*' && line[0] != ';' &&
        !ApplyKeywordLine(line, directory, depth, values, reading)) {
      (*values)[kResponseLastUnrecognised] = Bounded(line, kResponseValueWidth);
    }
    return true;
  });
  // Nested readings have removed their own entries by now, so the last one is this file.
  if (known) reading->chain.pop_back();
  return rc;
}

}  // namespace

// Keyword mode needs `values` and ignores the table arguments; table mode needs room for `count`
// strings and ignores `values`. Each keyword call starts a new include record, so a later call can
// read the same file again.
int ReadInstallFile(std::string* table, int width, int count, const std::string& fileName, bool keywordMode,
                    int depth, ResponseValues* values) {
  if (keywordMode) {
    IncludeReading reading;
    return ReadKeywordFile(fileName, depth, values, &reading);
  }
  if (depth > kMaxIncludeDepth) return -1;
  int index = 0;
  return ReadFileLines(fileName, static_cast<size_t>(width), [&](std::string& line) {
    if (index >= count) return false;
    table[index++] = line;
    // Stops as soon as the table is full, leaving the rest of the file unread.
    return index < count;
  });
}

int ReadResponseFile(const std::string& fileName, int depth, ResponseValues* values) {
  return ReadInstallFile(nullptr, kResponseValueWidth, 0, fileName, true, depth, values);
}

// Returns the position of the last argument not understood, or 0 for none, which is unambiguous
// because argument 0 is skipped. For "prog /S:A x /T:B" it is 2. One recognised switch is enough
// to set unattended mode.
int ParseInstallCommandLine(const std::vector<std::string>& arguments, ResponseValues* values,
                            InstallSettings* settings) {
  int lastUnrecognised = 0;
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    bool recognised = false;
    if (arg.size() >= 2 && (arg[0] == '/' || arg[0] == '-')) {
      const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(arg[1])));
      const bool colon = arg.size() >= 3 && arg[2] == ':';
      int field = -1;
      size_t valueAt = 3;
      switch (letter) {
        case 's': if (colon) field = kResponseSource; break;
        case 'r': if (colon) field = kResponseSpecificFile; break;
        case 'g': if (colon) field = kResponseGeneralFile; break;
        case 't': if (colon) field = kResponseTarget; break;
        case 'l':
          // "/l" takes the log number (a digit) and then one ":" when
          // present, or a ":" at once: "/L1:F", "/L1F", "/l:F".
          if (arg.size() >= 3 && std::isdigit(static_cast<unsigned char>(arg[2]))) {
            field = kResponseLogFile;
            // "/L1:F" takes its value from position 4 and "/L1F" from position 3, both giving "F".
            // The digit itself is not kept.
            valueAt = (arg.size() >= 4 && arg[3] == ':') ? 4 : 3;
          } else if (colon) {
            field = kResponseLogFile;
          }
          break;
        default:
          break;
      }
      if (field >= 0) {
        (*values)[field] = Bounded(arg.substr(std::min(valueAt, arg.size())), kResponseValueWidth);
        settings->unattendedMode = true;
        recognised = true;
      }
    }
    if (!recognised) lastUnrecognised = static_cast<int>(i);
  }
  return lastUnrecognised;
}

// The name is appended to the program directory even when it starts with "/": "/opt/z" and
// "/a.cfg" give "/opt/z/a.cfg".
int ReadInstallConfig(const std::string& name) {
  std::string path = sys::ProgramDirectory();
  if (!path.empty() && path.back() != '/' && (name.empty() || name[0] != '/')) path += '/';
  path += name;
  WriteLogText(path);
  WriteLogText("\n");
  return ReadInstallFile(g_config.data(), kConfigLineWidth, kConfigLineCount, path, false, 0, nullptr);
}

bool StartsWithNoCase(const std::string& text, const char* prefix) { return StartsWithPrefixNoCase(text, prefix); }

// Reads leading digits and stops at the first other character: " 12 MB" gives 12, and text without
// a number gives 0.
uint64_t ConfigNumber(const std::string& line) {
  uint64_t value = 0;
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  for (; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); ++i) {
    // Leaves room for one more digit of up to 9. A number too long for 64 bits ends here with the
    // digits read so far.
    if (value > (UINT64_MAX - 9) / 10) break;
    value = value * 10 + static_cast<uint64_t>(line[i] - '0');
  }
  return value;
}

// An empty line leaves its setting as it was.
void ApplyConfigLines(const InstallConfigTable& table, InstallSettings* settings) {
  if (!table[kConfigDesktopIconWording].empty()) settings->desktopIconWording = true;
  const std::string& diskette = table[kConfigDisketteMode];
  // "-", "0" or "1" as the first character turns the mode off; any other, such as "2", turns it
  // on.
  if (!diskette.empty()) settings->disketteMode = !(diskette[0] == '-' || diskette[0] == '0' || diskette[0] == '1');
  const std::string& options = table[kConfigOptionBits];
  if (!options.empty()) {
    const uint64_t bits = ConfigNumber(options);
    // Zero, which is also the result for text without digits, keeps the earlier bits and logs
    // nothing.
    if (bits != 0) {
      settings->optionBits = static_cast<uint32_t>(bits);
      LogWithValue("Installation options set... %d", static_cast<int32_t>(settings->optionBits));
    }
  }
}

}  // namespace olm
