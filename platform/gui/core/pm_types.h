// Scalar types, handles, message parameters and geometry records of the
// window-system interface the programs are written against.
//
// The programs call the window layer by the platform's names (WinCreateWindow,
// WinSendMsg, GpiBox, PrfQueryProfileString, ...) with the platform's types,
// so those names live in the global namespace. Sizes are the platform's:
// LONG and ULONG are 32 bits, every handle is a 32-bit number, and a message
// parameter is as wide as a pointer (programs pass pointers in them).
//
// Handles: 0 is never a valid handle. The window handles 1 to 5 are the
// platform's reserved values (HWND_DESKTOP, HWND_OBJECT, HWND_TOP,
// HWND_BOTTOM, HWND_THREADCAPTURE); the layer never hands them out for real
// windows.
#ifndef PLATFORM_GUI_CORE_PM_TYPES_H_
#define PLATFORM_GUI_CORE_PM_TYPES_H_

#include <cstddef>
#include <cstdint>

using CHAR = char;
using UCHAR = unsigned char;
using BYTE = uint8_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using LONG = int32_t;
using ULONG = uint32_t;
using BOOL = uint32_t;
using PSZ = char*;
using PCSZ = const char*;
using PCH = char*;
using PCHAR = char*;
using PVOID = void*;
using PBYTE = BYTE*;
using PLONG = LONG*;
using PULONG = ULONG*;
using PSHORT = SHORT*;
using PUSHORT = USHORT*;
using PBOOL = BOOL*;
using FIXED = LONG;
using COLOR = LONG;
using ERRORID = ULONG;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;
inline constexpr ULONG NULLHANDLE = 0;

using LHANDLE = ULONG;
using HWND = LHANDLE;    // window
using HAB = LHANDLE;     // anchor block (one per thread that called WinInitialize)
using HMQ = LHANDLE;     // message queue
using HPS = LHANDLE;     // presentation space
using HDC = LHANDLE;     // device context
using HMODULE = LHANDLE; // resource module; 0 = the program's own resources
using HPOINTER = LHANDLE;// pointer or icon
using HBITMAP = LHANDLE;
using HACCEL = LHANDLE;  // accelerator table
using HINI = LHANDLE;    // profile
using HSWITCH = LHANDLE; // task-list entry
using HENUM = LHANDLE;   // window enumeration
using HATOMTBL = LHANDLE;
using HAPP = LHANDLE;
using HHEAP = LHANDLE;
using HRGN = LHANDLE;
using PHWND = HWND*;

// Message parameters and results carry either a pointer or up to
// pointer-width integers; the helpers below pack and unpack them the
// platform's way (low word first).
using MPARAM = void*;
using MRESULT = void*;
using PMPARAM = MPARAM*;

// A window procedure.
using PFNWP = MRESULT (*)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

inline constexpr MPARAM MPVOID = nullptr;

inline MPARAM MPFROMP(const void* p) { return const_cast<void*>(p); }
inline MPARAM MPFROMHWND(HWND hwnd) { return reinterpret_cast<MPARAM>(static_cast<uintptr_t>(hwnd)); }
inline MPARAM MPFROMCHAR(unsigned char ch) { return reinterpret_cast<MPARAM>(static_cast<uintptr_t>(ch)); }
inline MPARAM MPFROMSHORT(USHORT s) { return reinterpret_cast<MPARAM>(static_cast<uintptr_t>(s)); }
inline MPARAM MPFROM2SHORT(USHORT s1, USHORT s2) {
  return reinterpret_cast<MPARAM>(static_cast<uintptr_t>(static_cast<ULONG>(s1) | (static_cast<ULONG>(s2) << 16)));
}
inline MPARAM MPFROMSH2CH(USHORT s, UCHAR uc1, UCHAR uc2) {
  return reinterpret_cast<MPARAM>(static_cast<uintptr_t>(static_cast<ULONG>(s) | (static_cast<ULONG>(uc1) << 16) |
                                                         (static_cast<ULONG>(uc2) << 24)));
}
inline MPARAM MPFROMLONG(ULONG l) { return reinterpret_cast<MPARAM>(static_cast<uintptr_t>(l)); }

inline PVOID PVOIDFROMMP(MPARAM mp) { return mp; }
inline HWND HWNDFROMMP(MPARAM mp) { return static_cast<HWND>(reinterpret_cast<uintptr_t>(mp)); }
inline UCHAR CHAR1FROMMP(MPARAM mp) { return static_cast<UCHAR>(reinterpret_cast<uintptr_t>(mp)); }
inline UCHAR CHAR2FROMMP(MPARAM mp) { return static_cast<UCHAR>(reinterpret_cast<uintptr_t>(mp) >> 8); }
inline UCHAR CHAR3FROMMP(MPARAM mp) { return static_cast<UCHAR>(reinterpret_cast<uintptr_t>(mp) >> 16); }
inline UCHAR CHAR4FROMMP(MPARAM mp) { return static_cast<UCHAR>(reinterpret_cast<uintptr_t>(mp) >> 24); }
inline USHORT SHORT1FROMMP(MPARAM mp) { return static_cast<USHORT>(reinterpret_cast<uintptr_t>(mp)); }
inline USHORT SHORT2FROMMP(MPARAM mp) { return static_cast<USHORT>(reinterpret_cast<uintptr_t>(mp) >> 16); }
inline ULONG LONGFROMMP(MPARAM mp) { return static_cast<ULONG>(reinterpret_cast<uintptr_t>(mp)); }

inline MRESULT MRFROMP(const void* p) { return const_cast<void*>(p); }
inline MRESULT MRFROMSHORT(USHORT s) { return reinterpret_cast<MRESULT>(static_cast<uintptr_t>(s)); }
inline MRESULT MRFROM2SHORT(USHORT s1, USHORT s2) {
  return reinterpret_cast<MRESULT>(static_cast<uintptr_t>(static_cast<ULONG>(s1) | (static_cast<ULONG>(s2) << 16)));
}
inline MRESULT MRFROMLONG(ULONG l) { return reinterpret_cast<MRESULT>(static_cast<uintptr_t>(l)); }
inline PVOID PVOIDFROMMR(MRESULT mr) { return mr; }
inline USHORT SHORT1FROMMR(MRESULT mr) { return static_cast<USHORT>(reinterpret_cast<uintptr_t>(mr)); }
inline USHORT SHORT2FROMMR(MRESULT mr) { return static_cast<USHORT>(reinterpret_cast<uintptr_t>(mr) >> 16); }
inline ULONG LONGFROMMR(MRESULT mr) { return static_cast<ULONG>(reinterpret_cast<uintptr_t>(mr)); }

inline USHORT LOUSHORT(ULONG l) { return static_cast<USHORT>(l); }
inline USHORT HIUSHORT(ULONG l) { return static_cast<USHORT>(l >> 16); }
inline ULONG MAKELONG(USHORT lo, USHORT hi) { return static_cast<ULONG>(lo) | (static_cast<ULONG>(hi) << 16); }
inline ULONG MAKEULONG(USHORT lo, USHORT hi) { return MAKELONG(lo, hi); }
inline USHORT MAKEUSHORT(UCHAR lo, UCHAR hi) { return static_cast<USHORT>(lo | (hi << 8)); }

// Geometry. Coordinates are the platform's: origin at the lower left, y
// upwards. A rectangle includes its left and bottom edges and excludes its
// right and top edges.
struct POINTL {
  LONG x;
  LONG y;
};
using PPOINTL = POINTL*;

struct POINTS {
  SHORT x;
  SHORT y;
};

struct RECTL {
  LONG xLeft;
  LONG yBottom;
  LONG xRight;
  LONG yTop;
};
using PRECTL = RECTL*;

struct SIZEL {
  LONG cx;
  LONG cy;
};
using PSIZEL = SIZEL*;

// A window's position and the changes asked of it (WinSetWindowPos,
// WinQueryWindowPos, WM_ADJUSTWINDOWPOS, WM_MINMAXFRAME).
struct SWP {
  ULONG fl;  // SWP_* flags
  LONG cy;
  LONG cx;
  LONG y;
  LONG x;
  HWND hwndInsertBehind;
  HWND hwnd;
  ULONG ulReserved1;
  ULONG ulReserved2;
};
using PSWP = SWP*;

// One queue message (WinGetMsg, WinPeekMsg, WinDispatchMsg).
struct QMSG {
  HWND hwnd;
  ULONG msg;
  MPARAM mp1;
  MPARAM mp2;
  ULONG time;  // milliseconds of the layer's message clock
  POINTL ptl;  // pointer position on the desktop when the message was queued
  ULONG reserved;
};
using PQMSG = QMSG*;

#endif  // PLATFORM_GUI_CORE_PM_TYPES_H_
