// The spaces that paint windows: WinBeginPaint and WinGetPS make them over
// the core's record of what is invalid.
#include "platform/gui/core/paint_internal.h"
#include "platform/gui/drawing/gpi.h"

HPS WinBeginPaint(HWND hwnd, HPS, PRECTL prclPaint) {
  RECTL paint;
  if (!gui::TakePaintRect(hwnd, &paint)) return 0;
  if (prclPaint) *prclPaint = paint;
  return gui::CreateWindowPS(hwnd, &paint);
}

BOOL WinEndPaint(HPS hps) { return gui::ReleaseWindowPS(hps); }

HPS WinGetPS(HWND hwnd) { return gui::CreateWindowPS(hwnd, nullptr); }

BOOL WinReleasePS(HPS hps) { return gui::ReleaseWindowPS(hps); }
