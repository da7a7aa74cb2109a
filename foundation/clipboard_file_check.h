// The check on requests 45 (FileToClipboard) and 46 (ClipboardToFile): the
// reporter reads, writes and may delete the file such a request names, so
// the service passes one on, and the reporter acts on one, only when the
// file lies inside the runtime directory, which belongs to the user alone.
// A request naming any other file (or none, or a relative one) is refused.
// Both sides read the name with the same bounded read.
#ifndef FOUNDATION_CLIPBOARD_FILE_CHECK_H_
#define FOUNDATION_CLIPBOARD_FILE_CHECK_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/request_ids.h"

namespace olm {

// The file a request's payload (`payload`, `size` bytes) names, as the
// reporter reads it: the item text at offset 20 when the word at offset 2
// has bit 4 (the payload is an item), else the where text at offset 224.
// Empty when the payload is too short or names nothing.
std::string FileNamedByClipboardRequest(const uint8_t* payload, size_t size);

// True when `path` (a drive path is mapped first) is absolute and, with
// its directories resolved, lies inside the runtime directory.
bool IsInsideRuntimeDirectory(const std::string& path);

}  // namespace olm

#endif  // FOUNDATION_CLIPBOARD_FILE_CHECK_H_
