// Composing the view and options of a print job.
#include "client/dialogs/print_period.h"

#include <cstring>

#include "client/core/list_line_format.h"
#include "client/core/view_filters.h"
#include "client/dialogs/print_jobs.h"
#include "client/dialogs/print_options.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/state_services.h"
#include "client/views/client_views.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"

namespace olm {
namespace {

// Slot of the floating notes filter among the saved view option words.
constexpr int kFloatingFilterSlot = 9;
constexpr uint16_t kContextPrintingAvailable = 0x0008;  // context flags
constexpr uint16_t kContextTextOnlyPrinter = 0x0020;    // context flags2
// The same displayFlags bit that printer_options_dialog.cpp keeps as kPlainBackgroundBit; a print
// job carries it on as option flag 0x4000.
constexpr uint16_t kContextClockHidden = 0x1000;        // context displayFlags
// Summary kinds whose type filter a print job does not take over.
constexpr SummaryKind kToDoSummary = 3;
constexpr SummaryKind kPhoneBookSummary = 9;

// The floating notes filter (0 all, -9 completed, 9 uncompleted), as the
// floating notes view keeps it among the saved view options.
int16_t FloatingNotesFilter() {
  const ViewOptionService& slot = GetStateServices().viewOptions[kFloatingFilterSlot];
  // The cast restores the sign: a saved word of 0xFFF7 comes out as -9. With no getter registered
  // for the slot the filter is 0, all notes.
  return slot.get ? static_cast<int16_t>(slot.get()) : 0;
}

// A list prints over the whole valid range.
void WholeRange(NoteRecord* view) {
  view->startTime = 0;
  view->endTime = kLastValidTime;
  view->duration = kLastValidTime;
}

// The unit by which the end of a dated period is found: a whole day for
// periods of a day and less, else the kind's own unit.
int EndUnit(int granularity) { return granularity > kUnitDay && granularity <= kUnitBeyondYear ? granularity : kUnitDay; }

void CopyText(char (&to)[80], const char (&from)[80]) { std::memcpy(to, from, sizeof to); }

}  // namespace

// Works in layers, so the order matters: first the period, then a general view and options, then
// the switch, where a print kind overrides what it needs, and last the list line format, which
// looks at the flags settled before it. *record is written only by the encoding at the end.
int ComputePrintPeriod(uint32_t id, uint32_t date, int kind, NoteRecord* view, PrintOptionsRecord* record,
                       std::string* headerText) {
  PrintKindInfo info = PrintKindOf(kind);
  // A kind without an entry still gets a job. When dated, it starts at the full minute and runs
  // one day, because EndUnit turns the smaller units into a day.
  if (info.kind == 0) info = PrintKindInfo{kind, 1, kUnitMinute, 2500, 0};
  const int granularity = info.granularity;
  const ContextRecord context = ClientContext();
  SummaryRequest current;
  SummaryKind currentKind = 0;
  GetSummaryRequest(&current, &currentKind);

  // The period: the date's unit, or the current summary's period.
  uint32_t start = 0, end = 0, duration = 0;
  bool dated = IsValidTime(date);
  if (!dated) {
    const uint32_t s = TruncateToUnit(granularity, current.startTime);
    if (IsValidTime(current.startTime) && IsValidTime(s)) {
      start = s;
      end = current.endTime;
      duration = current.duration;
      // A summary asked for by its start alone still prints a whole unit.
      if (end <= start) dated = true, date = start;
    } else {
      // The summary has no usable start, so the job prints the unit that holds the present moment.
      dated = true;
      date = static_cast<uint32_t>(sys::Now());
    }
  }
  if (dated) {
    // For a day kind, 10 May 14:30 gives start 10 May 00:00, end 11 May 00:00 and duration 86400.
    start = TruncateToUnit(granularity, date);
    end = StepTimeForward(EndUnit(granularity), start, start);
    duration = end - start;
  }

  InitNoteRecord(view);
  if (id != 0 && id != static_cast<uint32_t>(-1)) view->controlNumber = id;
  SetDefaultGroup(view);
  // A general choice only: kinds 5, 7 and 8 set the type again in the switch.
  view->type = (currentKind == kToDoSummary || currentKind == kPhoneBookSummary || current.type == 9)
                   ? 0
                   : current.type;
  // Reads groupId, so SetDefaultGroup has to run first. The bit needs a view with neither group
  // nor type: type 3 without a group gives 0. The test after the switch may clear it again.
  view->generalFlags = (view->groupId == 0 && view->type == 0) ? 0x0010 : 0;
  view->startTime = start;
  view->endTime = end;
  view->duration = duration;
  view->granularity = static_cast<int16_t>(granularity);
  view->specialFlags |= 0x0003;

  PrintOptions o = DecodePrintOptions(ProcessPrintOptions());
  // Only these two content bits survive from the last confirmed job; the print kind adds its own
  // below. Saved contents of 0x0085 become 0x0084 here, and kind 10 then makes them 0x00A5.
  o.contents &= 0x0084;
  if (!(context.flags & kContextPrintingAvailable)) o.destination = kPrintToFile;
  o.kind = static_cast<uint16_t>(kind);
  // Keeps one saved bit and drops the rest, so a text-only mark from an earlier job cannot linger:
  // 0x0041 becomes 0x0003, and 0x0040 returns only if the context has it now.
  o.flags = static_cast<uint16_t>((o.flags & 0x0001) | 0x0002);
  if (context.flags2 & kContextTextOnlyPrinter) o.flags |= 0x0040;
  if (context.displayFlags & kContextClockHidden) o.flags |= 0x4000;
  o.subtitle = GetPrintViewTitle(kind, o.style);
  o.title = view->groupId == 0 ? kDefaultPrintTitle : "Zorvel Group:  " + GetCurrentGroupName();
  if (headerText) *headerText = o.fileName;

  // Both ends at zero mean that no hours were chosen. A range such as 0 to 3600 counts as chosen
  // and is kept.
  if (o.blockFrom == 0 && o.blockUntil == 0) {
    o.blockFrom = context.workdayStart;
    o.blockUntil = context.workdayEnd;
  }
  view->spareA = o.blockFrom;
  view->spareB = o.blockUntil;

  // Also takes back the 0x0002 set above: flags 0x0043 become 0x0048, with the text-only bit
  // untouched.
  auto listOfOneColumn = [&o] {
    o.flags = static_cast<uint16_t>((o.flags | 0x0008) & ~0x0003);
  };
  // Style 1 prints blocks by interval, which these kinds do not use, so it falls back to style 2;
  // other styles stay.
  auto noBlocks = [&o] {
    if (o.style == 1) o.style = 2;
  };
  switch (kind) {
    case 1:
    case 2:
    case 3: {
      o.contents |= 0x0001;
      const uint16_t w = GetWindowOptions();
      const uint32_t now = static_cast<uint32_t>(sys::Now());
      // Bit 0x0800 widens the hours to the whole day for whatever period is printed, bit 0x0400
      // only when the period contains the present moment. Just the view changes; the options keep
      // their block hours.
      if ((w & 0x0800) || ((w & 0x0400) && now >= view->startTime && now < view->endTime)) {
        view->spareA = 0;
        view->spareB = 86400;
        view->instance = 9;
      }
      break;
    }
    case 4:
      o.contents |= 0x0001;
      if (view->endTime <= view->startTime) {
        view->endTime = StepTimeForward(kUnitDay, view->startTime, view->startTime);
        view->duration = view->endTime - view->startTime;
      }
      break;
    case 5:
      // Takes the summary's type and period as they are, undoing the general choice above. An
      // empty period is stretched to one second, so start and end of 5000 give an end of 5001.
      view->type = current.type;
      view->startTime = current.startTime;
      view->endTime = current.endTime;
      view->duration = current.duration;
      view->granularity = current.granularity;
      if (view->endTime <= view->startTime) {
        view->endTime = view->startTime + 1;
        view->duration = 1;
      }
      listOfOneColumn();
      noBlocks();
      // This bit makes Send in print_view.cpp collect the summary's note ids and pass them along
      // with the job.
      if (current.specialFlags) o.contents |= kPrintContentsIdList;
      break;
    case 6:
    case 9:
      view->generalFlags = 0x1000;
      view->status = kind == 6 ? 0 : 7;
      o.contents |= 0x0001;
      WholeRange(view);
      noBlocks();
      break;
    case 7:
      view->type = 7;
      view->generalFlags = 0x2000;
      // When the to-do list is on screen, its own status and flags replace the default 0x2000, so
      // the job follows what the user sees.
      if (currentKind == kToDoSummary) {
        view->status = current.status;
        view->generalFlags = current.generalFlags;
      }
      view->priority = 0;
      WholeRange(view);
      listOfOneColumn();
      o.contents |= 0x0002;
      noBlocks();
      break;
    case 8:
      // Repeats the current summary's query, its period, flags and four texts, so that the job
      // selects by the same terms.
      view->type = current.type == 9 ? 0 : current.type;
      view->startTime = current.startTime;
      view->endTime = current.endTime;
      view->duration = current.duration;
      view->granularity = current.granularity;
      view->generalFlags = current.generalFlags;
      CopyText(view->who, current.who);
      CopyText(view->what, current.what);
      CopyText(view->where, current.where);
      CopyText(view->comment, current.comment);
      o.contents |= 0x0001;
      if (current.specialFlags && current.startTime == kPhoneBookStartTime) {
        o.contents |= kPrintContentsIdList;
        listOfOneColumn();
        noBlocks();
      }
      break;
    case 10:
      listOfOneColumn();
      o.contents |= 0x0021;
      noBlocks();
      break;
    case 12:
      o.contents |= 0x0001;
      view->startTime = 0;
      view->endTime = 86400;
      view->duration = 86400;
      view->status = FloatingNotesFilter();
      view->generalFlags = 0x8000;
      listOfOneColumn();
      noBlocks();
      break;
    default:
      o.contents |= 0x0001;
      break;
  }
  // With the whole-day hours set for kinds 1 to 3, instance is 9, spareA 0 and spareB 86400, so
  // the bit goes unless the view starts at time 0.
  if (view->instance != 0 && view->instance != 1 && (view->spareA || view->spareB) && view->spareA != view->startTime) {
    view->generalFlags &= static_cast<uint16_t>(~0x0010);
  }

  uint16_t dateFormat = 0;
  ListLineFlags lineFlags = 0;
  ListLineFlags2 lineWord = 0;
  int width = 0;
  GetListLineFormat(info.summaryKind, granularity, kUnitNone, context.dateFormat, context.flags, 0, &dateFormat,
                    &lineFlags, &lineWord, &width);
  o.dateFormat = dateFormat;
  o.lineFlags = static_cast<uint16_t>(lineFlags | 0x0400);
  // Relies on 0x0040 being settled above: line flags of 0 end as 0x0C00 normally and as 0x0400 for
  // a text-only printer.
  if (!(o.flags & 0x0040)) o.lineFlags |= 0x0800;
  o.lineWord = lineWord;
  o.timeWidth = static_cast<uint16_t>(width);
  // Encoding leaves the reserved areas of *record as they were, so the caller must pass an
  // initialised record, as the Job in print_view.cpp is.
  EncodePrintOptions(o, record);
  return 0;
}

}  // namespace olm
