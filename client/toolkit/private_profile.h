// The client's private profile: one process-wide current profile and the
// reads and writes of the four value formats (client/core/profile_value_text.h)
// in it.
//
// The current profile is the user profile except between an OpenProfile with
// a name and the next OpenProfile without one; every save, load, restore or
// reset of the client's settings opens "ZORVEL.INI" (in the user's
// configuration directory) at its start and closes it before it returns, so
// the file is never held open between operations. The reserved profile
// handles are never closed.
//
// Every operation takes the anchor block first, then the application (null
// or empty: kDefaultProfileApp, except WriteProfileData) and the key. Results
// are 0 for success and -1 for failure. Nothing here writes the log; version
// checks of record-like values are the callers'.
#ifndef CLIENT_TOOLKIT_PRIVATE_PROFILE_H_
#define CLIENT_TOOLKIT_PRIVATE_PROFILE_H_

#include <cstdint>

#include "platform/gui/pm.h"

namespace olm {

// Closes the current private profile and makes the user profile current. A
// null name stops there (0). An empty name or one beginning with "*" opens
// "ZORVEL.INI" in the user's configuration directory (made when missing);
// any other name is opened as given. -1 when the file cannot be opened: the
// user profile then stays current, and callers that save must not go on.
int OpenProfile(HAB hab, const char* name);
// The current profile handle (the user profile when none is open).
HINI CurrentProfile();

// Reads a placement into swp's fl, cy, cx, y and x (its other fields are
// left alone); a missing key reads as the empty placement. -1 when the text
// holds fewer than three ";".
int ReadWindowPlacement(HAB hab, const char* app, const char* key, SWP* swp);
// Writes x, y, cx and cy, and fl when it has the minimise or maximise bit.
int WriteWindowPlacement(HAB hab, const char* app, const char* key, const SWP* swp);
int DeleteProfileKey(HAB hab, const char* app, const char* key);

// Reads n values; a missing key gives n zeros and result 0.
int ReadProfileInts(HAB hab, const char* app, const char* key, int n, int32_t* values);
int WriteProfileInts(HAB hab, const char* app, const char* key, int n, const int32_t* values);

// Reads a string array into n slots of slotSize bytes each (zero-terminated,
// cut to slotSize - 1). The separator is the first character of
// `separatorText`, ";" when it is null or empty.
int ReadProfileStrings(HAB hab, const char* app, const char* key, const char* separatorText, int n, char* slots,
                       size_t slotSize);
// Writes the n zero-terminated strings of the slots. -1, writing nothing, when
// a string holds the separator or the text would be too long to read back.
int WriteProfileStrings(HAB hab, const char* app, const char* key, const char* separatorText, int n,
                        const char* firstSlot, size_t slotSize);

// Reads raw data into `buffer`; -1 unless the stored value has exactly
// `size` bytes (the buffer then holds what could be read of it).
int ReadProfileData(HAB hab, const char* app, const char* key, uint32_t size, void* buffer);
int WriteProfileData(HAB hab, const char* app, const char* key, uint32_t size, const void* data);

}  // namespace olm

#endif  // CLIENT_TOOLKIT_PRIVATE_PROFILE_H_
