// The layer's clipboard on Qt's clipboard.
#include "platform/gui/qt/clipboard_qt.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>

#include "platform/gui/qt/codepage_qt.h"

namespace gui::qt {
namespace {

// Kept as an array, not a pointer: FormatNameOfMimeType takes sizeof(kPrefix) - 1 as the prefix
// length.
const char kPrefix[] = "application/x-vexmoor-clipboard-";

// Both directions use this test, so the decoder takes unescaped just what the encoder leaves so.
// '%' is not plain, so it can only start an escape.
bool PlainByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}

// Lower case digits are read too, though ClipboardMimeType writes upper case. -1 makes the caller
// refuse the whole type.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

gui::Backend::ClipboardReach ClipboardReachForPlatform(const QString& platform_name) {
  if (platform_name == QLatin1String("offscreen") || platform_name == QLatin1String("minimal")) {
    return gui::Backend::ClipboardReach::kRuntimeDirectory;
  }
  return gui::Backend::ClipboardReach::kDesktop;
}

// "My Fmt" ends as "My%20Fmt" after the prefix: the space, 0x20, gives the digits 2 and 0.
QString ClipboardMimeType(const std::string& format_name) {
  std::string mime = kPrefix;
  static const char kHex[] = "0123456789ABCDEF";
  // Unsigned, so that a byte above 0x7F shifts to an index of 8 to 15 and not to a negative one.
  for (unsigned char c : format_name) {
    if (PlainByte(c)) {
      mime.push_back(static_cast<char>(c));
    } else {
      mime.push_back('%');
      mime.push_back(kHex[c >> 4]);
      mime.push_back(kHex[c & 15]);
    }
  }
  return QString::fromLatin1(mime.data(), static_cast<qsizetype>(mime.size()));
}

// Writes *format_name only on success.
bool FormatNameOfMimeType(const QString& mime, std::string* format_name) {
  if (!mime.startsWith(QLatin1String(kPrefix))) return false;
  const std::string rest = mime.mid(static_cast<qsizetype>(sizeof(kPrefix) - 1)).toStdString();
  std::string name;
  for (size_t i = 0; i < rest.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(rest[i]);
    if (c == '%') {
      // Both digits must be there: "%41" has size 3 and gives 4 * 16 + 1 = 65, 'A', while "%4" is
      // refused.
      if (i + 2 >= rest.size()) return false;
      const int hi = HexValue(rest[i + 1]), lo = HexValue(rest[i + 2]);
      if (hi < 0 || lo < 0) return false;
      name.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else if (PlainByte(c)) {
      name.push_back(static_cast<char>(c));
    } else {
      return false;
    }
  }
  // The text format travels as MIME text, so a private type of that name is refused and cannot
  // replace the converted text in ContentsFromMimeData.
  if (name.empty() || name == gui::kClipboardTextName) return false;
  *format_name = std::move(name);
  return true;
}

void ContentsToMimeData(const gui::ClipboardContents& contents, QMimeData* mime) {
  for (const auto& [name, data] : contents.formats) {
    if (name == gui::kClipboardTextName) {
      mime->setText(FromCp437(data));
    } else {
      mime->setData(ClipboardMimeType(name), QByteArray(data.data(), static_cast<qsizetype>(data.size())));
    }
  }
}

// Replaces what contents held. Text that is empty after conversion adds no text entry, while a
// private format with no bytes is kept as an empty one.
void ContentsFromMimeData(const QMimeData& mime, gui::ClipboardContents* contents) {
  contents->formats.clear();
  if (mime.hasText()) {
    const std::string text = ToCp437(mime.text());
    if (!text.empty()) contents->formats[gui::kClipboardTextName] = text;
  }
  for (const QString& type : mime.formats()) {
    std::string name;
    if (!FormatNameOfMimeType(type, &name)) continue;
    const QByteArray bytes = mime.data(type);
    contents->formats[name] = std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
  }
}

bool SetQtClipboardContents(const gui::ClipboardContents& contents) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  auto* mime = new QMimeData;
  ContentsToMimeData(contents, mime);
  clipboard->setMimeData(mime);  // the clipboard takes the data
  return true;
}

// False means there is no clipboard object; an empty clipboard gives true with no formats. The
// contents are cleared first, so they hold nothing old in either case.
bool QueryQtClipboardContents(gui::ClipboardContents* contents) {
  contents->formats.clear();
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  const QMimeData* mime = clipboard->mimeData();
  if (mime) ContentsFromMimeData(*mime, contents);
  return true;
}

}  // namespace gui::qt
