// Profiles: small keyed stores of settings (applications holding keys holding
// texts or binary data), the platform's "INI" files.
//
// PrfOpenProfile opens a file of the project's own format (profile_format.h)
// by the path it is given; the reserved handles name the user profile
// ("USER.INI") and the system profile ("SYSTEM.INI") in
// $XDG_CONFIG_HOME/vexmoor/ (~/.config/vexmoor/). Every write rewrites the
// file atomically (a flushed temporary renamed over it, mode 0600) under a
// lock on its directory, after re-reading it, so writers in several
// processes never lose each other's keys; every read sees the file's current
// contents. A file that is not a sound profile is refused (open fails, reads
// find nothing, writes fail) and left untouched.
//
// Strings are stored with their terminating zero, as the platform does, so a
// string written is read back by PrfQueryProfileData with it.
#ifndef PLATFORM_GUI_SERVICES_PROFILE_H_
#define PLATFORM_GUI_SERVICES_PROFILE_H_

#include <string>

#include "platform/gui/core/pm_types.h"

// Reserved handles. Queries on HINI_PROFILE look in the user profile, then the
// system profile; writes to it fail.
inline constexpr HINI HINI_PROFILE = 0;
inline constexpr HINI HINI_USERPROFILE = 0xFFFFFFFFu;    // (HINI)-1
inline constexpr HINI HINI_SYSTEMPROFILE = 0xFFFFFFFEu;  // (HINI)-2
inline constexpr HINI HINI_USER = HINI_USERPROFILE;
inline constexpr HINI HINI_SYSTEM = HINI_SYSTEMPROFILE;

// Errors of profile calls (low word of WinGetLastError).
inline constexpr ULONG PMERR_INVALID_PARM = 0x1303;
inline constexpr ULONG PMERR_NOT_IN_IDX = 0x1304;
inline constexpr ULONG PMERR_CAN_NOT_CALL_SPOOLER = 0x130F;
inline constexpr ULONG PMERR_INVALID_INI_FILE_HANDLE = 0x130C;
inline constexpr ULONG PMERR_INI_FILE_IS_SYS_OR_USER = 0x131D;
inline constexpr ULONG PMERR_INI_FILE_CORRUPT = 0x1318;
inline constexpr ULONG PMERR_INI_WRITE_FAIL = 0x1319;
inline constexpr ULONG PMERR_INI_OPEN_FAIL = 0x131A;
inline constexpr ULONG PMERR_INI_READ_FAIL = 0x131B;
inline constexpr ULONG PMERR_BUFFER_TOO_SMALL = 0x1320;

// Opens (creating an empty one when missing) the profile at `path`; relative
// paths are taken from the current directory. NULLHANDLE on failure.
HINI PrfOpenProfile(HAB hab, PCSZ path);
// FALSE for the reserved handles and unknown handles.
BOOL PrfCloseProfile(HINI hini);

// Copies the key's text (or `fallback` when the key is missing) into `buffer`,
// cut to cb - 1 bytes and zero-terminated; returns the bytes copied including
// the zero (0 when nothing could be copied). A null `key` lists the
// application's keys, a null `app` the applications: each name followed by a
// zero, and one more zero at the end.
ULONG PrfQueryProfileString(HINI hini, PCSZ app, PCSZ key, PCSZ fallback, PVOID buffer, ULONG cb);
// Writes a text; a null `text` deletes the key, a null `key` the application.
BOOL PrfWriteProfileString(HINI hini, PCSZ app, PCSZ key, PCSZ text);
// The key's bytes into `buffer`, at most *cb; *cb becomes the bytes copied.
// FALSE when the key is missing, or when the value is longer than the buffer
// (which then holds its first *cb bytes). Null `app`/`key` list names as above.
BOOL PrfQueryProfileData(HINI hini, PCSZ app, PCSZ key, PVOID buffer, PULONG cb);
// Writes bytes; a null `data` deletes the key, a null `key` the application.
BOOL PrfWriteProfileData(HINI hini, PCSZ app, PCSZ key, const void* data, ULONG cb);
// The size of the key's value (or of the name list for a null app or key).
BOOL PrfQueryProfileSize(HINI hini, PCSZ app, PCSZ key, PULONG size);
// The key's text read as a signed decimal number; `fallback` when missing or
// not a number at its start.
LONG PrfQueryProfileInt(HINI hini, PCSZ app, PCSZ key, LONG fallback);

namespace gui {

// The directory of the user and system profiles:
// $XDG_CONFIG_HOME/vexmoor, else $HOME/.config/vexmoor. Read at each call.
std::string ProfileDirectory();
// The file behind a handle (reserved or opened); empty for unknown handles.
std::string ProfilePath(HINI hini);

}  // namespace gui

#endif  // PLATFORM_GUI_SERVICES_PROFILE_H_
