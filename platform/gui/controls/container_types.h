// The container's records, views, messages and notifications (see
// container.h): the types its model, its painting and its programs share.
#ifndef PLATFORM_GUI_CONTROLS_CONTAINER_TYPES_H_
#define PLATFORM_GUI_CONTROLS_CONTAINER_TYPES_H_

#include "platform/gui/services/drag_messages.h"
#include "platform/gui/core/pm_types.h"

// Container styles.
inline constexpr ULONG CCS_EXTENDSEL = 0x00000001;
inline constexpr ULONG CCS_MULTIPLESEL = 0x00000002;
inline constexpr ULONG CCS_SINGLESEL = 0x00000004;
inline constexpr ULONG CCS_AUTOPOSITION = 0x00000008;
inline constexpr ULONG CCS_VERIFYPOINTERS = 0x00000010;
inline constexpr ULONG CCS_READONLY = 0x00000020;
inline constexpr ULONG CCS_MINIRECORDCORE = 0x00000040;
inline constexpr ULONG CCS_MINIICONS = 0x00000800;
inline constexpr ULONG CCS_NOCONTROLPTR = 0x00001000;

// Views (CNRINFO flWindowAttr).
inline constexpr ULONG CV_TEXT = 0x00000001;
inline constexpr ULONG CV_NAME = 0x00000002;
inline constexpr ULONG CV_ICON = 0x00000004;
inline constexpr ULONG CV_DETAIL = 0x00000008;
inline constexpr ULONG CV_FLOW = 0x00000010;
inline constexpr ULONG CV_MINI = 0x00000020;
inline constexpr ULONG CV_TREE = 0x00000040;
inline constexpr ULONG CV_GRID = 0x00000080;
inline constexpr ULONG CV_EXACTLENGTH = 0x10000000;

// Container attributes (CNRINFO flWindowAttr).
inline constexpr ULONG CA_CONTAINERTITLE = 0x00000200;
inline constexpr ULONG CA_TITLESEPARATOR = 0x00000400;
inline constexpr ULONG CA_TITLELEFT = 0x00000800;
inline constexpr ULONG CA_TITLERIGHT = 0x00001000;
inline constexpr ULONG CA_TITLECENTER = 0x00002000;
inline constexpr ULONG CA_OWNERDRAW = 0x00004000;
inline constexpr ULONG CA_DETAILSVIEWTITLES = 0x00008000;
inline constexpr ULONG CA_ORDEREDTARGETEMPH = 0x00010000;
inline constexpr ULONG CA_DRAWBITMAP = 0x00020000;
inline constexpr ULONG CA_DRAWICON = 0x00040000;
inline constexpr ULONG CA_TITLEREADONLY = 0x00080000;
inline constexpr ULONG CA_OWNERPAINTBACKGROUND = 0x00100000;
inline constexpr ULONG CA_MIXEDTARGETEMPH = 0x00200000;
inline constexpr ULONG CA_TREELINE = 0x00400000;

// Field (column) attributes: FIELDINFO flData for the data and flTitle for
// the title.
inline constexpr ULONG CFA_LEFT = 0x00000001;
inline constexpr ULONG CFA_RIGHT = 0x00000002;
inline constexpr ULONG CFA_CENTER = 0x00000004;
inline constexpr ULONG CFA_TOP = 0x00000008;
inline constexpr ULONG CFA_VCENTER = 0x00000010;
inline constexpr ULONG CFA_BOTTOM = 0x00000020;
inline constexpr ULONG CFA_INVISIBLE = 0x00000040;
inline constexpr ULONG CFA_BITMAPORICON = 0x00000100;
inline constexpr ULONG CFA_SEPARATOR = 0x00000200;
inline constexpr ULONG CFA_HORZSEPARATOR = 0x00000400;
inline constexpr ULONG CFA_STRING = 0x00000800;
inline constexpr ULONG CFA_OWNER = 0x00001000;
inline constexpr ULONG CFA_DATE = 0x00002000;
inline constexpr ULONG CFA_TIME = 0x00004000;
inline constexpr ULONG CFA_FIREADONLY = 0x00008000;
inline constexpr ULONG CFA_FITITLEREADONLY = 0x00010000;
inline constexpr ULONG CFA_ULONG = 0x00020000;

// Record attributes and emphasis (RECORDCORE flRecordAttr).
inline constexpr ULONG CRA_SELECTED = 0x00000001;
inline constexpr ULONG CRA_TARGET = 0x00000002;
inline constexpr ULONG CRA_CURSORED = 0x00000004;
inline constexpr ULONG CRA_INUSE = 0x00000008;
inline constexpr ULONG CRA_FILTERED = 0x00000010;
inline constexpr ULONG CRA_DROPONABLE = 0x00000020;
inline constexpr ULONG CRA_RECORDREADONLY = 0x00000040;
inline constexpr ULONG CRA_EXPANDED = 0x00000080;
inline constexpr ULONG CRA_COLLAPSED = 0x00000100;
inline constexpr ULONG CRA_PICKED = 0x00000200;
inline constexpr ULONG CRA_LOCKED = 0x00000400;
inline constexpr ULONG CRA_DISABLED = 0x00001000;
inline constexpr ULONG CRA_SOURCE = 0x00004000;
inline constexpr ULONG CRA_IGNORE = 0x00008000;
inline constexpr ULONG CRA_OWNERFREE = 0x00010000;
inline constexpr ULONG CRA_OWNERDRAW = 0x00020000;

// Message arguments (CMA_*). Their meaning depends on the message.
// Positions of CM_INSERTRECORD and CM_INSERTDETAILFIELDINFO, and the
// relations of CM_QUERYRECORD and CM_QUERYDETAILFIELDINFO:
inline constexpr USHORT CMA_TOP = 0x0001;  // z-order of inserted records
inline constexpr USHORT CMA_BOTTOM = 0x0002;
inline constexpr USHORT CMA_LEFT = 0x0004;
inline constexpr USHORT CMA_RIGHT = 0x0008;
inline constexpr USHORT CMA_FIRST = 0x0010;
inline constexpr USHORT CMA_LAST = 0x0020;
inline constexpr USHORT CMA_END = 0x0040;
inline constexpr USHORT CMA_PREV = 0x0080;
inline constexpr USHORT CMA_NEXT = 0x0100;
// Directions of CM_SCROLLWINDOW; extents of CM_QUERYRECORDRECT.
inline constexpr USHORT CMA_HORIZONTAL = 0x0200;
inline constexpr USHORT CMA_VERTICAL = 0x0400;
inline constexpr USHORT CMA_ICON = 0x0800;
inline constexpr USHORT CMA_TEXT = 0x1000;
inline constexpr USHORT CMA_PARTIAL = 0x2000;
inline constexpr USHORT CMA_COMPLETE = 0x4000;
// Which CNRINFO fields CM_SETCNRINFO sets.
inline constexpr ULONG CMA_CNRTITLE = 0x0001;
inline constexpr ULONG CMA_DELTA = 0x0002;
inline constexpr ULONG CMA_FLWINDOWATTR = 0x0004;
inline constexpr ULONG CMA_LINESPACING = 0x0008;
inline constexpr ULONG CMA_PFIELDINFOLAST = 0x0010;
inline constexpr ULONG CMA_PSORTRECORD = 0x0020;
inline constexpr ULONG CMA_PTLORIGIN = 0x0040;
inline constexpr ULONG CMA_SLBITMAPORICON = 0x0080;
inline constexpr ULONG CMA_XVERTSPLITBAR = 0x0100;
inline constexpr ULONG CMA_PFIELDINFOOBJECT = 0x0200;
// CM_INVALIDATERECORD.
inline constexpr USHORT CMA_NOREPOSITION = 0x0001;
inline constexpr USHORT CMA_REPOSITION = 0x0002;
inline constexpr USHORT CMA_TEXTCHANGED = 0x0004;
inline constexpr USHORT CMA_ERASE = 0x0008;
inline constexpr USHORT CMA_NOTEXTCHANGED = 0x0010;
// CM_REMOVERECORD and CM_REMOVEDETAILFIELDINFO.
inline constexpr USHORT CMA_FREE = 0x0001;
inline constexpr USHORT CMA_INVALIDATE = 0x0002;
// CM_ARRANGE.
inline constexpr USHORT CMA_ARRANGESTANDARD = 0x0000;
inline constexpr USHORT CMA_ARRANGEGRID = 0x0001;
inline constexpr USHORT CMA_ARRANGESELECTED = 0x0002;
// CM_QUERYVIEWPORTRECT.
inline constexpr USHORT CMA_WINDOW = 0x0002;
inline constexpr USHORT CMA_WORKSPACE = 0x0004;
// CM_QUERYRECORD search order, CM_QUERYRECORDFROMRECT.
inline constexpr USHORT CMA_ITEMORDER = 0x0001;
inline constexpr USHORT CMA_ZORDER = 0x0008;

// Messages.
inline constexpr ULONG CM_ALLOCDETAILFIELDINFO = 0x0330;  // mp1 count; answer: PFIELDINFO list
inline constexpr ULONG CM_ALLOCRECORD = 0x0331;           // mp1 bytes of own data, mp2 count; answer: PRECORDCORE list
inline constexpr ULONG CM_ARRANGE = 0x0332;
inline constexpr ULONG CM_ERASERECORD = 0x0333;
inline constexpr ULONG CM_FILTER = 0x0334;
inline constexpr ULONG CM_FREEDETAILFIELDINFO = 0x0335;   // mp1 PFIELDINFO array, mp2 count
inline constexpr ULONG CM_FREERECORD = 0x0336;            // mp1 PRECORDCORE array, mp2 count
inline constexpr ULONG CM_HORZSCROLLSPLITWINDOW = 0x0337;
inline constexpr ULONG CM_INSERTDETAILFIELDINFO = 0x0338;  // mp1 PFIELDINFO list, mp2 PFIELDINFOINSERT
inline constexpr ULONG CM_INSERTRECORD = 0x0339;           // mp1 PRECORDCORE list, mp2 PRECORDINSERT
inline constexpr ULONG CM_INVALIDATEDETAILFIELDINFO = 0x033A;
inline constexpr ULONG CM_INVALIDATERECORD = 0x033B;       // mp1 PRECORDCORE array, mp2 count | CMA_*<<16
inline constexpr ULONG CM_PAINTBACKGROUND = 0x033C;        // mp1 POWNERBACKGROUND; answer TRUE when painted
inline constexpr ULONG CM_QUERYCNRINFO = 0x033D;           // mp1 PCNRINFO, mp2 size; answer: bytes copied
inline constexpr ULONG CM_QUERYDETAILFIELDINFO = 0x033E;   // mp1 PFIELDINFO or 0, mp2 CMA_FIRST/LAST/NEXT/PREV
inline constexpr ULONG CM_QUERYDRAGIMAGE = 0x033F;
inline constexpr ULONG CM_QUERYRECORD = 0x0340;            // mp1 record, mp2 CMA_* | CMA_ITEMORDER<<16
inline constexpr ULONG CM_QUERYRECORDEMPHASIS = 0x0341;    // mp1 record after which (CMA_FIRST), mp2 CRA_* mask
inline constexpr ULONG CM_QUERYRECORDFROMRECT = 0x0342;    // mp1 record after which, mp2 PQUERYRECFROMRECT
inline constexpr ULONG CM_QUERYRECORDRECT = 0x0343;        // mp1 PRECTL out, mp2 PQUERYRECORDRECT
inline constexpr ULONG CM_QUERYVIEWPORTRECT = 0x0344;      // mp1 PRECTL out, mp2 CMA_WINDOW/CMA_WORKSPACE
inline constexpr ULONG CM_REMOVEDETAILFIELDINFO = 0x0345;  // mp1 PFIELDINFO array, mp2 count | CMA_*<<16
inline constexpr ULONG CM_REMOVERECORD = 0x0346;           // mp1 PRECORDCORE array, mp2 count | CMA_*<<16
inline constexpr ULONG CM_SCROLLWINDOW = 0x0347;           // mp1 CMA_VERTICAL/HORIZONTAL, mp2 pixels
inline constexpr ULONG CM_SEARCHSTRING = 0x0348;           // mp1 PSEARCHSTRING, mp2 record after which
inline constexpr ULONG CM_SETCNRINFO = 0x0349;             // mp1 PCNRINFO, mp2 CMA_* fields
inline constexpr ULONG CM_SETRECORDEMPHASIS = 0x034A;      // mp1 record (0: the container), mp2 on | CRA_*<<16
inline constexpr ULONG CM_SORTRECORD = 0x034B;             // mp1 comparison function, mp2 its storage
inline constexpr ULONG CM_OPENEDIT = 0x034C;
inline constexpr ULONG CM_CLOSEEDIT = 0x034D;
inline constexpr ULONG CM_COLLAPSETREE = 0x034E;
inline constexpr ULONG CM_EXPANDTREE = 0x034F;
inline constexpr ULONG CM_QUERYRECORDINFO = 0x0350;

// Notifications (high word of WM_CONTROL's mp1).
inline constexpr USHORT CN_DRAGAFTER = 101;
inline constexpr USHORT CN_DRAGLEAVE = 102;
inline constexpr USHORT CN_DRAGOVER = 103;
inline constexpr USHORT CN_DROP = 104;
inline constexpr USHORT CN_DROPHELP = 105;
inline constexpr USHORT CN_ENTER = 106;
inline constexpr USHORT CN_INITDRAG = 107;
inline constexpr USHORT CN_EMPHASIS = 108;
inline constexpr USHORT CN_KILLFOCUS = 109;
inline constexpr USHORT CN_SCROLL = 110;
inline constexpr USHORT CN_QUERYDELTA = 111;
inline constexpr USHORT CN_SETFOCUS = 112;
inline constexpr USHORT CN_REALLOCPSZ = 113;
inline constexpr USHORT CN_BEGINEDIT = 114;
inline constexpr USHORT CN_ENDEDIT = 115;
inline constexpr USHORT CN_COLLAPSETREE = 116;
inline constexpr USHORT CN_EXPANDTREE = 117;
inline constexpr USHORT CN_HELP = 118;
inline constexpr USHORT CN_CONTEXTMENU = 119;

// A record: this header, then the program's own data (the bytes asked for
// with CM_ALLOCRECORD). With CCS_MINIRECORDCORE the header is the shorter
// MINIRECORDCORE.
struct RECORDCORE {
  ULONG cb;                       // size of the header
  ULONG flRecordAttr;             // CRA_*
  POINTL ptlIcon;                 // icon view position (workspace coordinates)
  RECORDCORE* preccNextRecord;    // next record of an allocated or inserted list
  PSZ pszIcon;                    // icon view text
  HPOINTER hptrIcon;
  HPOINTER hptrMiniIcon;
  HBITMAP hbmBitmap;
  HBITMAP hbmMiniBitmap;
  PVOID pTreeItemDesc;
  PSZ pszText;                    // text view text
  PSZ pszName;                    // name view text
  PSZ pszTree;
};
using PRECORDCORE = RECORDCORE*;

struct MINIRECORDCORE {
  ULONG cb;
  ULONG flRecordAttr;
  POINTL ptlIcon;
  MINIRECORDCORE* preccNextRecord;
  PSZ pszIcon;
  HPOINTER hptrIcon;
};
using PMINIRECORDCORE = MINIRECORDCORE*;

// A details view column. The data of a record is read at offStruct bytes
// from the start of the record (header included): a PSZ for CFA_STRING, an
// HPOINTER for CFA_BITMAPORICON, a ULONG for CFA_ULONG, a CDATE or CTIME.
// A CFA_BITMAPORICON title holds the HPOINTER in pTitleData.
struct FIELDINFO {
  ULONG cb;
  ULONG flData;   // CFA_* of the data
  ULONG flTitle;  // CFA_* of the title
  PVOID pTitleData;
  ULONG offStruct;
  PVOID pUserData;
  FIELDINFO* pNextFieldInfo;
  ULONG cxWidth;  // 0: as wide as the widest title or data
};
using PFIELDINFO = FIELDINFO*;

struct CDATE {
  UCHAR day;
  UCHAR month;
  USHORT year;
};

struct CTIME {
  UCHAR hours;
  UCHAR minutes;
  UCHAR seconds;
  UCHAR ucReserved;
};

struct FIELDINFOINSERT {
  ULONG cb;
  PFIELDINFO pFieldInfoOrder;  // CMA_FIRST, CMA_END or the column after which
  ULONG fInvalidateFieldInfo;
  ULONG cFieldInfoInsert;
};
using PFIELDINFOINSERT = FIELDINFOINSERT*;

struct RECORDINSERT {
  ULONG cb;
  PRECORDCORE pRecordOrder;   // CMA_FIRST, CMA_END or the record after which
  PRECORDCORE pRecordParent;  // tree view only; must be null
  ULONG fInvalidateRecord;    // FALSE: no redraw until CM_INVALIDATERECORD
  ULONG zOrder;               // CMA_TOP or CMA_BOTTOM
  ULONG cRecordsInsert;
};
using PRECORDINSERT = RECORDINSERT*;

// The comparison function of CNRINFO pSortRecord and CM_SORTRECORD:
// negative, zero or positive like strcmp.
using PFNCNRCOMPARE = SHORT (*)(PRECORDCORE p1, PRECORDCORE p2, PVOID pStorage);

struct CNRINFO {
  ULONG cb;
  PVOID pSortRecord;            // a PFNCNRCOMPARE or null
  PFIELDINFO pFieldInfoLast;
  PFIELDINFO pFieldInfoObject;
  PSZ pszCnrTitle;
  ULONG flWindowAttr;           // CV_* | CA_*
  POINTL ptlOrigin;             // icon view: workspace point at the window's lower-left corner
  ULONG cDelta;
  ULONG cRecords;               // answer only
  SIZEL slBitmapOrIcon;         // size icons are drawn at (0: the system icon size)
  SIZEL slTreeBitmapOrIcon;
  HBITMAP hbmExpanded;
  HBITMAP hbmCollapsed;
  HPOINTER hptrExpanded;
  HPOINTER hptrCollapsed;
  LONG cyLineSpacing;           // pixels between rows
  LONG cxTreeIndent;
  LONG cxTreeLine;
  ULONG cFields;                // answer only
  LONG xVertSplitbar;
};
using PCNRINFO = CNRINFO*;

struct SEARCHSTRING {
  ULONG cb;
  PSZ pszSearch;
  ULONG fsPrefix;         // TRUE: the text begins with it; FALSE: contains it
  ULONG fsCaseSensitive;
  ULONG usView;           // CV_*: which texts are searched
};
using PSEARCHSTRING = SEARCHSTRING*;

struct QUERYRECORDRECT {
  ULONG cb;
  PRECORDCORE pRecord;
  ULONG fRightSplitWindow;
  ULONG fsExtent;  // CMA_ICON | CMA_TEXT
};
using PQUERYRECORDRECT = QUERYRECORDRECT*;

struct QUERYRECFROMRECT {
  ULONG cb;
  RECTL rect;      // container window coordinates
  ULONG fsSearch;  // CMA_PARTIAL or CMA_COMPLETE | CMA_ITEMORDER or CMA_ZORDER
};
using PQUERYRECFROMRECT = QUERYRECFROMRECT*;

struct NOTIFYRECORDEMPHASIS {
  HWND hwndCnr;
  PRECORDCORE pRecord;
  ULONG fEmphasisMask;  // the CRA_* bits that changed
};
using PNOTIFYRECORDEMPHASIS = NOTIFYRECORDEMPHASIS*;

struct NOTIFYRECORDENTER {
  HWND hwndCnr;
  ULONG fKey;  // TRUE: the Enter key; FALSE: a double click
  PRECORDCORE pRecord;  // null: on no record
};
using PNOTIFYRECORDENTER = NOTIFYRECORDENTER*;

struct NOTIFYSCROLL {
  HWND hwndCnr;
  LONG lScrollInc;  // pixels; positive: down or right
  ULONG fScroll;    // CMA_VERTICAL or CMA_HORIZONTAL
};
using PNOTIFYSCROLL = NOTIFYSCROLL*;

struct CNRDRAGINFO {
  PDRAGINFO pDragInfo;
  PRECORDCORE pRecord;  // CN_DRAGAFTER: the record after which (CMA_FIRST: before the first)
};
using PCNRDRAGINFO = CNRDRAGINFO*;

struct CNRDRAGINIT {
  HWND hwndCnr;
  PRECORDCORE pRecord;  // null: the drag starts on no record
  LONG x;               // the pointer on the desktop
  LONG y;
  LONG cx;              // the pointer's offset from the record's lower-left corner
  LONG cy;
};
using PCNRDRAGINIT = CNRDRAGINIT*;

struct OWNERBACKGROUND {
  HWND hwnd;
  HPS hps;
  RECTL rclBackground;  // the area to paint, container window coordinates
  LONG idWindow;
};
using POWNERBACKGROUND = OWNERBACKGROUND*;

// The CMA_FIRST / CMA_END markers where a record pointer is expected.
inline PRECORDCORE CnrMarker(USHORT cma) {
  return reinterpret_cast<PRECORDCORE>(static_cast<uintptr_t>(cma));
}

#endif  // PLATFORM_GUI_CONTROLS_CONTAINER_TYPES_H_
