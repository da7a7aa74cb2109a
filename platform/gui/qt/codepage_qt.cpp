/*
 * Converts text one character at a time between code page 437 and Qt's strings, with the core's
 * mapping functions.
 */
#include "platform/gui/qt/codepage_qt.h"

#include <QList>

namespace gui::qt {

QString FromCp437(std::string_view cp437, Cp437Controls controls) {
  QString out;
  out.reserve(static_cast<qsizetype>(cp437.size()));
  for (char c : cp437) out.append(QChar(static_cast<char16_t>(Cp437ToUnicode(static_cast<uint8_t>(c), controls))));
  return out;
}

std::string ToCp437(const QString& text, char replacement) {
  std::string out;
  out.reserve(static_cast<size_t>(text.size()));
  // Goes by whole code points, so a surrogate pair outside the code page gives one replacement,
  // not two.
  for (char32_t ch : text.toUcs4()) {
    const int byte = UnicodeToCp437(ch);
    out.push_back(byte < 0 ? replacement : static_cast<char>(byte));
  }
  return out;
}

}  // namespace gui::qt
