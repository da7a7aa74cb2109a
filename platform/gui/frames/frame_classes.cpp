/*
 * Connects the frame, menu and title bar code to the window core through callbacks. InstallFrames
 * hands over a class registrar, a message filter, two menu queries and the frame help handler, and
 * the core calls them later.
 */
#include "platform/gui/frames/frame_classes.h"

#include "platform/gui/core/frame_ids.h"
#include "platform/gui/core/hooks.h"
#include "platform/gui/core/messages.h"
#include "platform/gui/core/system_classes.h"
#include "platform/gui/core/window.h"
#include "platform/gui/frames/accelerator.h"
#include "platform/gui/frames/frame_internal.h"
#include "platform/gui/frames/help.h"
#include "platform/gui/frames/menu_internal.h"
#include "platform/gui/frames/title_bar.h"

namespace gui {

namespace {

void RegisterFrameClasses() {
  // Only the frame class has CS_FRAME and the larger set of frame window words.
  RegisterSystemClass("#1", &FrameWindowProc, CS_FRAME | CS_CLIPSIBLINGS, kFrameWindowWords);
  RegisterSystemClass("#4", &MenuWindowProc, CS_CLIPSIBLINGS, kControlWindowWords);
  RegisterSystemClass("#9", &TitleBarWindowProc, CS_CLIPSIBLINGS, kControlWindowWords);
}

// Keys become commands of the active frame's accelerator table before the
// program sees them.
void TranslateAccelerators(QMSG* qmsg) {
  // Messages other than WM_CHAR pass through the filter untouched.
  if (qmsg->msg == WM_CHAR) TranslateAccelForMessage(qmsg);
}

}  // namespace

void InstallFrames() {
  AddClassRegistrar(&RegisterFrameClasses);
  AddMessageFilter(&TranslateAccelerators);
  SetKeyboardGrabQuery(&MenuModeWindow);
  SetCapturePressQuery(&MenuGivesUpPress);
  SetFrameHelpHandler(&HelpHandlesFrameHelp);
}

}  // namespace gui
