/*
 * Measures text and draws the plain shapes that controls are built from: fills, lines, frames and
 * 3-D edges. Colours travel as RGB values, so a control first gets its presentation space from
 * BeginControlPaint or GetControlPS, which switch it to RGB, and then passes it to the drawing
 * helpers with colours from ControlColor or SystemRgb. The caller gives the space back, with
 * WinEndPaint after the first and WinReleasePS after the second. The mnemonic helpers work on
 * strings alone.
 */
#include "platform/gui/drawing/control_draw.h"

#include "platform/gui/drawing/gpi.h"
#include "platform/gui/core/presparam.h"
#include "platform/gui/core/window.h"

namespace gui {

TextMetrics WindowTextMetrics(HWND hwnd) {
  TextMetrics m;
  HPS hps = WinGetPS(hwnd);
  if (!hps) return m;
  FONTMETRICS fm{};
  if (GpiQueryFontMetrics(hps, sizeof(fm), &fm)) {
    m.ascent = fm.lMaxAscender;
    m.descent = fm.lMaxDescender;
    m.height = fm.lMaxBaselineExt + fm.lExternalLeading;
    // A font that reports no average width leaves the default of TextMetrics in place.
    m.average_width = fm.lAveCharWidth > 0 ? fm.lAveCharWidth : m.average_width;
    if (m.height <= 0) m.height = m.ascent + m.descent;
  }
  WinReleasePS(hps);
  return m;
}

LONG WindowTextWidth(HWND hwnd, std::string_view text) {
  if (text.empty()) return 0;
  HPS hps = WinGetPS(hwnd);
  if (!hps) return static_cast<LONG>(text.size()) * 8;
  POINTL box[TXTBOX_COUNT];
  // An estimate of 8 per byte, kept when the query fails: 5 bytes give 40.
  LONG w = static_cast<LONG>(text.size()) * 8;
  if (GpiQueryTextBox(hps, static_cast<LONG>(text.size()), text.data(), TXTBOX_COUNT, box)) {
    // The concatenation point is where following text would start, so the width includes the space
    // after the last character.
    w = box[TXTBOX_CONCAT].x;
  }
  WinReleasePS(hps);
  return w;
}

ULONG SystemRgb(LONG sysclr) { return SystemColorRgb(sysclr); }

ULONG ControlColor(HWND hwnd, ULONG rgb_id, ULONG index_id, LONG sysclr) {
  ULONG rgb = 0;
  // A colour set on the window, as RGB or as an index, wins over the system colour.
  if (QueryPresParamColor(hwnd, rgb_id, index_id, &rgb)) return rgb;
  return SystemColorRgb(sysclr);
}

HPS BeginControlPaint(HWND hwnd, RECTL* paint) {
  HPS hps = WinBeginPaint(hwnd, 0, paint);
  // Without this the space would take colour values as indexes into its table, and RGB values
  // would come out wrong.
  if (hps) GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
  return hps;
}

HPS GetControlPS(HWND hwnd) {
  HPS hps = WinGetPS(hwnd);
  if (hps) GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
  return hps;
}

// Removes the mark before a mnemonic: "~File" gives "File" and 'F', "A~~B" gives "A~B" with none,
// and a tilde at the very end is kept. Only the first mark sets the mnemonic; later ones are just
// dropped.
std::string StripMnemonic(std::string_view text, char* mnemonic) {
  std::string out;
  if (mnemonic) *mnemonic = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '~' && i + 1 < text.size()) {
      if (text[i + 1] == '~') {
        out.push_back('~');
        ++i;
        continue;
      }
      if (mnemonic && !*mnemonic) *mnemonic = text[i + 1];
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

bool MnemonicMatches(std::string_view text, UCHAR ch) {
  char m = 0;
  StripMnemonic(text, &m);
  if (!m || !ch) return false;
  // Folds only A to Z; any other character must match exactly.
  auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; };
  return lower(static_cast<unsigned char>(m)) == lower(ch);
}

void FillRgb(HPS hps, const RECTL& r, ULONG rgb) {
  if (!hps || r.xRight <= r.xLeft || r.yTop <= r.yBottom) return;
  WinFillRect(hps, &r, static_cast<LONG>(rgb));
}

void LineRgb(HPS hps, LONG x0, LONG y0, LONG x1, LONG y1, ULONG rgb) {
  if (!hps) return;
  GpiSetColor(hps, static_cast<LONG>(rgb));
  POINTL a{x0, y0}, b{x1, y1};
  GpiMove(hps, &a);
  GpiLine(hps, &b);
}

void FrameRgb(HPS hps, const RECTL& r, ULONG rgb) {
  if (!hps || r.xRight <= r.xLeft || r.yTop <= r.yBottom) return;
  GpiSetColor(hps, static_cast<LONG>(rgb));
  // A rectangle leaves out its right and top edges, while the box draws its corners, hence the -
  // 1: from 0 to 10 the lines fall on 0 and 9.
  POINTL a{r.xLeft, r.yBottom}, b{r.xRight - 1, r.yTop - 1};
  GpiMove(hps, &a);
  GpiBox(hps, DRO_OUTLINE, &b, 0, 0);
}

void Edge3d(HPS hps, const RECTL& r, bool raised) {
  if (!hps) return;
  const ULONG light = SystemColorRgb(SYSCLR_BUTTONLIGHT);
  const ULONG dark = SystemColorRgb(SYSCLR_BUTTONDARK);
  const ULONG tl = raised ? light : dark;
  const ULONG br = raised ? dark : light;
  LineRgb(hps, r.xLeft, r.yBottom, r.xLeft, r.yTop - 1, tl);
  LineRgb(hps, r.xLeft, r.yTop - 1, r.xRight - 1, r.yTop - 1, tl);
  // Drawn after the left and top lines, so the shared corners at top right and bottom left take
  // this colour.
  LineRgb(hps, r.xRight - 1, r.yTop - 1, r.xRight - 1, r.yBottom, br);
  LineRgb(hps, r.xRight - 1, r.yBottom, r.xLeft, r.yBottom, br);
}

}  // namespace gui
