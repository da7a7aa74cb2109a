// Pointers and icons: images with a hot spot, loaded from the program's
// resources (POINTER and ICON statements) or taken from the system's set.
//
// A pointer handle stays valid until WinDestroyPointer; system pointers
// (WinQuerySysPointer without copy) are shared and cannot be destroyed.
// Handles are never reused.
#ifndef PLATFORM_GUI_CORE_POINTER_H_
#define PLATFORM_GUI_CORE_POINTER_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gui/core/pm_types.h"

inline constexpr LONG SPTR_ARROW = 1;
inline constexpr LONG SPTR_TEXT = 2;
inline constexpr LONG SPTR_WAIT = 3;
inline constexpr LONG SPTR_SIZE = 4;
inline constexpr LONG SPTR_MOVE = 5;
inline constexpr LONG SPTR_SIZENWSE = 6;
inline constexpr LONG SPTR_SIZENESW = 7;
inline constexpr LONG SPTR_SIZEWE = 8;
inline constexpr LONG SPTR_SIZENS = 9;
inline constexpr LONG SPTR_APPICON = 10;
inline constexpr LONG SPTR_ICONINFORMATION = 11;
inline constexpr LONG SPTR_ICONQUESTION = 12;
inline constexpr LONG SPTR_ICONERROR = 13;
inline constexpr LONG SPTR_ICONWARNING = 14;
inline constexpr LONG SPTR_ILLEGAL = 18;
inline constexpr LONG SPTR_FILE = 19;
inline constexpr LONG SPTR_FOLDER = 20;
inline constexpr LONG SPTR_MULTFILE = 21;
inline constexpr LONG SPTR_PROGRAM = 22;
inline constexpr LONG SPTR_HANDICON = SPTR_ICONERROR;
inline constexpr LONG SPTR_QUESICON = SPTR_ICONQUESTION;
inline constexpr LONG SPTR_BANGICON = SPTR_ICONWARNING;
inline constexpr LONG SPTR_NOTEICON = SPTR_ICONINFORMATION;
inline constexpr LONG SPTR_CPTR = 22;  // the number of system pointers

// Loads pointer or icon `id` of `module` (0: the program's resources).
// NULLHANDLE (PMERR_RESOURCE_NOT_FOUND) when there is none.
HPOINTER WinLoadPointer(HWND desktop, HMODULE module, ULONG id);
// Destroys a loaded pointer or a copy of a system pointer.
BOOL WinDestroyPointer(HPOINTER pointer);
// A system pointer (SPTR_*); `copy` makes a handle of its own that the
// caller destroys.
HPOINTER WinQuerySysPointer(HWND desktop, LONG id, BOOL copy);

namespace gui {

struct PointerImage {
  int width = 0;
  int height = 0;
  int hot_x = 0;  // from the lower-left pel, y upwards
  int hot_y = 0;
  std::vector<uint32_t> pixels;  // ARGB, top row first
  std::vector<uint8_t> invert;   // empty, or 1 per pel that inverts the screen
  LONG system_id = 0;            // SPTR_* of a system pointer (and its copies), else 0
  bool icon = false;
};

// The image of a valid handle, or null (PMERR_INVALID_HPTR recorded).
std::shared_ptr<const PointerImage> LookupPointer(HPOINTER pointer);

}  // namespace gui

#endif  // PLATFORM_GUI_CORE_POINTER_H_
