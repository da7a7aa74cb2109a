/*
 * Draws boxes by inverting pixels, so the screen itself holds the state: every box drawn has to be
 * drawn once more with the same corners to vanish. Each drawing call first settles which
 * presentation space to use, then inverts one or two boxes in it, and gives the space back on
 * return if it took one. The minimum size helper only moves corner points and draws nothing, so it
 * has to run before the box is drawn.
 */
#include "client/toolkit/inverted_boxes.h"

#include <algorithm>

namespace olm {
namespace {

// A presentation space for the call: the caller's, or the window's own
// for the duration.
class SpaceFor {
 public:
  // Ownership is decided from the argument, before hps_ is replaced, so the destructor never
  // releases a space that belongs to the caller.
  SpaceFor(HWND window, HPS hps) : hps_(hps), owned_(hps == 0) {
    if (owned_) hps_ = WinGetPS(window);
  }
  ~SpaceFor() {
    if (owned_ && hps_) WinReleasePS(hps_);
  }
  // A copy would release the same space a second time.
  SpaceFor(const SpaceFor&) = delete;
  SpaceFor& operator=(const SpaceFor&) = delete;
  HPS get() const { return hps_; }

 private:
  HPS hps_;
  bool owned_;
};

void InvertBox(HPS hps, const POINTL& corner, const POINTL& opposite, LONG control) {
  if (!hps) return;
  // The space may be the caller's, so its mix mode is put back after drawing.
  const LONG mix = GpiQueryMix(hps);
  GpiSetMix(hps, FM_INVERT);
  GpiMove(hps, &corner);
  GpiBox(hps, control, &opposite, 0, 0);
  GpiSetMix(hps, mix);
}

// Grows the span evenly about its middle, whichever end is larger. With a minimum of 10, the ends
// 10 and 14 (d = 4) move by 3 each to 7 and 17; 14 and 10 (d = -4) become 17 and 7.
void EnsureMinimum(LONG* first, LONG* second, LONG minimum) {
  const LONG d = *second - *first;
  if (d >= 0 && d < minimum) {
    *first -= (minimum - d) / 2;
    *second += (minimum - d) / 2;
  } else if (d < 0 && -d < minimum) {
    *first += (d + minimum) / 2;
    *second -= (d + minimum) / 2;
  }
}

}  // namespace

void DrawInvertedBox(HWND window, HPS hps, const POINTL& corner, const POINTL& opposite) {
  SpaceFor space(window, hps);
  InvertBox(space.get(), corner, opposite, DRO_FILL);
}

void DrawInvertedFrame(HWND window, HPS hps, const POINTL& corner, const POINTL& opposite) {
  SpaceFor space(window, hps);
  InvertBox(space.get(), corner, opposite, DRO_OUTLINE);
}

void DrawInvertedTrackBox(HWND window, HPS hps, const POINTL oldBox[2], const POINTL newBox[2]) {
  SpaceFor space(window, hps);
  const bool sameRows = oldBox[0].y == newBox[0].y && oldBox[1].y == newBox[1].y;
  if (!sameRows || oldBox[0].x >= newBox[1].x) {
    InvertBox(space.get(), oldBox[0], oldBox[1], DRO_FILL);
    InvertBox(space.get(), newBox[0], newBox[1], DRO_FILL);
    return;
  }
  const LONG bottom = newBox[0].y, top = newBox[1].y;
  if (oldBox[0].x != newBox[0].x) {
    // The strip stops one short of the larger edge, which lies in both boxes: a left edge going
    // from 10 to 14 inverts 10 to 13.
    const LONG from = std::min(oldBox[0].x, newBox[0].x), to = std::max(oldBox[0].x, newBox[0].x) - 1;
    InvertBox(space.get(), POINTL{from, bottom}, POINTL{to, top}, DRO_FILL);
  }
  if (oldBox[1].x != newBox[1].x) {
    // On the right the smaller edge is the shared one: from 20 to 25, columns 21 to 25 are
    // inverted.
    const LONG from = std::min(oldBox[1].x, newBox[1].x) + 1, to = std::max(oldBox[1].x, newBox[1].x);
    InvertBox(space.get(), POINTL{from, bottom}, POINTL{to, top}, DRO_FILL);
  }
}

void EnsureMinimumBoxSize(POINTL* corner, POINTL* opposite, LONG minWidth, LONG minHeight) {
  EnsureMinimum(&corner->x, &opposite->x, minWidth);
  EnsureMinimum(&corner->y, &opposite->y, minHeight);
}

}  // namespace olm
