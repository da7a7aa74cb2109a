// The DDE's types and constants (see dde.h): the shared block, the
// conversation context, the status bits and limits, which the wire format
// carries as well.
#ifndef PLATFORM_GUI_SERVICES_DDE_TYPES_H_
#define PLATFORM_GUI_SERVICES_DDE_TYPES_H_

#include <cstddef>
#include <cstdint>

#include "platform/gui/core/messages.h"
#include "platform/gui/core/pm_types.h"

using PID = ULONG;
using TID = ULONG;
using PPID = PID*;
using PTID = TID*;

// fsStatus of a DDESTRUCT.
inline constexpr USHORT DDE_FACK = 0x0001;
inline constexpr USHORT DDE_FBUSY = 0x0002;
inline constexpr USHORT DDE_FNODATA = 0x0004;
inline constexpr USHORT DDE_FACKREQ = 0x0008;
inline constexpr USHORT DDE_FRESPONSE = 0x0010;
inline constexpr USHORT DDE_NOTPROCESSED = 0x0020;
inline constexpr USHORT DDE_FRESERVED = 0x00C0;
inline constexpr USHORT DDE_FAPPSTATUS = 0xFF00;

// usFormat of a DDESTRUCT.
inline constexpr USHORT DDEFMT_TEXT = 0x0001;

// WinDdePostMsg options.
inline constexpr ULONG DDEPM_RETRY = 0x0001;
inline constexpr ULONG DDEPM_NOFREE = 0x0002;

// fsContext of a CONVCONTEXT.
inline constexpr ULONG DDECTXT_CASESENSITIVE = 0x0001;

struct CONVCONTEXT {
  ULONG cb;
  ULONG fsContext;
  ULONG idCountry;
  ULONG usCodepage;
  ULONG usLangID;
  ULONG usSubLangID;
};
using PCONVCONTEXT = CONVCONTEXT*;

// mp2 of WM_DDE_INITIATE and WM_DDE_INITIATEACK. The names are never null
// (an application or topic not given is ""); offConvContext is the offset
// of a CONVCONTEXT from the start of the record, 0 when there is none.
struct DDEINIT {
  ULONG cb;
  PSZ pszAppName;
  PSZ pszTopic;
  ULONG offConvContext;
};
using PDDEINIT = DDEINIT*;

// The block of the other messages: the item name (zero-terminated) at
// offszItemName and the data at offabData, both from the block's start.
struct DDESTRUCT {
  ULONG cbData;
  USHORT fsStatus;
  USHORT usFormat;
  USHORT offszItemName;
  USHORT offabData;
};
using PDDESTRUCT = DDESTRUCT*;
static_assert(sizeof(DDESTRUCT) == 12);
static_assert(offsetof(DDESTRUCT, fsStatus) == 4 && offsetof(DDESTRUCT, offabData) == 10);

inline PSZ DDES_PSZITEMNAME(PDDESTRUCT p) { return reinterpret_cast<PSZ>(p) + p->offszItemName; }
inline PBYTE DDES_PABDATA(PDDESTRUCT p) { return reinterpret_cast<PBYTE>(p) + p->offabData; }

// Longest application or topic name, and largest block.
inline constexpr size_t kDdeMaxNameLength = 255;
inline constexpr size_t kDdeMaxBlockSize = 128 * 1024;
// How long WinDdeInitiate waits for a process that has not answered.
inline constexpr int kDdeInitiateWaitMs = 2000;

#endif  // PLATFORM_GUI_SERVICES_DDE_TYPES_H_
