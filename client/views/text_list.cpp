/*
 * Fills and searches a container whose rows each carry an id and a text, with an optional sort key
 * in front of a tab. FillTextList adds the rows one by one without repainting, then repaints once
 * and scrolls to the chosen row or, failing that, the first. The row to show and the sort
 * direction are file-wide variables, not kept per container, so one list is filled at a time and
 * the latest SetListSortOrder call governs every comparison.
 */
#include "client/views/text_list.h"

#include <cctype>
#include <cstring>

#include "client/views/list_search.h"
#include "foundation/diagnostic_log.h"
#include "foundation/value_list.h"

namespace olm {

namespace {

constexpr uint32_t kSortDescendingFlag = 0x4000;

bool g_descending = false;
// Set by AddTextListRecord and taken by FillTextList, which clears it so that the next fill starts
// without one.
PRECORDCORE g_remembered = nullptr;  // the row to show after the fill

// Gives null for a null record and for the marker values, which are not addresses of rows. The
// cast relies on the record core being the first part of TextListRecord.
TextListRecord* Row(PRECORDCORE r) {
  if (!r || r == CnrMarker(CMA_FIRST) || r == CnrMarker(CMA_END)) return nullptr;
  return reinterpret_cast<TextListRecord*>(r);
}

PRECORDCORE QueryRecord(HWND container, PRECORDCORE after, USHORT how) {
  PRECORDCORE r = static_cast<PRECORDCORE>(
      PVOIDFROMMR(WinSendMsg(container, CM_QUERYRECORD, MPFROMP(after), MPFROM2SHORT(how, CMA_ITEMORDER))));
  return Row(r) ? r : nullptr;
}

}  // namespace

int SetTextListDetails(HWND container) {
  CNRINFO info{};
  info.cb = sizeof info;
  info.flWindowAttr = CV_TEXT;
  info.cyLineSpacing = 0;
  WinSendMsg(container, CM_SETCNRINFO, MPFROMP(&info), MPFROMLONG(CMA_FLWINDOWATTR | CMA_LINESPACING));
  return 0;
}

int AddTextListRecord(HWND container, uint32_t id, const char* text, int select) {
  // The container allocates the record core itself and is told only how many bytes to add for the
  // id and text.
  const ULONG own = sizeof(TextListRecord) - sizeof(RECORDCORE);
  PRECORDCORE r =
      static_cast<PRECORDCORE>(PVOIDFROMMR(WinSendMsg(container, CM_ALLOCRECORD, MPFROMLONG(own), MPFROMLONG(1))));
  TextListRecord* row = Row(r);
  if (!row) return 0;
  row->id = id;
  memset(row->text, 0, sizeof row->text);
  // Cut at the buffer: the sort key comes first, so it survives.
  if (text) strncpy(row->text, text, sizeof row->text - 1);
  // "0012\tLunch" is shown as "Lunch" but sorted by the whole text; without a tab all of it is
  // shown.
  char* tab = strchr(row->text, '\t');
  char* shown = tab ? tab + 1 : row->text;
  // These point into the record's own buffer, so they stay valid as long as the record does.
  r->pszIcon = r->pszText = r->pszName = shown;
  r->flRecordAttr |= CRA_RECORDREADONLY;
  RECORDINSERT insert{};
  insert.cb = sizeof insert;
  insert.pRecordOrder = CnrMarker(CMA_END);
  // No repaint for each row; callers that add rows themselves must invalidate the container
  // afterwards, as FillTextList does.
  insert.fInvalidateRecord = FALSE;
  insert.zOrder = CMA_TOP;
  insert.cRecordsInsert = 1;
  WinSendMsg(container, CM_INSERTRECORD, MPFROMP(r), MPFROMP(&insert));
  if (select) g_remembered = r;
  return 0;
}

int FillTextList(HWND container, const uint8_t* list, size_t size, uint32_t selectId) {
  const int n = list ? ValueListCount(list, size) : 0;
  LogWithValue("TextList count: %d\n", n);
  for (int i = 0; i < n; ++i) {
    const std::optional<ValueListEntry> e = GetValueListEntryAt(i, list, size);
    // An entry that cannot be read ends the fill; the rows added before it stay.
    if (!e) break;
    // If several entries have the selected id, the last one is shown.
    AddTextListRecord(container, e->id, e->name.c_str(), e->id == selectId ? 1 : 0);
  }
  // No records and a count of 0 stand for all rows.
  WinSendMsg(container, CM_INVALIDATERECORD, nullptr, MPFROM2SHORT(0, CMA_NOREPOSITION));
  PRECORDCORE show = g_remembered;
  g_remembered = nullptr;
  if (!show) show = QueryRecord(container, nullptr, CMA_FIRST);
  if (show) ScrollTextRecordIntoView(container, show);
  return 0;
}

int ClearTextList(HWND container) {
  // The removal below frees the records, so a remembered pointer must not outlive it.
  g_remembered = nullptr;
  const MRESULT r = WinSendMsg(container, CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_FREE | CMA_INVALIDATE));
  return LONGFROMMR(r) == -1 ? -1 : 0;
}

// 0 when no row is selected.
uint32_t QueryCursoredListId(HWND container) { return GetTextRecordId(FirstSelectedRecord(container)); }

// Returns the whole text with its sort key and tab, where GetTextRecordText gives just the shown
// part. Empty when no row is selected.
std::string QueryCursoredListText(HWND container) {
  TextListRecord* row = Row(FirstSelectedRecord(container));
  return row ? std::string(row->text, strnlen(row->text, sizeof row->text)) : std::string();
}

int FindTextInList(HWND container, int fromSelected, int beginsWith, int caseSensitive, const char* text,
                   int* found) {
  SEARCHSTRING search{};
  search.pszSearch = const_cast<PSZ>(text ? text : "");
  search.fsPrefix = beginsWith ? TRUE : FALSE;
  search.fsCaseSensitive = caseSensitive ? TRUE : FALSE;
  search.usView = CV_TEXT;
  return SearchListRound(container, search, fromSelected,
                         [container](PRECORDCORE hit) { ScrollTextRecordIntoView(container, hit); }, found);
}

int ScrollTextRecordIntoView(HWND container, PRECORDCORE r) {
  if (!Row(r)) return 0;
  // The "=" key moves the selection to the next row whose text begins with
  // "=": while the row is the selected one, the selection first moves on,
  // so that the key brings it back here and scrolls it into view.
  if (r == FirstSelectedRecord(container)) {
    // On the last row there is no next one, and the selection stays where it is.
    if (PRECORDCORE next = QueryRecord(container, r, CMA_NEXT)) {
      WinSendMsg(container, CM_SETRECORDEMPHASIS, MPFROMP(next), MPFROM2SHORT(TRUE, CRA_SELECTED | CRA_CURSORED));
    }
  }
  // The row's text is "=" for the time of one key; its own buffer is not
  // written, so an empty shown text at the buffer's end stays in bounds.
  static char kMark[] = "=";
  PSZ shown = r->pszText;
  r->pszText = kMark;
  // Sent, not posted: the key is handled before the real text is put back on the next line.
  WinSendMsg(container, WM_CHAR, MPFROMSH2CH(KC_CHAR, 1, 0), MPFROM2SHORT('=', 0));
  r->pszText = shown;
  WinSendMsg(container, CM_INVALIDATERECORD, MPFROMP(&r), MPFROM2SHORT(1, CMA_TEXTCHANGED));
  return 0;
}

uint32_t GetTextRecordId(PRECORDCORE r) { return Row(r) ? Row(r)->id : 0; }

const char* GetTextRecordText(PRECORDCORE r) { return r ? r->pszText : ""; }

int SetListSortOrder(HWND container, uint32_t flags) {
  // The flag first: setting the function sorts the rows already there.
  g_descending = (flags & kSortDescendingFlag) != 0;
  CNRINFO info{};
  info.cb = sizeof info;
  info.pSortRecord = reinterpret_cast<PVOID>(&CompareListRecords);
  WinSendMsg(container, CM_SETCNRINFO, MPFROMP(&info), MPFROMLONG(CMA_PSORTRECORD));
  return 0;
}

// Compares whole texts, sort key included, without regard to case. "apple" against "Banana" gives
// -1, or 1 when descending; "Ab" comes before "abc" because its zero byte is lower than 'C'.
SHORT CompareListRecords(PRECORDCORE a, PRECORDCORE b, PVOID) {
  const TextListRecord* x = Row(a);
  const TextListRecord* y = Row(b);
  if (!x || !y) return 0;
  int c = 0;
  for (size_t i = 0; i < kTextListTextSize; ++i) {
    // Through unsigned char, since toupper is undefined for negative values other than EOF.
    const int p = toupper(static_cast<unsigned char>(x->text[i]));
    const int q = toupper(static_cast<unsigned char>(y->text[i]));
    if (p != q) {
      c = p < q ? -1 : 1;
      break;
    }
    // Both texts end here, so they are equal and c stays 0.
    if (p == 0) break;
  }
  return static_cast<SHORT>(g_descending ? -c : c);
}

}  // namespace olm
