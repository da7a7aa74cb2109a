// The user's saved arrangement: which parts of the client's state are saved
// when the main window closes and restored at start-up, and the save,
// restore, load and reset of those parts in the private profile.
//
// Parts (kStatePart*): colours, fonts, window positions, the current view,
// view options with the icon bar slots, print options. Window positions are
// kept per screen height in an application of their own (the resolution
// group), so that one profile serves several display resolutions.
//
// SavedStateInfo (version, save-what flags, saved flags, restore flags) is
// read from the profile by every operation, so the profile is its only
// lasting copy: a part is restored at start-up only after it was saved once
// and until it is reset.
//
// Every operation opens "ZORVEL.INI" at its start and closes it before it
// returns. When the file cannot be opened the operation does nothing and
// returns -1: nothing is written anywhere else. Results are 0 or the
// failures OR-ed together. Window thread only.
#ifndef CLIENT_TOOLKIT_SAVED_STATE_H_
#define CLIENT_TOOLKIT_SAVED_STATE_H_

#include <cstdint>
#include <string>

#include "platform/gui/pm.h"

namespace olm {

inline constexpr uint32_t kStatePartColors = 0x01;
inline constexpr uint32_t kStatePartFonts = 0x02;
inline constexpr uint32_t kStatePartPositions = 0x04;
inline constexpr uint32_t kStatePartView = 0x08;
inline constexpr uint32_t kStatePartViewOptions = 0x40;
inline constexpr uint32_t kStatePartPrintOptions = 0x80;

inline constexpr int32_t kSavedStateVersion = 221;

struct SavedStateInfo {
  int32_t version = kSavedStateVersion;
  int32_t saveWhat = 255;
  int32_t saved = 0;
  int32_t restore = 0;
};

// GetResolutionApplication flag: the current screen's group, without
// looking into the profile.
inline constexpr uint32_t kResolutionCurrentGroup = 0x01;

// The profile application of window positions for the current screen
// height (the text stays valid until the next call). Logged.
const char* GetResolutionApplication(HAB hab, uint32_t flags);
// The same choice for a given height (the profile must be open).
std::string ChooseResolutionApplication(LONG height, uint32_t flags);
// Writes ScreenResolution (screen width and height) into `app`, or into
// GetResolutionApplication(hab, flags) when `app` is null.
int WriteScreenResolution(HAB hab, uint32_t flags, const char* app);

// With the profile open: read (with the version rules) and write.
int ReadSavedStateInfo(HAB hab);
int WriteSavedStateInfo(HAB hab);
// The values in memory after the last read (tests).
const SavedStateInfo& CurrentSavedStateInfo();

// 1 when some part was ever saved.
int IsStateSaved(HAB hab);
// which 1: save-what flags, 2: saved flags, 3 or 4: restore flags, else 0.
int QuerySavedStateFlags(HAB hab, int which, uint32_t* out);
// which 1: save-what flags (0x40 and 0x80 always added), 2: saved flags,
// 3 or 4: restore flags; written back at once.
int SetSavedStateFlags(HAB hab, int which, uint32_t value);

// Flags 0 means the save-what flags. A failed query of the frame's
// position returns -1 and leaves the saved and restore flags unchanged.
int SaveWindowState(HAB hab, HWND frame, uint32_t flags);
// Flags 0 means the restore flags. View options and print options are not
// restored here (start-up loads them).
int RestoreWindowState(HAB hab, HWND frame, uint32_t flags);
// At start-up, before the main window exists: loads the parts of `flags`
// (0: the restore flags) and reads the primary placement, and the restore
// placement when `restore` is given. Without window positions among the
// flags, or when none was saved, primary's cx and cy come back 0.
int LoadWindowState(HAB hab, HWND frame, SWP* primary, SWP* restore, uint32_t flags);
// Places a frame as LoadWindowState read it: at `primary`; when primary
// was saved minimised or maximised, first at `restore` (its normal place,
// unless that is unknown), which the frame then returns to, and then
// minimised (its icon at primary's place) or maximised.
void ApplySavedPlacement(HWND frame, const SWP& primary, const SWP& restore);
// Flags 0 means every part. Colours, fonts, view and window positions go
// back to their defaults; the parts leave the restore flags.
int ResetWindowState(HAB hab, HWND frame, uint32_t flags);
// Writes the frame's position as NormalSize.
int SaveNormalSize(HAB hab, HWND frame);

}  // namespace olm

#endif  // CLIENT_TOOLKIT_SAVED_STATE_H_
