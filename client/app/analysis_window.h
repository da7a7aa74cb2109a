// The date analysis window: a small floating window that shows how the
// text of the date or time field being typed is read (the start, the end,
// and "No errors." or the parser's message). The main window places it
// beside the active dialog; the date fields fill a DateAnalysis record
// after each parse and send it here. One window per client process, made on
// first use; only the window thread calls these.
#ifndef CLIENT_APP_ANALYSIS_WINDOW_H_
#define CLIENT_APP_ANALYSIS_WINDOW_H_

#include <cstddef>
#include <string_view>

#include "client/toolkit/date_analysis.h"
#include "platform/gui/pm.h"

namespace olm {

int RegisterAnalysisClass(HAB hab);
MRESULT AnalysisWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

void ShowAnalysisWindow(HAB hab, HWND dialog);
HWND CreateAnalysisWindow(HAB hab, HWND dialog);
void AttachAnalysisWindow(HAB hab, HWND dialog);
void SendDateAnalysis(const DateAnalysis& record);
void SetAnalysisVisible(bool show);

// The window's frame (0 when there is none) and the record it shows.
HWND AnalysisFrame();
DateAnalysis ShownDateAnalysis();

}  // namespace olm

#endif  // CLIENT_APP_ANALYSIS_WINDOW_H_
