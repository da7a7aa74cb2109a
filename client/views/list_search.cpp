/*
 * Finds the next row of a container that matches a text, starting at the selected row and going
 * round to the top at most once. The caller gives the matching rules and its own way of scrolling,
 * so lists with different row types can share it.
 */
#include "client/views/list_search.h"

namespace olm {

namespace {

bool IsRow(PRECORDCORE r) { return r && r != CnrMarker(CMA_FIRST) && r != CnrMarker(CMA_END); }

}  // namespace

PRECORDCORE FirstSelectedRecord(HWND container) {
  PRECORDCORE r = static_cast<PRECORDCORE>(PVOIDFROMMR(
      WinSendMsg(container, CM_QUERYRECORDEMPHASIS, MPFROMP(CnrMarker(CMA_FIRST)), MPFROMSHORT(CRA_SELECTED))));
  return IsRow(r) ? r : nullptr;
}

// `search` is a copy, so the size set here does not reach the caller.
int SearchListRound(HWND container, SEARCHSTRING search, int fromSelected,
                    const std::function<void(PRECORDCORE)>& scrollIntoView, int* found) {
  search.cb = sizeof search;
  PRECORDCORE selected = FirstSelectedRecord(container);
  // The search starts after the row it is given; CMA_FIRST starts at the
  // first row itself.
  PRECORDCORE after = selected ? selected : CnrMarker(CMA_FIRST);
  // To include the selected row the search must start after the one before it. With rows A, B, C
  // and B selected, a plain search looks at C first, and one with fromSelected starts after A and
  // so at B.
  if (fromSelected && selected) {
    PRECORDCORE before = static_cast<PRECORDCORE>(PVOIDFROMMR(
        WinSendMsg(container, CM_QUERYRECORD, MPFROMP(selected), MPFROM2SHORT(CMA_PREV, CMA_ITEMORDER))));
    after = IsRow(before) ? before : CnrMarker(CMA_FIRST);
  }
  int result = 0;
  auto run = [&](PRECORDCORE from) -> PRECORDCORE {
    const MRESULT r = WinSendMsg(container, CM_SEARCHSTRING, MPFROMP(&search), MPFROMP(from));
    // An error counts as no hit, so a failed first pass still leads to the second; the result
    // stays -1 even if that one finds a row.
    if (LONGFROMMR(r) == -1) {
      result = -1;
      return nullptr;
    }
    return static_cast<PRECORDCORE>(PVOIDFROMMR(r));
  };
  PRECORDCORE hit = run(after);
  if (!hit) hit = run(CnrMarker(CMA_FIRST));  // round to the top once
  if (hit && hit != selected && scrollIntoView) scrollIntoView(hit);
  if (found) *found = hit ? 1 : 0;
  return result;
}

}  // namespace olm
