/*
 * Reads a drop's mime data as a colour or, failing that, as a font name, and sets it on the window
 * through WinSetPresParam; the query and the drop share both readers, so they agree on what
 * counts.
 */
#include "platform/gui/qt/presparam_drop_qt.h"

#include <QColor>

#include "platform/gui/drawing/font_map.h"
#include "platform/gui/core/presparam.h"
#include "platform/gui/qt/codepage_qt.h"

namespace gui::qt {
namespace {

bool DroppedColour(const QMimeData* mime, QColor* colour) {
  if (mime == nullptr || !mime->hasColor()) return false;
  *colour = qvariant_cast<QColor>(mime->colorData());
  return colour->isValid();
}

bool DroppedFont(const QMimeData* mime, std::string* name) {
  if (mime == nullptr || !mime->hasText()) return false;
  const std::string text = ToCp437(mime->text().trimmed());
  gui::PlatformFontName font;
  // Only a text that parses as a font name counts, so ordinary dropped text is refused.
  if (text.size() > 255 || !gui::ParseFontName(text, &font)) return false;
  *name = text;
  return true;
}

}  // namespace

bool IsPresParamDrop(const QMimeData* mime) {
  QColor colour;
  std::string font;
  return DroppedColour(mime, &colour) || DroppedFont(mime, &font);
}

bool ApplyPresParamDrop(HWND hwnd, const QMimeData* mime, Qt::KeyboardModifiers modifiers) {
  QColor colour;
  if (DroppedColour(mime, &colour)) {
    // rgb() has alpha in its top byte; opaque red 0xFFFF0000 becomes 0xFF0000.
    const ULONG rgb = static_cast<ULONG>(colour.rgb()) & 0xFFFFFF;
    const ULONG id = (modifiers & Qt::ControlModifier) ? PP_FOREGROUNDCOLOR : PP_BACKGROUNDCOLOR;
    return WinSetPresParam(hwnd, id, sizeof rgb, &rgb) != FALSE;
  }
  std::string font;
  // The length includes the terminating null.
  if (DroppedFont(mime, &font)) return WinSetPresParam(hwnd, PP_FONTNAMESIZE, font.size() + 1, font.c_str()) != FALSE;
  return false;
}

}  // namespace gui::qt
