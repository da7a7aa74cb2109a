// Rectangle helpers of the platform. A rectangle includes its left and
// bottom edges and excludes its right and top edges; it is empty when it
// has no width or no height.
#ifndef PLATFORM_GUI_CORE_RECT_H_
#define PLATFORM_GUI_CORE_RECT_H_

#include "platform/gui/core/pm_types.h"

BOOL WinSetRect(HAB hab, PRECTL prcl, LONG xLeft, LONG yBottom, LONG xRight, LONG yTop);
BOOL WinSetRectEmpty(HAB hab, PRECTL prcl);
BOOL WinCopyRect(HAB hab, PRECTL prclDst, const RECTL* prclSrc);
BOOL WinIsRectEmpty(HAB hab, const RECTL* prcl);
// FALSE (and an empty destination) when the two do not overlap.
BOOL WinIntersectRect(HAB hab, PRECTL prclDst, const RECTL* prclSrc1, const RECTL* prclSrc2);
BOOL WinUnionRect(HAB hab, PRECTL prclDst, const RECTL* prclSrc1, const RECTL* prclSrc2);
BOOL WinSubtractRect(HAB hab, PRECTL prclDst, const RECTL* prclSrc1, const RECTL* prclSrc2);
BOOL WinPtInRect(HAB hab, const RECTL* prcl, const POINTL* pptl);
BOOL WinOffsetRect(HAB hab, PRECTL prcl, LONG cx, LONG cy);
BOOL WinInflateRect(HAB hab, PRECTL prcl, LONG cx, LONG cy);
BOOL WinEqualRect(HAB hab, const RECTL* prcl1, const RECTL* prcl2);

#endif  // PLATFORM_GUI_CORE_RECT_H_
