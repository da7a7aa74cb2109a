#include "platform/gui/qt/font_qt.h"

#include "platform/gui/drawing/font_map.h"
#include "platform/gui/core/presparam.h"

namespace gui::qt {

QFont QFontFromSpec(const gui::FontSpec& spec) {
  QFont font(QString::fromStdString(spec.family));
  font.setPixelSize(std::max(1, spec.pixel_size));
  font.setBold(spec.bold);
  font.setItalic(spec.italic);
  font.setUnderline(spec.underline);
  font.setStrikeOut(spec.strikeout);
  font.setStyleHint(spec.fixed_pitch ? QFont::TypeWriter : QFont::SansSerif);
  font.setFixedPitch(spec.fixed_pitch);
  font.setKerning(false);
  // No shaping for the scripts that need none: without ligatures a text is
  // as wide as its characters together, at every size, so each character
  // has a place of its own (carets, selections, text drawn at a screen's
  // scale; the platform's fonts had no ligatures either).
  font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::PreferNoShaping));
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

QFont QFontFromPresParam(HWND hwnd) {
  std::string name = gui::QueryPresParamFont(hwnd);
  if (name.empty()) name = gui::kDefaultFontName;
  return QFontFromSpec(gui::ResolveFontName(name));
}

}  // namespace gui::qt
