// How a control answers the drag engine's questions (which record or item
// lies under a desktop point, target emphasis on or off), which come from
// whatever thread runs the drag: on the control's own thread, with its
// state, and not at all when the window is not such a control.
#ifndef PLATFORM_GUI_CONTROLS_DRAG_ANSWER_H_
#define PLATFORM_GUI_CONTROLS_DRAG_ANSWER_H_

#include "platform/gui/core/pm_types.h"
#include "platform/gui/core/window.h"
#include "platform/gui/core/window_create.h"

namespace gui {

// Runs answer(state) on the control's thread with the state that
// state_of(control) finds; its result, or false when there is none.
template <typename StateOf, typename Answer>
bool AnswerOnControlThread(HWND control, StateOf state_of, Answer answer) {
  bool ok = false;
  CallOnWindowThread(control, [&] {
    auto state = state_of(control);
    if (state) ok = answer(*state);
  });
  return ok;
}

// The same with the desktop point mapped into the control:
// answer(state, point).
template <typename StateOf, typename Answer>
bool AnswerAtDesktopPoint(HWND control, POINTL desktop, StateOf state_of, Answer answer) {
  return AnswerOnControlThread(control, state_of, [&](auto& state) {
    POINTL p = desktop;
    WinMapWindowPoints(HWND_DESKTOP, control, &p, 1);
    return answer(state, p);
  });
}

}  // namespace gui

#endif  // PLATFORM_GUI_CONTROLS_DRAG_ANSWER_H_
