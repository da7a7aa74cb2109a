// Drawing: presentation spaces and the platform's drawing calls.
//
// A presentation space (HPS) draws on a window: into the retained image of
// the window's top-level window (canvas.h), in the platform's coordinates
// (origin at the window's lower-left pel, y upwards), clipped to the window
// and, for a paint space, to the area being painted. Spaces for painting come
// from WinBeginPaint, spaces for drawing at any other time from WinGetPS (both
// in this header); they are made here by gui::CreateWindowPS. A space made by
// GpiCreatePS without a window measures text but draws nothing.
//
// Colours are indexes into the space's logical colour table (0..15 the fixed
// colours, CLR_BLACK -1, CLR_WHITE -2, CLR_DEFAULT -3, the system colours
// SYSCLR_* -10..-50, and whatever GpiCreateLogColorTable loads) or, after
// GpiCreateLogColorTable(LCOLF_RGB), RGB values 0xRRGGBB. Mixes combine a
// colour with the pels beneath; FM_INVERT and FM_XOR drawn twice restore them.
//
// Failures return the platform's error values (FALSE, GPI_ERROR, CLR_ERROR)
// and record an error for WinGetLastError.
#ifndef PLATFORM_GUI_DRAWING_GPI_H_
#define PLATFORM_GUI_DRAWING_GPI_H_

#include "platform/gui/core/colours.h"
#include "platform/gui/core/pm_error.h"
#include "platform/gui/core/pm_types.h"

// Results.
inline constexpr LONG GPI_ERROR = 0;
inline constexpr LONG GPI_OK = 1;
inline constexpr LONG GPI_ALTERROR = -1;
inline constexpr LONG GPI_HITS = 2;

// Foreground mixes.
inline constexpr LONG FM_ERROR = -1;
inline constexpr LONG FM_DEFAULT = 0;
inline constexpr LONG FM_OR = 1;
inline constexpr LONG FM_OVERPAINT = 2;
inline constexpr LONG FM_XOR = 4;
inline constexpr LONG FM_LEAVEALONE = 5;
inline constexpr LONG FM_AND = 6;
inline constexpr LONG FM_SUBTRACT = 7;
inline constexpr LONG FM_MASKSRCNOT = 8;
inline constexpr LONG FM_ZERO = 9;
inline constexpr LONG FM_NOTMERGESRC = 10;
inline constexpr LONG FM_NOTXORSRC = 11;
inline constexpr LONG FM_INVERT = 12;
inline constexpr LONG FM_MERGESRCNOT = 13;
inline constexpr LONG FM_NOTCOPYSRC = 14;
inline constexpr LONG FM_MERGENOTSRC = 15;
inline constexpr LONG FM_NOTMASKSRC = 16;
inline constexpr LONG FM_ONE = 17;

// Background mixes (the area behind text characters).
inline constexpr LONG BM_ERROR = -1;
inline constexpr LONG BM_DEFAULT = 0;
inline constexpr LONG BM_OR = 1;
inline constexpr LONG BM_OVERPAINT = 2;
inline constexpr LONG BM_XOR = 4;
inline constexpr LONG BM_LEAVEALONE = 5;

// Line types.
inline constexpr LONG LINETYPE_ERROR = -1;
inline constexpr LONG LINETYPE_DEFAULT = 0;
inline constexpr LONG LINETYPE_DOT = 1;
inline constexpr LONG LINETYPE_SHORTDASH = 2;
inline constexpr LONG LINETYPE_DASHDOT = 3;
inline constexpr LONG LINETYPE_DOUBLEDOT = 4;
inline constexpr LONG LINETYPE_LONGDASH = 5;
inline constexpr LONG LINETYPE_DASHDOUBLEDOT = 6;
inline constexpr LONG LINETYPE_SOLID = 7;
inline constexpr LONG LINETYPE_INVISIBLE = 8;
inline constexpr LONG LINETYPE_ALTERNATE = 9;

// Marker symbols.
inline constexpr LONG MARKSYM_ERROR = -1;
inline constexpr LONG MARKSYM_DEFAULT = 0;
inline constexpr LONG MARKSYM_CROSS = 1;
inline constexpr LONG MARKSYM_PLUS = 2;
inline constexpr LONG MARKSYM_DIAMOND = 3;
inline constexpr LONG MARKSYM_SQUARE = 4;
inline constexpr LONG MARKSYM_SIXPOINTSTAR = 5;
inline constexpr LONG MARKSYM_EIGHTPOINTSTAR = 6;
inline constexpr LONG MARKSYM_SOLIDDIAMOND = 7;
inline constexpr LONG MARKSYM_SOLIDSQUARE = 8;
inline constexpr LONG MARKSYM_DOT = 9;
inline constexpr LONG MARKSYM_SMALLCIRCLE = 10;
inline constexpr LONG MARKSYM_BLANK = 64;

// GpiBox.
inline constexpr LONG DRO_FILL = 1;
inline constexpr LONG DRO_OUTLINE = 2;
inline constexpr LONG DRO_OUTLINEFILL = 3;

// GpiQueryTextBox points.
inline constexpr LONG TXTBOX_TOPLEFT = 0;
inline constexpr LONG TXTBOX_BOTTOMLEFT = 1;
inline constexpr LONG TXTBOX_TOPRIGHT = 2;
inline constexpr LONG TXTBOX_BOTTOMRIGHT = 3;
inline constexpr LONG TXTBOX_CONCAT = 4;
inline constexpr LONG TXTBOX_COUNT = 5;

// WinDrawText flags.
inline constexpr ULONG DT_LEFT = 0x0000;
inline constexpr ULONG DT_QUERYEXTENT = 0x0002;
inline constexpr ULONG DT_UNDERSCORE = 0x0010;
inline constexpr ULONG DT_STRIKEOUT = 0x0020;
inline constexpr ULONG DT_TEXTATTRS = 0x0040;
inline constexpr ULONG DT_EXTERNALLEADING = 0x0080;
inline constexpr ULONG DT_CENTER = 0x0100;
inline constexpr ULONG DT_RIGHT = 0x0200;
inline constexpr ULONG DT_TOP = 0x0000;
inline constexpr ULONG DT_VCENTER = 0x0400;
inline constexpr ULONG DT_BOTTOM = 0x0800;
inline constexpr ULONG DT_HALFTONE = 0x1000;
inline constexpr ULONG DT_MNEMONIC = 0x2000;
inline constexpr ULONG DT_WORDBREAK = 0x4000;
inline constexpr ULONG DT_ERASERECT = 0x8000;

// WinDrawBorder flags.
inline constexpr ULONG DB_PATCOPY = 0x0000;
inline constexpr ULONG DB_PATINVERT = 0x0001;
inline constexpr ULONG DB_DESTINVERT = 0x0002;
inline constexpr ULONG DB_AREAMIXMODE = 0x0003;
inline constexpr ULONG DB_ROP = 0x0007;
inline constexpr ULONG DB_INTERIOR = 0x0008;
inline constexpr ULONG DB_AREAATTRS = 0x0010;
inline constexpr ULONG DB_STANDARD = 0x0100;
inline constexpr ULONG DB_DLGBORDER = 0x0200;
inline constexpr ULONG DB_DEPRESSED = 0x0400;
inline constexpr ULONG DB_RAISED = 0x0800;

// WinDrawPointer flags.
inline constexpr ULONG DP_NORMAL = 0x0000;
inline constexpr ULONG DP_HALFTONED = 0x0001;
inline constexpr ULONG DP_INVERTED = 0x0002;
inline constexpr ULONG DP_MINI = 0x0004;

// GpiCreatePS.
inline constexpr ULONG PU_ARBITRARY = 0x0004;
inline constexpr ULONG PU_PELS = 0x0008;
inline constexpr ULONG GPIF_DEFAULT = 0x0000;
inline constexpr ULONG GPIT_NORMAL = 0x0000;
inline constexpr ULONG GPIT_MICRO = 0x1000;
inline constexpr ULONG GPIA_NOASSOC = 0x0000;
inline constexpr ULONG GPIA_ASSOC = 0x4000;

// Metrics of the space's font, in pels.
struct FONTMETRICS {
  CHAR szFamilyname[32];
  CHAR szFacename[32];
  USHORT idRegistry;
  USHORT usCodePage;
  LONG lEmHeight;
  LONG lXHeight;
  LONG lMaxAscender;
  LONG lMaxDescender;
  LONG lLowerCaseAscent;
  LONG lLowerCaseDescent;
  LONG lInternalLeading;
  LONG lExternalLeading;
  LONG lAveCharWidth;
  LONG lMaxCharInc;
  LONG lEmInc;
  LONG lMaxBaselineExt;
  SHORT sCharSlope;
  SHORT sInlineDir;
  SHORT sCharRot;
  USHORT usWeightClass;
  USHORT usWidthClass;
  SHORT sXDeviceRes;
  SHORT sYDeviceRes;
  SHORT sFirstChar;
  SHORT sLastChar;
  SHORT sDefaultChar;
  SHORT sBreakChar;
  SHORT sNominalPointSize;  // tenths of a point
  SHORT sMinimumPointSize;
  SHORT sMaximumPointSize;
  USHORT fsType;
  USHORT fsDefn;
  USHORT fsSelection;
  USHORT fsCapabilities;
  LONG lSubscriptXSize;
  LONG lSubscriptYSize;
  LONG lSubscriptXOffset;
  LONG lSubscriptYOffset;
  LONG lSuperscriptXSize;
  LONG lSuperscriptYSize;
  LONG lSuperscriptXOffset;
  LONG lSuperscriptYOffset;
  LONG lUnderscoreSize;
  LONG lUnderscorePosition;
  LONG lStrikeoutSize;
  LONG lStrikeoutPosition;
  SHORT sKerningPairs;
  SHORT sFamilyClass;
  LONG lMatch;
};
using PFONTMETRICS = FONTMETRICS*;

// Presentation spaces without a window (text measuring).
HPS GpiCreatePS(HAB hab, HDC hdc, PSIZEL size, ULONG options);
BOOL GpiDestroyPS(HPS hps);

// Attributes.
BOOL GpiSetColor(HPS hps, LONG color);
LONG GpiQueryColor(HPS hps);
BOOL GpiSetBackColor(HPS hps, LONG color);
LONG GpiQueryBackColor(HPS hps);
BOOL GpiSetMix(HPS hps, LONG mix);
LONG GpiQueryMix(HPS hps);
BOOL GpiSetBackMix(HPS hps, LONG mix);
LONG GpiQueryBackMix(HPS hps);
BOOL GpiSetLineType(HPS hps, LONG type);
LONG GpiQueryLineType(HPS hps);
BOOL GpiSetMarker(HPS hps, LONG symbol);
LONG GpiQueryMarker(HPS hps);

// Colour tables.
BOOL GpiCreateLogColorTable(HPS hps, ULONG options, LONG format, LONG start, LONG count, const LONG* table);
BOOL GpiQueryColorData(HPS hps, LONG count, PLONG array);
LONG GpiQueryRGBColor(HPS hps, ULONG options, LONG color);
LONG GpiQueryColorIndex(HPS hps, ULONG options, LONG rgb);

// Drawing. Positions are in the window's coordinates.
BOOL GpiMove(HPS hps, const POINTL* point);
BOOL GpiSetCurrentPosition(HPS hps, const POINTL* point);
BOOL GpiQueryCurrentPosition(HPS hps, PPOINTL point);
LONG GpiLine(HPS hps, const POINTL* point);
LONG GpiPolyLine(HPS hps, LONG count, const POINTL* points);
LONG GpiBox(HPS hps, LONG control, const POINTL* corner, LONG hround, LONG vround);
LONG GpiMarker(HPS hps, const POINTL* point);
LONG GpiCharString(HPS hps, LONG count, PCSZ text);
LONG GpiCharStringAt(HPS hps, const POINTL* point, LONG count, PCSZ text);
BOOL GpiQueryTextBox(HPS hps, LONG count, PCSZ text, LONG points, PPOINTL box);
BOOL GpiQueryFontMetrics(HPS hps, LONG size, PFONTMETRICS metrics);
BOOL GpiErase(HPS hps);
LONG GpiSetPel(HPS hps, const POINTL* point);
LONG GpiQueryPel(HPS hps, const POINTL* point);  // the colour (index, or RGB in RGB mode); CLR_ERROR outside

// Spaces on windows. WinBeginPaint takes the window's invalid area (it is
// valid from then on) and clips the space to it.
HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint);
BOOL WinEndPaint(HPS hps);
HPS WinGetPS(HWND hwnd);
BOOL WinReleasePS(HPS hps);

// Window drawing helpers.
BOOL WinFillRect(HPS hps, const RECTL* rect, LONG color);
LONG WinDrawText(HPS hps, LONG count, PCSZ text, PRECTL rect, LONG fore, LONG back, ULONG flags);
BOOL WinDrawBorder(HPS hps, const RECTL* rect, LONG cx, LONG cy, LONG fore, LONG back, ULONG flags);
BOOL WinDrawPointer(HPS hps, LONG x, LONG y, HPOINTER pointer, ULONG flags);
BOOL WinInvertRect(HPS hps, const RECTL* rect);
LONG WinQuerySysColor(HWND desktop, LONG color, LONG reserved);

namespace gui {

// A space for drawing on `hwnd`: clipped to `paint` (window coordinates)
// when given, for WinBeginPaint. 0 when the window is not valid.
HPS CreateWindowPS(HWND hwnd, const RECTL* paint);
BOOL ReleaseWindowPS(HPS hps);
// The window a space draws on (0 for spaces without one or invalid handles).
HWND WindowOfPS(HPS hps);

}  // namespace gui

#endif  // PLATFORM_GUI_DRAWING_GPI_H_
