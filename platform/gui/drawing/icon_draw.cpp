/*
 * Scales a pointer's image into a given rectangle through the space's drawing context, greying it
 * on request. The space's mutex is held until the drawing is done.
 */
#include "platform/gui/drawing/icon_draw.h"

#include <mutex>
#include <vector>

#include "platform/gui/drawing/gpi_ps.h"
#include "platform/gui/core/pointer.h"

namespace gui {

bool DrawIconInRect(HPS hps, const RECTL& dest, HPOINTER icon, bool halftone) {
  const auto image = LookupPointer(icon);
  if (!image || image->width <= 0 || image->height <= 0) return false;
  if (dest.xRight <= dest.xLeft || dest.yTop <= dest.yBottom) return true;
  PsPtr ps = FindPS(hps);
  if (!ps) return false;
  std::lock_guard<std::mutex> lock(ps->mutex);
  DrawContext ctx = BeginDraw(*ps);
  if (ctx.canvas == nullptr) return true;
  const uint32_t* pixels = image->pixels.data();
  std::vector<uint32_t> grey;
  if (halftone) {
    // Copied just for greying, so the stored image stays unchanged and plain drawing needs no
    // copy. The vector lives until DrawImage has read it.
    grey = image->pixels;
    for (uint32_t& p : grey) {
      if ((p >> 24) == 0) continue;
      // Each channel is averaged with 0xC0: 0 becomes 0x60 and 0xFF becomes 0xDF.
      const uint32_t r = ((p >> 16 & 0xFF) + 0xC0) / 2, g = ((p >> 8 & 0xFF) + 0xC0) / 2, b = ((p & 0xFF) + 0xC0) / 2;
      p = (p & 0xFF000000u) | r << 16 | g << 8 | b;
    }
    pixels = grey.data();
  }
  ctx.canvas->DrawImage(ctx.ToDevice(dest), image->width, image->height, pixels,
                        image->invert.empty() ? nullptr : image->invert.data());
  return true;
}

}  // namespace gui
