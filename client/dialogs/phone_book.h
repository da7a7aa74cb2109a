// The phone book: phone call notes whose start is the mark
// kPhoneBookStartTime, kept by the keeper with every other note. The
// client shows them as the phone book summary (kind 9) in the order of the
// phone book sort word, adds them through the note entry's "Phone Book
// Entry" form, lets the note entry copy an entry's texts (the lookup) and
// dials an entry's numbers.
//
// The sort word and the word in force are the views' (phone_book_sort.h);
// the saved word is kept with the view options (slot 5).
//
// The dialogs: "View Phone Book" (2981, preferences) and "Sort Phone Book"
// (2980, run by the lookup's Sort button). Both carry the word in the
// record's chooserFlags. Window thread only.
#ifndef CLIENT_DIALOGS_PHONE_BOOK_H_
#define CLIENT_DIALOGS_PHONE_BOOK_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "client/dialogs/client_dialogs.h"
#include "client/toolkit/client_state.h"
#include "client/views/phone_book_sort.h"
#include "foundation/note_record.h"
#include "platform/gui/pm.h"

namespace olm {

inline constexpr ULONG kSortPhoneBookDialogId = 2980;
inline constexpr ULONG kViewPhoneBookDialogId = 2981;

// Window option bit: View Phone Book shows the book without asking.
inline constexpr uint16_t kPhoneBookAsksNothing = 0x0004;

// The template that finds every phone book entry of every group.
void MakePhoneBookTemplate(NoteRecord* note);

// An address as one line: line ends become ", ", cut at 79 characters.
std::string JoinAddressLines(const std::string& address);

// The sort controls of 2980 and 2981 (0 shows as 1); reading gives 1 when
// nothing is checked. Both 0.
int SetPhoneBookSortControls(HWND dialog, uint16_t word);
int ReadPhoneBookSortControls(HWND dialog, int mode, uint16_t* word, int* error);

// 2981: the sort controls and "Confirm preferences" over the window option
// word (checked when kPhoneBookAsksNothing is clear).
int FillViewPhoneBook(HWND dialog, uint16_t word, uint16_t windowOptions);
int ReadViewPhoneBook(HWND dialog, uint16_t* word, uint16_t* windowOptions);
MRESULT ViewPhoneBookDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT SortPhoneBookDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);

// Runs 2980 or 2981 on the word in chooserFlags; OK leaves the new word
// there and answers 1, Cancel answers 0.
ULONG RunPhoneBookSortDialog(HWND owner, ClientState* state, ULONG dialogId);

// What the lookup copies out of the chosen entry: each given buffer gets
// its text when the user left its copy box checked.
struct PhoneBookCopy {
  std::string* name = nullptr;     // who
  std::string* number = nullptr;   // where
  std::string* remarks = nullptr;  // what
  std::string* address = nullptr;  // comment, one line (JoinAddressLines)
  uint32_t* id = nullptr;          // the chosen entry, 0 when none
  bool* done = nullptr;            // set when an entry's texts were copied
};

}  // namespace olm

#endif  // CLIENT_DIALOGS_PHONE_BOOK_H_
