// The list chooser: one dialog procedure for "Choose Free Time" (2940) and
// "Lookup Phone Book Information" (2990). It shows rows (an id and a text)
// in a list, lets the user pick one, find a text in it and act on it.
//
// The caller fills the request in the ClientState record: chosenId (the
// row to select; out: the picked row's id, 0 when none), chooserFlags
// (free time: 141, whose bit 0x0080 keeps the rows in list order; phone
// book: the copy bits 0x0100 name, 0x0200 number, 0x0010 remarks, 0x0020
// address, given back as the user left them), chooserList (free time: the
// slots as a ValueList of kind 1) and editNote (phone book: the template
// the rows must match). The dialog's controls pick its mode:
//   free time   button 232 "Add...": Enter or Add on a slot adds a note
//               through the note entry; no OK; linked to the summary pane,
//               whose changes make it search the slots again
//   phone book  button 10548 "Dial...": rows are the matching notes,
//               fetched from the keeper, sorted by the phone book's sort;
//               OK answers 1 with the picked id; Sort re-sorts (not saved)
//
// Row options (16 bits): 0x0001 a row's text is a date range for the note
// added from it, 0x0004 a row shows who, where and what; sort bits 0x0080
// descending, 0x0100 first-name order, 0x0200 last-name order, 0x0400 by
// phone number, 0x0800 by remarks, 0x1000 by address (none: by name).
// Window thread only; choosers may nest (the note entry opened from a
// free slot may look up the phone book), each keeps its own state.
#ifndef CLIENT_DIALOGS_LIST_CHOOSER_H_
#define CLIENT_DIALOGS_LIST_CHOOSER_H_

#include <cstdint>
#include <string>

#include "client/toolkit/client_state.h"
#include "platform/gui/pm.h"

namespace olm {

inline constexpr ULONG kChooseFreeTimeDialogId = 2940;
inline constexpr ULONG kLookupPhoneBookDialogId = 2990;

inline constexpr uint32_t kChooserKeepOrder = 0x0080;
inline constexpr uint32_t kCopyName = 0x0100;
inline constexpr uint32_t kCopyNumber = 0x0200;
inline constexpr uint32_t kCopyRemarks = 0x0010;
inline constexpr uint32_t kCopyAddress = 0x0020;
inline constexpr uint32_t kCopyBits = kCopyName | kCopyNumber | kCopyRemarks | kCopyAddress;

inline constexpr uint16_t kRowDateRange = 0x0001;
inline constexpr uint16_t kRowDetails = 0x0004;
inline constexpr uint16_t kRowSortBits = 0x1F80;

// Row sort bits into a phone book sort word and back.
uint16_t SortFlagsToDisplayFlags(uint16_t rowOptions);
uint16_t ChooserSortFlags(uint16_t sortWord);

MRESULT ListChooserDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);

// (Re)fills the dialog's list and its copy boxes from the request and the
// dialog's row options.
int FillListChooser(HWND dialog);
// Dial... enabled while a row is picked.
int UpdateChooserButtons(HWND dialog);
// The copy bits of the checked copy boxes.
uint32_t ReadChooserCopyFields(HWND dialog);

// Adds a note through the note entry (the user first picks its type); with
// kRowDateRange in `flags` the text is read as the note's start and end,
// relative to `id` (a free-time row's slot start) when it is not 0, else to
// now. A note entry already open gives -514. The note entry's result.
int AddNoteFromText(HWND owner, ClientState* state, const std::string& text, uint16_t flags, uint32_t id);

// The lookup's Dial...: the entry's numbers through the dial dialog.
int DialBookEntry(HWND owner, ClientState* state, uint32_t noteId);

}  // namespace olm

#endif  // CLIENT_DIALOGS_LIST_CHOOSER_H_
