/*
 * Builds the texts that captions show: the product title, the window titles made from it, and the
 * title, count and period of the current view. The product title is an override kept under a
 * mutex, with a constant to fall back on, and window titles read it through the same getter. The
 * view's texts come from functions registered in the state services, and its dates follow the
 * process-wide date format.
 */
#include "client/toolkit/window_titles.h"

#include <mutex>

#include "client/core/date_time_text.h"
#include "client/toolkit/state_services.h"
#include "client/toolkit/task_list.h"
#include "foundation/context_file.h"
#include "foundation/note_record.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/critical_section.h"

namespace olm {

namespace {

std::mutex g_titleMutex;
std::string g_titleOverride;  // guarded by g_titleMutex; empty: none

// Summary kinds and how their periods are shown.
constexpr uint8_t kFreePeriodKind = 1;
constexpr uint8_t kScheduleKind = 2;
constexpr uint8_t kLookupKind = 4;

// The word that the date and time texts share with the date parser, and
// that the Display Format dialog edits.
uint16_t ContextDateFormat() {
  // The lock covers only the read; the caller formats with its own copy.
  sys::CriticalSection lock;
  return ProcessContext().dateFormat;
}

std::string TimeText(int unit, uint32_t time, uint16_t format) {
  char text[kTimeTextSize];
  FormatTimeText(unit, time, format, text);
  return text;
}

}  // namespace

int SetProductTitle(std::string_view title) {
  std::lock_guard<std::mutex> lock(g_titleMutex);
  g_titleOverride.assign(title);
  return 0;
}

// Returned by value, so the caller holds no reference to a string that SetProductTitle may change.
std::string GetProductTitle() {
  std::lock_guard<std::mutex> lock(g_titleMutex);
  return g_titleOverride.empty() ? std::string(kProductTitle) : g_titleOverride;
}

std::string MakeWindowTitle(ULONG id, std::string_view name) {
  const bool lead = id != kCalendarWindowTitleId && id != kNotePaletteTitleId;
  // The defaults apply only to an empty name, so a caller's own name wins.
  if (name.empty()) {
    if (id == kAnalysisWindowTitleId) name = "Tentative Analysis";
    if (id == kNotePaletteTitleId) name = "Note Palette";
    if (id == kHelpWindowTitleId) name = "Help";
  }
  return JoinTitle(lead ? GetProductTitle() : std::string(), name);
}

int GetViewPeriodText(std::string* title, std::string* count, std::string* start, std::string* end) {
  // Cleared first, so that the early return below leaves four empty texts and no old ones.
  title->clear();
  count->clear();
  start->clear();
  end->clear();
  const StateServices& services = GetStateServices();
  NoteRecord request;
  uint8_t kind = 0;
  if (!services.getSummaryRequest || services.getSummaryRequest(&request, &kind) != 0) return 0;
  if (services.getSummaryTitle) *title = services.getSummaryTitle(request, kind);
  if (services.getSummaryCountText) *count = services.getSummaryCountText();

  uint16_t format = ContextDateFormat();
  bool showEnd = false;
  switch (kind) {
    case kFreePeriodKind:
    case kLookupKind:
      showEnd = true;
      break;
    case kScheduleKind:
      if (request.granularity == kUnitDay || request.granularity == kUnitWeek) {
        format |= 0x1060;  // no year, full weekday and month names
      } else if (request.granularity == kUnitMonth) {
        format |= kTimeTextFullMonth;
      } else {
        showEnd = true;
      }
      break;
    default:
      break;
  }
  *start = TimeText(request.granularity, request.startTime, format);
  // A month schedule, for example, leaves the end empty, while a free period fills in both.
  if (showEnd) *end = TimeText(request.granularity, request.endTime, format);
  return 0;
}

}  // namespace olm
