// The interface between the window layer's core and the backend that puts
// its windows on a real screen.
//
// The core keeps the whole window model (trees, messages, focus, frames,
// controls) and draws into one retained image per top-level window; the
// backend shows those images as top-level surfaces without native
// decoration, turns the user's keyboard and mouse into the events of
// backend_events.h, and supplies the screen's figures, the clipboard and
// the bell. One backend serves the process. A backend library registers a
// factory with SetBackendFactory (at static initialisation); WinInitialize
// makes the backend from it, or a null backend (no screen, in-memory
// clipboard, recorded beeps) when none is registered.
//
// All calls are made on the backend's thread (the thread that first called
// WinInitialize) except Wake and SurfaceDamaged, which any thread may call.
#ifndef PLATFORM_GUI_CORE_BACKEND_H_
#define PLATFORM_GUI_CORE_BACKEND_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/core/canvas.h"
#include "platform/gui/core/clipboard_contents.h"
#include "platform/gui/core/pm_types.h"

namespace gui {

// What a surface shows, in the platform's desktop coordinates.
struct SurfaceState {
  RECTL rect{};  // the window's rectangle on the desktop (lower-left origin)
  bool visible = false;
  bool minimized = false;
  bool maximized = false;
  std::string title;  // code page 437
};

// A top-level surface of another process of the layer on the same screen:
// that process (its 16-bit id and the kernel's pid) and the surface's
// window there.
struct SurfaceTag {
  uint16_t pid = 0;
  int32_t real_pid = 0;
  uint32_t window = 0;
};

// Edges of a sizing drag (platform orientation: bottom is y = 0).
inline constexpr unsigned kEdgeLeft = 1;
inline constexpr unsigned kEdgeRight = 2;
inline constexpr unsigned kEdgeBottom = 4;
inline constexpr unsigned kEdgeTop = 8;

class Backend {
 public:
  virtual ~Backend() = default;

  // True when the backend has an event loop of its own that the window
  // thread must run while it waits for messages.
  virtual bool HasEventLoop() const = 0;
  // Runs the backend's events for up to timeout_ms (-1: until woken, 0: only
  // what is pending). Returns early after Wake.
  virtual void ProcessEvents(int64_t timeout_ms) = 0;
  // Any thread: makes a running or the next ProcessEvents return.
  virtual void Wake() = 0;

  virtual SIZEL ScreenSize() = 0;
  virtual POINTL PointerPosition() = 0;  // desktop coordinates
  virtual void SetPointerPosition(POINTL ptl) = 0;
  virtual ULONG DoubleClickTime() = 0;   // milliseconds
  virtual void Beep(ULONG style) = 0;    // WA_* style
  virtual void SetPointerShape(HPOINTER hptr) = 0;

  // Top-level surfaces, one per top-level window made on the backend's
  // thread. The surface shows the window's canvas (WindowCanvasLock).
  virtual void CreateSurface(HWND hwnd) = 0;
  virtual void DestroySurface(HWND hwnd) = 0;
  virtual void UpdateSurface(HWND hwnd, const SurfaceState& state) = 0;
  virtual void RaiseSurface(HWND hwnd) = 0;
  // The surfaces of this process in the order the screen stacks them,
  // topmost first, shown or not (a window system keeps a place for a
  // window from its making, and maps it there). False when the backend
  // cannot tell.
  virtual bool SurfaceStacking(std::vector<HWND>* topmost_first) {
    (void)topmost_first;
    return false;
  }
  virtual void ActivateSurface(HWND hwnd) = 0;
  // The canvas changed in `rect` (device coordinates). Called on the
  // thread that drew, which may be any thread.
  virtual void SurfaceDamaged(HWND hwnd, const DeviceRect& rect) = 0;
  // Moving and sizing: the desktop's window manager does it (and reports
  // the result with OnSurfaceGeometry).
  // A drag of the title bar (edges 0) or the border (the edges it sizes):
  // button 1 has been held since the desktop point `from` and the pointer
  // has moved; the manager moves or sizes the window with the pointer, the
  // point taken staying under it, until the button comes up. False, and
  // nothing started, where no manager does it or the button is up already:
  // a manager asked then takes the pointer and the keyboard and waits for
  // an up that never comes.
  virtual bool StartSystemDrag(HWND hwnd, POINTL from, unsigned edges) = 0;
  // The system menu's Move and Size, from the keyboard or a menu choice.
  virtual bool StartSystemMove(HWND hwnd) = 0;
  virtual bool StartSystemResize(HWND hwnd, unsigned edges) = 0;
  virtual void SetCapture(HWND hwnd) = 0;  // 0 releases the pointer
  // The surface of another process that is topmost at `pos` (desktop
  // coordinates); false when the topmost window there is one of this
  // process, no surface of the layer, or the backend cannot tell (a screen
  // of this process alone).
  virtual bool ForeignSurfaceAt(POINTL pos, SurfaceTag* tag) {
    (void)pos;
    (void)tag;
    return false;
  }

  // Where the top-level surfaces of every program of the layer on the
  // screen stand (desktop coordinates), this process's among them; empty
  // when the backend cannot tell (a screen of this process alone).
  virtual std::vector<RECTL> LayerSurfaceRects() { return {}; }

  // The text clipboard, in code page 437.
  virtual bool SetClipboardText(const std::string& text) = 0;
  virtual bool QueryClipboardText(std::string* text) = 0;

  // The clipboard with all its formats (clipboard_contents.h). Where the
  // layer keeps it: kProcess, in the layer (the clipboard of this process
  // alone); kRuntimeDirectory, in the runtime directory's clipboard file
  // (for screens whose clipboard does not reach other processes);
  // kDesktop, in the backend's clipboard through the two calls below.
  enum class ClipboardReach { kProcess, kRuntimeDirectory, kDesktop };
  virtual ClipboardReach GetClipboardReach() { return ClipboardReach::kProcess; }
  virtual bool SetClipboardContents(const ClipboardContents& contents) {
    auto it = contents.formats.find(kClipboardTextName);
    return SetClipboardText(it == contents.formats.end() ? std::string() : it->second);
  }
  virtual bool QueryClipboardContents(ClipboardContents* contents) {
    std::string text;
    contents->formats.clear();
    if (!QueryClipboardText(&text)) return false;
    if (!text.empty()) contents->formats[kClipboardTextName] = text;
    return true;
  }
};

using BackendFactory = std::unique_ptr<Backend> (*)();
void SetBackendFactory(BackendFactory factory);

// The process's backend; a null backend before WinInitialize.
Backend& GetBackend();
// True on the thread that runs the backend (the first to call WinInitialize).
bool IsBackendThread();

// The null backend's figures, for tests without a screen.
void SetNullScreenSize(LONG cx, LONG cy);
int NullBackendBeepCount();

}  // namespace gui

#endif  // PLATFORM_GUI_CORE_BACKEND_H_
