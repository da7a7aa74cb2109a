// The text list: a container in text view whose rows are texts with ids,
// used by the list chooser (free time, phone book lookup). A row's text
// may begin with a hidden sort key: the part before the first tab sorts
// the row and is not shown; the row shows what follows the tab. The list
// sorts its rows case-blind by the whole text, ascending or descending,
// and searches and scrolls with the same rules as the note list.
//
// A row (TextListRecord) owns its text, cut at 403 characters, so the sort
// key and the start of the shown text always survive a long text. Rows are
// read-only. Window thread only; the sort order and the row remembered for
// the end of a fill are kept once per client (one list is filled at a
// time).
#ifndef CLIENT_VIEWS_TEXT_LIST_H_
#define CLIENT_VIEWS_TEXT_LIST_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gui/pm.h"

namespace olm {

constexpr size_t kTextListTextSize = 404;  // 403 characters and the zero byte

struct TextListRecord {
  RECORDCORE core;
  uint32_t id;
  char text[kTextListTextSize];
};
static_assert(sizeof(TextListRecord) - sizeof(RECORDCORE) >= 408);

// Text view with no extra space between the rows.
int SetTextListDetails(HWND container);
// Rows from a value list of kind 1 or 2 (none: only the redraw and the
// scroll below), the row of `selectId` selected; then every row redrawn
// and the remembered row (else the first row) scrolled into view.
int FillTextList(HWND container, const uint8_t* list, size_t size, uint32_t selectId);
// Appends one row (inserted in sort order once a sort is set); with
// `select` it is the row the next FillTextList shows. 0.
int AddTextListRecord(HWND container, uint32_t id, const char* text, int select);
// Removes every row; -1 when the container failed.
int ClearTextList(HWND container);
// The id of the first selected row (0 when none), and its whole text,
// sort key and tab included (empty when none).
uint32_t QueryCursoredListId(HWND container);
std::string QueryCursoredListText(HWND container);
// Searches the shown texts with the note list's rules (from the row after
// the selected one, or from it; round to the first row once).
int FindTextInList(HWND container, int fromSelected, int beginsWith, int caseSensitive, const char* text,
                   int* found);
// Selects the row and scrolls it into view, also when it is the selected
// row already.
int ScrollTextRecordIntoView(HWND container, PRECORDCORE row);
uint32_t GetTextRecordId(PRECORDCORE row);
// The shown text; the row must exist.
const char* GetTextRecordText(PRECORDCORE row);
// Sorts the container with CompareListRecords from now on, descending
// when `flags` has 0x4000.
int SetListSortOrder(HWND container, uint32_t flags);
// Case-blind order of the whole texts of two rows (negated while the
// order is descending).
SHORT CompareListRecords(PRECORDCORE a, PRECORDCORE b, PVOID storage);

}  // namespace olm

#endif  // CLIENT_VIEWS_TEXT_LIST_H_
