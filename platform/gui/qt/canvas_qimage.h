// The Qt backend's drawing surface: a Canvas over a QImage (RGB32), drawn with
// QPainter without antialiasing; mixes other than overpaint use QPainter's
// raster operations, so inverting twice restores the pels exactly.
//
// The image is guarded by a mutex: drawing calls lock it, and the screen
// copies it under CanvasLock while another thread may be drawing.
#ifndef PLATFORM_GUI_QT_CANVAS_QIMAGE_H_
#define PLATFORM_GUI_QT_CANVAS_QIMAGE_H_

#include <QImage>
#include <memory>
#include <mutex>

#include "platform/gui/core/canvas.h"

namespace gui::qt {

// The image behind a canvas made by this backend (nullptr for others). Read it
// only while holding CanvasLock(canvas).
const QImage* CanvasImage(gui::Canvas* canvas);
std::unique_lock<std::recursive_mutex> CanvasLock(gui::Canvas* canvas);

// Makes a canvas of this backend (the factory InstallCanvasFactory installs).
std::unique_ptr<gui::Canvas> MakeQImageCanvas(int width, int height);
// Installs MakeQImageCanvas as gui::CreateCanvas's factory. Text drawing
// needs a QGuiApplication.
void InstallCanvasFactory();

// Saves the canvas as a PNG file (tests and the demonstration).
bool SaveCanvasPng(gui::Canvas* canvas, const QString& path);

}  // namespace gui::qt

#endif  // PLATFORM_GUI_QT_CANVAS_QIMAGE_H_
