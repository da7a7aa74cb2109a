// Hooks: how the libraries above the core take part in what the core does
// without the core knowing them. The core calls each hook at a fixed point
// (named below); the library that owns the behaviour registers it, normally
// from its Install function (layers.h) before WinInitialize runs. Inside
// the core the same points keep the modules in order: where a lower module
// (the queue) must ask a higher one (the input), the higher one is
// registered when the layer starts.
//
// Promises: registering is safe from any thread at any time; a hook
// registered twice runs once; hooks run in the order they were registered,
// outside the tree lock, on the thread that reached the point.
#ifndef PLATFORM_GUI_CORE_HOOKS_H_
#define PLATFORM_GUI_CORE_HOOKS_H_

#include "platform/gui/core/pm_types.h"

namespace gui {

// Runs on every message WinGetMsg or WinPeekMsg (with PM_REMOVE) takes from
// the queue, before the caller sees it: a filter may rewrite the message
// (accelerators turn WM_CHAR into WM_COMMAND).
using MessageFilter = void (*)(QMSG* qmsg);
void AddMessageFilter(MessageFilter filter);
void RunMessageFilters(QMSG* qmsg);

// Registers window classes. WinInitialize runs every registrar once per
// process, after the root windows exist; each library registers the
// classes it implements.
using ClassRegistrar = void (*)();
void AddClassRegistrar(ClassRegistrar registrar);
void RunClassRegistrars();

// Runs after WinCreateMsgQueue made a thread's queue (DDE opens the
// process's endpoint so windows of other processes can reach it).
using QueueCreatedHook = void (*)();
void AddQueueCreatedHook(QueueCreatedHook hook);
void RunQueueCreatedHooks();

// Foreign windows: handles that stand for windows of other processes. One
// service owns them (DDE's partner handles); the core asks it before it
// treats a handle as one of its own.
struct ForeignWindowOwner {
  bool (*is_foreign)(HWND hwnd) = nullptr;
  bool (*activate)(HWND hwnd) = nullptr;  // WinSetActiveWindow on one
};
void SetForeignWindowOwner(const ForeignWindowOwner& owner);
bool IsForeignWindow(HWND hwnd);
bool ActivateForeignWindow(HWND hwnd);

// The window that has the keyboard when the queue hands out a key message
// (the core's input registers it when the layer starts: the keyboard grab,
// the focus window or the active window); 0 leaves the key with the window
// it was posted to.
using KeyTargetQuery = HWND (*)();
void SetKeyTargetQuery(KeyTargetQuery query);
HWND KeyTargetWindow();

// The window that takes the keyboard ahead of the focus window while it
// tracks the user (a menu in menu mode); 0 when none does.
using KeyboardGrabQuery = HWND (*)();
void SetKeyboardGrabQuery(KeyboardGrabQuery query);
HWND KeyboardGrabWindow();

// Asked when a mouse button goes down while a window holds the capture,
// with the desktop point of the press: true when the holder gives the
// capture up for it (a menu left open from the keyboard with nothing
// pulled down ends its menu mode), and the press goes to the window under
// the pointer as if there had been no capture. No query: the holder takes
// every press.
using CapturePressQuery = bool (*)(HWND capture, POINTL desk);
void SetCapturePressQuery(CapturePressQuery query);
bool CaptureGivesUpPress(HWND capture, POINTL desk);

}  // namespace gui

#endif  // PLATFORM_GUI_CORE_HOOKS_H_
