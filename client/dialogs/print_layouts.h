// Page layouts of print jobs and the "Print Layout Options" dialog (2510).
//
// A print job goes to the printer's current paper, to half or third
// sheets, or to one of four label and card stocks, with room left for
// binding holes where the user asks. The choice lives in the PrintOptions
// record a print dialog edits (layoutId, layoutFlags) and travels with the
// job. Window thread only.
#ifndef CLIENT_DIALOGS_PRINT_LAYOUTS_H_
#define CLIENT_DIALOGS_PRINT_LAYOUTS_H_

#include <cstdint>
#include <vector>

#include "client/toolkit/client_state.h"
#include "platform/gui/pm.h"

namespace olm {

inline constexpr ULONG kPrintLayoutDialogId = 2510;
inline constexpr ULONG kPrintLayoutList = 12120;
inline constexpr ULONG kHolesLeftCheck = 12121;
inline constexpr ULONG kHolesTopCheck = 12122;
inline constexpr ULONG kRotateCheck = 12128;
inline constexpr ULONG kShrinkCheck = 12129;

// Bits of layoutFlags.
inline constexpr uint16_t kLayoutHolesLeft = 0x0001;
inline constexpr uint16_t kLayoutHolesTop = 0x0002;
inline constexpr uint16_t kLayoutRotate = 0x0100;
inline constexpr uint16_t kLayoutShrink = 0x0200;

// Edges that leave room for binding holes.
inline constexpr int kHoleEdgeNone = 0;
inline constexpr int kHoleEdgeLeft = 1;
inline constexpr int kHoleEdgeTop = 2;

struct PrintLayout {
  uint16_t id;
  const char* text;
};

// The seven layouts in their table order.
const std::vector<PrintLayout>& PrintLayouts();
// The edge with room for holes for a layout: left for 2 and 3, top for 4
// and 5, none for any other.
int LayoutHoleEdges(uint16_t layoutId);

// Fills the list box without redrawing: each layout's text, at the end
// (orderFlags bit 0x0001) or in ascending sorted position, with its id as
// the item's handle; the one with `selectedId` selected.
int FillLayoutList(HWND list, const std::vector<PrintLayout>& layouts, uint16_t selectedId, uint32_t orderFlags);
// The hole boxes follow the selected layout (none selected: both clear).
int HoleChecksForLayout(HWND dialog, ULONG listId);
// The list with layoutId selected; the boxes from layoutFlags as stored.
void FillPrintLayoutDialog(HWND dialog, const PrintOptionsRecord& options, ULONG listId, uint32_t orderFlags);
// layoutId from the selection (0 when none) and the four layout bits from
// their boxes (a missing box reads as clear).
void ReadPrintLayoutDialog(HWND dialog, PrintOptionsRecord* options, ULONG listId);

MRESULT PrintLayoutDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
// Runs dialog 2510 on the record's printOptions; the dialog's result.
ULONG RunPrintLayoutDialog(HWND owner, ClientState* state);

}  // namespace olm

#endif  // CLIENT_DIALOGS_PRINT_LAYOUTS_H_
