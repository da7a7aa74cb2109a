#include "client/views/tests/views_back_end_fixture.h"

#include <cstdlib>

#include "client/core/phone_book_entry.h"
#include "client/dialogs/client_dialogs.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/colour_scheme.h"
#include "client/toolkit/font_table.h"
#include "client/toolkit/main_window.h"
#include "client/toolkit/string_loading.h"
#include "client/views/client_views.h"
#include "client/views/note_list.h"
#include "client/views/summary_list.h"
#include "client/views/summary_pane.h"
#include "foundation/field_text.h"
#include "foundation/note_requests.h"
#include "foundation/service_buffer.h"
#include "foundation/time_arithmetic.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/surface.h"
#include "platform/gui/qt/canvas_qimage.h"
#include "platform/system/clock.h"
#include "tests/support/polling.h"
#include "tests/support/test_notes.h"

namespace olm::testing {

void SummaryPaneRig::SetUp() {
  BackEndRig::SetUp();
  for (const char* program : {"olmserve", "olmkeep", "olmbuild", "zorvel"}) Install(program, program);
  // Qt reads this variable when its application object is created, so it is set ahead of the first
  // window call; offscreen needs no display.
  SetEnv("QT_QPA_PLATFORM", "offscreen");
  ASSERT_EQ(SetFixedTimeZone(), 0);
  hab_ = WinInitialize(0);
  hmq_ = WinCreateMsgQueue(hab_, 100);
  LoadStringById(hab_, 0);
  InitColorScheme();
  InitFontTable();
  RegisterSummaryServices();
  RegisterTimeRuleClass();
  ASSERT_TRUE(WinRegisterClass(hab_, ClientWindowClass(), ClientWindowProc(), CS_CLIPCHILDREN, 0));
  client_ = WinCreateWindow(HWND_DESKTOP, ClientWindowClass(), "", WS_VISIBLE, 0, 0, 900, 520, 0, HWND_TOP, 1,
                            nullptr, nullptr);
  ASSERT_NE(client_, 0u);
  SetClientWindow(client_);
  ASSERT_EQ(CreateSummaryPane(hab_, client_), 0);
  SetSummaryGeometry(client_, 0, 0, 900, 520);
  pane_ = SummaryPaneWindow();
  paneList_ = WinWindowFromID(pane_, kSummaryListId);
  ResetClientState(&state_, 5);
  state_.anchorBlock = hab_;
  // Numbers are taken with a pre-increment, so the first note made gets now + 2000001.
  nextId_ = static_cast<uint32_t>(sys::Now()) + 2000000;
  // 14 * 86400 is 1209600 seconds, two weeks; the sum is then cut back to the start of its week.
  week_ = TruncateToUnit(kUnitWeek, static_cast<uint32_t>(sys::Now()) + 14 * 86400);
  SetUpClient();
  // A failed ASSERT inside SetUpClient leaves only that function, so SetUp has to check for it
  // before connecting.
  if (HasFatalFailure()) return;
  ASSERT_EQ(ConnectAsClient(), 0);
  SetRequestWait(1);
  // The loop looks at stop_ only between calls to ReadRequestQueue, so the join in TearDown lasts
  // until the call under way returns.
  reader_ = std::thread([this] {
    while (!stop_) {
      ReceivedElement element;
      if (ReadRequestQueue(&element) != 0) continue;
      if (element.id == kMonitorNotes || element.id == kMonitorNotesMore) {
        // The last argument is 1 for a kMonitorNotesMore element and 0 for kMonitorNotes.
        ReceiveSummaryList(element.buffer, element.length, element.id == kMonitorNotesMore ? 1 : 0);
      }
      // Every element read with a buffer gives it back here, including those whose id was not
      // handled above.
      if (element.buffer) ReturnServiceBuffer(element.buffer, element.length);
    }
  });
}

void SummaryPaneRig::TearDown() {
  // The hooks set in SetUpClient capture the fixture, so they must be gone before it is destroyed.
  gui::SetModalHook({});
  gui::SetMessageBoxHook(nullptr);
  stop_ = true;
  // Joined before the windows are destroyed, so that no list arrives for a pane that is going. The
  // thread is not joinable when SetUp ended early at a failed ASSERT.
  if (reader_.joinable()) reader_.join();
  SetClientWindow(0);
  if (mainFrame_) WinDestroyWindow(mainFrame_);
  if (client_) WinDestroyWindow(client_);
  gui::PumpUntilIdle(500);
  WinDestroyMsgQueue(hmq_);
  BackEndRig::TearDown();
}

NoteRecord SummaryPaneRig::ScheduledNote(int type, uint32_t start, uint32_t length, const std::string& who,
                                         const std::string& what) {
  NoteRecord note = ScheduledTestNote(type, start, length, who, what);
  note.controlNumber = ++nextId_;
  return note;
}

uint32_t SummaryPaneRig::Store(const NoteRecord& note) {
  // EXPECT, because ASSERT cannot be used in a function that returns a value; the number comes
  // back even when sending failed.
  EXPECT_EQ(SendNotes(kScheduleNote, 1, &note), 0);
  return note.controlNumber;
}

void SummaryPaneRig::Request(int unit, uint32_t start) {
  NoteRecord spec;
  InitNoteRecord(&spec);
  spec.granularity = static_cast<int16_t>(unit);
  spec.startTime = start;
  spec.endTime = 0;
  ASSERT_EQ(RequestSummary(spec, kSummarySchedule), 0);
}

// Each round pumps first and then tests the condition, on the calling thread, so the condition may
// query windows directly.
bool SummaryPaneRig::PumpUntil(const std::function<bool()>& condition) {
  return PollUntil([&] {
    gui::PumpUntilIdle(100);
    return condition();
  });
}

ULONG SummaryPaneRig::Rows() const {
  CNRINFO info{};
  info.cb = sizeof info;
  WinSendMsg(paneList_, CM_QUERYCNRINFO, MPFROMP(&info), MPFROMLONG(sizeof info));
  return info.cRecords;
}

namespace {

// Steps through a container in item order: a null `after` asks for the first record. Marker values
// are turned into null, so the loops below need only one end test.
PRECORDCORE Next(HWND list, PRECORDCORE after) {
  PRECORDCORE r = static_cast<PRECORDCORE>(PVOIDFROMMR(WinSendMsg(
      list, CM_QUERYRECORD, MPFROMP(after), MPFROM2SHORT(after ? CMA_NEXT : CMA_FIRST, CMA_ITEMORDER))));
  return r == CnrMarker(CMA_FIRST) || r == CnrMarker(CMA_END) ? nullptr : r;
}

}  // namespace

std::vector<std::string> SummaryPaneRig::RowTexts(HWND list) {
  std::vector<std::string> texts;
  for (PRECORDCORE r = Next(list, nullptr); r; r = Next(list, r)) texts.push_back(GetListRecordText(r));
  return texts;
}

std::vector<uint32_t> SummaryPaneRig::RowIds(HWND list) {
  std::vector<uint32_t> ids;
  for (PRECORDCORE r = Next(list, nullptr); r; r = Next(list, r)) ids.push_back(GetListRecordNoteId(r));
  return ids;
}

PRECORDCORE SummaryPaneRig::RowWith(HWND list, const std::string& text) {
  for (PRECORDCORE r = Next(list, nullptr); r; r = Next(list, r)) {
    if (std::string(GetListRecordText(r)).find(text) != std::string::npos) return r;
  }
  return nullptr;
}

std::string SummaryPaneRig::Text(HWND dialog, ULONG id) {
  // Zeroed, so the result is empty if nothing is written; longer texts are cut to 399 characters.
  char text[400] = {};
  WinQueryWindowText(id ? WinWindowFromID(dialog, id) : dialog, sizeof text, text);
  return text;
}

void SummaryPaneRig::Press(HWND dialog, USHORT command) {
  // The send returns once the command is handled; the pump after it deals with messages the
  // handler posted.
  WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(command), nullptr);
  gui::PumpUntilIdle();
}

bool SummaryPaneRig::Fetch(uint32_t id, NoteRecord* note) { return FetchStoredNote(id, note); }

NoteRecord SummaryPaneRig::Fetch(uint32_t id) {
  NoteRecord note;
  // Only the number is meaningful after a failed fetch, so test it before reading other fields.
  if (!Fetch(id, &note)) note.controlNumber = 0;
  return note;
}

// Returns the path of the written file, or an empty string when there was no canvas or saving
// failed. The name "pane" gives "pane.png" in the chosen directory.
std::string SummaryPaneRig::RenderPng(HWND window, const std::string& name, bool repaint) {
  if (repaint) {
    WinInvalidateRect(window, nullptr, TRUE);
    gui::PumpUntilIdle();
  }
  const char* dir = getenv("ZORVEL_TEST_PNG_DIR");
  const std::string path = (dir && *dir ? std::string(dir) : Logs().path()) + "/" + name + ".png";
  bool ok = false;
  gui::WithWindowCanvas(window, [&](gui::Canvas* c) {
    if (c) ok = gui::qt::SaveCanvasPng(c, QString::fromStdString(path));
  });
  return ok ? path : std::string();
}

namespace {

// Both recorded messages end here; the rest get default handling. A window procedure is a plain
// function without access to the fixture, hence the list reached through a free function.
MRESULT RecordingClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // What the views tell the client window is recorded; acting on it is the
  // client window's part, not these tests'.
  if (msg == UM_FINDRESULT) {
    ViewsBackEndTestMessages().push_back({msg, LONGFROMMP(mp1)});
    return nullptr;
  }
  if (msg == WM_COMMAND) {
    ViewsBackEndTestMessages().push_back({msg, SHORT1FROMMP(mp1)});
    return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

std::vector<std::pair<ULONG, LONG>>& ViewsBackEndTestMessages() {
  // Lives for the whole process and so carries over from test to test; SetUpClient empties it.
  static std::vector<std::pair<ULONG, LONG>> messages;
  return messages;
}

std::vector<std::pair<ULONG, LONG>>& ViewsBackEndTest::ClientMessages() { return ViewsBackEndTestMessages(); }

PFNWP ViewsBackEndTest::ClientWindowProc() const { return &RecordingClientProc; }

void ViewsBackEndTest::SetUpClient() {
  RegisterNoteEntryDialogs();
  ClientMessages().clear();
  gui::SetMessageBoxHook([this](const gui::MessageBoxRequest& r) {
    boxes_.push_back(r.text);
    // Read when the box opens, so a test can change the answer between boxes.
    return answer_;
  });
  gui::SetModalHook([this](HWND window) {
    auto it = script_.find(WinQueryWindowUShort(window, QWS_ID));
    if (it == script_.end()) return;
    // Run from a copy, so a script may replace or erase its own entry in script_ while it runs.
    auto script = it->second;
    script(window);
  });
}

void ViewsBackEndTest::Store(int type, uint32_t start, uint32_t length, const std::string& who,
                             const std::string& what) {
  Store(ScheduledNote(type, start, length, who, what));
}

void ViewsBackEndTest::MakeMainFrameForPopups() {
  // A second call keeps the first frame; TearDown destroys it.
  if (mainFrame_) return;
  mainFrame_ = WinCreateWindow(HWND_DESKTOP, ClientWindowClass(), "", 0, 0, 0, 10, 10, 0, HWND_TOP, ID_MAINFRAME,
                               nullptr, nullptr);
  ASSERT_NE(mainFrame_, 0u);
  ASSERT_NE(WinCreateWindow(mainFrame_, ClientWindowClass(), "", 0, 0, 0, 10, 10, mainFrame_, HWND_TOP, FID_CLIENT,
                            nullptr, nullptr),
            0u);
}

void ViewsBackEndTest::StorePhoneBookEntry(const std::string& name, const std::string& number) {
  NoteRecord note;
  InitNoteRecord(&note);
  // Shares the counter with ScheduledNote, so entries and notes made by one test never have the
  // same number.
  note.controlNumber = ++nextId_;
  MakePhoneBookEntry(&note);
  SetFieldText(note.who, name);
  SetFieldText(note.where, number);
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &note), 0);
}

}  // namespace olm::testing
