/*
 * Copies colours from a Qt palette into the layer's system colours. A table pairs each system
 * colour it sets with a palette role and group, and one loop looks up the colour and hands it to
 * gui::SetSystemColor. The values are plain numbers taken at the time of the call, so a later
 * change of palette needs another call.
 */
#include "platform/gui/qt/colour_qt.h"

#include "platform/gui/drawing/gpi.h"

namespace gui::qt {

void ApplyPaletteToSystemColours(const QPalette& palette) {
  // QColor::rgb() puts an opaque alpha in the top byte; the mask drops it, leaving 0xRRGGBB:
  // 0xFF3366CC becomes 0x3366CC.
  auto rgb = [&](QPalette::ColorRole role, QPalette::ColorGroup group = QPalette::Active) {
    return static_cast<ULONG>(palette.color(group, role).rgb()) & 0xFFFFFF;
  };
  struct Mapping {
    LONG sysclr;
    QPalette::ColorRole role;
    QPalette::ColorGroup group;
  };
  // Several system colours share a role, so they change together with the palette. Disabled menu
  // text and the text of inactive titles come from the Disabled group, the backgrounds of inactive
  // titles from the Inactive one. A background and the text on it should stay a matching pair of
  // roles, such as Highlight with HighlightedText, to remain readable in every style.
  const Mapping mappings[] = {
      {SYSCLR_WINDOW, QPalette::Base, QPalette::Active},
      {SYSCLR_WINDOWTEXT, QPalette::Text, QPalette::Active},
      {SYSCLR_WINDOWSTATICTEXT, QPalette::WindowText, QPalette::Active},
      {SYSCLR_OUTPUTTEXT, QPalette::Text, QPalette::Active},
      {SYSCLR_DIALOGBACKGROUND, QPalette::Window, QPalette::Active},
      {SYSCLR_BACKGROUND, QPalette::Window, QPalette::Active},
      {SYSCLR_APPWORKSPACE, QPalette::Window, QPalette::Active},
      {SYSCLR_MENU, QPalette::Window, QPalette::Active},
      {SYSCLR_MENUTEXT, QPalette::WindowText, QPalette::Active},
      {SYSCLR_MENUHILITEBGND, QPalette::Highlight, QPalette::Active},
      {SYSCLR_MENUHILITE, QPalette::HighlightedText, QPalette::Active},
      {SYSCLR_MENUDISABLEDTEXT, QPalette::WindowText, QPalette::Disabled},
      {SYSCLR_HILITEBACKGROUND, QPalette::Highlight, QPalette::Active},
      {SYSCLR_HILITEFOREGROUND, QPalette::HighlightedText, QPalette::Active},
      {SYSCLR_BUTTONMIDDLE, QPalette::Button, QPalette::Active},
      {SYSCLR_BUTTONLIGHT, QPalette::Light, QPalette::Active},
      {SYSCLR_BUTTONDARK, QPalette::Dark, QPalette::Active},
      {SYSCLR_BUTTONDEFAULT, QPalette::Shadow, QPalette::Active},
      {SYSCLR_SHADOW, QPalette::Shadow, QPalette::Active},
      {SYSCLR_ENTRYFIELD, QPalette::Base, QPalette::Active},
      {SYSCLR_FIELDBACKGROUND, QPalette::Base, QPalette::Active},
      {SYSCLR_ACTIVETITLE, QPalette::Highlight, QPalette::Active},
      {SYSCLR_ACTIVETITLETEXTBGND, QPalette::Highlight, QPalette::Active},
      {SYSCLR_ACTIVETITLETEXT, QPalette::HighlightedText, QPalette::Active},
      {SYSCLR_INACTIVETITLE, QPalette::Window, QPalette::Inactive},
      {SYSCLR_INACTIVETITLETEXTBGND, QPalette::Window, QPalette::Inactive},
      {SYSCLR_INACTIVETITLETEXT, QPalette::WindowText, QPalette::Disabled},
      {SYSCLR_HELPBACKGROUND, QPalette::ToolTipBase, QPalette::Active},
      {SYSCLR_HELPTEXT, QPalette::ToolTipText, QPalette::Active},
      {SYSCLR_ICONTEXT, QPalette::WindowText, QPalette::Active},
  };
  // System colours without a row in the table are not touched here.
  for (const auto& m : mappings) gui::SetSystemColor(m.sysclr, rgb(m.role, m.group));
}

}  // namespace gui::qt
