// The note list container: a details-view container that shows the lines
// of the summary list as rows, cut at their tabs into cells (marks as
// icons, times, dates, priority, type, description, address), with the
// column rules that show only the columns a list needs, a text search that
// wraps around, scrolling a row into view, per-row accessors and the export
// of the rows to a text file. The summary pane (container 605) and the
// Choose Note dialog use it.
//
// A row (NoteListRecord) holds everything its cells point at: the cells
// point into the row's own copy of its line, so a row needs nothing outside
// itself and dies whole with the container's record.
//
// Window thread only. The fill reads the published summary list; its
// caller holds the summary list lock (LockSummaryList) for the whole fill.
#ifndef CLIENT_VIEWS_NOTE_LIST_H_
#define CLIENT_VIEWS_NOTE_LIST_H_

#include <cstdint>
#include <functional>
#include <string>

#include "platform/gui/pm.h"

namespace olm {

constexpr size_t kNoteListTextSize = 404;
constexpr int kNoteListColumns = 22;

// One row: the container's record header, then the row's own data.
struct NoteListRecord {
  RECORDCORE core;
  uint32_t noteId;
  uint32_t start;
  uint8_t type;
  // The cells, in the order of the columns (column id in the comment).
  HPOINTER anyIcon;      // 1
  PSZ spare19;           // 19
  HPOINTER overlapIcon;  // 2
  HPOINTER statusIcon;   // 3
  HPOINTER alarmIcon;    // 4
  HPOINTER repeatIcon;   // 5
  HPOINTER memoIcon;     // 6
  PSZ marks;             // 7
  PSZ count;             // 22
  PSZ priority;          // 8
  PSZ date;              // 9
  PSZ startTime;         // 10
  PSZ startDate;         // 11
  PSZ endTime;           // 12
  PSZ endDate;           // 13
  PSZ forText;           // 14
  HPOINTER spare16;      // 16
  PSZ fromText;          // 17
  HPOINTER typeIcon;     // 21
  PSZ typeText;          // 15
  PSZ description;       // 18
  PSZ address;           // 20
  uint32_t textLength;
  char text[kNoteListTextSize];
};

// What a fill found in its rows, for the column rules.
struct NoteListFindings {
  bool overlap = false, repeat = false, memo = false, priority = false, count = false;
  bool startDate = false, endDate = false, datesDiffer = false, address = false;
};

// Sets up a row from its line: copies the line (cut at the buffer's end),
// empties every cell, and cuts the line into cells. `pointer` gives the
// handle of a pointer resource (the marks' icons). Records what it found.
void CutNoteListLine(NoteListRecord* row, const char* line, uint16_t displayFlags,
                     const std::function<HPOINTER(ULONG)>& pointer, NoteListFindings* found);

// The date part of a start or end field; null when it has none.
const char* SkipListTimePrefix(const char* field);

int SetupNoteListColumns(HWND container);
int SetListRowHeight(HWND container);
int FillNoteList(HWND container, uint32_t selectId);
int ClearNoteList(HWND container);
int SetListRecordEmphasis(HWND container, PRECORDCORE row, int on);
uint32_t QueryCursoredListNote(HWND container);
// Puts the row that shows `noteId` (the last one, as a fill does) under the
// cursor, selected; when no row shows that note (or it is 0), no row stays
// selected. True when a row shows it.
bool SelectListNote(HWND container, uint32_t noteId);
int FindTextInNoteList(HWND container, int fromSelected, int beginsWith, int caseSensitive, const char* text,
                       int* found);
int ScrollRecordIntoView(HWND container, PRECORDCORE row);
int IsPointerOnCursoredRecord(HWND container, const POINTL* point);
uint32_t GetListRecordNoteId(PRECORDCORE row);
int GetListRecordNoteType(PRECORDCORE row);
uint32_t GetListRecordStart(PRECORDCORE row);
// The row's line as one text (cuts and tabs as blanks, one leading "~" and
// the leading blanks dropped); the buffer is shared by every call.
const char* GetListRecordText(PRECORDCORE row);
int ExportNoteListToFile(const std::string& fileName, HWND container);

// Which columns the rules show, by column id (for tests and the fill).
bool NoteListColumnShown(int columnId, const NoteListFindings& found, int kind, uint32_t periodStart,
                         uint16_t contextFlags, bool miniIcons);

}  // namespace olm

#endif  // CLIENT_VIEWS_NOTE_LIST_H_
