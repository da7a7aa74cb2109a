// Direct manipulation: dragging items from one window to another and the
// conversation that renders a dropped item.
//
// The model is the platform's. A source describes what it drags in a drag
// information block (DRAGINFO, followed by one DRAGITEM per item) whose
// strings are string handles (HSTR), and runs the modal drag with DrgDrag.
// While the pointer moves, the window under it (the deepest enabled one)
// gets DM_DRAGOVER and answers whether and how a drop would be taken; it
// gets DM_DRAGLEAVE when the pointer leaves it or the drag is cancelled,
// DM_DROP when the end-drag button is released over it after it answered
// DOR_DROP, and DM_DROPHELP when the user presses F1. A target that wants
// the source to produce the data sends DM_RENDERPREPARE and DM_RENDER with a
// DRAGTRANSFER; the source answers with DM_RENDERCOMPLETE. The target ends
// the conversation with DM_ENDCONVERSATION to each item's window.
//
// Messages (mp1, mp2 -> answer):
//   DM_DRAGOVER      PDRAGINFO, desktop x | y<<16 -> MRFROM2SHORT(DOR_*, DO_*)
//   DM_DRAGLEAVE     PDRAGINFO, 0
//   DM_DROP          PDRAGINFO, 0
//   DM_DROPHELP      PDRAGINFO, 0
//   DM_RENDERPREPARE PDRAGTRANSFER, 0 -> TRUE when the source is ready
//   DM_RENDER        PDRAGTRANSFER, 0 -> TRUE when the source renders
//   DM_RENDERCOMPLETE PDRAGTRANSFER, DMFL_* flags
//   DM_ENDCONVERSATION item id, DMFL_TARGETSUCCESSFUL or DMFL_TARGETFAIL
//   DM_DISCARDOBJECT PDRAGINFO, 0 -> DRR_*       (a shredder asks the source)
//   DM_PRINTOBJECT   PDRAGINFO, PPRINTDEST -> DRR_* (a printer asks the source)
//
// Ownership. A drag information block belongs to the process; the first
// DrgFreeDraginfo frees it (a later one fails with
// PMERR_SOURCE_SAME_AS_TARGET, as the platform answers when source and
// target share a process), except that a block in use by a running drag is
// freed only when the drag ends. A transfer block is freed when every
// holder let go: its allocation is one hold, and each DrgSendTransferMsg and
// DrgPostTransferMsg adds one, which the receiver gives back with
// DrgFreeDragtransfer. Freed blocks are remembered for a while, so calls with
// a stale pointer fail instead of touching freed memory.
//
// Strings handles are the layer's, never reused while the layer runs; a
// deleted handle reads as empty.
//
// Files dropped from other programs reach the windows through the same
// messages (qt/drag_qt.h): one item per file, with no source window, type
// "Plain Text" and "<DRM_OS2FILE,DRF_TEXT>" for text files, else "Unknown"
// and "<DRM_OS2FILE,DRF_UNKNOWN>", the file's directory with a trailing "/"
// as container name and its name as source name.
//
// All calls are made on window threads; a process runs one modal drag at a
// time.
#ifndef PLATFORM_GUI_SERVICES_DRAG_H_
#define PLATFORM_GUI_SERVICES_DRAG_H_

#include <cstddef>

#include "platform/gui/services/drag_messages.h"
#include "platform/gui/core/pm_types.h"

using HSTR = LHANDLE;

// The DM_* messages and the DOR_* / DO_* answers and operations are in
// drag_messages.h (included).
inline constexpr ULONG WM_DRAGFIRST = 0x0310;
inline constexpr ULONG WM_DRAGLAST = 0x032F;

// Reply flags of DM_RENDERCOMPLETE, DM_ENDCONVERSATION and DRAGTRANSFER.fsReply.
inline constexpr USHORT DMFL_TARGETSUCCESSFUL = 0x0001;
inline constexpr USHORT DMFL_TARGETFAIL = 0x0002;
inline constexpr USHORT DMFL_NATIVERENDER = 0x0004;
inline constexpr USHORT DMFL_RENDERRETRY = 0x0008;
inline constexpr USHORT DMFL_RENDEROK = 0x0010;
inline constexpr USHORT DMFL_RENDERFAIL = 0x0020;

// Answers to DM_DISCARDOBJECT and DM_PRINTOBJECT.
inline constexpr ULONG DRR_SOURCE = 1;  // the source does it
inline constexpr ULONG DRR_TARGET = 2;  // the target is to do it
inline constexpr ULONG DRR_ABORT = 3;

// DRAGITEM.fsControl.
inline constexpr USHORT DC_OPEN = 0x0001;
inline constexpr USHORT DC_REF = 0x0002;
inline constexpr USHORT DC_GROUP = 0x0004;
inline constexpr USHORT DC_CONTAINER = 0x0008;
inline constexpr USHORT DC_PREPARE = 0x0010;  // the target sends DM_RENDERPREPARE first
inline constexpr USHORT DC_REMOVEABLEMEDIA = 0x0020;

// DRAGIMAGE.fl.
inline constexpr ULONG DRG_ICON = 0x00000001;
inline constexpr ULONG DRG_BITMAP = 0x00000002;
inline constexpr ULONG DRG_POLYGON = 0x00000004;
inline constexpr ULONG DRG_STRETCH = 0x00000008;
inline constexpr ULONG DRG_TRANSPARENT = 0x00000010;
inline constexpr ULONG DRG_CLOSED = 0x00000020;

// Rendering mechanisms, formats and types of the platform.
inline constexpr char DRM_OS2FILE[] = "DRM_OS2FILE";
inline constexpr char DRM_PRINT[] = "DRM_PRINT";
inline constexpr char DRM_DISCARD[] = "DRM_DISCARD";
inline constexpr char DRF_TEXT[] = "DRF_TEXT";
inline constexpr char DRF_UNKNOWN[] = "DRF_UNKNOWN";
inline constexpr char DRT_TEXT[] = "Plain Text";
inline constexpr char DRT_UNKNOWN[] = "Unknown";

// Errors (WinGetLastError) of the drag calls besides PMERR_INVALID_HWND and
// PMERR_PARAMETER_OUT_OF_RANGE (a pointer that is no live block).
inline constexpr ULONG PMERR_SOURCE_SAME_AS_TARGET = 0x1502;  // the block was freed already
inline constexpr ULONG PMERR_DRAG_IN_PROGRESS = 0x1503;       // DrgDrag while a drag runs

// One dragged item. 36 bytes, as on the platform.
struct DRAGITEM {
  HWND hwndItem;           // the window that renders the item (the source)
  ULONG ulItemID;          // the source's own id of the item
  HSTR hstrType;           // "true type,other type,..."
  HSTR hstrRMF;            // "<mechanism,format>,..." or "(m1,m2)x(f1,f2)"
  HSTR hstrContainerName;  // where the item lives
  HSTR hstrSourceName;     // its name there, when it exists as a file
  HSTR hstrTargetName;     // the name proposed for a copy
  SHORT cxOffset;          // of the item's image from the pointer
  SHORT cyOffset;
  USHORT fsControl;        // DC_*
  USHORT fsSupportedOps;   // DO_COPYABLE | DO_MOVEABLE | DO_LINKABLE
};
using PDRAGITEM = DRAGITEM*;
static_assert(sizeof(DRAGITEM) == 36);
static_assert(offsetof(DRAGITEM, cxOffset) == 28 && offsetof(DRAGITEM, fsSupportedOps) == 34);

// The drag information block; its items follow it in the same block
// (cbDraginfo = 20 + 36 * cditem).
struct DRAGINFO {
  ULONG cbDraginfo;
  USHORT cbDragitem;
  USHORT usOperation;  // DO_* the user chose (DO_DEFAULT without keys)
  HWND hwndSource;
  SHORT xDrop;         // the pointer on the desktop at the last DM_DRAGOVER / DM_DROP
  SHORT yDrop;
  USHORT cditem;
  USHORT usReserved;
};
using PDRAGINFO = DRAGINFO*;
static_assert(sizeof(DRAGINFO) == 20);
static_assert(offsetof(DRAGINFO, hwndSource) == 8 && offsetof(DRAGINFO, cditem) == 16);

// One rendering request of a target.
struct DRAGTRANSFER {
  ULONG cb;
  HWND hwndClient;         // the target, which gets DM_RENDERCOMPLETE
  PDRAGITEM pditem;
  HSTR hstrSelectedRMF;    // "<mechanism,format>" chosen by the target
  HSTR hstrRenderToName;   // the file to write
  ULONG ulTargetInfo;
  USHORT usOperation;
  USHORT fsReply;          // DMFL_* set by the source in its answer to DM_RENDER
};
using PDRAGTRANSFER = DRAGTRANSFER*;

// What is shown under the pointer during the drag.
struct DRAGIMAGE {
  USHORT cb;
  USHORT cptl;
  LHANDLE hImage;  // an HPOINTER with DRG_ICON
  SIZEL sizlStretch;
  ULONG fl;        // DRG_*
  SHORT cxOffset;  // of the image's lower-left corner from the pointer
  SHORT cyOffset;
};
using PDRAGIMAGE = DRAGIMAGE*;

// The printer a DM_PRINTOBJECT asks to print on.
struct PRINTDEST {
  ULONG cb;
  LONG lType;
  PSZ pszToken;
  LONG lCount;
  PVOID pdopData;
  ULONG fl;
  PSZ pszPrinter;  // the printer's name
};
using PPRINTDEST = PRINTDEST*;

// The device data a PRINTDEST may point at (pdopData, lCount fields of
// it): the queue and driver a printer stands for. The driver data block
// begins with its own length in bytes (cb).
struct DRIVDATA {
  LONG cb;
  LONG lVersion;
  CHAR szDeviceName[32];
  CHAR abGeneralData[1];
};
using PDRIVDATA = DRIVDATA*;
struct DEVOPENSTRUC {
  PSZ pszLogAddress;  // the queue name
  PSZ pszDriverName;
  PDRIVDATA pdriv;
  PSZ pszDataType;
  PSZ pszComment;
  PSZ pszQueueProcName;
  PSZ pszQueueProcParams;
  PSZ pszSpoolerParams;
  PSZ pszNetworkParams;
};
using PDEVOPENSTRUC = DEVOPENSTRUC*;

// Drag information blocks. DrgAllocDraginfo makes a zero-filled block for
// `cditem` items (1 to 1000) with cbDraginfo, cbDragitem and cditem set.
PDRAGINFO DrgAllocDraginfo(ULONG cditem);
BOOL DrgAccessDraginfo(PDRAGINFO pdinfo);
BOOL DrgFreeDraginfo(PDRAGINFO pdinfo);
// Copies an item in (cbBuffer = sizeof(DRAGITEM)) or out.
BOOL DrgSetDragitem(PDRAGINFO pdinfo, const DRAGITEM* pditem, ULONG cbBuffer, ULONG iItem);
BOOL DrgQueryDragitem(PDRAGINFO pdinfo, ULONG cbBuffer, PDRAGITEM pditem, ULONG iItem);
PDRAGITEM DrgQueryDragitemPtr(PDRAGINFO pdinfo, ULONG iItem);
ULONG DrgQueryDragitemCount(PDRAGINFO pdinfo);
// Deletes the five string handles of every item.
BOOL DrgDeleteDraginfoStrHandles(PDRAGINFO pdinfo);

// String handles.
HSTR DrgAddStrHandle(PCSZ psz);
BOOL DrgDeleteStrHandle(HSTR hstr);
// Copies the string (cut to cbBuffer - 1 bytes, zero-terminated); returns
// the bytes copied without the zero, 0 for an invalid handle.
ULONG DrgQueryStrName(HSTR hstr, ULONG cbBuffer, PSZ pBuffer);
ULONG DrgQueryStrNameLen(HSTR hstr);

// Types and rendering mechanisms of an item. Types compare exactly after
// blanks around the commas are dropped; null for a mechanism or format
// matches any.
BOOL DrgVerifyTrueType(const DRAGITEM* pditem, PCSZ pszType);
BOOL DrgVerifyType(const DRAGITEM* pditem, PCSZ pszType);
// The first of the item's types that is in the comma-separated list
// pszType (copied to pszMatch when given).
BOOL DrgVerifyTypeSet(const DRAGITEM* pditem, PCSZ pszType, ULONG cbMatch, PSZ pszMatch);
BOOL DrgVerifyRMF(const DRAGITEM* pditem, PCSZ pszMech, PCSZ pszFmt);
// The item's first mechanism and format pair is `pszRMF` ("<m,f>").
BOOL DrgVerifyNativeRMF(const DRAGITEM* pditem, PCSZ pszRMF);
BOOL DrgQueryTrueType(const DRAGITEM* pditem, ULONG cbBuffer, PSZ pszBuffer);
ULONG DrgQueryTrueTypeLen(const DRAGITEM* pditem);
BOOL DrgQueryNativeRMF(const DRAGITEM* pditem, ULONG cbBuffer, PCHAR pBuffer);
ULONG DrgQueryNativeRMFLen(const DRAGITEM* pditem);

// Runs the modal drag: returns the window that took the drop, or 0 when
// the drag was cancelled (Esc, F1, a release over no window or over one
// that did not answer DOR_DROP). vkTerminate is VK_BUTTON1..VK_BUTTON3 or
// VK_ENDDRAG (the platform's end-drag button: button 2). With DRG_ICON the
// first image's pointer is shown while a target would take the drop, else
// the "no drop" pointer. Ctrl chooses DO_COPY, Shift DO_MOVE, both DO_LINK.
HWND DrgDrag(HWND hwndSource, PDRAGINFO pdinfo, const DRAGIMAGE* pdimg, ULONG cdimg, LONG vkTerminate,
             PVOID pRsvd);
// Changes the pointer shown during the running drag of `pdinfo`.
BOOL DrgSetDragPointer(PDRAGINFO pdinfo, HPOINTER hptr);

// Transfer blocks: `cdxfer` zero-filled DRAGTRANSFERs with cb set.
PDRAGTRANSFER DrgAllocDragtransfer(ULONG cdxfer);
BOOL DrgFreeDragtransfer(PDRAGTRANSFER pdxfer);
// DM_RENDERPREPARE, DM_RENDER (and any other message) to the source with a
// transfer block: sent; the receiver holds the block until it frees it.
MRESULT DrgSendTransferMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// DM_RENDERCOMPLETE to the target: posted with `fl` as mp2.
BOOL DrgPostTransferMsg(HWND hwnd, ULONG msg, PDRAGTRANSFER pdxfer, ULONG fl, ULONG ulReserved, BOOL fRetry);

// A presentation space for drawing target emphasis during a drag.
HPS DrgGetPS(HWND hwnd);
BOOL DrgReleasePS(HPS hps);

namespace gui {

// Figures for tests and leak checks: live drag information and transfer
// blocks, live string handles, and whether a modal drag runs.
size_t LiveDragInfoCount();
size_t LiveDragTransferCount();
size_t LiveStringHandleCount();
bool DragInProgress();

}  // namespace gui

#endif  // PLATFORM_GUI_SERVICES_DRAG_H_
