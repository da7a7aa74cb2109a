/*
 * Resets the whole record before writing the message, so that no line of an earlier reading stays
 * behind.
 */
#include "client/toolkit/date_analysis.h"

#include "foundation/field_text.h"

namespace olm {

void InitDateAnalysis(DateAnalysis* record) {
  *record = DateAnalysis{};
  SetAnalysisLine(record, 2, "No errors.");
}

void SetAnalysisLine(DateAnalysis* record, int line, std::string_view text) {
  if (line < 0 || line > 2) return;
  SetFieldText(record->lines[line], text);
}

}  // namespace olm
