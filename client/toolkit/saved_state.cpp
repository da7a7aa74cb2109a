/*
 * Moves the parts of the client's arrangement named by flag bits between the running client and
 * the private profile. An operation holds one ProfileSession for its whole run, hands most parts
 * to their own modules or to the registered services, and deals with the main window's placement
 * itself. A successful save adds its bits to the saved and restore flags, and a successful reset
 * takes them out of the restore flags, which decide what start-up loads. g_info is a shared
 * working copy: it is read afresh before a change and written back within the same session.
 */
#include "client/toolkit/saved_state.h"

#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/colour_scheme.h"
#include "client/toolkit/font_table.h"
#include "client/toolkit/print_options_profile.h"
#include "client/toolkit/private_profile.h"
#include "client/toolkit/profile_keys.h"
#include "client/toolkit/saved_view.h"
#include "client/toolkit/state_services.h"
#include "client/toolkit/view_options.h"
#include "foundation/diagnostic_log.h"

namespace olm {
namespace {

// The file name setting of this module: "*" means "ZORVEL.INI".
constexpr const char* kStateProfile = "*";
constexpr ULONG kMinMax = SWP_MINIMIZE | SWP_MAXIMIZE;
constexpr LONG kSmallestShellSize = 50;

SavedStateInfo g_info;
// Owns the text that GetResolutionApplication returns; the callers here copy it, since the next
// call replaces it.
std::string g_resolution_app;

// Opens the private profile for one operation and closes it when the
// operation ends, whichever way it returns.
class ProfileSession {
 public:
  explicit ProfileSession(HAB hab) : hab_(hab), open_(OpenProfile(hab, kStateProfile) == 0) {}
  // Runs after a failed open too, where it only selects the user profile again. Sessions must not
  // nest: the end of an inner one would leave the outer one working on the user profile.
  ~ProfileSession() { OpenProfile(hab_, nullptr); }
  ProfileSession(const ProfileSession&) = delete;
  ProfileSession& operator=(const ProfileSession&) = delete;
  bool open() const { return open_; }

 private:
  HAB hab_;
  bool open_;
};

// A service that is not registered counts as success, so its absence does not fail a restore or
// reset.
int Call(int (*fn)(HAB, const char*), HAB hab, const char* app) { return fn != nullptr ? fn(hab, app) : 0; }
int Call(int (*fn)(HAB, HWND, const char*), HAB hab, HWND frame, const char* app) {
  return fn != nullptr ? fn(hab, frame, app) : 0;
}

// The messages are posted, so the frame handles them later from its queue. Colours give both
// messages, fonts only the first.
void PostLooks(HWND frame, uint32_t flags) {
  if (frame == NULLHANDLE) return;
  if (flags & (kStatePartColors | kStatePartFonts)) WinPostMsg(frame, UM_REFRESHALLLOOKS, nullptr, nullptr);
  if (flags & kStatePartColors) WinPostMsg(frame, UM_SCHEMECHANGED, nullptr, nullptr);
}

bool IsMaximized(HWND frame) {
  SWP now{};
  return frame != NULLHANDLE && WinQueryWindowPos(frame, &now) && (now.fl & SWP_MAXIMIZE);
}

// Sets the place a maximised frame returns to, so it must run before the SWP_RESTORE call. The
// words hold 16 bits: x = -8 is kept as 65528, which RestoreWord turns back into -8.
void SetRestorePosition(HWND frame, const SWP& p) {
  WinSetWindowUShort(frame, QWS_XRESTORE, static_cast<USHORT>(p.x));
  WinSetWindowUShort(frame, QWS_YRESTORE, static_cast<USHORT>(p.y));
  WinSetWindowUShort(frame, QWS_CXRESTORE, static_cast<USHORT>(p.cx));
  WinSetWindowUShort(frame, QWS_CYRESTORE, static_cast<USHORT>(p.cy));
}

SHORT RestoreWord(HWND frame, LONG index) { return static_cast<SHORT>(WinQueryWindowUShort(frame, index)); }

// The resolution group one step below a screen height, or none.
int LowerGroup(LONG height) {
  // The tests are strict, so a height that is itself a group gets the one below: 1024 and 900 both
  // give 768, and 480 or less gives none.
  if (height > 1024) return 1024;
  if (height > 768) return 768;
  if (height > 600) return 600;
  if (height > 480) return 480;
  return 0;
}

std::string GroupName(LONG height) { return std::to_string(height) + kResolutionGroupSuffix; }

// Needs the private profile open. A missing ScreenResolution reads as zeros, so a group counts as
// used once WriteScreenResolution has stored a width.
bool GroupInUse(const std::string& app) {
  int32_t size[2] = {};
  ReadProfileInts(0, app.c_str(), kKeyScreenResolution, 2, size);
  return size[0] != 0;
}

}  // namespace

// Height 900 without the flag tries "900ResolutionGroup", then "768ResolutionGroup", then settles
// for kProfileApp without looking at 600. With the flag, a save gets its own group even before the
// profile holds it.
std::string ChooseResolutionApplication(LONG height, uint32_t flags) {
  if (height == 0) return kProfileApp;
  const std::string candidate = GroupName(height);
  if ((flags & kResolutionCurrentGroup) || GroupInUse(candidate)) return candidate;
  // Exactly one lower group is tried.
  if (const int lower = LowerGroup(height); lower != 0 && GroupInUse(GroupName(lower))) return GroupName(lower);
  return kProfileApp;
}

const char* GetResolutionApplication(HAB, uint32_t flags) {
  const LONG height = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  g_resolution_app = ChooseResolutionApplication(height, flags);
  LogWithUnsigned(g_resolution_app, static_cast<uint32_t>(height));
  return g_resolution_app.c_str();
}

int WriteScreenResolution(HAB hab, uint32_t flags, const char* app) {
  const std::string target = app != nullptr ? std::string(app) : std::string(GetResolutionApplication(hab, flags));
  const int32_t size[2] = {WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN)};
  return WriteProfileInts(hab, target.c_str(), kKeyScreenResolution, 2, size);
}

int ReadSavedStateInfo(HAB hab) {
  int32_t v[4] = {};
  const int rc = ReadProfileInts(hab, kProfileApp, kKeySavedStateInfo, 4, v);
  // A missing key reads as version 0 and so takes the defaults: save every part, nothing saved,
  // nothing to restore.
  if (rc != 0 || v[0] < 210 || v[0] > 299) {
    g_info = SavedStateInfo{};
  } else {
    g_info.saveWhat = v[1];
    g_info.saved = v[2];
    g_info.restore = v[3];
    // Older records get save-what bits switched on: 0x0F becomes 0xFF for version 210 and 0xCF for
    // 220. Other accepted versions keep their bits.
    if (v[0] == 210) g_info.saveWhat |= 0xF0;
    if (v[0] == 220) g_info.saveWhat |= 0xC0;
  }
  // Set whatever was read, so the next write stores version 221 and the bits above are not added
  // again.
  g_info.version = kSavedStateVersion;
  return rc;
}

int WriteSavedStateInfo(HAB hab) {
  g_info.version = kSavedStateVersion;
  const int32_t v[4] = {g_info.version, g_info.saveWhat, g_info.saved, g_info.restore};
  return WriteProfileInts(hab, kProfileApp, kKeySavedStateInfo, 4, v);
}

const SavedStateInfo& CurrentSavedStateInfo() { return g_info; }

int IsStateSaved(HAB hab) {
  ProfileSession profile(hab);
  if (!profile.open()) return 0;
  ReadSavedStateInfo(hab);
  return g_info.saved != 0 ? 1 : 0;
}

int QuerySavedStateFlags(HAB hab, int which, uint32_t* out) {
  ProfileSession profile(hab);
  LogMessage("Getting flags from profile...");
  if (profile.open()) {
    ReadSavedStateInfo(hab);
  } else {
    // Without the file the defaults are reported: which = 1 puts 255 in `out` although the result
    // is -1.
    g_info = SavedStateInfo{};
  }
  uint32_t value = 0;
  if (which == 1) value = static_cast<uint32_t>(g_info.saveWhat);
  if (which == 2) value = static_cast<uint32_t>(g_info.saved);
  if (which == 3 || which == 4) value = static_cast<uint32_t>(g_info.restore);
  if (out != nullptr) *out = value;
  return profile.open() ? 0 : -1;
}

int SetSavedStateFlags(HAB hab, int which, uint32_t value) {
  ProfileSession profile(hab);
  if (!profile.open()) return -1;
  // All four numbers are written together, so the ones not being set must first be read. An
  // unknown `which` changes no flags but still writes the record.
  ReadSavedStateInfo(hab);
  if (which == 1) g_info.saveWhat = static_cast<int32_t>(value | kStatePartViewOptions | kStatePartPrintOptions);
  if (which == 2) g_info.saved = static_cast<int32_t>(value);
  if (which == 3 || which == 4) g_info.restore = static_cast<int32_t>(value);
  return WriteSavedStateInfo(hab);
}

int SaveWindowState(HAB hab, HWND frame, uint32_t flags) {
  ProfileSession profile(hab);
  if (!profile.open()) return -1;  // nothing is written anywhere else
  if (flags == 0) {
    ReadSavedStateInfo(hab);
    flags = static_cast<uint32_t>(g_info.saveWhat);
  }
  const StateServices& services = GetStateServices();
  if (flags & kStatePartColors) {
    SaveColorMap(hab, kProfileApp);
    Call(services.iconBarColors.save, hab, kProfileApp);
  }
  if (flags & kStatePartFonts) SaveFontMap(hab, kProfileApp);
  if (flags & kStatePartView) SaveViewInfo(hab, kProfileApp);
  if (flags & kStatePartViewOptions) {
    SaveViewOptions(hab, kProfileApp);
    Call(services.iconBarSlots.save, hab, kProfileApp);
  }
  if (flags & kStatePartPrintOptions) SavePrintOptions(hab, kProfileApp);

  int result = 0;
  if (flags & kStatePartPositions) {
    // A save uses the group of the exact screen height, never a lower one; the ScreenResolution
    // written next makes later loads choose it.
    const std::string app = GetResolutionApplication(hab, kResolutionCurrentGroup);
    result |= WriteScreenResolution(hab, kResolutionCurrentGroup, app.c_str());
    SWP swp{};
    if (frame == NULLHANDLE || !WinQueryWindowPos(frame, &swp)) {
      result = -1;
    } else {
      result |= WriteWindowPlacement(hab, app.c_str(), kKeyPrimaryWindow, &swp);
      // The rectangle of a minimised or maximised frame is not its normal place, which the frame
      // keeps in its restore words. That place is stored without the state bits, because
      // ApplySavedPlacement ignores a restore place that has one.
      if (swp.fl & kMinMax) {
        SWP normal = swp;
        normal.fl &= ~kMinMax;
        normal.x = RestoreWord(frame, QWS_XRESTORE);
        normal.y = RestoreWord(frame, QWS_YRESTORE);
        normal.cx = RestoreWord(frame, QWS_CXRESTORE);
        normal.cy = RestoreWord(frame, QWS_CYRESTORE);
        result |= WriteWindowPlacement(hab, app.c_str(), kKeyRestoreWindow, &normal);
      }
      Call(services.calendar.save, hab, frame, app.c_str());
      Call(services.desktopTime.save, hab, frame, app.c_str());
      Call(services.notePalette.save, hab, frame, app.c_str());
    }
  }

  if (result == 0) {
    // Explicit flags skipped the earlier read, and the new bits must join the stored ones: saved
    // 0x03 with flags 0x04 becomes 0x07.
    ReadSavedStateInfo(hab);
    g_info.saved |= static_cast<int32_t>(flags);
    g_info.restore |= static_cast<int32_t>(flags);
    result = WriteSavedStateInfo(hab);
  }
  return result;
}

int RestoreWindowState(HAB hab, HWND frame, uint32_t flags) {
  ProfileSession profile(hab);
  LogMessage("Restoring from profile...");
  if (!profile.open()) return -1;
  if (flags == 0) {
    ReadSavedStateInfo(hab);
    flags = static_cast<uint32_t>(g_info.restore);
  }
  const StateServices& services = GetStateServices();
  int result = 0;
  if (flags & kStatePartColors) {
    result |= LoadColorMap(hab, kProfileApp);
    result |= Call(services.iconBarColors.load, hab, kProfileApp);
  }
  if (flags & kStatePartFonts) result |= LoadFontMap(hab, kProfileApp);
  if (flags & kStatePartView) result |= RestoreViewInfo(hab, kProfileApp);

  if ((flags & kStatePartPositions) && frame != NULLHANDLE) {
    const std::string app = GetResolutionApplication(hab, 0);
    SWP stored{};
    const int rc = ReadWindowPlacement(hab, app.c_str(), kKeyPrimaryWindow, &stored);
    result |= rc;
    // A minimised or maximised placement passes only its state bits, without SWP_MOVE or SWP_SIZE,
    // so its rectangle is not applied.
    ULONG how = (stored.fl & kMinMax) ? (stored.fl & kMinMax) : (SWP_MOVE | SWP_SIZE);
    // A missing placement gives rc 0 with a zero size: the frame stays as it is, but the services
    // below still restore theirs.
    if (rc == 0 && stored.cx != 0 && stored.cy != 0) {
      if (IsMaximized(frame) && !(stored.fl & kMinMax)) {
        SetRestorePosition(frame, stored);
        how |= SWP_RESTORE;
      }
      WinSetWindowPos(frame, HWND_TOP, stored.x, stored.y, stored.cx, stored.cy, how | SWP_ZORDER);
    }
    if (rc == 0) {
      Call(services.calendar.restore, hab, frame, app.c_str());
      Call(services.desktopTime.restore, hab, frame, app.c_str());
      Call(services.notePalette.restore, hab, frame, app.c_str());
    }
  }
  PostLooks(frame, flags);
  return result;
}

int LoadWindowState(HAB hab, HWND frame, SWP* primary, SWP* restore, uint32_t flags) {
  SWP own{};
  // Lets a caller that wants only the parts loaded pass null.
  if (primary == nullptr) primary = &own;
  ProfileSession profile(hab);
  LogMessage("Loading from profile...");
  if (!profile.open()) {
    primary->cx = primary->cy = 0;  // the caller takes the shell's placement
    return -1;
  }
  if (flags == 0) {
    ReadSavedStateInfo(hab);
    flags = static_cast<uint32_t>(g_info.restore);
  }
  const StateServices& services = GetStateServices();
  int result = 0;
  if (flags & kStatePartColors) {
    result |= LoadColorMap(hab, kProfileApp);
    result |= Call(services.iconBarColors.load, hab, kProfileApp);
  }
  if (flags & kStatePartFonts) result |= LoadFontMap(hab, kProfileApp);
  if (flags & kStatePartViewOptions) {
    LoadViewOptions(hab, kProfileApp);  // refused options leave the client's as they are
    result |= Call(services.iconBarSlots.load, hab, kProfileApp);
  }
  if (flags & kStatePartPrintOptions) LoadPrintOptions(hab, kProfileApp);

  const std::string app = GetResolutionApplication(hab, 0);
  const int rc = ReadWindowPlacement(hab, app.c_str(), kKeyPrimaryWindow, primary);
  result |= rc;
  if (rc == 0 && restore != nullptr) {
    if (primary->fl & kMinMax) {
      // A missing RestoreWindow reads as zeros with result 0, hence the size test. The copy of
      // primary keeps its state bit, which tells ApplySavedPlacement that the normal place is
      // unknown.
      if (ReadWindowPlacement(hab, app.c_str(), kKeyRestoreWindow, restore) != 0 || restore->cx <= 0 ||
          restore->cy <= 0) {
        *restore = *primary;
      }
    } else {
      *restore = *primary;
    }
  }
  if (rc == 0 && (flags & kStatePartPositions)) {
    Call(services.calendar.load, hab, frame, app.c_str());
    Call(services.desktopTime.load, hab, frame, app.c_str());
    Call(services.notePalette.load, hab, frame, app.c_str());
  } else {
    // `restore` was filled before this and can still hold a size, so callers must judge by primary
    // whether a placement is to be used.
    primary->cx = primary->cy = 0;
  }
  return result;
}

void ApplySavedPlacement(HWND frame, const SWP& primary, const SWP& restore) {
  const ULONG minMax = primary.fl & kMinMax;
  if (!minMax) {
    WinSetWindowPos(frame, NULLHANDLE, primary.x, primary.y, primary.cx, primary.cy, SWP_MOVE | SWP_SIZE);
    return;
  }
  // The normal place first: minimising or maximising keeps the place the
  // frame has as the one it returns to.
  if (restore.cx > 0 && restore.cy > 0 && !(restore.fl & kMinMax)) {
    WinSetWindowPos(frame, NULLHANDLE, restore.x, restore.y, restore.cx, restore.cy, SWP_MOVE | SWP_SIZE);
  }
  if (minMax & SWP_MINIMIZE) {
    // The icon's place must be in the frame's words before the minimise, because the last call
    // passes only state bits and its coordinates are ignored.
    WinSetWindowUShort(frame, QWS_XMINIMIZE, static_cast<USHORT>(primary.x));
    WinSetWindowUShort(frame, QWS_YMINIMIZE, static_cast<USHORT>(primary.y));
  }
  WinSetWindowPos(frame, NULLHANDLE, primary.x, primary.y, primary.cx, primary.cy, minMax);
}

int ResetWindowState(HAB hab, HWND frame, uint32_t flags) {
  if (flags == 0) flags = 255;
  ProfileSession profile(hab);
  if (!profile.open()) return -1;
  const StateServices& services = GetStateServices();
  int result = 0;
  if (flags & kStatePartColors) {
    DefaultColorMap(hab, kProfileApp);
    result |= Call(services.iconBarColors.reset, hab, kProfileApp);
  }
  if (flags & kStatePartFonts) result |= DefaultFontMap(hab, kProfileApp);
  if (flags & kStatePartView) result |= DefaultViewInfo(hab, kProfileApp);

  if (flags & kStatePartPositions) {
    SWP place{};
    // The shell's size counts only when both sides are at least 50: 640 by 40 gives way to the
    // size stored by SaveNormalSize. Clearing `place` drops the rejected numbers, so if the stored
    // text is refused the size stays 0 and the frame is not moved.
    if (!WinQueryTaskSizePos(hab, 0, &place) || place.cx < kSmallestShellSize || place.cy < kSmallestShellSize) {
      place = SWP{};
      ReadWindowPlacement(hab, kProfileApp, kKeyNormalSize, &place);
    }
    if (frame != NULLHANDLE && place.cx != 0 && place.cy != 0) {
      if (IsMaximized(frame)) {
        SetRestorePosition(frame, place);
        WinSetWindowPos(frame, NULLHANDLE, place.x, place.y, place.cx, place.cy, SWP_MOVE | SWP_SIZE | SWP_RESTORE);
      } else {
        WinSetWindowPos(frame, NULLHANDLE, place.x, place.y, place.cx, place.cy, SWP_MOVE | SWP_SIZE);
      }
    }
    const std::string app = GetResolutionApplication(hab, 0);
    Call(services.calendar.reset, hab, frame, app.c_str());
    Call(services.desktopTime.reset, hab, frame, app.c_str());
    Call(services.notePalette.reset, hab, frame, app.c_str());
  }

  if (result == 0) {
    ReadSavedStateInfo(hab);
    // Only restore bits go: 0xC7 reset with 0x04 leaves 0xC3. The save-what flags stay, so a later
    // save can set the bit again.
    g_info.restore &= ~static_cast<int32_t>(flags);
    result = WriteSavedStateInfo(hab);
  }
  PostLooks(frame, flags);
  return result;
}

// Stored under kProfileApp, not a resolution group, because ResetWindowState looks there whatever
// the screen height.
int SaveNormalSize(HAB hab, HWND frame) {
  ProfileSession profile(hab);
  if (!profile.open()) return -1;
  SWP swp{};
  if (frame == NULLHANDLE || !WinQueryWindowPos(frame, &swp)) return -1;
  return WriteWindowPlacement(hab, kProfileApp, kKeyNormalSize, &swp);
}

}  // namespace olm
