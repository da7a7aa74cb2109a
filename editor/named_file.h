// The file named on the memo editor's command line: a visible start
// ("scriban FILE") opens the editor window on that file's text.
//
// Only a regular file the user can read, of at most the editor's text
// limit, is opened; anything else is refused with a message box that names
// the file and says why, and the editor stays empty (the program then
// ends). The file is read, never written.
#ifndef EDITOR_NAMED_FILE_H_
#define EDITOR_NAMED_FILE_H_

#include <string>

#include "platform/gui/pm.h"

namespace olm {

// The message id for a file that cannot be opened, from the platform
// result of reading it and what was read; 0 when it can be opened.
LONG NamedFileMessage(int readResult, const std::string& contents);

// The name a window shows for the file at `path`: its last component.
std::string NamedFileTitle(const std::string& path);

// Reads the file into the memo buffer and opens the editor window on it
// (the main window and the editor window exist), titled with the file's
// name. Returns 0, or the message id of the box that told the user why the
// file was not opened (the title then stays as it was).
LONG OpenNamedFile(const char* path);

}  // namespace olm

#endif  // EDITOR_NAMED_FILE_H_
