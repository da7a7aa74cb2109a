// The layout check of an open dialog: what a person would see as broken in
// it, found from the windows the dialog manager made.
//
// A dialog is broken when one of its controls
//   - reaches into the title bar (the row of system menu, title and
//     minimise/maximise buttons) or out of the client area (the frame less
//     its border, title row and shown action bar), or
//   - has a text that does not fit its rectangle in the font it is drawn
//     with: a static text wider or taller than the static (or, word-broken,
//     needing more lines than the static holds), a group box's title wider
//     than the box, a button's label wider than the room the button leaves
//     it, or a group box's title covered by another control of the dialog.
//
// Controls of zero size (owners, markers) are left out. Texts are measured
// as the controls draw them (the window's font presentation parameter,
// mnemonic marks removed), at the screen's scale.
#ifndef TESTS_DIALOGS_DIALOG_LAYOUT_H_
#define TESTS_DIALOGS_DIALOG_LAYOUT_H_

#include <string>
#include <vector>

#include "platform/gui/pm.h"

namespace olm::dialogs {

struct LayoutFault {
  ULONG control = 0;   // the control's id
  std::string text;    // the control's text, as the template gives it
  std::string what;    // what is wrong, with the rectangles concerned
};

// Every fault of the open dialog `dialog` (a frame made from a template).
std::vector<LayoutFault> CheckDialogLayout(HWND dialog);

// "control 521 "~Date of schedule:": reaches into the title bar ...".
std::string Describe(const LayoutFault& fault);

}  // namespace olm::dialogs

#endif  // TESTS_DIALOGS_DIALOG_LAYOUT_H_
