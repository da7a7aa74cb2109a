// Drawing helpers of the layer's own controls (frames, menus, buttons,
// statics, entry fields, the editor, list boxes, scroll bars): colours from
// presentation parameters with the system colours as defaults, text
// measuring, and mnemonic handling. Painting goes through the platform's
// drawing calls (gpi.h) in RGB mode.
//
// Without a drawing surface (the null backend) spaces cannot be made; the
// measuring helpers then answer fixed metrics of an 8 x 16 cell font, so
// layouts stay deterministic in tests without a screen.
#ifndef PLATFORM_GUI_DRAWING_CONTROL_DRAW_H_
#define PLATFORM_GUI_DRAWING_CONTROL_DRAW_H_

#include <string>
#include <string_view>

#include "platform/gui/core/pm_types.h"

namespace gui {

struct TextMetrics {
  LONG ascent = 12;
  LONG descent = 4;
  LONG height = 16;  // ascent + descent + external leading
  LONG average_width = 8;
};

// The metrics of the window's font (its presentation parameters).
TextMetrics WindowTextMetrics(HWND hwnd);
// The advance width of a text in the window's font.
LONG WindowTextWidth(HWND hwnd, std::string_view text);

// A colour for painting `hwnd`: its presentation parameter (RGB form, then
// index form, inherited) or the system colour `sysclr`.
ULONG ControlColor(HWND hwnd, ULONG rgb_id, ULONG index_id, LONG sysclr);
ULONG SystemRgb(LONG sysclr);

// WinBeginPaint and a switch of the space to RGB colours; 0 without a
// drawing surface (the window is validated all the same).
HPS BeginControlPaint(HWND hwnd, RECTL* paint);
// A space for drawing outside WM_PAINT, in RGB mode (0 when none).
HPS GetControlPS(HWND hwnd);

// "~Open" -> "Open"; *mnemonic (may be null) gets the character after the
// first "~" (0 when none). "~~" stands for a "~".
std::string StripMnemonic(std::string_view text, char* mnemonic);
// Case-blind match of a typed character with a text's mnemonic.
bool MnemonicMatches(std::string_view text, UCHAR ch);

// Fills a rectangle (window coordinates) with an RGB colour.
void FillRgb(HPS hps, const RECTL& r, ULONG rgb);
// Outline of a rectangle, one pixel wide.
void FrameRgb(HPS hps, const RECTL& r, ULONG rgb);
// A 3-D edge: light on the top and left, dark on the bottom and right
// (raised), or the reverse (sunken).
void Edge3d(HPS hps, const RECTL& r, bool raised);
void LineRgb(HPS hps, LONG x0, LONG y0, LONG x1, LONG y1, ULONG rgb);

}  // namespace gui

#endif  // PLATFORM_GUI_DRAWING_CONTROL_DRAW_H_
