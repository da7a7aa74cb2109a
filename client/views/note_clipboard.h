// Notes on the clipboard: cut, copy, paste and duplicate between the
// client's windows, two clients, and other programs.
//
// A note travels in the private format "OLMNoteFormat" (registered by name
// in the system atom table, so every process agrees on it) as one block:
//   0    480  the NoteRecord
//   480  ...  only when the note has a memo and the block stays within
//             kNoteBlockLimit: the memo item, its first 480 bytes as the
//             client holds them, then from block offset 500 (item offset
//             20) the whole memo text with its zero byte; this part is
//             480 bytes or the text length + 21, whichever is larger.
// Beside it, as CF_TEXT, goes the note's list line, so that any program can
// paste the note as text.
//
// A block on the clipboard may come from any program. A reader trusts none
// of it: a block shorter than a note or longer than kNoteBlockLimit, one
// whose note has a text field without its zero byte, or one whose memo text
// does not end inside the block, is refused (status kClipboardNoteDamaged)
// and nothing is stored. A memo read from a block is always a memo text
// item, whatever kind its bytes name.
//
// Everything here runs on the window thread; the clipboard is opened and
// closed within each call, and the format's atom is registered and released
// around each use, so its use count is the same after a call as before.
#ifndef CLIENT_VIEWS_NOTE_CLIPBOARD_H_
#define CLIENT_VIEWS_NOTE_CLIPBOARD_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "client/views/client_views.h"
#include "foundation/context_record.h"
#include "foundation/note_record.h"
#include "platform/gui/pm.h"

namespace olm {

inline constexpr char kNoteClipboardFormatName[] = "OLMNoteFormat";
// The largest note block; a memo that would make the block larger stays
// behind (its text is then above 65035 characters).
inline constexpr size_t kNoteBlockLimit = 65536;
// A memo is read only from a block of at least this size.
inline constexpr size_t kNoteBlockWithMemo = 2 * kNoteRecordSize;
// The list line put beside the note holds at most this many characters.
inline constexpr size_t kNoteClipboardTextLimit = 398;

// Statuses of the clipboard calls (beside 0).
inline constexpr int kClipboardNoNote = -1;       // no note (or no text) on the clipboard
inline constexpr int kClipboardNoteDamaged = -2;  // a note block that cannot be a note

// The format's atom (adds one use) and its release (one use off).
ATOM RegisterNoteClipboardFormat();
void ReleaseNoteClipboardFormat();

// --- the block, as bytes ---

// The block for `note` and its memo item (`memo` null or empty: none). The
// memo stays out when the block would exceed kNoteBlockLimit.
std::vector<uint8_t> BuildNoteBlock(const NoteRecord& note, const std::vector<uint8_t>* memo);
// Reads a block of `size` bytes: 0 with the note and (when the block holds
// one) the memo item in *memo (empty otherwise), or kClipboardNoteDamaged.
int ReadNoteBlock(const uint8_t* block, size_t size, NoteRecord* note, std::vector<uint8_t>* memo);

// The text beside the note: its list line as the lists show it, with the
// context's formats and list options, without leading blanks.
std::string FormatNoteClipboardText(const NoteRecord& note, const ContextRecord& context);

// --- the clipboard ---

// ClipboardHasNote (client_views.h): true when the clipboard can be opened
// and holds "OLMNoteFormat" data.

// Puts the note (with its memo item, or none) and its text line on the
// clipboard. 0, an allocation failure code, or -1 when the clipboard
// refuses the note; *status 0.
int PutNoteOnClipboard(HAB hab, const NoteRecord& note, const std::vector<uint8_t>* memo, int* status);
// Takes the note (and its memo item, when the block holds one) from the
// clipboard. 0 or a failure code (-1 when the clipboard cannot be opened);
// *status kClipboardNoNote when it holds no note, kClipboardNoteDamaged
// when its block is refused.
int GetNoteFromClipboard(HAB hab, NoteRecord* note, std::vector<uint8_t>* memo, int* status);

// --- the commands ---

inline constexpr int kTransferPaste = 11;
inline constexpr int kTransferCopy = 12;

// TransferNote (client_views.h), the client's Cut, Copy, Paste and
// Duplicate. Copy (12): note *noteId to the clipboard with its memo. Paste
// (11): a new note from the clipboard, moved into the current summary's
// period and stored through the service; its id in *noteId. 0 or a failure
// code; *noteId is 0 after any failure, and after a copy of a note that no
// longer exists. The user is told of a failure in one message box owned by
// the given window.

// --- text files ---

// The largest text file that goes onto the clipboard (its size + 1 must
// not exceed 65535).
inline constexpr uint64_t kClipboardFileLimit = 65534;

// Puts the text of file `fileName` on the clipboard. 0 or a failure code;
// *status the file's open error, or -1 when the file is too big.
int CopyFileToClipboard(HAB hab, const std::string& fileName, int* status);
// Writes the clipboard's text into `fileName`, created or replaced. The
// clipboard is read first: when it holds no text (*status -1) or cannot be
// opened (-1), the file is not touched. 0 or a failure code; *status the
// file's open error.
int CopyClipboardToFile(HAB hab, const std::string& fileName, int* status);
// TransferTextFile (client_views.h), for the service's requests 45 and 46:
// mode 1 clipboard to file, mode 2 file to clipboard; on failure the user
// is told in a message box owned by the given window. 0, the status that
// was shown, or the failure code.

}  // namespace olm

#endif  // CLIENT_VIEWS_NOTE_CLIPBOARD_H_
