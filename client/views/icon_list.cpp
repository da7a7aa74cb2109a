/*
 * Fills a container with icon rows built from a value list and handles their selection, emphasis,
 * search and scrolling. The container allocates the rows, each with room behind the standard
 * record for an id and a name, and Row turns a record pointer back into that larger type.
 * Searching is left to the shared list search, which calls back here to bring a hit into view.
 */
#include "client/views/icon_list.h"

#include <cstring>
#include <string>

#include "client/toolkit/pointer_cache.h"
#include "client/views/list_search.h"
#include "foundation/diagnostic_log.h"
#include "foundation/value_list.h"

namespace olm {

namespace {

// The cast holds because the standard record is the first member and FillIconList allocates the
// extra bytes. Null and the two marker values the container uses in place of a row give null.
IconListRecord* Row(PRECORDCORE r) {
  if (!r || r == CnrMarker(CMA_FIRST) || r == CnrMarker(CMA_END)) return nullptr;
  return reinterpret_cast<IconListRecord*>(r);
}

}  // namespace

int SetIconListView(HWND container) {
  CNRINFO info{};
  info.cb = sizeof info;
  info.flWindowAttr = CV_ICON | CA_OWNERPAINTBACKGROUND | CA_MIXEDTARGETEMPH;
  WinSendMsg(container, CM_SETCNRINFO, MPFROMP(&info), MPFROMLONG(CMA_FLWINDOWATTR));
  return 0;
}

int FillIconList(HWND container, const uint8_t* list, size_t size, uint32_t selectId) {
  const int n = list ? ValueListCount(list, size) : 0;
  LogWithValue("IconList count: %d\n", n);
  PRECORDCORE first = nullptr;
  if (n > 0) {
    // The container wants the bytes beyond its own record, not the full size. It returns the n
    // rows chained through preccNextRecord.
    const ULONG own = sizeof(IconListRecord) - sizeof(RECORDCORE);
    first = static_cast<PRECORDCORE>(
        PVOIDFROMMR(WinSendMsg(container, CM_ALLOCRECORD, MPFROMLONG(own), MPFROMLONG(static_cast<ULONG>(n)))));
  }
  PRECORDCORE selected = nullptr;
  PRECORDCORE r = first;
  for (int i = 0; i < n && r; ++i) {
    // Insertion unlinks the row, so the next one is taken first.
    PRECORDCORE next = r->preccNextRecord;
    const std::optional<ValueListEntry> e = GetValueListEntryAt(i, list, size);
    IconListRecord* row = Row(r);
    // An entry that can't be read still uses up its allocated row, with id 0 and no name.
    row->id = e ? e->id : 0;
    memset(row->name, 0, sizeof row->name);
    // Copies at most 39 characters; the zeroed last byte ends a name that was cut.
    if (e) strncpy(row->name, e->name.c_str(), sizeof row->name - 1);
    r->pszIcon = r->pszText = r->pszName = row->name;
    r->hptrIcon = LoadPointerCached(e && e->value ? e->value : row->id);
    r->flRecordAttr |= CRA_RECORDREADONLY;
    // If several entries have this id, the last one is selected.
    if (row->id == selectId) selected = r;
    r->preccNextRecord = nullptr;
    RECORDINSERT insert{};
    insert.cb = sizeof insert;
    insert.pRecordOrder = CnrMarker(CMA_END);
    // Painting is put off for each row and done once for all by the CM_INVALIDATERECORD after the
    // loop, where a count of 0 means every row.
    insert.fInvalidateRecord = FALSE;
    insert.zOrder = CMA_TOP;
    insert.cRecordsInsert = 1;
    WinSendMsg(container, CM_INSERTRECORD, MPFROMP(r), MPFROMP(&insert));
    r = next;
  }
  WinSendMsg(container, CM_ARRANGE, nullptr, nullptr);
  WinSendMsg(container, CM_INVALIDATERECORD, nullptr, MPFROM2SHORT(0, CMA_NOREPOSITION));
  if (selected) {
    WinSendMsg(container, CM_SETRECORDEMPHASIS, MPFROMP(selected), MPFROM2SHORT(TRUE, CRA_SELECTED | CRA_CURSORED));
  }
  return 0;
}

int SetIconListEmphasis(HWND container, PRECORDCORE row, int on) {
  // Switching off without a row first asks the container which row has source emphasis, and does
  // nothing when there is none.
  if (!row && !on) {
    row = static_cast<PRECORDCORE>(PVOIDFROMMR(
        WinSendMsg(container, CM_QUERYRECORDEMPHASIS, MPFROMP(CnrMarker(CMA_FIRST)), MPFROMSHORT(CRA_SOURCE))));
    if (!Row(row)) return 0;
  }
  WinSendMsg(container, CM_SETRECORDEMPHASIS, MPFROMP(row), MPFROM2SHORT(on ? TRUE : FALSE, CRA_SOURCE));
  return 0;
}

// Goes by the selected emphasis and not by the cursor.
uint32_t QueryCursoredIconId(HWND container) { return GetIconRecordId(FirstSelectedRecord(container)); }

int FindTextInIconList(HWND container, int fromSelected, const char* text, int* found) {
  SEARCHSTRING search{};
  search.pszSearch = const_cast<PSZ>(text ? text : "");
  search.fsPrefix = FALSE;
  search.fsCaseSensitive = FALSE;
  // Makes the search compare the icon text, which FillIconList points at the row's name. The
  // structure's size is filled in by SearchListRound.
  search.usView = CV_ICON;
  return SearchListRound(container, search, fromSelected,
                         [container](PRECORDCORE hit) { ScrollIconRecordIntoView(container, hit); }, found);
}

int ScrollIconRecordIntoView(HWND container, PRECORDCORE r) {
  if (!Row(r)) return 0;
  // The container's type-ahead moves the cursor and the selection to the
  // next row whose text begins with the typed character and scrolls it
  // into view: for the time of one key the row's text is "=". The row's
  // own name is not touched, so a full name buffer is never written past.
  static char kMark[] = "=";
  PSZ icon = r->pszIcon;
  r->pszIcon = kMark;
  // Sent and not posted, so the key has been handled by the time the real text is put back on the
  // next line.
  WinSendMsg(container, WM_CHAR, MPFROMSH2CH(KC_CHAR, 1, 0), MPFROM2SHORT('=', 0));
  r->pszIcon = icon;
  // The message takes an array of row pointers, hence the address of `r` with a count of 1.
  WinSendMsg(container, CM_INVALIDATERECORD, MPFROMP(&r), MPFROM2SHORT(1, CMA_TEXTCHANGED));
  return 0;
}

uint32_t GetIconRecordId(PRECORDCORE r) { return Row(r) ? Row(r)->id : 0; }

// The pointer leads into the row itself, so it is good only as long as the row exists. A marker
// value must not be passed.
const char* GetIconRecordText(PRECORDCORE r) { return r ? r->pszIcon : ""; }

}  // namespace olm
