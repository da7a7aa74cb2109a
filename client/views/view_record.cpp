/*
 * Turns what the summary pane, a search and the month grid hold into single lines of text and
 * appends them to a file for tests to read. Each recorder looks up the environment variable at its
 * own call and returns before it queries a window when the variable is unset or empty. Otherwise
 * it builds the whole line in memory and hands it to AppendLine, which opens and closes the file
 * each time.
 */
#include "client/views/view_record.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "client/views/note_list.h"
#include "client/views/summary_list.h"
#include "client/views/summary_request.h"

namespace olm {

namespace {

// One write of the whole line in append mode, so a reader never sees half
// a line from this writer.
void AppendLine(const char* path, const std::string& line) {
  // When the file cannot be opened the line is dropped and the caller is not told.
  if (FILE* out = std::fopen(path, "a")) {
    std::fwrite(line.data(), 1, line.size(), out);
    std::fclose(out);
  }
}

// The middle of the first line's text (at most 100 pixels into it), in the
// screen's pixels from its top left corner.
std::string FirstLinePoint(HWND list) {
  const PRECORDCORE first = static_cast<PRECORDCORE>(
      PVOIDFROMMR(WinSendMsg(list, CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER))));
  if (!first) return "0,0";
  RECTL r{};
  QUERYRECORDRECT query{sizeof query, first, FALSE, CMA_TEXT};
  if (!WinSendMsg(list, CM_QUERYRECORDRECT, MPFROMP(&r), MPFROMP(&query))) return "0,0";
  // The middle, but no more than 100 pixels in: text from 20 to 400 gives min(210, 120) = 120,
  // text from 20 to 100 gives 60.
  POINTL p{std::min<LONG>((r.xLeft + r.xRight) / 2, r.xLeft + 100), (r.yBottom + r.yTop) / 2};
  WinMapWindowPoints(list, HWND_DESKTOP, &p, 1);
  const LONG screenHeight = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  // Presentation Manager counts y upwards from the bottom of the screen, so it is flipped: on 768
  // lines, y 700 becomes 67.
  return std::to_string(p.x) + "," + std::to_string(screenHeight - 1 - p.y);
}

}  // namespace

void RecordShownView(HWND list) {
  const char* path = std::getenv("ZORVEL_VIEW_RECORD");
  if (!path || !*path) return;
  const SummaryRequestView view = SnapshotSummaryRequest();
  const int count = GetSummaryEntryCount();
  std::string line = "view kind=" + std::to_string(view.kind) + " unit=" + std::to_string(view.request.granularity) +
                     " start=" + std::to_string(view.request.startTime) +
                     " end=" + std::to_string(view.request.endTime) + " count=" + std::to_string(count) + " notes=";
  bool first = true;
  for (int n = 1; n <= count; ++n) {  // entries are numbered from 1
    const uint32_t id = GetSummaryEntryNoteId(n);
    if (id == 0) continue;
    if (!first) line += ',';
    line += std::to_string(id);
    first = false;
  }
  line += " first=" + FirstLinePoint(list) + '\n';
  AppendLine(path, line);
}

void RecordFoundNote(HWND list, int found) {
  const char* path = std::getenv("ZORVEL_VIEW_RECORD");
  if (!path || !*path) return;
  AppendLine(path, "find found=" + std::to_string(found) + " note=" + std::to_string(QueryCursoredListNote(list)) + '\n');
}

void RecordMonthGrid(uint32_t month, const HWND* cells, int count) {
  const char* path = std::getenv("ZORVEL_VIEW_RECORD");
  if (!path || !*path) return;
  std::string days;
  // Cells run up each column, so going down the rows outside and across the columns inside gives
  // reading order: 6, 13, 20 and so on to 48, then 5, 12.
  for (int row = 6; row >= 0; --row) {
    for (int column = 0; column < 7; ++column) {
      const int i = column * 7 + row;
      if (i >= count) continue;
      char text[40] = {};
      WinQueryWindowText(cells[i], sizeof text, text);
      if (!std::strchr(text, '(')) continue;
      if (!days.empty()) days += ',';
      days += text + std::strspn(text, " ");
    }
  }
  AppendLine(path, "grid month=" + std::to_string(month) + " days=" + days + '\n');
}

}  // namespace olm
