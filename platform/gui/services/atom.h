// Atom tables: small numbers that stand for strings.
//
// A string atom is a number from 0xC000 to 0xFFFF; adding a string that is
// already in the table (compared without regard to case) gives its atom
// again and counts one more use, and deleting counts one use off, the atom
// going away at 0. "#<n>" with n from 1 to 0xBFFF is the integer atom n,
// which is always there and never counts uses. Names are at most 255
// bytes.
//
// The system atom table (WinQuerySystemAtomTable) belongs to the process:
// it is where the programs register clipboard formats, and the clipboard
// carries each format to other processes by its name (clipboard.h), so the
// numbers need not agree between processes. All calls are thread-safe.
#ifndef PLATFORM_GUI_SERVICES_ATOM_H_
#define PLATFORM_GUI_SERVICES_ATOM_H_

#include "platform/gui/core/pm_types.h"

using ATOM = ULONG;

inline constexpr ULONG MAXATOMLEN = 255;
inline constexpr ATOM kFirstStringAtom = 0xC000;

HATOMTBL WinQuerySystemAtomTable();
HATOMTBL WinCreateAtomTable(ULONG cbInitial, ULONG cBuckets);
// NULLHANDLE when destroyed, else the table (the system table stays).
HATOMTBL WinDestroyAtomTable(HATOMTBL hAtomTbl);

// 0 when the name is invalid (empty, too long, "#0", "#49152" ...).
ATOM WinAddAtom(HATOMTBL hAtomTbl, PCSZ pszAtomName);
ATOM WinFindAtom(HATOMTBL hAtomTbl, PCSZ pszAtomName);
// 0 when one use was counted off (or for an integer atom), else the atom.
ATOM WinDeleteAtom(HATOMTBL hAtomTbl, ATOM atom);
ULONG WinQueryAtomUsage(HATOMTBL hAtomTbl, ATOM atom);
ULONG WinQueryAtomLength(HATOMTBL hAtomTbl, ATOM atom);
// Copies the name ("#<n>" for an integer atom), cut to cchBufferMax - 1;
// returns its length, 0 for an unknown atom.
ULONG WinQueryAtomName(HATOMTBL hAtomTbl, ATOM atom, PSZ pchBuffer, ULONG cchBufferMax);

#endif  // PLATFORM_GUI_SERVICES_ATOM_H_
