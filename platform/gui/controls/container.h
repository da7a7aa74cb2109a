// Containers (WC_CONTAINER): a list of records that the program allocates
// from the container, fills, and inserts, shown in one of several views:
// - details view (CV_DETAIL): one row per record and one column per field
//   (FIELDINFO); a column shows a text, an icon or a number read at an
//   offset of the record (the record's own data follows the RECORDCORE
//   header); titles are texts or icons;
// - icon view (CV_ICON): each record's icon with its icon text below, at the
//   record's ptlIcon, laid out by CM_ARRANGE;
// - text view (CV_TEXT) and name view (CV_NAME): one line per record.
//
// Records belong to the container that allocated them. CM_ALLOCRECORD gives
// zeroed records linked by preccNextRecord (cb set to the header's size);
// CM_INSERTRECORD inserts such a list at the end, at the front or after a
// record, or in sorted order when the container has a sort function
// (CNRINFO pSortRecord); CM_REMOVERECORD takes records out (and frees them
// with CMA_FREE); the container frees every record it still holds when it is
// destroyed. Record pointers passed to the container are checked: a pointer
// the container did not allocate is refused (PMERR_PARAMETER_OUT_OF_RANGE).
// The value CMA_FIRST given as a record means "before the first record".
//
// The owner gets WM_CONTROL (id | CN_*<<16, mp2): CN_ENTER (Enter or a
// double click; NOTIFYRECORDENTER), CN_EMPHASIS (an emphasis bit of a record
// changed, also by CM_SETRECORDEMPHASIS; NOTIFYRECORDEMPHASIS), CN_SCROLL
// (NOTIFYSCROLL, amount in pixels), CN_CONTEXTMENU (the record under the
// pointer or the cursored one, or null), CN_HELP (the cursored record),
// CN_SETFOCUS / CN_KILLFOCUS, CN_INITDRAG (WM_BEGINDRAG; CNRDRAGINIT),
// CN_DRAGOVER / CN_DRAGAFTER / CN_DRAGLEAVE / CN_DROP / CN_DROPHELP (made
// from the drag engine's DM_* messages; CNRDRAGINFO; the owner's answer is
// the answer to DM_DRAGOVER). A record without CRA_DROPONABLE is no drop
// target: drags over it are reported with a null record.
//
// With CA_OWNERPAINTBACKGROUND the container sends CM_PAINTBACKGROUND
// (OWNERBACKGROUND) to itself before painting, so that a subclass can paint
// the background; when the answer is FALSE it fills the background itself.
#ifndef PLATFORM_GUI_CONTROLS_CONTAINER_H_
#define PLATFORM_GUI_CONTROLS_CONTAINER_H_

#include "platform/gui/controls/container_types.h"
#include "platform/gui/core/pm_types.h"

namespace gui {

// For the drag engine: the record of container `cnr` under a desktop point
// (null when none). *between (may be null) is set when the point lies on
// the gap after a record in a container with CA_ORDEREDTARGETEMPH or
// CA_MIXEDTARGETEMPH; the record is then the one after which a drop would
// go (CnrMarker(CMA_FIRST) before the first). False when `cnr` is no
// container.
bool ContainerRecordAtPoint(HWND cnr, POINTL desktop, PRECORDCORE* record, bool* between);
// Shows (on) or removes target emphasis: on a record, on the gap after it
// (between), or on the whole container (record null).
bool SetContainerTargetEmphasis(HWND cnr, PRECORDCORE record, bool between, bool on);

}  // namespace gui

#endif  // PLATFORM_GUI_CONTROLS_CONTAINER_H_
