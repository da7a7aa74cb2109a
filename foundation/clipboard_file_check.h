// The check on requests 45 (FileToClipboard) and 46 (ClipboardToFile): the
// reporter reads, writes and may delete the file such a request names, so
// the service passes one on, and the reporter acts on one, only when the
// file lies inside the runtime directory, which belongs to the user alone.
// A request naming any other file (or none, or a relative one, or one that
// does not end inside its field) is refused. Both sides read the name with
// the same bounded read.
//
// A request's record lies in shared memory that its sender still maps and
// can change at any moment. Callers therefore copy the 480-byte record into
// memory of their own once, check the copy, and act only on (or pass on
// only) that copy: the service forwards the copy in a buffer of its own,
// and the reporter checks again on its side.
#ifndef FOUNDATION_CLIPBOARD_FILE_CHECK_H_
#define FOUNDATION_CLIPBOARD_FILE_CHECK_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/note_record.h"

namespace olm {

// The file a request's record (`payload`, `size` bytes, a private copy)
// names: the item text at offset 20 when the word at offset 2 has bit 4
// (the record is an item), else the where text at offset 224. Empty when
// the record is too short, names nothing, or the name does not end with its
// zero inside its field (a reader of zero-terminated text would run on into
// the next field).
std::string FileNamedByClipboardRequest(const uint8_t* payload, size_t size);

// True when `path` (a drive path is mapped first) is absolute and, with
// its directories resolved, lies inside the runtime directory.
bool IsInsideRuntimeDirectory(const std::string& path);

// Both of the above: whether a process may act on the request whose record
// (a private copy) is `record`.
bool IsClipboardFileAllowed(const uint8_t (&record)[kNoteRecordSize]);

}  // namespace olm

#endif  // FOUNDATION_CLIPBOARD_FILE_CHECK_H_
