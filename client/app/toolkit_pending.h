// Toolkit routines the client program calls that the toolkit does not offer
// yet: message boxes and string loading, titles and the task list, help,
// saved window state, the colour scheme, the menu style, undo, and the
// checks of dialog fields. Each is declared with the name and arguments it
// will have in the toolkit, with a minimal body here.
//
// PENDING: as each lands in client/toolkit, include the toolkit's header
// instead and delete the routine from here (a second definition would not
// link, so none can be kept by mistake).
#ifndef CLIENT_APP_TOOLKIT_PENDING_H_
#define CLIENT_APP_TOOLKIT_PENDING_H_

#include <cstdint>
#include <string>

// Landed in the toolkit (help, menu style, mnemonics, undo, popup menus,
// system menus, task list, window relations): their headers, so that the
// callers of this header keep compiling until they include them directly.
#include "client/toolkit/help_instance.h"
#include "client/toolkit/menu_style.h"
#include "client/toolkit/mnemonics.h"
#include "client/toolkit/note_undo.h"
#include "client/toolkit/popup_menu.h"
#include "client/toolkit/system_menu.h"
#include "client/toolkit/task_list.h"
#include "client/toolkit/window_relations.h"
#include "client/toolkit/window_titles.h"
#include "client/core/view_filters.h"
#include "foundation/note_record.h"
#include "platform/gui/pm.h"

namespace olm {

// --- menu style, presentation parameters ----------------------------------


// --- drawing ----------------------------------------------------------------------------

// The scheme colour of an area and role as RGB, for a presentation space
// that is then switched to RGB colours (an index colour is looked up first).
LONG SchemeColorRgb(HPS hps, int area, int role);

// --- undo -------------------------------------------------------------------------------


}  // namespace olm

#endif  // CLIENT_APP_TOOLKIT_PENDING_H_
