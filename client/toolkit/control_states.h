// States of a dialog's controls: shown and enabled together by one state
// number, button checks and the default button, a push button's image, a
// list box's selection, and the logical id under which a control asks for
// help and hints.
//
// Every operation on a control id the dialog lacks does nothing; queries
// then answer 0.
#ifndef CLIENT_TOOLKIT_CONTROL_STATES_H_
#define CLIENT_TOOLKIT_CONTROL_STATES_H_

#include "platform/gui/pm.h"

namespace olm {

// State 0 hidden and disabled; 1 shown and disabled; 2 or 3 shown and
// enabled; 4 hidden and enabled; higher values shown and enabled.
void SetControlState(HWND dialog, int state, ULONG id);
// SetControlState on `id` and, unless it is 0, on `secondId`.
void SetControlPairState(HWND dialog, int state, ULONG id, ULONG secondId);
// 1 unless the control's style has the disabled bit (also for a missing
// control, whose style reads as 0).
int IsControlEnabled(HWND dialog, ULONG id);

void SetButtonCheck(HWND dialog, ULONG id, int state);
int QueryButtonCheck(HWND dialog, ULONG id);
void SetButtonDefault(HWND dialog, ULONG id, bool isDefault);

// Puts `value` at offset 6 of the control's 10-byte control data (a push
// button's image handle) and sets the data back. 0, or -1 when either step
// fails.
int SetControlDataValue(HWND control, ULONG value);

// The index of the first selected item of list box `list` after `after`
// (LIT_FIRST: from the top), or LIT_NONE when none is. The list box answers
// a 16-bit index, which is read signed here: read as a 32-bit value, "none"
// would look like item 65535.
LONG QueryListSelection(HWND list, SHORT after = LIT_FIRST);

// The id a control uses for help and hints: for the controls whose creator
// gave them a logical id when subclassing them (201, 271, 273, 282 to 284,
// 286, 287, 523, 524, 533, 534) that is their window word 0, for every
// other window its own id; 0 for no window.
ULONG GetLogicalControlId(HWND window);

}  // namespace olm

#endif  // CLIENT_TOOLKIT_CONTROL_STATES_H_
