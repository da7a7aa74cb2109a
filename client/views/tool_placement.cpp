#include "client/views/tool_placement.h"

#include <cstdlib>

#include "client/toolkit/private_profile.h"

namespace olm {

bool IsToolAnchored(const ToolPlacement& p, LONG refX, LONG refY, LONG refCx, LONG refCy, LONG borderX,
                    LONG borderY) {
  return std::labs((p.x + p.cx) - (refX + refCx)) < borderX && std::labs((p.y + p.cy) - (refY + refCy)) < borderY;
}

bool CaptureToolPlacement(ToolPlacement* p, HWND frame, HWND reference) {
  SWP swp{};
  WinQueryWindowPos(frame, &swp);
  p->x = swp.x;
  p->y = swp.y;
  p->cx = swp.cx;
  p->cy = swp.cy;
  if (p->cx == 0 || p->cy == 0) {
    p->valid = false;
    return false;
  }
  p->valid = true;
  SWP ref{};
  WinQueryWindowPos(reference, &ref);
  POINTL origin{0, 0};
  if (reference != HWND_DESKTOP) {
    WinMapWindowPoints(reference, HWND_DESKTOP, &origin, 1);
  } else {
    ref.cx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    ref.cy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  }
  p->anchored = IsToolAnchored(*p, origin.x, origin.y, ref.cx, ref.cy, WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER),
                               WinQuerySysValue(HWND_DESKTOP, SV_CYSIZEBORDER));
  return true;
}

int WriteToolPlacement(HAB hab, const char* app, const char* key, const ToolPlacement& p) {
  SWP swp{};
  swp.x = p.x;
  swp.y = p.y;
  swp.cx = p.cx;
  swp.cy = p.cy;
  return WriteWindowPlacement(hab, app, key, &swp);
}

int ReadToolPlacement(HAB hab, const char* app, const char* key, ToolPlacement* p) {
  SWP swp{};
  const int rc = ReadWindowPlacement(hab, app, key, &swp);
  if (rc == 0 && swp.cx != 0 && swp.cy != 0) {
    p->x = swp.x;
    p->y = swp.y;
    p->cx = swp.cx;
    p->cy = swp.cy;
    p->valid = true;
  }
  return rc;
}

}  // namespace olm
