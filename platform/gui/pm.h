// The window system as the programs see it: one include for every call,
// message, constant and record of the layer, as the programs were written
// against one header of the platform.
#ifndef PLATFORM_GUI_PM_H_
#define PLATFORM_GUI_PM_H_

#include "platform/gui/accelerator.h"
#include "platform/gui/atom.h"
#include "platform/gui/button.h"
#include "platform/gui/clipboard.h"
#include "platform/gui/container.h"
#include "platform/gui/dde.h"
#include "platform/gui/dialog.h"
#include "platform/gui/drag.h"
#include "platform/gui/entry_field.h"
#include "platform/gui/focus.h"
#include "platform/gui/frame.h"
#include "platform/gui/gpi.h"
#include "platform/gui/help.h"
#include "platform/gui/input.h"
#include "platform/gui/list_box.h"
#include "platform/gui/menu.h"
#include "platform/gui/message_box.h"
#include "platform/gui/message_queue.h"
#include "platform/gui/messages.h"
#include "platform/gui/mle.h"
#include "platform/gui/pm_error.h"
#include "platform/gui/pm_types.h"
#include "platform/gui/pointer.h"
#include "platform/gui/presparam.h"
#include "platform/gui/profile.h"
#include "platform/gui/rect.h"
#include "platform/gui/resource.h"
#include "platform/gui/scroll_bar.h"
#include "platform/gui/shell.h"
#include "platform/gui/static_control.h"
#include "platform/gui/title_bar.h"
#include "platform/gui/value_set.h"
#include "platform/gui/window.h"

#endif  // PLATFORM_GUI_PM_H_
