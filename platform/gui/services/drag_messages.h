// The direct-manipulation (drag and drop) messages of the platform and the
// answers a target gives, with the platform's numbers.
//
// The drag engine sends DM_DRAGOVER, DM_DRAGLEAVE, DM_DROP and DM_DROPHELP to
// the window under the pointer; controls that take part in drags (the
// container, the value set) turn them into notifications to their owner.
// Programs relay some of these messages to other windows by adding a base
// to the number, so the numbers must never change.
//
// The drag information record itself belongs to the drag engine; here it is
// only named, so that controls can pass its address along untouched.
#ifndef PLATFORM_GUI_SERVICES_DRAG_MESSAGES_H_
#define PLATFORM_GUI_SERVICES_DRAG_MESSAGES_H_

#include "platform/gui/core/pm_types.h"

struct DRAGINFO;
using PDRAGINFO = DRAGINFO*;

inline constexpr ULONG DM_DISCARDOBJECT = 0x031F;
inline constexpr ULONG DM_PRINTOBJECT = 0x0320;
inline constexpr ULONG DM_DRAGOVERNOTIFY = 0x0321;
inline constexpr ULONG DM_RENDERFILE = 0x0322;
inline constexpr ULONG DM_FILERENDERED = 0x0323;
inline constexpr ULONG DM_DRAGERROR = 0x0324;
inline constexpr ULONG DM_EMPHASIZETARGET = 0x0325;
inline constexpr ULONG DM_DRAGFILECOMPLETE = 0x0326;
inline constexpr ULONG DM_RENDERPREPARE = 0x0327;
inline constexpr ULONG DM_RENDERCOMPLETE = 0x0328;
inline constexpr ULONG DM_RENDER = 0x0329;
inline constexpr ULONG DM_PRINT = 0x032A;
inline constexpr ULONG DM_ENDCONVERSATION = 0x032B;
inline constexpr ULONG DM_DROPHELP = 0x032C;   // mp1 PDRAGINFO
inline constexpr ULONG DM_DRAGLEAVE = 0x032D;  // mp1 PDRAGINFO
inline constexpr ULONG DM_DRAGOVER = 0x032E;   // mp1 PDRAGINFO, mp2 pointer x | y<<16 on the desktop
inline constexpr ULONG DM_DROP = 0x032F;       // mp1 PDRAGINFO

// The answer to DM_DRAGOVER: an indicator in the low word and the
// operation the drop would perform in the high word.
inline constexpr USHORT DOR_NODROP = 0x0000;     // not here, but perhaps elsewhere in the window
inline constexpr USHORT DOR_DROP = 0x0001;
inline constexpr USHORT DOR_NODROPOP = 0x0002;   // not with this operation
inline constexpr USHORT DOR_NEVERDROP = 0x0003;  // nowhere in this window

// Operations (DRAGINFO usOperation and the high word of the answer) and
// the operations an item supports (DRAGITEM fsSupportedOps).
inline constexpr USHORT DO_DEFAULT = 0xBFFE;
inline constexpr USHORT DO_UNKNOWN = 0xBFFF;
inline constexpr USHORT DO_COPY = 0x0010;
inline constexpr USHORT DO_MOVE = 0x0020;
inline constexpr USHORT DO_LINK = 0x0018;
inline constexpr USHORT DO_CREATE = 0x0040;
inline constexpr USHORT DO_COPYABLE = 0x0001;
inline constexpr USHORT DO_MOVEABLE = 0x0002;
inline constexpr USHORT DO_LINKABLE = 0x0004;

#endif  // PLATFORM_GUI_SERVICES_DRAG_MESSAGES_H_
