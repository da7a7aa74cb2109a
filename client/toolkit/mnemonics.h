// The "~" marks of control texts that underline mnemonics. Unless the user
// keeps them (the keep-mnemonics option, from the context settings), the
// common push buttons of every dialog show their texts without them.
#ifndef CLIENT_TOOLKIT_MNEMONICS_H_
#define CLIENT_TOOLKIT_MNEMONICS_H_

#include "platform/gui/pm.h"

namespace olm {

// Removes every "~" from the control's text (at most 100 characters).
void StripControlMnemonic(HWND dialog, ULONG id);

// Unless the keep-mnemonics option is on: StripControlMnemonic on the
// common push buttons 11, 1, 45, 12, 2, 44, 14 and 81 (OK, Cancel, Help and
// their kin).
void StripDialogMnemonics(HWND dialog);

// The keep-mnemonics option; 0 (off) at start.
void SetKeepMnemonics(bool keep);
bool IsKeepMnemonics();

}  // namespace olm

#endif  // CLIENT_TOOLKIT_MNEMONICS_H_
