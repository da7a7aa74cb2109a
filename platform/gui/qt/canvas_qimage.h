// The Qt backend's drawing surface: a Canvas over a QImage (RGB32). Lines,
// boxes and polygons are drawn pel by pel without antialiasing, so inverting
// twice restores them exactly; overpainted text is anti-aliased.
//
// The image is made at the screen's scale: on a screen of device pixel
// ratio 2 every pel the core draws in is 2 x 2 device pixels (the image's
// devicePixelRatio), so a dense screen shows the same layout at full
// sharpness. Text and images are drawn at the device's resolution; the
// core's coordinates, clip rectangles, damage and PixelAt stay in pels.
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

// The largest scale a canvas takes.
constexpr int kMaxCanvasScale = 4;

// Makes a canvas of this backend at the screen's scale (the factory
// InstallCanvasFactory installs), or at `scale` device pixels a pel.
std::unique_ptr<gui::Canvas> MakeQImageCanvas(int width, int height);
std::unique_ptr<gui::Canvas> MakeQImageCanvas(int width, int height, int scale);

// The scale of the screens (their highest device pixel ratio, rounded up;
// 1 without an application), and that of a canvas (1 for other canvases).
int ScreenCanvasScale();
int CanvasScale(const gui::Canvas* canvas);
// Installs MakeQImageCanvas as gui::CreateCanvas's factory. Text drawing
// needs a QGuiApplication.
void InstallCanvasFactory();

// Saves the canvas as a PNG file (tests and the demonstration), at its
// device resolution.
bool SaveCanvasPng(gui::Canvas* canvas, const QString& path);

}  // namespace gui::qt

#endif  // PLATFORM_GUI_QT_CANVAS_QIMAGE_H_
