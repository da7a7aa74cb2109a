// The names the client uses in its private profile "ZORVEL.INI" and in the
// user profile: the profile file, the applications and every key.
//
// Keys are case-exact. What each key holds, who writes it and what a reader
// accepts:
//   application kProfileApp ("Vexmoor Zorvel") of ZORVEL.INI:
//     SavedStateInfo   4 integers: version (221), save-what, saved and
//                      restore flags; versions 210..299 accepted
//     NormalSize       placement of the main window for the shell default
//     DualColorMap     100 integers: the colour scheme table (ColorMap: the
//                      older table, read only when DualColorMap is missing)
//     IconBarColors, IconBarCommands, IconBarFlags
//                      32 integers: 220, 30, one value per icon bar slot
//     FontNameMap      string array of 20 font names; FontMap 50 integers
//     ViewModel        raw 480 bytes: the current summary request
//     ViewInfo         5 integers: 210, 20, kind, now-in-range flag, 480
//     ViewOptionsInfo  22 integers: 220, 88, the 20 view option slots
//     PrintOptions     raw 480 bytes (360 for version 90)
//   one application per screen height, "<height>ResolutionGroup":
//     ScreenResolution 2 integers: width and height (non-zero width: in use)
//     PrimaryWindow, RestoreWindow, NormalCalendar, DesktopCalendar,
//     NormalNotePalette, DesktopNotePalette, DesktopTime   placements
//   application kProfileApp of the user profile:
//     ScribanName      the external memo editor program
//     Path             the installation directory
#ifndef CLIENT_TOOLKIT_PROFILE_KEYS_H_
#define CLIENT_TOOLKIT_PROFILE_KEYS_H_

namespace olm {

// The file name that OpenProfile gives an empty name or one beginning with "*".
inline constexpr const char* kPrivateProfileName = "ZORVEL.INI";
inline constexpr const char* kProfileApp = "Vexmoor Zorvel";
// The application of a read, write or delete whose caller names none.
inline constexpr const char* kDefaultProfileApp = "Vexmoor OLM";
inline constexpr const char* kResolutionGroupSuffix = "ResolutionGroup";

inline constexpr const char* kKeySavedStateInfo = "SavedStateInfo";
inline constexpr const char* kKeyNormalSize = "NormalSize";
inline constexpr const char* kKeyScreenResolution = "ScreenResolution";
inline constexpr const char* kKeyPrimaryWindow = "PrimaryWindow";
inline constexpr const char* kKeyRestoreWindow = "RestoreWindow";
inline constexpr const char* kKeyNormalCalendar = "NormalCalendar";
inline constexpr const char* kKeyDesktopCalendar = "DesktopCalendar";
inline constexpr const char* kKeyNormalNotePalette = "NormalNotePalette";
inline constexpr const char* kKeyDesktopNotePalette = "DesktopNotePalette";
inline constexpr const char* kKeyDesktopTime = "DesktopTime";
inline constexpr const char* kKeyDualColorMap = "DualColorMap";
inline constexpr const char* kKeyColorMap = "ColorMap";
inline constexpr const char* kKeyIconBarColors = "IconBarColors";
inline constexpr const char* kKeyIconBarCommands = "IconBarCommands";
inline constexpr const char* kKeyIconBarFlags = "IconBarFlags";
inline constexpr const char* kKeyFontNameMap = "FontNameMap";
inline constexpr const char* kKeyFontMap = "FontMap";
inline constexpr const char* kKeyViewModel = "ViewModel";
inline constexpr const char* kKeyViewInfo = "ViewInfo";
inline constexpr const char* kKeyViewOptionsInfo = "ViewOptionsInfo";
inline constexpr const char* kKeyPrintOptions = "PrintOptions";
inline constexpr const char* kKeyScribanName = "ScribanName";
inline constexpr const char* kKeyPath = "Path";

}  // namespace olm

#endif  // CLIENT_TOOLKIT_PROFILE_KEYS_H_
