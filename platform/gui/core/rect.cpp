/*
 * Computes on caller-owned RECTL structures, with yTop above yBottom. A null pointer gives FALSE,
 * except in the emptiness test, which counts null as empty. Intersection, union, subtraction and
 * comparison share one emptiness check, which treats inverted rectangles as empty too. Nothing is
 * kept between calls, and subtraction builds on intersection to find the part to cut away.
 */
#include "platform/gui/core/rect.h"

#include <algorithm>

namespace {
bool Empty(const RECTL& r) { return r.xRight <= r.xLeft || r.yTop <= r.yBottom; }
}  // namespace

BOOL WinSetRect(HAB, PRECTL prcl, LONG xLeft, LONG yBottom, LONG xRight, LONG yTop) {
  if (!prcl) return FALSE;
  *prcl = RECTL{xLeft, yBottom, xRight, yTop};
  return TRUE;
}

BOOL WinSetRectEmpty(HAB, PRECTL prcl) {
  if (!prcl) return FALSE;
  *prcl = RECTL{0, 0, 0, 0};
  return TRUE;
}

BOOL WinCopyRect(HAB, PRECTL prclDst, const RECTL* prclSrc) {
  if (!prclDst || !prclSrc) return FALSE;
  *prclDst = *prclSrc;
  return TRUE;
}

BOOL WinIsRectEmpty(HAB, const RECTL* prcl) { return !prcl || Empty(*prcl); }

BOOL WinIntersectRect(HAB, PRECTL prclDst, const RECTL* a, const RECTL* b) {
  if (!prclDst || !a || !b) return FALSE;
  // Rectangles that only touch do not overlap: x ranges 0..10 and 10..20 give xLeft 10 and xRight
  // 10, which is empty.
  RECTL r{std::max(a->xLeft, b->xLeft), std::max(a->yBottom, b->yBottom), std::min(a->xRight, b->xRight),
          std::min(a->yTop, b->yTop)};
  if (Empty(r)) {
    *prclDst = RECTL{0, 0, 0, 0};
    return FALSE;
  }
  *prclDst = r;
  return TRUE;
}

BOOL WinUnionRect(HAB, PRECTL prclDst, const RECTL* a, const RECTL* b) {
  if (!prclDst || !a || !b) return FALSE;
  // An empty source is left out, since its coordinates would otherwise stretch the result.
  if (Empty(*a)) {
    *prclDst = *b;
  } else if (Empty(*b)) {
    *prclDst = *a;
  } else {
    *prclDst = RECTL{std::min(a->xLeft, b->xLeft), std::min(a->yBottom, b->yBottom), std::max(a->xRight, b->xRight),
                     std::max(a->yTop, b->yTop)};
  }
  return !Empty(*prclDst);
}

// The platform subtracts only when the result is a rectangle: src2 must
// cover src1 fully in one direction.
BOOL WinSubtractRect(HAB hab, PRECTL prclDst, const RECTL* a, const RECTL* b) {
  if (!prclDst || !a || !b) return FALSE;
  // Working on a copy lets prclDst be the same structure as a source.
  RECTL r = *a;
  RECTL i;
  if (!WinIntersectRect(hab, &i, a, b)) {
    *prclDst = r;
    return !Empty(r);
  }
  // The overlap has the full height of a, so a strip comes off the left or right: 0..10 minus 0..4
  // leaves 4..10. A complete cover takes the xLeft branch and ends empty; a cut through the middle
  // leaves r equal to a.
  if (i.yBottom == a->yBottom && i.yTop == a->yTop) {
    if (i.xLeft == a->xLeft) r.xLeft = i.xRight;
    else if (i.xRight == a->xRight) r.xRight = i.xLeft;
  } else if (i.xLeft == a->xLeft && i.xRight == a->xRight) {
    if (i.yBottom == a->yBottom) r.yBottom = i.yTop;
    else if (i.yTop == a->yTop) r.yTop = i.yBottom;
  }
  if (Empty(r)) r = RECTL{0, 0, 0, 0};
  *prclDst = r;
  return !Empty(r);
}

BOOL WinPtInRect(HAB, const RECTL* prcl, const POINTL* pptl) {
  if (!prcl || !pptl) return FALSE;
  return pptl->x >= prcl->xLeft && pptl->x < prcl->xRight && pptl->y >= prcl->yBottom && pptl->y < prcl->yTop;
}

BOOL WinOffsetRect(HAB, PRECTL prcl, LONG cx, LONG cy) {
  if (!prcl) return FALSE;
  prcl->xLeft += cx;
  prcl->xRight += cx;
  prcl->yBottom += cy;
  prcl->yTop += cy;
  return TRUE;
}

BOOL WinInflateRect(HAB, PRECTL prcl, LONG cx, LONG cy) {
  if (!prcl) return FALSE;
  prcl->xLeft -= cx;
  prcl->xRight += cx;
  prcl->yBottom -= cy;
  prcl->yTop += cy;
  return TRUE;
}

BOOL WinEqualRect(HAB, const RECTL* a, const RECTL* b) {
  if (!a || !b) return FALSE;
  // Two empty rectangles are equal whatever their coordinates.
  if (Empty(*a) && Empty(*b)) return TRUE;
  return a->xLeft == b->xLeft && a->yBottom == b->yBottom && a->xRight == b->xRight && a->yTop == b->yTop;
}
