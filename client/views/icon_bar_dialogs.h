// The fill and read steps of the icon bar's options dialogs (2750 and
// 2751); running them and the Insert, Change and Delete commands are in
// client_views.h.
#ifndef CLIENT_VIEWS_ICON_BAR_DIALOGS_H_
#define CLIENT_VIEWS_ICON_BAR_DIALOGS_H_

#include <cstdint>

#include "platform/gui/pm.h"

namespace olm {

// "Iconbar Options": the check box and the edge's radio button from the
// option word, and back (only the bits 0x0200-0x1000 and 0x4000).
void FillIconBarOptionsDialog(HWND dialog, uint32_t word);
void ReadIconBarOptionsDialog(HWND dialog, uint32_t* word);

// "Choose Icon": the catalogue in the list with `command` current and the
// spacer box from flag 0x0001; and back (the command of the current record,
// 0 when none; flag 0x0001 set or cleared).
void FillChooseIconList(HWND dialog, uint32_t command, uint32_t flags);
void ReadChooseIconDialog(HWND dialog, uint32_t* command, uint32_t* flags);

}  // namespace olm

#endif  // CLIENT_VIEWS_ICON_BAR_DIALOGS_H_
