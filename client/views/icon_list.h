// The icon list: a container in icon view that shows the entries of a
// tagged value list (id, name, pointer id) as icons with their names, the
// way the Choose Icon dialog shows the command catalogue. It fills,
// selects, searches (contains-anywhere, case-blind, wrapping round once)
// and scrolls a row into view, with the same start and wrap rules as the
// note list container's search.
//
// A row (IconListRecord) owns its name: the container's text pointers
// point into the row, so a row needs nothing outside itself. Rows are
// read-only. Window thread only.
#ifndef CLIENT_VIEWS_ICON_LIST_H_
#define CLIENT_VIEWS_ICON_LIST_H_

#include <cstddef>
#include <cstdint>

#include "platform/gui/pm.h"

namespace olm {

constexpr size_t kIconListNameSize = 40;

struct IconListRecord {
  RECORDCORE core;
  uint32_t id;
  char name[kIconListNameSize];
};
static_assert(sizeof(IconListRecord) - sizeof(RECORDCORE) >= 44);

// Icon view with an owner-painted background and mixed target emphasis.
int SetIconListView(HWND container);
// One row per entry of a tagged value list (kind 2), in order; the icon is
// the pointer whose id is the entry's value, or its own id when the value
// is 0. The row whose id is `selectId` gets the selected emphasis.
int FillIconList(HWND container, const uint8_t* list, size_t size, uint32_t selectId);
// Source emphasis on a row (off with no row: on the row that has it).
int SetIconListEmphasis(HWND container, PRECORDCORE row, int on);
// The id of the first selected row, 0 when none.
uint32_t QueryCursoredIconId(HWND container);
// Searches the names for `text` anywhere, case-blind: from the row after
// the first selected one (from it with `fromSelected`), then once more
// from the first row. The found row is selected and scrolled into view
// unless it is the selected one. *found (optional) 1 or 0; result -1 when
// the container reported an error, else 0.
int FindTextInIconList(HWND container, int fromSelected, const char* text, int* found);
// Selects a row that is not selected and scrolls it into view.
int ScrollIconRecordIntoView(HWND container, PRECORDCORE row);
uint32_t GetIconRecordId(PRECORDCORE row);
// The row's name; the row must exist.
const char* GetIconRecordText(PRECORDCORE row);

}  // namespace olm

#endif  // CLIENT_VIEWS_ICON_LIST_H_
