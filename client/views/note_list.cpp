/*
 * Shows the current summary as rows of a details-view container. SetupNoteListColumns must run
 * first: it inserts the columns and tags each with its id. FillNoteList then has the container
 * allocate the records, and CutNoteListLine splits each tab-separated line inside the record's own
 * buffer, with the cells pointing into it. What the cuts find is gathered over the whole list, and
 * NoteListColumnShown decides from it which columns appear. The remaining functions find, select,
 * scroll, test or export rows. ClearNoteList frees the records, and the cell texts with them.
 */
#include "client/views/note_list.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>

#include "client/core/text_file.h"
#include "client/toolkit/pointer_cache.h"
#include "client/toolkit/string_loading.h"
#include "client/views/summary_list.h"
#include "client/views/summary_request.h"
#include "foundation/context_file.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/critical_section.h"
#include "platform/system/file.h"

namespace olm {

namespace {

constexpr ULONG kRowPointer = 1000;
// Text cells start out pointing here. Code compares a cell's address with it to tell whether the
// cell was set, so its single byte must stay zero.
char kEmpty[] = "";

enum class Cell { kIcon, kText };

struct Column {
  int id;
  Cell cell;
  ULONG titlePointer;  // 0: a text title
  ULONG align;
  bool hidden;
  size_t offset;
};

#define OLM_CELL(field) offsetof(NoteListRecord, field)
// Listed in the order the columns are inserted. The id is not the position: it selects the title
// text and is the key NoteListColumnShown goes by.
const Column kColumns[kNoteListColumns] = {
    {1, Cell::kIcon, 0, CFA_CENTER, true, OLM_CELL(anyIcon)},
    {19, Cell::kText, 0, CFA_LEFT, true, OLM_CELL(spare19)},
    {2, Cell::kIcon, 1908, CFA_CENTER, false, OLM_CELL(overlapIcon)},
    {3, Cell::kIcon, 0, CFA_CENTER, false, OLM_CELL(statusIcon)},
    {4, Cell::kIcon, 1901, CFA_CENTER, false, OLM_CELL(alarmIcon)},
    {5, Cell::kIcon, 1910, CFA_CENTER, false, OLM_CELL(repeatIcon)},
    {6, Cell::kIcon, 1904, CFA_CENTER, false, OLM_CELL(memoIcon)},
    {7, Cell::kText, 0, CFA_LEFT, false, OLM_CELL(marks)},
    {22, Cell::kText, 0, CFA_LEFT, false, OLM_CELL(count)},
    {8, Cell::kText, 0, CFA_LEFT, true, OLM_CELL(priority)},
    {9, Cell::kText, 0, CFA_RIGHT, false, OLM_CELL(date)},
    {10, Cell::kText, 0, CFA_RIGHT, false, OLM_CELL(startTime)},
    {11, Cell::kText, 0, CFA_RIGHT, false, OLM_CELL(startDate)},
    {12, Cell::kText, 0, CFA_RIGHT, false, OLM_CELL(endTime)},
    {13, Cell::kText, 0, CFA_RIGHT, false, OLM_CELL(endDate)},
    {14, Cell::kText, 0, CFA_LEFT, true, OLM_CELL(forText)},
    {16, Cell::kIcon, 1919, CFA_CENTER, true, OLM_CELL(spare16)},
    {17, Cell::kText, 0, CFA_LEFT, true, OLM_CELL(fromText)},
    {21, Cell::kIcon, 0, CFA_CENTER, false, OLM_CELL(typeIcon)},
    {15, Cell::kText, 0, CFA_LEFT, false, OLM_CELL(typeText)},
    {18, Cell::kText, 0, CFA_LEFT, false, OLM_CELL(description)},
    {20, Cell::kText, 0, CFA_LEFT, false, OLM_CELL(address)},
};
#undef OLM_CELL

// Marks of the marks field: the byte, its pointer, and the icon cell.
struct Mark {
  char byte;
  ULONG pointer;
  HPOINTER NoteListRecord::*cell;
};
// Several marks can share a cell, and each match overwrites the one before, so the later entry
// wins: a field with both '!' and '?' shows pointer 1916.
const Mark kMarks[] = {
    {'\xFB', 1903, &NoteListRecord::statusIcon}, {'\x0E', 1901, &NoteListRecord::statusIcon},
    {'!', 1902, &NoteListRecord::statusIcon},    {'?', 1916, &NoteListRecord::statusIcon},
    {'Z', 1909, &NoteListRecord::statusIcon},    {'x', 1915, &NoteListRecord::statusIcon},
    {'\xFE', 1910, &NoteListRecord::repeatIcon}, {'\x08', 1911, &NoteListRecord::repeatIcon},
    {'\x14', 1904, &NoteListRecord::memoIcon},
};

// The title table and pointers, loaded once per process.
std::once_flag g_loaded;
// The columns keep the addresses of these titles, so they must outlive the lists. Zeroed storage
// and a copy of at most 39 bytes keep each one terminated.
char g_titles[23][40] = {};

void LoadTitlesAndPointers() {
  std::call_once(g_loaded, [] {
    for (int i = 0; i < 23; ++i) {
      strncpy(g_titles[i], LoadStringById(WinQueryAnchorBlock(HWND_DESKTOP), 5500 + i), sizeof g_titles[i] - 1);
    }
    if (!g_titles[0][0]) strcpy(g_titles[0], "*");
    for (ULONG id : {1000, 1901, 1902, 1903, 1904, 1908, 1909, 1910, 1911, 1915, 1916, 1919, 1917, 1918}) {
      LoadPointerCached(id);
    }
  });
}

// The mini-icon of a note type (the note palette's pointer less 10).
ULONG MiniIconPointer(int type) {
  switch (type) {
    case 2: return 1941;
    case 3: return 1943;
    case 4: return 1942;
    case 5: return 1944;
    case 7: return 1945;
    default: return 1940;
  }
}

void TrimTrailingBlanks(char* s) {
  size_t n = strlen(s);
  while (n > 0 && s[n - 1] == ' ') s[--n] = 0;
}

// A container marker is no record, so it becomes null here; the cast relies on the RECORDCORE
// being the start of NoteListRecord.
NoteListRecord* Row(PRECORDCORE r) {
  if (!r || r == CnrMarker(CMA_FIRST) || r == CnrMarker(CMA_END)) return nullptr;
  return reinterpret_cast<NoteListRecord*>(r);
}

ContextRecord Context() {
  sys::CriticalSection cs;
  return ProcessContext();
}

PRECORDCORE QueryRecord(HWND container, PRECORDCORE after, USHORT how) {
  return static_cast<PRECORDCORE>(
      PVOIDFROMMR(WinSendMsg(container, CM_QUERYRECORD, MPFROMP(after), MPFROM2SHORT(how, CMA_ITEMORDER))));
}

PRECORDCORE FirstSelected(HWND container) {
  return static_cast<PRECORDCORE>(PVOIDFROMMR(
      WinSendMsg(container, CM_QUERYRECORDEMPHASIS, MPFROMP(CnrMarker(CMA_FIRST)), MPFROMSHORT(CRA_SELECTED))));
}

}  // namespace

// Finds the date in a start or end field, or null when there is none. " 9:30AM 12/05" yields
// "12/05", "12/05" yields itself because it has no colon, and "10:30" yields null. Marks without a
// clock time also mean no date, whatever text follows.
const char* SkipListTimePrefix(const char* field) {
  const char* p = field;
  if (isdigit(static_cast<unsigned char>(*p)) || *p == ' ') {
    ++p;
    if (*p == ' ') ++p;
  }
  bool marks = false;
  while (*p == '-' || *p == '>' || *p == '*') {
    ++p;
    marks = true;
  }
  int colons = 0;
  while (isdigit(static_cast<unsigned char>(*p)) || *p == ':') colons += *p++ == ':';
  while (*p == ' ') ++p;
  // Both capitals are required, so a date such as "Apr 5" is not mistaken for an AM or PM.
  if ((p[0] == 'A' || p[0] == 'P') && p[1] == 'M') {
    p += 2;
    while (*p == ' ') ++p;
  }
  if (*p && colons > 0) return p;
  if (colons > 0 || marks) return nullptr;
  const char* q = field;
  while (*q == ' ') ++q;
  return *q ? q : nullptr;
}

// Splits one list line into the row's cells. The row's type must be set before, as the type icon
// depends on it. Findings are only ever switched on, so one `found` collects over all rows of a
// list.
void CutNoteListLine(NoteListRecord* row, const char* line, uint16_t displayFlags,
                     const std::function<HPOINTER(ULONG)>& pointer, NoteListFindings* found) {
  const bool miniIcons = displayFlags & 0x0010;
  row->anyIcon = pointer(kRowPointer);
  for (HPOINTER NoteListRecord::*icon :
       {&NoteListRecord::overlapIcon, &NoteListRecord::statusIcon, &NoteListRecord::alarmIcon,
        &NoteListRecord::repeatIcon, &NoteListRecord::memoIcon, &NoteListRecord::spare16, &NoteListRecord::typeIcon}) {
    row->*icon = 0;
  }
  for (PSZ NoteListRecord::*text :
       {&NoteListRecord::spare19, &NoteListRecord::marks, &NoteListRecord::count, &NoteListRecord::priority,
        &NoteListRecord::date, &NoteListRecord::startTime, &NoteListRecord::startDate, &NoteListRecord::endTime,
        &NoteListRecord::endDate, &NoteListRecord::forText, &NoteListRecord::fromText, &NoteListRecord::typeText,
        &NoteListRecord::address}) {
    row->*text = kEmpty;
  }
  if (miniIcons) row->typeIcon = pointer(MiniIconPointer(row->type));
  // A line longer than the row's buffer is cut at its end.
  strncpy(row->text, line, kNoteListTextSize - 1);
  row->text[kNoteListTextSize - 1] = 0;
  // Taken before the tabs become zero bytes; GetListRecordText needs it to read past the cuts.
  row->textLength = static_cast<uint32_t>(strlen(row->text));
  row->description = row->text;

  char* rest = row->text;
  // Once a tab is missing, later calls find none either, so a short line leaves its remainder in
  // the description.
  auto nextField = [&]() -> char* {  // cuts at the next tab; null when none
    char* tab = strchr(rest, '\t');
    if (!tab) return nullptr;
    char* field = rest;
    *tab = 0;
    rest = tab + 1;
    row->description = rest;
    return field;
  };

  // 1. The marks field.
  if (char* marks = nextField()) {
    if (*marks == '~') {
      ++marks;
      if (*marks == '*') {
        row->overlapIcon = pointer(1908);
        found->overlap = true;
        ++marks;
        if (*marks == ' ') ++marks;
      }
    }
    row->marks = marks;
    // Runs before the count and priority are cut off, so marks standing behind them are found too.
    for (const Mark& m : kMarks) {
      if (strchr(marks, m.byte)) {
        row->*(m.cell) = pointer(m.pointer);
        if (m.cell == &NoteListRecord::repeatIcon) found->repeat = true;
        if (m.cell == &NoteListRecord::memoIcon) found->memo = true;
      }
    }
    // For "! [2] (A1)" the blank before each bracket becomes the end of the text before it: marks
    // "!", count "[2]", priority "(A1)".
    if (char* bracket = strchr(marks, '[')) {
      row->count = bracket;
      found->count = true;
      if (bracket > row->text) bracket[-1] = 0;
    }
    char* paren = strchr(marks, '(');
    // The cut at '[' ended the marks text, so a parenthesis behind the count has to be looked for
    // from the count.
    if (!paren && row->count != kEmpty) paren = strchr(row->count, '(');
    if (paren) {
      row->priority = paren;
      found->priority = true;
      if (paren > row->text) paren[-1] = 0;
    }
  }
  // 2. and 3. The start and end fields.
  char* startDate = nullptr;
  char* endDate = nullptr;
  // Splits " 9:30 12/05" into time " 9:30" and date "12/05". The character before the date is
  // overwritten, so a separator must stand there. A field that is all date gets an empty time, and
  // one without a date leaves the date cell empty.
  auto splitTime = [&](char* field, PSZ NoteListRecord::*timeCell, PSZ NoteListRecord::*dateCell) -> char* {
    char* date = const_cast<char*>(SkipListTimePrefix(field));
    if (date) {
      row->*dateCell = date;
      if (date != field) {
        date[-1] = 0;
      } else {
        field = kEmpty;
      }
    }
    TrimTrailingBlanks(field);
    row->*timeCell = field;
    return date;
  };
  if (char* start = nextField()) {
    startDate = splitTime(start, &NoteListRecord::startTime, &NoteListRecord::startDate);
    if (startDate) row->date = startDate;
  }
  if (char* end = nextField()) endDate = splitTime(end, &NoteListRecord::endTime, &NoteListRecord::endDate);
  if (startDate) found->startDate = true;
  if (endDate && *endDate) {
    found->endDate = true;
    // An end date without a start date counts as different. One such row takes the single date
    // column away from the whole list.
    if (!startDate || strcmp(startDate, endDate) != 0) found->datesDiffer = true;
  }
  // 4. The type field.
  if (char* type = nextField()) {
    TrimTrailingBlanks(type);
    row->typeText = miniIcons ? kEmpty : type;
  }
  // 5. The description, and an address after one more tab.
  char* tab = strchr(row->description, '\t');
  if (tab) {
    const bool multiLine = (displayFlags & 0x0020) && !(displayFlags & 0x0008);
    if (multiLine && tab[1]) {
      // The address lines follow indented; what does not fit the row's
      // buffer is cut at its end.
      std::string address;
      // Built aside because the added blanks can make the address longer than its source, which
      // lies in the same buffer.
      for (const char* p = tab + 1; *p; ++p) {
        address += *p;
        if (*p == '\n') address += "    ";
      }
      *tab = '\n';
      // One byte is kept for the zero: with the tab at offset 10 the address may take
      // kNoteListTextSize - 12 bytes.
      const size_t room = kNoteListTextSize - 1 - static_cast<size_t>(tab + 1 - row->text);
      const size_t n = std::min(room, address.size());
      memcpy(tab + 1, address.data(), n);
      tab[1 + n] = 0;
      // The text may have grown past the length taken above, and GetListRecordText stops at this
      // value.
      row->textLength = static_cast<uint32_t>(tab + 1 + n - row->text);
    } else {
      *tab = 0;
      row->address = tab + 1;
      if (tab[1]) found->address = true;
    }
  }
}

// Decides one column from the findings of all rows, the summary kind and the context flags.
// Columns 9 and 11 exclude each other, as do 15 and 21.
bool NoteListColumnShown(int id, const NoteListFindings& f, int kind, uint32_t start, uint16_t contextFlags,
                         bool miniIcons) {
  // A lookup (kind 4) without a valid start time is treated like kind 9 and loses its status, time
  // and type columns.
  const bool phoneBook = kind == 9 || (kind == 4 && !IsValidTime(start));
  const bool endColumn = (contextFlags & 0x0200) && !phoneBook && kind != 10;
  const bool typeColumns = !f.priority && !phoneBook && kind != 3 && kind != 9;
  switch (id) {
    case 2: return f.overlap;
    case 3: return !phoneBook;
    case 4: return false;
    case 5: return f.repeat;
    case 6: return f.memo;
    case 7: return false;
    case 8: return f.priority && kind == 3;
    case 22: return f.count;
    case 9: return f.startDate && !f.datesDiffer;
    case 10: return !phoneBook && kind != 10;
    case 11: return f.startDate && f.datesDiffer;
    case 12: return endColumn;
    case 13: return endColumn && f.endDate && f.datesDiffer;
    case 15: return typeColumns && !miniIcons;
    case 21: return typeColumns && miniIcons;
    case 20: return f.address && (kind == 9 || (kind == 4 && start == kPhoneBookStartTime));
    case 18: return true;
    default: return false;  // 1, 14, 16, 17, 19 keep their state
  }
}

// Meant to run once per container: a second call would insert the columns again.
int SetupNoteListColumns(HWND container) {
  LoadTitlesAndPointers();
  PFIELDINFO first = static_cast<PFIELDINFO>(
      PVOIDFROMMR(WinSendMsg(container, CM_ALLOCDETAILFIELDINFO, MPFROMLONG(kNoteListColumns), nullptr)));
  if (!first) return 0;
  PFIELDINFO f = first;
  for (const Column& c : kColumns) {
    if (!f) break;
    f->flData = (c.cell == Cell::kIcon ? CFA_BITMAPORICON : CFA_STRING) | CFA_HORZSEPARATOR | CFA_TOP | c.align |
                (c.hidden ? CFA_INVISIBLE : 0);
    if (c.titlePointer) {
      f->flTitle = CFA_BITMAPORICON | CFA_CENTER;
      f->pTitleData = reinterpret_cast<PVOID>(LoadPointerCached(c.titlePointer));
    } else {
      f->flTitle = CFA_STRING | (c.align == CFA_RIGHT ? CFA_RIGHT : c.align);
      f->pTitleData = g_titles[c.id];
    }
    f->offStruct = static_cast<ULONG>(c.offset);
    // FillNoteList recovers the id from here, since the container's chain does not otherwise tell
    // which column is which.
    f->pUserData = reinterpret_cast<PVOID>(static_cast<uintptr_t>(c.id));
    f = f->pNextFieldInfo;
  }
  FIELDINFOINSERT insert{};
  insert.cb = sizeof insert;
  insert.pFieldInfoOrder = reinterpret_cast<PFIELDINFO>(static_cast<uintptr_t>(CMA_FIRST));
  insert.fInvalidateFieldInfo = TRUE;
  insert.cFieldInfoInsert = kNoteListColumns;
  WinSendMsg(container, CM_INSERTDETAILFIELDINFO, MPFROMP(first), MPFROMP(&insert));
  // The row icon size by the first character of the warning tune.
  LONG size = 12;
  switch (Context().warningChime[0]) {
    case '8': size = 18; break;
    case '6': size = 16; break;
    case '4': size = 14; break;
    case '2': size = 12; break;
    case '0': size = 10; break;
    case 'x': size = 24; break;
    default: break;
  }
  CNRINFO info{};
  info.cb = sizeof info;
  info.flWindowAttr = CV_DETAIL | CA_OWNERPAINTBACKGROUND | CA_MIXEDTARGETEMPH;
  info.slBitmapOrIcon.cx = size;
  info.slBitmapOrIcon.cy = size;
  WinSendMsg(container, CM_SETCNRINFO, MPFROMP(&info), MPFROMLONG(CMA_FLWINDOWATTR | CMA_SLBITMAPORICON));
  // Another size was chosen by the tune character and stays; 12 leaves the choice to the font.
  if (size == 12) SetListRowHeight(container);
  WinSendMsg(container, CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
  return 0;
}

// The icon size stands in for the row height: 24 for a large font, 12 otherwise, also when the
// container has no font of its own.
int SetListRowHeight(HWND container) {
  LONG size = 12;
  char font[80] = {};
  if (WinQueryPresParam(container, PP_FONTNAMESIZE, 0, nullptr, sizeof font, font, QPF_NOINHERIT) > 0) {
    // The value has the form "12.Helv", and atoi stops at the dot. 12 points are enough for the
    // big size when system icons are higher than 32 pixels; otherwise it takes 14.
    const int points = atoi(font);
    const bool bigIcons = WinQuerySysValue(HWND_DESKTOP, SV_CYICON) > 32;
    if (points >= (bigIcons ? 12 : 14)) size = 24;
  }
  CNRINFO info{};
  info.cb = sizeof info;
  WinSendMsg(container, CM_QUERYCNRINFO, MPFROMP(&info), MPFROMLONG(sizeof info));
  if (info.slBitmapOrIcon.cx != size || info.slBitmapOrIcon.cy != size) {
    info.slBitmapOrIcon.cx = size;
    info.slBitmapOrIcon.cy = size;
    WinSendMsg(container, CM_SETCNRINFO, MPFROMP(&info), MPFROMLONG(CMA_SLBITMAPORICON));
  }
  return 0;
}

// Appends the summary's entries as rows and does not remove old ones, so a refill needs
// ClearNoteList first. Order matters: rows are cut first, because the column rules need the
// findings, and the selection comes last, because the records must be in the container by then.
int FillNoteList(HWND container, uint32_t selectId) {
  LoadTitlesAndPointers();
  const ContextRecord context = Context();
  const bool miniIcons = context.displayFlags & 0x0010;
  const int kind = GetSummaryKind();
  const uint32_t start = GetSummaryStart();
  const int n = GetSummaryEntryCount();
  const ULONG own = sizeof(NoteListRecord) - sizeof(RECORDCORE);
  NoteListFindings found;
  PRECORDCORE selected = nullptr;
  PRECORDCORE first = nullptr;
  int filled = 0;
  if (n > 0) {
    first = static_cast<PRECORDCORE>(PVOIDFROMMR(WinSendMsg(container, CM_ALLOCRECORD, MPFROMLONG(own), MPFROMLONG(n))));
  }
  PRECORDCORE last = nullptr;
  for (PRECORDCORE r = first; r && filled < n; r = r->preccNextRecord) {
    NoteListRecord* row = reinterpret_cast<NoteListRecord*>(r);
    const int i = ++filled;
    row->noteId = GetSummaryEntryNoteId(i);
    row->start = GetSummaryEntryStart(i);
    row->type = static_cast<uint8_t>(GetSummaryEntryType(i));
    // An entry without a note id is not offered as a drop target.
    if (row->noteId) r->flRecordAttr |= CRA_DROPONABLE;
    // If a note has several rows, the last one is selected, as in SelectListNote.
    if (row->noteId == selectId) selected = r;
    r->pszIcon = r->pszName = r->pszText = const_cast<PSZ>(" ");
    r->hptrIcon = LoadPointerCached(kRowPointer);
    CutNoteListLine(row, GetSummaryEntryText(i).c_str(), context.displayFlags,
                    [](ULONG id) { return LoadPointerCached(id); }, &found);
    last = r;
  }
  if (first && filled > 0) {
    // Rows the container supplied beyond the list (never, by its contract)
    // are not inserted.
    if (last) last->preccNextRecord = nullptr;
    RECORDINSERT insert{};
    insert.cb = sizeof insert;
    insert.pRecordOrder = CnrMarker(CMA_END);
    // No painting yet; the single CM_INVALIDATERECORD below covers all rows.
    insert.fInvalidateRecord = FALSE;
    insert.zOrder = CMA_TOP;
    insert.cRecordsInsert = static_cast<ULONG>(filled);
    WinSendMsg(container, CM_INSERTRECORD, MPFROMP(first), MPFROMP(&insert));
  }
  // Column rules, titles, and one redraw of what changed.
  bool changed = false;
  for (PFIELDINFO f = static_cast<PFIELDINFO>(PVOIDFROMMR(
           WinSendMsg(container, CM_QUERYDETAILFIELDINFO, nullptr, MPFROMSHORT(CMA_FIRST))));
       f; f = f->pNextFieldInfo) {
    const int id = static_cast<int>(reinterpret_cast<uintptr_t>(f->pUserData));
    if (id == 1 || id == 14 || id == 16 || id == 17 || id == 19) continue;
    const bool shown = NoteListColumnShown(id, found, kind, start, context.flags, miniIcons);
    // Edits the container's own column data in place; the change takes effect with the
    // CM_INVALIDATEDETAILFIELDINFO below.
    const ULONG data = shown ? (f->flData & ~CFA_INVISIBLE) : (f->flData | CFA_INVISIBLE);
    if (data != f->flData) {
      f->flData = data;
      changed = true;
    }
  }
  CNRINFO info{};
  info.cb = sizeof info;
  WinSendMsg(container, CM_QUERYCNRINFO, MPFROMP(&info), MPFROMLONG(sizeof info));
  const bool titles = filled > 0 && !(context.flags2 & 0x1000);
  // Starts from the queried attributes so that the view and paint bits set earlier survive.
  const ULONG attrs = titles ? (info.flWindowAttr | CA_DETAILSVIEWTITLES) : (info.flWindowAttr & ~CA_DETAILSVIEWTITLES);
  if (attrs != info.flWindowAttr) {
    info.flWindowAttr = attrs;
    WinSendMsg(container, CM_SETCNRINFO, MPFROMP(&info), MPFROMLONG(CMA_FLWINDOWATTR));
    changed = true;
  }
  if (changed) WinSendMsg(container, CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
  WinSendMsg(container, CM_INVALIDATERECORD, nullptr, MPFROM2SHORT(0, CMA_NOREPOSITION));
  if (selected) {
    WinSendMsg(container, CM_SETRECORDEMPHASIS, MPFROMP(selected), MPFROM2SHORT(TRUE, CRA_SELECTED | CRA_CURSORED));
  }
  return 0;
}

// A count of 0 removes all records, and CMA_FREE releases their memory: record pointers and cell
// texts taken earlier are invalid afterwards. The message answers with the number of records left,
// or -1 on failure.
int ClearNoteList(HWND container) {
  const MRESULT r = WinSendMsg(container, CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_FREE | CMA_INVALIDATE));
  return LONGFROMMR(r) == -1 ? -1 : 0;
}

// Switching off without a row looks up the one that now carries source emphasis, so the caller
// need not remember it. A null row that reaches the message stands for the container as a whole.
int SetListRecordEmphasis(HWND container, PRECORDCORE row, int on) {
  if (!row && !on) {
    row = static_cast<PRECORDCORE>(PVOIDFROMMR(
        WinSendMsg(container, CM_QUERYRECORDEMPHASIS, MPFROMP(CnrMarker(CMA_FIRST)), MPFROMSHORT(CRA_SOURCE))));
  }
  WinSendMsg(container, CM_SETRECORDEMPHASIS, MPFROMP(row), MPFROM2SHORT(on ? TRUE : FALSE, CRA_SOURCE));
  return 0;
}

// Goes by selection, not by the cursor; 0 when no row is selected.
uint32_t QueryCursoredListNote(HWND container) { return GetListRecordNoteId(FirstSelected(container)); }

// Note id 0 skips the walk and so only clears the selection. With several rows for one note the
// walk keeps the last.
bool SelectListNote(HWND container, uint32_t noteId) {
  PRECORDCORE match = nullptr;
  for (PRECORDCORE r = QueryRecord(container, nullptr, CMA_FIRST); noteId != 0 && Row(r);
       r = QueryRecord(container, r, CMA_NEXT)) {
    if (GetListRecordNoteId(r) == noteId) match = r;
  }
  if (match) {
    WinSendMsg(container, CM_SETRECORDEMPHASIS, MPFROMP(match), MPFROM2SHORT(TRUE, CRA_SELECTED | CRA_CURSORED));
    return true;
  }
  if (PRECORDCORE selected = FirstSelected(container)) {
    WinSendMsg(container, CM_SETRECORDEMPHASIS, MPFROMP(selected), MPFROM2SHORT(FALSE, CRA_SELECTED));
  }
  return false;
}

// Searches from the selected row, or from the top without one, and wraps round once.
// `fromSelected` makes the selected row itself the first candidate. The result is -1 if a search
// failed, even if the second one then hit.
int FindTextInNoteList(HWND container, int fromSelected, int beginsWith, int caseSensitive, const char* text,
                       int* found) {
  SEARCHSTRING search{};
  search.cb = sizeof search;
  search.pszSearch = const_cast<PSZ>(text);
  search.fsPrefix = beginsWith ? TRUE : FALSE;
  search.fsCaseSensitive = caseSensitive ? TRUE : FALSE;
  search.usView = CV_DETAIL;
  PRECORDCORE c = Row(FirstSelected(container)) ? FirstSelected(container) : nullptr;
  PRECORDCORE after = c ? c : CnrMarker(CMA_FIRST);
  if (fromSelected && c) {
    // The container looks behind the record it is given, so c is included by starting at its
    // predecessor.
    PRECORDCORE before = QueryRecord(container, c, CMA_PREV);
    after = Row(before) ? before : CnrMarker(CMA_FIRST);
  }
  int result = 0;
  auto run = [&](PRECORDCORE from) -> PRECORDCORE {
    const MRESULT r = WinSendMsg(container, CM_SEARCHSTRING, MPFROMP(&search), MPFROMP(from));
    if (LONGFROMMR(r) == -1) {
      result = -1;
      return nullptr;
    }
    return static_cast<PRECORDCORE>(PVOIDFROMMR(r));
  };
  // The search from c itself starts at the first row when c is the first.
  PRECORDCORE hit = (fromSelected && c && after == CnrMarker(CMA_FIRST)) ? run(CnrMarker(CMA_FIRST)) : run(after);
  if (!hit) hit = run(CnrMarker(CMA_FIRST));  // round to the top once
  if (hit && hit != c) ScrollRecordIntoView(container, hit);
  if (found) *found = hit ? 1 : 0;
  return result;
}

int ScrollRecordIntoView(HWND container, PRECORDCORE r) {
  NoteListRecord* row = Row(r);
  if (!row) return 0;
  // The container's own type-ahead moves the cursor and selection to the
  // row whose text begins with "=" and scrolls it into view.
  char* description = row->description ? row->description : row->text;
  // The '=' stands only while WinSendMsg runs; the message is handled before it returns, so the
  // old character is back at once.
  const char saved = description[0];
  description[0] = '=';
  if (!saved) description[1] = 0;
  WinSendMsg(container, WM_CHAR, MPFROMSH2CH(KC_CHAR, 1, 0), MPFROM2SHORT('=', 0));
  description[0] = saved;
  WinSendMsg(container, CM_INVALIDATERECORD, MPFROMP(&r), MPFROM2SHORT(1, CMA_TEXTCHANGED));
  return 0;
}

// `point` is in desktop coordinates; null takes the current pointer position. The row tested is
// the selected one.
int IsPointerOnCursoredRecord(HWND container, const POINTL* point) {
  PRECORDCORE c = FirstSelected(container);
  if (!Row(c)) return 0;
  POINTL p{};
  if (point) {
    p = *point;
  } else if (!WinQueryPointerPos(HWND_DESKTOP, &p)) {
    return 0;
  }
  WinMapWindowPoints(HWND_DESKTOP, container, &p, 1);
  QUERYRECORDRECT query{};
  query.cb = sizeof query;
  query.pRecord = c;
  query.fsExtent = CMA_ICON | CMA_TEXT;
  RECTL rect{};
  if (!WinSendMsg(container, CM_QUERYRECORDRECT, MPFROMP(&rect), MPFROMP(&query))) return 0;
  RECTL window{};
  WinQueryWindowRect(container, &window);
  // In a container wider than the row, the blank space beside it counts as the row too.
  if (window.xRight - window.xLeft > rect.xRight - rect.xLeft) {
    rect.xLeft = window.xLeft;
    rect.xRight = window.xRight;
  }
  // Window coordinates grow upwards, and the right and top edges lie outside the rectangle.
  return p.x >= rect.xLeft && p.x < rect.xRight && p.y >= rect.yBottom && p.y < rect.yTop ? 1 : 0;
}

uint32_t GetListRecordNoteId(PRECORDCORE r) { return Row(r) ? Row(r)->noteId : 0; }
// Without a row the type falls back to 1, while the id and start fall back to 0.
int GetListRecordNoteType(PRECORDCORE r) { return Row(r) ? Row(r)->type : 1; }
uint32_t GetListRecordStart(PRECORDCORE r) { return Row(r) ? Row(r)->start : 0; }

// Rebuilds the line from the cut-up buffer, with zero bytes and tabs as blanks, at most 401
// characters. The result lies in a static buffer, so it holds only until the next call.
const char* GetListRecordText(PRECORDCORE r) {
  static char buffer[kNoteListTextSize + 1];
  buffer[0] = 0;
  NoteListRecord* row = Row(r);
  if (!row) return buffer;
  const size_t n = std::min<size_t>({row->textLength, 401, kNoteListTextSize});
  memcpy(buffer, row->text, n);
  buffer[n] = 0;
  for (size_t i = 0; i < n; ++i) {
    if (buffer[i] == 0 || buffer[i] == '\t') buffer[i] = ' ';
  }
  const char* p = buffer;
  if (*p == '~') ++p;
  while (*p == ' ') ++p;
  return p;
}

// Writes the rows in list order. Only a failure to create the file is reported.
int ExportNoteListToFile(const std::string& fileName, HWND container) {
  sys::FileHandle file = sys::kNoFile;
  const int rc = CreateTextFile(fileName, &file);
  if (rc != 0) return rc;
  for (PRECORDCORE r = QueryRecord(container, nullptr, CMA_FIRST); Row(r); r = QueryRecord(container, r, CMA_NEXT)) {
    WriteTextLine(file, GetListRecordText(r));  // a failed line does not stop the rest
  }
  sys::CloseFile(file);
  return 0;
}

}  // namespace olm
