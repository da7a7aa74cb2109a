// Minimal bodies of the views' interface, until the views are built: each
// answers as a view that is not there. The few values the client window
// reads back (the summary request and kind, the calendar's month, the
// window and icon bar option words, the substitution texts) are kept so
// that the window behaves consistently meanwhile.
//
// FOR THE VIEWS TASKS: replace each routine here by the real one in the file
// of its view, and delete it from this file.
#include <mutex>

#include "client/views/client_views.h"

namespace olm {

namespace {

std::mutex g_mutex;
SummaryRequest g_request;
SummaryKind g_kind = 0;
std::string g_substitution[10];

}  // namespace

int CreateSummaryPane(HAB, HWND) { return 0; }
MRESULT SendToSummaryPane(ULONG, MPARAM, MPARAM) { return nullptr; }
void SetSummaryGeometry(HWND, LONG, LONG, LONG, LONG) {}
void SetSummarySchemeHint(int) {}
int QuerySummaryCursorNote(uint32_t* noteId) {
  *noteId = 0;
  return 0;
}
int QuerySummaryContextNote(uint32_t* noteId) {
  *noteId = 0;
  return 0;
}
int ReceiveSummaryList(const void*, size_t, int) { return 0; }
int RequestSummary(const SummaryRequest& request, SummaryKind kind) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_request = request;
  g_kind = kind;
  return 0;
}
void GetSummaryRequest(SummaryRequest* request, SummaryKind* kind) {
  std::lock_guard<std::mutex> lock(g_mutex);
  *request = g_request;
  *kind = g_kind;
}
SummaryKind GetSummaryKind() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_kind;
}
int GetSummaryUnit() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_request.granularity;
}
void PostSummaryRefresh() {}
void RefreshSummaryColors() {}
void RefreshSummaryGraphColors() {}
void RefreshSummaryMonthColors() {}



void SetSubstitutionText(int index, const std::string& text) {
  if (index < 0 || index > 9) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  g_substitution[index] = text;
}
std::string GetSubstitutionText(int index) {
  if (index < 0 || index > 9) return std::string();
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_substitution[index];
}



MRESULT HandleDragMessage(HWND, ULONG, MPARAM, MPARAM) { return nullptr; }
bool ClipboardHasNote(HAB) { return false; }
bool IsSummaryNoteCursored() {
  uint32_t id = 0;
  return QuerySummaryCursorNote(&id) == 0 && id != 0;
}
int TransferNote(HAB, HWND, int, uint32_t*) { return -1; }
int TransferTextFile(HAB, HWND, int, const std::string&) { return -1; }

int OpenChooseNote(HWND, ClientState*) { return 0; }
int LookUpNote(HWND, uint32_t, NoteRecord*, ClientState*) { return 0; }
int EraseNote(uint32_t, ClientState*) { return 0; }
int AddNoteFromView(HWND, ClientState*, uint32_t, int, int) { return 0; }
int OpenSchedule(HWND, ClientState*, int, uint32_t, uint32_t) { return 0; }
int StepSchedulePeriod(HWND, int, ClientState*) { return 0; }
int OpenOverdueList(HWND, ClientState*, int, int) { return 0; }
int ChooseViewedNoteType(HWND, ClientState*, int) { return 0; }
int OpenToDoListView(HWND, ClientState*, int) { return 0; }
int OpenFloatingNotes(HWND, ClientState*, int) { return 0; }
int FindNoteText(HWND, ClientState*, const std::string&, uint32_t) { return 0; }
int RunLookupDialog(HWND, ClientState*, ULONG) { return 0; }
int RunChooseMonthDialog(HWND, ClientState*) { return 0; }
int RunWorkspaceDialog(HWND, ClientState*) { return 0; }
void SetChooseNoteState(int) {}

}  // namespace olm
