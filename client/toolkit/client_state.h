// ClientState: the record that the client window and every dialog share.
//
// One record per client process belongs to the client window (cleared at
// start-up, handed to the window with UM_INITCLIENT); every modal dialog
// receives a record as its creation parameter and reports back through it.
// It holds the scratch note (the reporter's copy of a posted note, the
// default view's template), pointers to the notes a dialog edits, the
// active-dialog slot, and the small parameters and answers that commands
// and dialogs pass one another.
//
// The record is plain data: clearing it is assigning ClientState{}. The
// pointers it holds never own what they point at, except the two item
// buffers, which own their bytes.
#ifndef CLIENT_TOOLKIT_CLIENT_STATE_H_
#define CLIENT_TOOLKIT_CLIENT_STATE_H_

#include <cstdint>
#include <vector>

#include "client/toolkit/print_options_profile.h"
#include "foundation/note_record.h"
#include "platform/gui/pm.h"

namespace olm {

struct ClientState {
  // The scratch note: the reporter's copy of a posted note, the template of
  // the default view, the note a command prepares for a dialog.
  NoteRecord note;
  // The note a dialog edits and the assist keys act on; in the client
  // window's own record it points at `note` unless a dialog changed it.
  NoteRecord* editNote = nullptr;
  // The note to which time-ruler picks apply.
  NoteRecord* rulerNote = nullptr;

  uint8_t role = 0;          // 4 reporter, 5 client
  HAB anchorBlock = 0;       // of the client thread; message boxes load strings with it
  HWND mainFrame = 0;        // the main frame window (frame id 1000)
  HWND activeDialog = 0;     // set by RegisterDialog, 0 when none
  HACCEL dialogAccel = 0;    // accelerator table 1003, loaded once by the client window

  uint8_t viewUnit = 0;        // unit chosen by a view command: 0 any period, 2 to 10 a TimeUnit
  uint8_t dialogNoteType = 0;  // type handed to the next note dialog, lookup or chooser
  uint8_t storeCode = 0;       // request id with which the note entry stores its note; 'C' nothing
  uint8_t memoStoreCode = 0;   // ' ' add, '!' update, '"' delete, 'C' nothing
  uint8_t reminderResult = 0;  // the reporter's answer to a posted note (13 CloseNote preset)
  uint8_t reminderStyle = 0;   // the reminder style being shown
  int32_t entryMode = 0;       // mode of the note entry and import/export dialogs
  int32_t addStart = 0;        // -10000 asks for a phone book lookup

  uint8_t printKind = 0;       // 1 day, 2 week, 3 month, 4 period, 7 to-do, 9 overdue, 10 one note
  uint32_t printValue = 0;     // the date to print (0 now), or the note id for kind 10
  PrintOptionsRecord* printOptions = nullptr;  // the options a print dialog edits
  PrintOptionsRecord* printBuffer = nullptr;   // options filled for calendars and drops

  int32_t dialResult = 0;      // set by the dial dialog

  // The memo item of a posted note or of the note being edited (empty: none),
  // and the items sent with a note by ForwardNoteAndItems.
  std::vector<uint8_t> memoItem;
  std::vector<uint8_t> forwardItems;

  // Chooser requests: filled by the caller, read back afterwards.
  char dialogTitle[80] = {};
  uint32_t chosenId = 0;
  char chosenText[80] = {};
  uint32_t chooserFlags = 0;
  uint32_t assistFieldId = 0;  // read by the hint line and the assist keys for the active dialog
  uint32_t groupCursor = 0;    // the group the last Find in a group name field showed (0: none)
  std::vector<uint8_t>* chooserList = nullptr;  // a value list's bytes (foundation/value_list.h)
  NoteRecord* chooserSpec = nullptr;  // snapshot of the summary request for the Choose Note dialog
  uint8_t* chooserKind = nullptr;     // and its summary kind

  uint32_t viewFieldId = 0;  // current control id of the View dialog's start field
  uint32_t dateFieldId = 0;  // control id of the print dialog's start field

  char phoneText[172] = {};  // the dial dialog's numbers, separated by tabs
};

// Clears the record and points its edit and ruler notes at its own note: the
// state of a record that no dialog has used yet.
void ResetClientState(ClientState* state, uint8_t role);

}  // namespace olm

#endif  // CLIENT_TOOLKIT_CLIENT_STATE_H_
