/*
 * Turns the layer's pointers into Qt cursors. Known system pointers become Qt's own cursor shapes,
 * others a pixmap built from their pels, and a handle that finds no image gives the arrow.
 */
#include "platform/gui/qt/pointer_qt.h"

#include <QPixmap>

namespace gui::qt {

QImage PointerQImage(const gui::PointerImage& image) {
  QImage out(image.width, image.height, QImage::Format_ARGB32);
  for (int y = 0; y < image.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(out.scanLine(y));
    for (int x = 0; x < image.width; ++x) {
      const size_t i = static_cast<size_t>(y) * image.width + x;
      // An empty invert mask means no inverted pels. Those marked in it become half-transparent
      // grey.
      row[x] = (!image.invert.empty() && image.invert[i]) ? 0x80808080u : image.pixels[i];
    }
  }
  return out;
}

QCursor CursorFromPointer(HPOINTER pointer) {
  const auto image = gui::LookupPointer(pointer);
  if (!image) return QCursor(Qt::ArrowCursor);
  switch (image->system_id) {
    case SPTR_ARROW: return QCursor(Qt::ArrowCursor);
    case SPTR_TEXT: return QCursor(Qt::IBeamCursor);
    case SPTR_WAIT: return QCursor(Qt::WaitCursor);
    case SPTR_SIZE:
    case SPTR_MOVE: return QCursor(Qt::SizeAllCursor);
    case SPTR_SIZENWSE: return QCursor(Qt::SizeFDiagCursor);
    case SPTR_SIZENESW: return QCursor(Qt::SizeBDiagCursor);
    case SPTR_SIZEWE: return QCursor(Qt::SizeHorCursor);
    case SPTR_SIZENS: return QCursor(Qt::SizeVerCursor);
    case SPTR_ILLEGAL: return QCursor(Qt::ForbiddenCursor);
    default: break;
  }
  // The hot spot's y counts from the bottom row, Qt's from the top: with height 32, hot_y 0
  // becomes 31.
  return QCursor(QPixmap::fromImage(PointerQImage(*image)), image->hot_x, image->height - 1 - image->hot_y);
}

}  // namespace gui::qt
