/*
 * Builds the wording for a summary from its request, kind and entry count. Titles are literals
 * chosen here, while count and type words come from the string table, with ids computed from the
 * type bits. Functions without an explicit request read the current one through GetSummaryRequest.
 * RegisterSummaryServices passes these functions, the request calls and three view options to the
 * toolkit as callbacks.
 */
#include "client/views/summary_texts.h"

#include "client/toolkit/state_services.h"
#include "client/toolkit/string_loading.h"
#include "client/core/note_labels.h"
#include "client/views/find_text.h"
#include "client/views/list_filters.h"
#include "client/views/summary_list.h"
#include "client/views/summary_types.h"
#include "client/views/view_openers.h"

namespace olm {

namespace {

std::string Str(int id) { return LoadStringById(WinQueryAnchorBlock(HWND_DESKTOP), id); }

// The sign of status selects the title, but only when kListStatusRange is set: negative means
// completed, positive uncompleted. Status 0, or a missing flag, gives the base title.
std::string FilteredTitle(const NoteRecord& spec, const char* base, const char* completed, const char* uncompleted) {
  if (spec.generalFlags & kListStatusRange) {
    if (spec.status < 0) return completed;
    if (spec.status > 0) return uncompleted;
  }
  return base;
}

}  // namespace

std::string GetSummaryTitle(const NoteRecord* spec, SummaryKind kind) {
  NoteRecord current;
  SummaryKind currentKind = 0;
  GetSummaryRequest(&current, &currentKind);
  // The two defaults are independent, so a null spec with an explicit kind titles the current
  // request as that kind. `current` lives to the end of the function, which keeps the pointer
  // valid.
  if (!spec) spec = &current;
  if (kind == 0) kind = currentKind;
  switch (kind) {
    case kSummarySchedule:
      switch (spec->granularity) {
        case 6: return "Daily Schedule";
        case 7: return "Weekly Schedule";
        case 8: return "Monthly Schedule";
        default: return "Schedule";
      }
    case kSummaryToDo:
      return FilteredTitle(*spec, "To Do List", "Completed To Do List", "Uncompleted To Do List");
    case kSummaryLookup: {
      std::string title = GetNoteTypeTitle(*spec);
      // Keeps only the part before the first colon, so "Meeting: Board" would give "Lookup
      // Meeting". The npos check is needed because resize(npos) would throw.
      const size_t colon = title.find(':');
      if (colon != std::string::npos) title.resize(colon);
      return "Lookup " + title;
    }
    case kSummaryOverdue: return "Overdue List";
    case kSummaryInbox: return "Inbox";
    case kSummaryPhoneBook: return "Phone Book";
    case kSummaryFloating:
      return FilteredTitle(*spec, "Floating Notes", "Completed Floating Notes", "Uncompleted Floating Notes");
    // The free period kind ends up here too.
    default: return "Schedule";
  }
}

// The layout code changes only print kinds 1 to 4; the others have one title each. Kind 11 has no
// case and gets the default.
std::string GetPrintViewTitle(int printKind, int layoutCode) {
  const bool calendar = layoutCode == 6;
  switch (printKind) {
    case 1: return calendar ? "Daily Calendar" : "Daily Schedule";
    case 2: return calendar ? "Weekly Calendar" : "Weekly Schedule";
    case 3: return calendar ? "Monthly Calendar" : "Monthly Schedule";
    case 4: return calendar ? "Calendar" : "Schedule";
    case 5: return "Phone Book";
    case 6: return "Inbox";
    case 7: return "To Do List";
    case 8: return "Notes From Lookup";
    case 9: return "Overdue List";
    case 10: return "Note";
    case 12: return "Floating Notes";
    default: return "List Of Notes";
  }
}

int SummaryTypeBits(int filter) {
  // With 0x100 set, the low bits already are a set of types: 0x106 gives 6, appointments and
  // meetings. The mask drops 0x100 itself and the unused 0x20. Without 0x100 the filter is a
  // single type number, so 4 gives 8, and numbers such as 0 and 9 give 0.
  if (filter & 0x100) return filter & 0x5F;
  switch (filter) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 4;
    case 4: return 8;
    case 5: return 0x10;
    case 7: return 0x40;
    default: return 0;
  }
}

// The number carries its own trailing space because the type words are appended directly. The
// limit itself already counts as too many: 9998 is printed as a number, 9999 is not.
std::string SummaryCountPrefix(int count) {
  if (count <= 0) return Str(5100);
  if (count == 1) return Str(5101);
  if (count >= kMaxSummaryEntries) return Str(5109);
  return std::to_string(count) + " ";
}

std::string SummaryTypeWordsFor(int filter, SummaryKind kind, uint32_t start, int count) {
  const int bits = SummaryTypeBits(filter);
  // Applies only when phone calls are the sole type. The start time tells a lookup in the phone
  // book from an ordinary lookup of phone calls.
  if (bits == 8 && (kind == kSummaryPhoneBook || (kind == kSummaryLookup && start == kPhoneBookStartTime))) {
    return Str(count == 1 ? 6200 : 6100);
  }
  // For filter 0x106 the bits are 6, so one note tries string 6306 and falls back to 6406 if that
  // is empty; three notes use 6406 at once. Bits never exceed 0x5F, so the ids stay within 6300 to
  // 6395 and 6400 to 6495 and the two ranges cannot meet.
  if (count == 1) {
    const std::string one = Str(6300 + bits);
    if (!one.empty()) return one;
  }
  return Str(6400 + bits);
}

std::string GetSummaryTypeWords(int count) {
  NoteRecord request;
  SummaryKind kind = 0;
  GetSummaryRequest(&request, &kind);
  return SummaryTypeWordsFor(request.type, kind, request.startTime, count);
}

std::string GetSummaryCountText() {
  // The count is read once and used for both parts, so the number and the singular or plural word
  // agree even if the list changes in between.
  const int count = GetSummaryEntryCount();
  return SummaryCountPrefix(count) + GetSummaryTypeWords(count);
}

void RegisterSummaryServices() {
  // Starts from a copy of the registered services and changes only the members below, so services
  // set by others survive when the whole struct is stored again.
  StateServices s = GetStateServices();
  s.getSummaryRequest = [](NoteRecord* request, uint8_t* kind) {
    GetSummaryRequest(request, kind);
    return 0;
  };
  s.getSummaryTitle = [](const NoteRecord& request, uint8_t kind) { return GetSummaryTitle(&request, kind); };
  s.getSummaryCountText = [] { return GetSummaryCountText(); };
  s.requestSummary = [](const NoteRecord& request, uint8_t kind) { return RequestSummary(request, kind); };
  s.setSummaryNoteType = [](uint16_t type) { return SetSummaryNoteType(type); };
  // The list filters and the find options are kept with the view options
  // as 16-bit words (the filters signed).
  s.viewOptions[7] = ViewOptionService{[] { return static_cast<uint32_t>(static_cast<uint16_t>(GetToDoListFilter())); },
                                       [](uint32_t v) { SetToDoListFilter(static_cast<int16_t>(v)); }};
  // Going through uint16_t prevents sign extension: a filter of -1 is held as 0x0000FFFF, and the
  // setter's cast to int16_t makes it -1 again.
  s.viewOptions[9] =
      ViewOptionService{[] { return static_cast<uint32_t>(static_cast<uint16_t>(GetFloatingNotesFilter())); },
                        [](uint32_t v) { SetFloatingNotesFilter(static_cast<int16_t>(v)); }};
  s.viewOptions[10] = ViewOptionService{[] { return static_cast<uint32_t>(GetFindTextFlags()); },
                                        [](uint32_t v) { SetFindTextFlags(static_cast<uint16_t>(v)); }};
  SetStateServices(s);
}

}  // namespace olm
