// The record that the date analysis window shows: how the text of the date
// or time field being typed is read. The field checks fill it after each
// reading and hand it to the window (client/toolkit/dialog_services.h).
#ifndef CLIENT_TOOLKIT_DATE_ANALYSIS_H_
#define CLIENT_TOOLKIT_DATE_ANALYSIS_H_

#include <cstddef>
#include <string_view>

namespace olm {

constexpr size_t kDateAnalysisLineSize = 100;

// Three zero-terminated lines: the start (or the typed text after an
// error), the end (empty when it equals the start), the message.
struct DateAnalysis {
  char lines[3][kDateAnalysisLineSize] = {};
};

// Two empty lines and "No errors.".
void InitDateAnalysis(DateAnalysis* record);
// Sets line 0, 1 or 2 (cut to fit); other lines are ignored.
void SetAnalysisLine(DateAnalysis* record, int line, std::string_view text);

}  // namespace olm

#endif  // CLIENT_TOOLKIT_DATE_ANALYSIS_H_
