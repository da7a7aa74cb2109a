// Print jobs from the client's commands to the printing program, through
// the real service and keeper: olmprobe stands in for the printing program
// (it connects as role 10 and records what the service forwards to it),
// the test process is the client, and its reader thread hands the keeper's
// view pieces to the summary list as the client's background thread does.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "client/dialogs/client_dialogs.h"
#include "client/dialogs/print_dialogs.h"
#include "client/dialogs/print_jobs.h"
#include "client/dialogs/print_options.h"
#include "client/dialogs/print_period.h"
#include "client/dialogs/print_view.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/string_loading.h"
#include "client/toolkit/tests/back_end_fixture.h"
#include "client/views/client_views.h"
#include "client/views/summary_list.h"
#include "foundation/field_text.h"
#include "foundation/item_record.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "foundation/service_buffer.h"
#include "foundation/time_arithmetic.h"
#include "foundation/transport.h"
#include "foundation/value_list.h"
#include "platform/gui/core/backend_events.h"
#include "platform/system/byte_codec.h"

namespace olm {
namespace {

using testing::PollUntil;

std::vector<uint8_t> Bytes(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

class PrintEndToEndTest : public testing::ToolkitBackEndTest {
 protected:
  void SetUp() override {
    ToolkitBackEndTest::SetUp();
    if (WithPrintingProgram()) {
      Install("olmprobe", "olmprint");
      StartChild("olmprint", {});
      ASSERT_TRUE(PollUntil([&] { return ProbeRan("olmprint.10."); }));
      ASSERT_TRUE(PollUntil([&] { return QueueExists("\\QUEUES\\OLMPRINT"); }));
    }
    LoadStringById(hab_, 1000);
    ResetClientState(&state_, 5);
    state_.anchorBlock = hab_;
    ContextRecord context = ClientContext();
    context.flags |= 0x0008;  // printing available
    context.workdayStart = 9 * 3600;
    context.workdayEnd = 17 * 3600;
    SetClientContext(context);
    InitPrintOptions(&ProcessPrintOptions());
    SetRequestWait(1);
    // A week two weeks ahead, clear of anything the clock does meanwhile.
    week_ = TruncateToUnit(kUnitWeek, Now() + 14 * 86400);
    gui::SetModalHook([this](HWND window) {
      const ULONG id = WinQueryWindowUShort(window, QWS_ID);
      dialogs_.push_back(id);
      WinPostMsg(window, WM_COMMAND, MPFROMSHORT(answer_), nullptr);
    });
  }
  void TearDown() override {
    gui::SetModalHook(nullptr);
    gui::SetMessageBoxHook(nullptr);
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    ToolkitBackEndTest::TearDown();
  }

  // False for a machine where no printing program runs or is installed.
  virtual bool WithPrintingProgram() const { return true; }

  // The client's background thread, as far as views need it.
  void StartReader() {
    reader_ = std::thread([this] {
      while (!stop_) {
        ReceivedElement element;
        if (ReadRequestQueue(&element) != 0) continue;
        if (element.id == kMonitorNotes || element.id == kMonitorNotesMore) {
          ReceiveSummaryList(element.buffer, element.length, element.id == kMonitorNotesMore ? 1 : 0);
        }
        if (element.buffer) ReturnServiceBuffer(element.buffer, element.length);
      }
    });
  }
  void Store(uint32_t start, const std::string& what) {
    NoteRecord note;
    InitNoteRecord(&note);
    note.controlNumber = ++next_;
    note.type = 2;
    note.startTime = start;
    note.endTime = start + 1800;
    note.duration = 1800;
    note.granularity = kUnitMinute;
    note.postType = 6;
    SetFieldText(note.what, what);
    ASSERT_EQ(SendNotes(kScheduleNote, 1, &note), 0);
  }
  // The week with its notes as the current view.
  void ShowWeek() {
    StartReader();
    NoteRecord spec;
    InitNoteRecord(&spec);
    spec.granularity = kUnitWeek;
    spec.startTime = week_;
    ASSERT_EQ(RequestSummary(spec, 2), 0);
    ASSERT_TRUE(PollUntil([&] { return !IsSummaryUpdatePending() && GetSummaryEntryCount() == 2; }));
  }

  // What the printing program received, in order.
  std::vector<int> Received() {
    std::vector<int> ids;
    for (const testing::ProbeElement& e : ProbeElements("olmprint")) {
      if (e.id == kPrintJob || e.id == kPrintJobPart106 || e.id == kPrintJobPart107) ids.push_back(e.id);
    }
    return ids;
  }
  testing::ProbeElement Element(int id) {
    std::vector<testing::ProbeElement> found = ProbeElements("olmprint", id);
    return found.empty() ? testing::ProbeElement{} : found.back();
  }
  // The records of the job the printing program received.
  void ReadJob(PrintOptions* options, NoteRecord* view, std::string* header) {
    const testing::ProbeElement job = Element(kPrintJob);
    const std::vector<uint8_t> records = Bytes(job.payloadHex);
    ASSERT_GE(records.size(), 2 * kNoteRecordSize);
    PrintOptionsRecord o;
    std::copy(records.begin(), records.begin() + kPrintOptionsSize, o.begin());
    *options = DecodePrintOptions(o);
    *view = DecodeNoteRecord(records.data() + kNoteRecordSize);
    if (header && job.count == 3) {
      ASSERT_GE(records.size(), 3 * kNoteRecordSize);
      const char* text = reinterpret_cast<const char*>(records.data() + 2 * kNoteRecordSize + kItemValueOffset);
      *header = std::string(text, strnlen(text, kPrintHeaderTextSize));
    }
  }

  ClientState state_;
  uint32_t week_ = 0;
  uint32_t next_ = static_cast<uint32_t>(Now()) + 2000000;
  std::vector<ULONG> dialogs_;
  USHORT answer_ = DID_OK;
  std::thread reader_;
  std::atomic<bool> stop_{false};
};

TEST_F(PrintEndToEndTest, AWeekFromThePrintMenuReachesThePrintingProgram) {
  // Print Week on a Wednesday of that week: the dialog, then the job.
  state_.printKind = 2;
  state_.printValue = week_ + 3 * 86400 + 10 * 3600;
  EXPECT_EQ(PrintView(HWND_DESKTOP, &state_, 0, nullptr), 0);
  EXPECT_EQ(dialogs_, std::vector<ULONG>{kPrintDialogId});
  ASSERT_TRUE(PollUntil([&] { return !Received().empty(); }));
  EXPECT_EQ(Received(), std::vector<int>{kPrintJob});
  EXPECT_EQ(Element(kPrintJob).count, 2);
  PrintOptions options;
  NoteRecord view;
  ReadJob(&options, &view, nullptr);
  EXPECT_EQ(options.kind, 2);
  EXPECT_EQ(options.subtitle, "Weekly Schedule");
  EXPECT_EQ(options.destination, kPrintToPrinter);
  EXPECT_EQ(options.periods, 1);
  EXPECT_EQ(view.startTime, week_);
  EXPECT_EQ(view.granularity, kUnitWeek);
  // Nothing from the job's dialog is left in the client's records.
  EXPECT_EQ(state_.editNote, &state_.note);
  EXPECT_TRUE(state_.memoItem.empty());

  // Cancel sends nothing.
  answer_ = DID_CANCEL;
  EXPECT_EQ(PrintView(HWND_DESKTOP, &state_, 0, nullptr), 0);
  EXPECT_EQ(dialogs_.size(), 2u);
  EXPECT_EQ(Received().size(), 1u);
}

TEST_F(PrintEndToEndTest, AWeekWithItsNotesDriverDataAndHeaderArrivesInOrder) {
  Store(week_ + 86400 + 9 * 3600, "Dentist");
  Store(week_ + 2 * 86400 + 14 * 3600, "Plumber");
  ShowWeek();
  const std::vector<uint32_t> shown = {GetSummaryEntryNoteId(1), GetSummaryEntryNoteId(2)};

  // The week composed as a printer-object drop composes it, with the
  // notes in view asked for before the job.
  NoteRecord view;
  PrintOptionsRecord options{};
  ComputePrintPeriod(static_cast<uint32_t>(-1), 0, 2, &view, &options, nullptr);
  PrintOptions o = DecodePrintOptions(options);
  o.destination = kPrintToPrinterObject;
  o.contents |= kPrintContentsIdList;
  EncodePrintOptions(o, &options);
  const std::string header = std::string("Office\x01" "0\x01" "0\x01" "Office\x01");
  std::vector<uint8_t> driver(40, 0x5A);
  sys::StoreU32(driver.data(), 40);
  ASSERT_EQ(SendPrintJob(HWND_DESKTOP, &state_, false, &view, &options, &header, &driver), 0);
  EXPECT_TRUE(dialogs_.empty());

  ASSERT_TRUE(PollUntil([&] { return Received().size() == 3; }));
  EXPECT_EQ(Received(), (std::vector<int>{kPrintJobPart107, kPrintJobPart106, kPrintJob}));
  // 107: the ids of the notes in the summary list.
  const std::vector<uint8_t> ids = Bytes(Element(kPrintJobPart107).payloadHex);
  const size_t listSize = ValueListSize(2, kValueListIds);
  ASSERT_GE(ids.size(), kItemTypedValueOffset + listSize);
  const uint8_t* list = ids.data() + kItemTypedValueOffset;
  ASSERT_EQ(ValueListCount(list, listSize), 2);
  EXPECT_EQ(GetValueListId(0, list, listSize), shown[0]);
  EXPECT_EQ(GetValueListId(1, list, listSize), shown[1]);
  // 106: the driver data as it was given.
  const std::vector<uint8_t> data = Bytes(Element(kPrintJobPart106).payloadHex);
  ASSERT_GE(data.size(), kItemTypedValueOffset + 40);
  EXPECT_EQ(DecodeItemValueHeader(data.data() + kItemValueOffset).valueLength, 40u);
  EXPECT_EQ(data[kItemTypedValueOffset + 39], 0x5A);
  // 29: options, the week, and the printer's whole header.
  EXPECT_EQ(Element(kPrintJob).count, 3);
  PrintOptions sent;
  NoteRecord sentView;
  std::string sentHeader;
  ReadJob(&sent, &sentView, &sentHeader);
  EXPECT_EQ(sent.destination, kPrintToPrinterObject);
  EXPECT_EQ(sent.contents & kPrintContentsIdList, kPrintContentsIdList);
  EXPECT_EQ(sentView.startTime, week_);
  // The view's own period: the week, to its last second.
  EXPECT_EQ(sentView.endTime, StepTimeForward(kUnitWeek, week_, week_) - 1);
  EXPECT_EQ(sentHeader, header);
}

TEST_F(PrintEndToEndTest, TheNotesInViewPrintByTheViewsKindAndAnEmptyListSendsNoIds) {
  // An empty week in view: "notes in view" prints it as a week, and a job
  // asking for the ids of an empty list goes without them.
  StartReader();
  NoteRecord spec;
  InitNoteRecord(&spec);
  spec.granularity = kUnitWeek;
  spec.startTime = week_;
  ASSERT_EQ(RequestSummary(spec, 2), 0);
  ASSERT_TRUE(PollUntil([&] { return !IsSummaryUpdatePending(); }));
  PrintOptions saved = DecodePrintOptions(ProcessPrintOptions());
  EXPECT_EQ(PrintView(HWND_DESKTOP, &state_, static_cast<uint32_t>(-1), nullptr), 0);
  ASSERT_TRUE(PollUntil([&] { return Received().size() == 1; }));
  PrintOptions options;
  NoteRecord view;
  ReadJob(&options, &view, nullptr);
  EXPECT_EQ(options.kind, 2);
  EXPECT_EQ(view.startTime, week_);

  NoteRecord job;
  PrintOptionsRecord record{};
  ComputePrintPeriod(0, week_, 2, &job, &record, nullptr);
  PrintOptions o = DecodePrintOptions(record);
  o.contents |= kPrintContentsIdList;
  EncodePrintOptions(o, &record);
  ASSERT_EQ(SendPrintJob(HWND_DESKTOP, &state_, false, &job, &record, nullptr, nullptr), 0);
  ASSERT_TRUE(PollUntil([&] { return Received().size() == 2; }));
  EXPECT_EQ(Received(), (std::vector<int>{kPrintJob, kPrintJob}));
  ReadJob(&options, &view, nullptr);
  EXPECT_EQ(options.contents & kPrintContentsIdList, 0);
  (void)saved;
}

class PrintWithoutPrintingProgramTest : public PrintEndToEndTest {
 protected:
  bool WithPrintingProgram() const override { return false; }
};

// No printing program runs and none is installed: OK in the print dialog
// tells the user that nothing was printed, rather than closing as if it
// had printed.
TEST_F(PrintWithoutPrintingProgramTest, OkSaysThatNothingWasPrinted) {
  std::vector<std::string> boxes;
  gui::SetMessageBoxHook([&](const gui::MessageBoxRequest& box) {
    boxes.push_back(box.text);
    return static_cast<ULONG>(MBID_CANCEL);
  });
  state_.printKind = 2;
  state_.printValue = week_ + 3 * 86400 + 10 * 3600;
  EXPECT_EQ(PrintView(HWND_DESKTOP, &state_, 0, nullptr), 0);
  EXPECT_EQ(dialogs_, std::vector<ULONG>{kPrintDialogId});
  const std::string nothingPrinted = "Sorry, no printing program is installed or running: nothing was printed.";
  EXPECT_EQ(boxes, std::vector<std::string>{nothingPrinted});

  // The calendar goes the same way.
  boxes.clear();
  EXPECT_NE(PrintCalendar(HWND_DESKTOP, &state_, nullptr), 0);
  EXPECT_EQ(boxes, std::vector<std::string>{nothingPrinted});
}

}  // namespace
}  // namespace olm
