// The one-character labels of the arrow and mark buttons of dialogs, the
// widget strip and the month grids, as code page 437 glyphs.

#include "client/views/client_views.h"

namespace olm {
namespace {

struct GlyphLabel {
  ULONG id;
  char glyph;
};

constexpr GlyphLabel kGlyphLabels[] = {
    {71, '*'},    {72, '*'},    {73, '*'},    {74, '*'},    {75, '*'},    {76, '*'},    {77, '*'},
    {78, '*'},    {79, '*'},    {80, '*'},    {90, '*'},    {91, '*'},    {82, '\x0F'}, {83, '\x12'},
    {84, '\x04'}, {85, '\x11'}, {86, '\x10'}, {87, '\x1F'}, {88, '\x1E'}, {89, '\x13'}, {92, '\xCD'},
    {107, '\x11'}, {108, '\x10'}, {109, '\x04'},
};

}  // namespace

int SetGlyphLabels(HWND window) {
  for (const GlyphLabel& label : kGlyphLabels) {
    const HWND child = WinWindowFromID(window, label.id);
    if (!child) continue;
    const char text[2] = {label.glyph, '\0'};
    WinSetWindowText(child, text);
  }
  return 0;
}

}  // namespace olm
