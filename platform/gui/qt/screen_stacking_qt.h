// The stacking of the X screen's windows: where this process's surfaces
// lie among them, and a watch for a window manager restacking them.
//
// A window manager puts each surface into a frame of its own and stacks
// the frames; the order of the surfaces is the order of their frames (of
// themselves, without a manager) among the root window's children. A
// window manager names the windows it manages on the root, in their
// stacking order ("_NET_CLIENT_LIST_STACKING"), and changes that property
// with every restack: the watch reports each change. Without a window
// manager nobody but the layer restacks the layer's windows. On any
// platform other than X nothing is known and nothing is watched.
#ifndef PLATFORM_GUI_QT_SCREEN_STACKING_QT_H_
#define PLATFORM_GUI_QT_SCREEN_STACKING_QT_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace gui::qt {

// The indices into `windows` (native windows) in the order the screen
// stacks those windows, topmost first; a window the screen does not have
// is left out. False when the screen cannot be read.
bool StackingOfWindows(const std::vector<uint32_t>& windows, std::vector<size_t>* topmost_first);

// Starts watching, once per process, for a window manager restacking the
// screen; `restacked` runs on the thread of Qt's event loop after the
// events of the moment have been handled (several restacks at once are
// reported once).
void WatchScreenStacking(std::function<void()> restacked);

// Starts watching, once per process, for another program's window shown
// or raised on an X screen without a window manager, where nobody keeps
// a window meant to stay above the others ("_NET_WM_STATE_ABOVE") there:
// `covered` runs on the thread of Qt's event loop after the events of the
// moment (several at once are reported once). Not reported: a window for
// which `ours` is true, one that bypasses the manager (a menu, a tip), and
// one that is itself to stay above others, so two such programs never
// take turns raising themselves. With a window manager the manager keeps
// such windows above, and nothing is reported.
void WatchOtherProgramsCovering(std::function<bool(uint32_t window)> ours, std::function<void()> covered);

}  // namespace gui::qt

#endif  // PLATFORM_GUI_QT_SCREEN_STACKING_QT_H_
