// The window system as the programs see it: one include for every call,
// message, constant and record of the layer, as the programs were written
// against one header of the platform. Programs include this header only:
// where a call lives among the libraries below (LAYERS) may change.
#ifndef PLATFORM_GUI_PM_H_
#define PLATFORM_GUI_PM_H_

// core
#include "platform/gui/core/alarm.h"
#include "platform/gui/core/colours.h"
#include "platform/gui/core/dialog_items.h"
#include "platform/gui/core/focus.h"
#include "platform/gui/core/frame_ids.h"
#include "platform/gui/core/input.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/messages.h"
#include "platform/gui/core/pm_error.h"
#include "platform/gui/core/pm_types.h"
#include "platform/gui/core/pointer.h"
#include "platform/gui/core/presparam.h"
#include "platform/gui/core/rect.h"
#include "platform/gui/core/resource.h"
#include "platform/gui/core/sys_values.h"
#include "platform/gui/core/window.h"

// drawing
#include "platform/gui/drawing/gpi.h"

// services
#include "platform/gui/services/atom.h"
#include "platform/gui/services/clipboard.h"
#include "platform/gui/services/dde.h"
#include "platform/gui/services/drag.h"
#include "platform/gui/services/profile.h"
#include "platform/gui/services/shell.h"

// controls
#include "platform/gui/controls/button.h"
#include "platform/gui/controls/container.h"
#include "platform/gui/controls/entry_field.h"
#include "platform/gui/controls/list_box.h"
#include "platform/gui/controls/mle.h"
#include "platform/gui/controls/scroll_bar.h"
#include "platform/gui/controls/static_control.h"
#include "platform/gui/controls/value_set.h"

// frames
#include "platform/gui/frames/accelerator.h"
#include "platform/gui/frames/dialog.h"
#include "platform/gui/frames/frame.h"
#include "platform/gui/frames/help.h"
#include "platform/gui/frames/menu.h"
#include "platform/gui/frames/message_box.h"
#include "platform/gui/frames/title_bar.h"

#endif  // PLATFORM_GUI_PM_H_
