// The process's backend and the null backend.
#include "platform/gui/core/backend.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/gui/core/backend_internal.h"

namespace gui {
namespace {

// A backend without a screen: what tests of the core run on.
class NullBackend : public Backend {
 public:
  bool HasEventLoop() const override { return false; }
  // Returns at once whatever the timeout, even for -1; HasEventLoop answers false, so a caller
  // must do its waiting elsewhere.
  void ProcessEvents(int64_t) override {}
  void Wake() override {}
  SIZEL ScreenSize() override {
    std::lock_guard<std::mutex> lk(mu_);
    return screen_;
  }
  POINTL PointerPosition() override {
    std::lock_guard<std::mutex> lk(mu_);
    return pointer_;
  }
  void SetPointerPosition(POINTL ptl) override {
    std::lock_guard<std::mutex> lk(mu_);
    pointer_ = ptl;
  }
  ULONG DoubleClickTime() override { return 500; }
  void Beep(ULONG) override { beeps_.fetch_add(1); }
  void SetPointerShape(HPOINTER) override {}
  void CreateSurface(HWND) override {}
  void DestroySurface(HWND) override {}
  void UpdateSurface(HWND, const SurfaceState&) override {}
  void RaiseSurface(HWND) override {}
  void ActivateSurface(HWND) override {}
  void SurfaceDamaged(HWND, const DeviceRect&) override {}
  bool StartSystemDrag(HWND, POINTL, unsigned) override { return false; }
  bool StartSystemMove(HWND) override { return false; }
  bool StartSystemResize(HWND, unsigned) override { return false; }
  void SetCapture(HWND) override {}
  bool SetClipboardText(const std::string& text) override {
    std::lock_guard<std::mutex> lk(mu_);
    clipboard_ = text;
    has_clipboard_ = true;
    return true;
  }
  bool QueryClipboardText(std::string* text) override {
    std::lock_guard<std::mutex> lk(mu_);
    // The flag tells a clipboard never set from one holding empty text: the first fails and leaves
    // *text untouched, the second succeeds with "".
    if (!has_clipboard_) return false;
    *text = clipboard_;
    return true;
  }

  void SetScreen(LONG cx, LONG cy) {
    std::lock_guard<std::mutex> lk(mu_);
    screen_ = SIZEL{cx, cy};
  }
  int Beeps() const { return beeps_.load(); }

 private:
  // Guards the screen size, pointer and clipboard fields; beeps_ is atomic instead, which lets the
  // const Beeps() read it without locking.
  std::mutex mu_;
  SIZEL screen_{1024, 768};
  POINTL pointer_{0, 0};
  std::string clipboard_;
  bool has_clipboard_ = false;
  std::atomic<int> beeps_{0};
};

NullBackend& TheNullBackend() {
  // Made on first use and never deleted, so references to it stay valid even while static objects
  // are destroyed at exit.
  static NullBackend* b = new NullBackend;
  return *b;
}

// Constant-initialised, so a factory registered by another file's static initialiser is not
// overwritten later.
std::atomic<BackendFactory> g_factory{nullptr};
std::atomic<Backend*> g_backend{nullptr};
std::thread::id g_backend_thread;

}  // namespace

void SetBackendFactory(BackendFactory factory) { g_factory.store(factory); }

Backend& GetBackend() {
  Backend* b = g_backend.load();
  return b ? *b : TheNullBackend();
}

bool IsBackendThread() {
  // The test for null must come first: g_backend_thread is a plain variable, and seeing a non-null
  // g_backend guarantees that its write is visible.
  return g_backend.load() != nullptr && std::this_thread::get_id() == g_backend_thread;
}

void SetNullBackendScreen(LONG cx, LONG cy) { TheNullBackend().SetScreen(cx, cy); }

int NullBackendBeepCount() { return TheNullBackend().Beeps(); }

bool StartBackendOnce() {
  if (g_backend.load()) return false;
  BackendFactory f = g_factory.load();
  std::unique_ptr<Backend> made = f ? f() : nullptr;
  // Stored before g_backend, whose store publishes it to the other threads; swapping the two would
  // let IsBackendThread read an unset id.
  g_backend_thread = std::this_thread::get_id();
  // release() hands the object to g_backend for the rest of the process; nothing here deletes it.
  g_backend.store(made ? made.release() : &TheNullBackend());
  return true;
}

}  // namespace gui
