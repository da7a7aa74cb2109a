// Minimal bodies of the toolkit routines the client calls before the
// toolkit offers them (see toolkit_pending.h). They keep to the behaviour
// the client relies on and nothing more.
#include "client/app/toolkit_pending.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "client/app/analysis_window.h"
#include "client/app/client_context.h"
#include "client/core/date_parser.h"
#include "client/core/date_time_text.h"
#include "client/toolkit/colour_scheme.h"
#include "client/toolkit/message_boxes.h"
#include "client/toolkit/string_loading.h"
#include "foundation/context_record.h"
#include "foundation/diagnostic_log.h"
#include "platform/system/clock.h"

namespace olm {

namespace {

bool IsDateFieldId(ULONG id, int* kind) {
  switch (id) {
    case 301: case 501: case 503: case 523: case 533: case 581: *kind = 1; return true;
    case 302: case 304: case 306: case 524: case 534: case 582: *kind = 2; return true;
    case 303: *kind = 3; return true;
    case 305: case 502: *kind = 4; return true;
    case 491: case 566: case 10401: *kind = 5; return true;
    case 492: case 567: case 10402: *kind = 6; return true;
    default: return false;
  }
}

bool NumberRange(ULONG id, long* low, long* high) {
  switch (id) {
    case 479: *low = 1; *high = 60; return true;
    case 481: *low = 1; *high = 3650; return true;
    case 540: case 10420: *low = 5; *high = 1440; return true;
    case 556: *low = 1; *high = 15; return true;
    case 561: *low = 10; *high = 1000; return true;
    case 562: *low = 40; *high = 400; return true;
    case 316: case 319: case 968: case 10251: *low = 0; *high = 0x7FFFFFFF; return true;
    default: return false;
  }
}

void ReportAtField(HWND dialog, HWND field, const std::string& text) {
  ShowErrorMessage(GetAnchorBlock(), dialog, kBoxNoHelp, 0, text.c_str());
  if (field) WinSetFocus(HWND_DESKTOP, field);
}

}  // namespace



LONG SchemeColorRgb(HPS hps, int area, int role) {
  const LONG value = GetSchemeColor(area, role);
  return value > 15 ? value : GpiQueryRGBColor(hps, 0, value);
}


int CheckDialogField(HWND dialog, HWND field, const std::string& text, ULONG id, int mode, NoteRecord* note) {
  int kind = 0;
  if (IsDateFieldId(id, &kind)) {
    DateParseStatus status{};
    char buffer[80] = {};
    std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
    uint32_t start = 0, end = 0;
    uint8_t unit = 0;
    const uint16_t flags = static_cast<uint16_t>(ClientContext().dateFormat | kDateFlagForward);
    const uint32_t reference = note && kind == 2 ? note->startTime : 0;
    ParseDateTimeRange(&status, reference, 4, flags, buffer, &start, &end, &unit);
    DateAnalysis analysis;
    InitDateAnalysis(&analysis);
    if (status.code != 0) {
      SetAnalysisLine(&analysis, 0, text);
      const std::string message = status.code == kDateErrorInvalidRange
                                      ? std::string(kDateInvalidRangeText)
                                      : std::string(status.message, strnlen(status.message, sizeof status.message));
      SetAnalysisLine(&analysis, 2, message);
      SendDateAnalysis(analysis);
      if (mode == 0) ReportAtField(dialog, field, message);
      return status.code;
    }
    char startText[kTimeTextSize] = {}, endText[kTimeTextSize] = {};
    const uint16_t format = ClientContext().dateTimeFormat;
    FormatTimeText(unit, start, format, startText);
    SetAnalysisLine(&analysis, 0, startText);
    if (end != start) {
      FormatTimeText(unit, end, format, endText);
      SetAnalysisLine(&analysis, 1, endText);
    }
    SendDateAnalysis(analysis);
    if (note) {
      if (kind == 1) note->startTime = start;
      if (kind == 2) note->endTime = end;
      if (kind == 3) note->alarmTime = start;
      if (kind == 4) note->deferTime = start;
    }
    return 0;
  }
  long low = 0, high = 0;
  if (!NumberRange(id, &low, &high)) return 0;
  if (text.empty() && (id == 540 || id == 10420)) return 0;  // the field's default
  char* after = nullptr;
  const long value = std::strtol(text.c_str(), &after, 10);
  const bool number = !text.empty() && after && *after == '\0';
  if (number && value >= low && value <= high) return 0;
  if (mode == 0) {
    ReportAtField(dialog, field,
                  "Value must be between " + std::to_string(low) + " and " + std::to_string(high) + ".");
  }
  return -221;
}

void SetDialogKeyStates(HWND, ULONG) {}

}  // namespace olm
