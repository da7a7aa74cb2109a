// The Print commands, drops on printer objects, and sending a job.
#include "client/dialogs/print_view.h"

#include <algorithm>
#include <cstring>

#include "client/dialogs/client_dialogs.h"
#include "client/dialogs/print_dialogs.h"
#include "client/dialogs/print_jobs.h"
#include "client/dialogs/print_options.h"
#include "client/dialogs/print_period.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/message_boxes.h"
#include "client/views/client_views.h"
#include "foundation/diagnostic_log.h"
#include "foundation/roles.h"
#include "foundation/service_connection.h"
#include "foundation/spawn_by_role.h"
#include "foundation/time_arithmetic.h"
#include "foundation/value_list.h"
#include "platform/system/print_queues.h"

namespace olm {
namespace {

constexpr uint16_t kContextTextOnlyPrinter = 0x0020;  // context flags2
constexpr uint16_t kContextPrintingAvailable = 0x0008;  // context flags
constexpr uint16_t kCalendarStyle = 6;
constexpr int32_t kNoPrintingProgram = -625;  // "... no printing program is running ..."

// The description shown for a printer object: the header's room.
constexpr size_t kQueueDescriptionSize = kPrintHeaderTextSize;

// The job being prepared: its options, view and header, as they go out.
struct Job {
  PrintOptionsRecord options{};
  NoteRecord view;
  bool hasHeader = false;
  std::string header;
};

// The print kind of the current summary (the Print Notes in View command).
int KindOfCurrentSummary() {
  SummaryRequest request;
  SummaryKind kind = 0;
  GetSummaryRequest(&request, &kind);
  switch (kind) {
    case 2:
      switch (request.granularity) {
        case kUnitDay: return 1;
        case kUnitWeek: return 2;
        case kUnitMonth: return 3;
        default: return 4;
      }
    case 3: return 7;
    case 4: return 8;
    case 6: return 9;
    case 8: return 6;
    case 9: return 5;
    case 10: return 12;
    default: return 4;
  }
}

std::vector<uint32_t> SummaryNoteIds() {
  const std::vector<uint8_t> list = CollectSummaryNoteIds();
  std::vector<uint32_t> ids;
  const int count = list.empty() ? 0 : ValueListCount(list.data(), list.size());
  for (int i = 0; i < count; ++i) ids.push_back(GetValueListId(i, list.data(), list.size()));
  return ids;
}

// The printer line of a printer object: the header text up to its first
// field end replaced by the queue's description (the queue's name when it
// cannot be described).
std::string PrinterLine(const std::string& header) {
  const std::string queue = header.substr(0, header.find(kHeaderFieldEnd));
  std::string description;
  if (DescribePrintQueue(queue, &description, kQueueDescriptionSize) != 0 || description.empty()) return queue;
  return description;
}

// The drop's part of a job: to the printer object, with its header.
void AimAtPrinterObject(const PRINTDEST& drop, Job* job) {
  PrintOptions o = DecodePrintOptions(job->options);
  o.destination = kPrintToPrinterObject;
  o.flags &= static_cast<uint16_t>(~0x0040);
  if (drop.fl & 0x0001) {
    o.flags &= static_cast<uint16_t>(~0x0010);
  } else {
    o.flags |= 0x0010;
  }
  o.fileName.clear();
  EncodePrintOptions(o, &job->options);
  job->hasHeader = true;
  job->header = PrinterHeaderText(drop);
}

// Runs a print dialog on the job with the record pointing at it; the
// dialog's result. A printer object's header shows its description while
// the dialog runs and comes back whole afterwards, with the destination.
ULONG RunJobDialog(HWND owner, ClientState* state, ULONG dialogId, PFNWP procedure, Job* job) {
  const uint16_t destination = DecodePrintOptions(job->options).destination;
  const bool described = destination == kPrintToPrinterObject && job->hasHeader &&
                         job->header.find(kHeaderFieldEnd) != std::string::npos;
  NoteRecord* editNote = state->editNote;
  PrintOptionsRecord* printOptions = state->printOptions;
  std::vector<uint8_t> memoItem = std::move(state->memoItem);
  state->memoItem.clear();
  if (job->hasHeader) SetPrintHeaderText(&state->memoItem, described ? PrinterLine(job->header) : job->header);
  state->editNote = &job->view;
  state->printOptions = &job->options;
  const ULONG result = WinDlgBox(HWND_DESKTOP, owner, procedure, 0, dialogId, state);
  state->editNote = editNote;
  state->printOptions = printOptions;
  state->memoItem = std::move(memoItem);
  if (result == 1 || result == 11) {
    PrintOptions o = DecodePrintOptions(job->options);
    if (destination == kPrintToPrinterObject && o.destination == kPrintToPrinter) {
      o.destination = kPrintToPrinterObject;
      o.fileName = job->header.size() <= kPrintFileNameLimit ? job->header : "";
      EncodePrintOptions(o, &job->options);
    }
  }
  return result;
}

// Sends the job to the printing program. That program is not part of this
// system: when none runs and none can be started, the service could only
// log that it cannot pass the job on, so the user is told here that
// nothing was printed.
int Send(HWND owner, const ClientState* state, Job* job, const std::vector<uint8_t>* driverData) {
  // The service starts the printing program by its own spawn flags, which
  // follow the context (OLMPRINT.EXE first when the context asks for it).
  const ContextRecord context = ClientContext();
  if (!RoleQueueHeld(kRolePrinter) &&
      !RoleProgramPresent(kRolePrinter, SpawnFlagsFromContext(context.flags, context.flags2))) {
    LogMessage("No printing program for the print job: %d\n", kNoPrintingProgram);
    ShowErrorMessage(state->anchorBlock, owner, 0, kNoPrintingProgram, nullptr);
    return kNoPrintingProgram;
  }
  PrintJob out;
  out.options = job->options;
  out.view = job->view;
  out.hasHeader = job->hasHeader;
  out.headerText = job->header;
  std::vector<uint32_t> ids;
  if (DecodePrintOptions(job->options).contents & kPrintContentsIdList) ids = SummaryNoteIds();
  return SendPrintJobRequests(&out, ids, driverData ? *driverData : std::vector<uint8_t>{});
}

std::string Field(const char* text) {
  if (!text) return std::string(1, kHeaderFieldMissing);
  std::string s(text, strnlen(text, kPrintHeaderTextSize));
  return s.empty() ? std::string(1, kHeaderFieldMissing) : s;
}

}  // namespace

std::string PrinterHeaderText(const PRINTDEST& dest) {
  const DEVOPENSTRUC* device = static_cast<const DEVOPENSTRUC*>(dest.pdopData);
  const LONG count = device ? dest.lCount : 0;
  std::string text;
  auto add = [&text](const std::string& field) {
    text += field;
    text += kHeaderFieldEnd;
  };
  add(device && device->pszLogAddress ? Field(device->pszLogAddress) : Field(dest.pszPrinter));
  add(std::to_string(count));
  const std::pair<int, PSZ> fields[] = {
      {2, device ? device->pszDriverName : nullptr},      {4, device ? device->pszDataType : nullptr},
      {5, device ? device->pszComment : nullptr},         {6, device ? device->pszQueueProcName : nullptr},
      {7, device ? device->pszQueueProcParams : nullptr}, {8, device ? device->pszSpoolerParams : nullptr},
      {9, device ? device->pszNetworkParams : nullptr},
  };
  for (const auto& [position, value] : fields) {
    if (count >= position) add(Field(value));
  }
  add(std::to_string(dest.lType));
  add(Field(dest.pszPrinter));
  return text;
}

std::vector<uint8_t> PrinterDriverData(const PRINTDEST& dest) {
  const DEVOPENSTRUC* device = static_cast<const DEVOPENSTRUC*>(dest.pdopData);
  if (!device || dest.lCount < 3 || !device->pdriv) return {};
  const LONG claimed = device->pdriv->cb;
  // A block shorter than its own header, or longer than a job can carry,
  // is not driver data this client will copy.
  if (claimed < static_cast<LONG>(sizeof(LONG)) || static_cast<size_t>(claimed) > kMaxDriverData) {
    LogMessage("Driver data length refused: %d\n", claimed);
    return {};
  }
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(device->pdriv);
  return std::vector<uint8_t>(bytes, bytes + claimed);
}

int DescribePrintQueue(const std::string& queueName, std::string* text, size_t length) {
  text->clear();
  if (queueName.empty() || length == 0) return -1;
  sys::PrintQueueInfo info;
  const int rc = sys::QueryPrintQueue(queueName, &info);
  if (rc != 0) {
    LogMessage("Can't query print queue info: %d\n", rc);
    return rc;
  }
  std::string described = info.comment.empty() ? info.name : info.comment;
  if (described.size() > length - 1) described.resize(length - 1);
  for (char& c : described) {
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  }
  *text = described;
  return 0;
}

int SendPrintJob(HWND owner, ClientState* state, bool showDialog, const NoteRecord* view,
                 const PrintOptionsRecord* options, const std::string* headerText,
                 const std::vector<uint8_t>* driverData) {
  Job job;
  if (view && options) {
    job.view = *view;
    job.options = *options;
    if (headerText) {
      job.hasHeader = true;
      job.header = *headerText;
    }
  } else {
    const int kind = state->printKind;
    const uint32_t id = kind == 10 ? state->printValue : 0;
    const uint32_t date = kind == 10 ? 0 : state->printValue;
    ComputePrintPeriod(id, date, kind, &job.view, &job.options, nullptr);
  }
  if (showDialog) {
    const int kind = DecodePrintOptions(job.options).kind;
    const ULONG dialogId = (kind == 4 || kind == 7) ? kPrintPeriodDialogId
                           : kind == 12             ? kPrintFloatingDialogId
                                                    : kPrintDialogId;
    const ULONG result = RunJobDialog(owner, state, dialogId, &PrintDialogProc, &job);
    if (result != 1 && result != 11) return 0;
  }
  return Send(owner, state, &job, driverData);
}

int PrintView(HWND client, ClientState* state, uint32_t noteId, const PRINTDEST* drop) {
  if (!state) return 0;
  NoteRecord* editNote = state->editNote;
  PrintOptionsRecord* printOptions = state->printOptions;
  if (noteId != 0 && noteId != static_cast<uint32_t>(-1)) {
    state->printKind = 10;
    state->printValue = drop ? 0 : noteId;
  } else if (noteId == static_cast<uint32_t>(-1)) {
    state->printKind = static_cast<uint8_t>(KindOfCurrentSummary());
    state->printValue = 0;
  }
  if (drop) {
    Job job;
    ComputePrintPeriod(noteId, state->printValue, state->printKind, &job.view, &job.options, nullptr);
    const std::vector<uint8_t> driver = PrinterDriverData(*drop);
    AimAtPrinterObject(*drop, &job);
    SendPrintJob(client, state, true, &job.view, &job.options, &job.header, &driver);
  } else {
    SendPrintJob(client, state, true, nullptr, nullptr, nullptr, nullptr);
  }
  state->editNote = editNote;
  state->printOptions = printOptions;
  return 0;
}

int PrintCalendar(HWND client, ClientState* state, const PRINTDEST* drop) {
  if (!state) return 0;
  const ContextRecord context = ClientContext();
  state->printKind = 3;
  if (!IsValidTime(state->printValue)) state->printValue = 0;
  if ((context.flags2 & kContextTextOnlyPrinter) && !drop) {
    ShowErrorMessage(state->anchorBlock, client, 0, kCalendarNeedsGraphics, nullptr);
    return 0;
  }
  Job job;
  ComputePrintPeriod(0, state->printValue, 3, &job.view, &job.options, nullptr);
  PrintOptions o = DecodePrintOptions(job.options);
  // Without a printer the calendar goes where every job then goes: a file.
  if (context.flags & kContextPrintingAvailable) o.destination = kPrintToPrinter;
  o.fileName.clear();
  o.style = kCalendarStyle;
  EncodePrintOptions(o, &job.options);
  std::vector<uint8_t> driver;
  if (drop) {
    driver = PrinterDriverData(*drop);
    AimAtPrinterObject(*drop, &job);
  }
  const ULONG result = RunJobDialog(client, state, kPrintCalendarDialogId, &PrintCalendarDialogProc, &job);
  if (result != 1 && result != 11) return 0;
  o = DecodePrintOptions(job.options);
  o.subtitle = GetPrintViewTitle(o.kind, o.style);
  EncodePrintOptions(o, &job.options);
  return Send(client, state, &job, drop ? &driver : nullptr);
}

}  // namespace olm
