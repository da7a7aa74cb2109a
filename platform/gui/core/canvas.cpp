/*
 * Holds the process's one canvas factory behind a mutex and makes canvases with it.
 */
#include "platform/gui/core/canvas.h"

#include <mutex>

namespace gui {
namespace {

std::mutex& FactoryMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

CanvasFactory& Factory() {
  static CanvasFactory* factory = new CanvasFactory;
  return *factory;
}

}  // namespace

void SetCanvasFactory(CanvasFactory factory) {
  std::lock_guard<std::mutex> lock(FactoryMutex());
  Factory() = std::move(factory);
}

std::unique_ptr<Canvas> CreateCanvas(int width, int height) {
  CanvasFactory factory;
  {
    // Only the copy is made under the lock; the factory runs after it is released, so it may call
    // SetCanvasFactory without deadlock.
    std::lock_guard<std::mutex> lock(FactoryMutex());
    factory = Factory();
  }
  if (!factory || width < 0 || height < 0) return nullptr;
  return factory(width, height);
}

}  // namespace gui
