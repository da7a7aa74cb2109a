/*
 * Runs a dialog in which the user picks a row, either a free time slot or a phone book entry;
 * whether the dialog has an Add button decides which. WM_INITDLG makes a Chooser record for the
 * window, fills the list and posts UM_CHOOSERREVEAL; the later messages look the record up by
 * window, and WM_DESTROY erases it. Sorting and UM_SUMMARYREFILL both rebuild the list through
 * FillListChooser, with the selection carried over in selectedId. OK hands the row's id and the
 * copy bits back in the caller's ClientState. A free time chooser stays linked to the summary
 * while open.
 */
#include "client/dialogs/list_chooser.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "client/core/date_parser.h"
#include "client/core/note_lines.h"
#include "client/core/view_filters.h"
#include "client/dialogs/client_dialogs.h"
#include "client/dialogs/note_entry.h"
#include "client/dialogs/phone_book.h"
#include "client/dialogs/setup_dialog_support.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/dialog_frame.h"
#include "client/toolkit/message_boxes.h"
#include "client/views/client_views.h"
#include "foundation/diagnostic_log.h"
#include "foundation/field_text.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "foundation/time_arithmetic.h"
#include "foundation/transport.h"
#include "foundation/value_list.h"
#include "platform/system/clock.h"

namespace olm {
namespace {

constexpr ULONG kAddButton = 232;
constexpr ULONG kDialButton = 10548;
constexpr ULONG kSortButton = 10547;
constexpr ULONG kFreeTimeList = 10430;
constexpr ULONG kPhoneBookList = 10530;
constexpr ULONG kFreeTimeFrame = 10436;  // the empty frame statics the lists sit in
constexpr ULONG kPhoneBookFrame = 10536;
constexpr ULONG kFindNextCommand = 10142;
constexpr ULONG kChooserAccel = 1014;
constexpr int kMaxSlots = 50;
constexpr size_t kRowTextLimit = 511;

constexpr struct {
  ULONG id;
  uint32_t bit;
} kCopyBoxes[] = {{11821, kCopyName}, {11822, kCopyNumber}, {11823, kCopyRemarks}, {11824, kCopyAddress}};

// Row sort bits and the sort word bits they stand for.
constexpr struct {
  uint16_t row;
  uint16_t word;
} kSortBits[] = {{0x0080, kBookSortDescending},
                 {0x0100, kBookSortFirstName | kBookSortName},
                 {0x0200, kBookSortLastName | kBookSortName},
                 {0x0400, kBookSortPhone},
                 {0x0800, kBookSortRemarks},
                 {0x1000, kBookSortAddress}};

// One open chooser. Choosers nest (a note added from a free slot may look
// up the phone book), so each dialog keeps its own.
struct Chooser {
  ClientState* state = nullptr;
  bool freeTime = false;
  ULONG listId = 0;
  ULONG frameId = 0;
  uint16_t rowOptions = 0;
  uint32_t selectedId = 0;
  NoteRecord* entryTemplate = nullptr;  // phone book: what the rows match
  std::vector<uint8_t>* slots = nullptr;  // free time: the slot list
  // Range and length of the slot search, copied at open: while a note is being added,
  // state->editNote points to that note instead of the search template.
  uint32_t dayStart = 0, dayEnd = 0, minLength = 0;
  std::string findText;
};
// The Chooser pointers held across a nested dialog rely on std::map, whose elements keep their
// address when others are added or erased.
std::map<HWND, Chooser> g_choosers;

// Null before WM_INITDLG has made the record and after WM_DESTROY has erased it; messages can
// arrive at both times, so callers test the result.
Chooser* ChooserOf(HWND dialog) {
  auto it = g_choosers.find(dialog);
  return it == g_choosers.end() ? nullptr : &it->second;
}

HAB AnchorOf(HWND dialog, const ClientState* state) {
  return state && state->anchorBlock ? state->anchorBlock : WinQueryAnchorBlock(dialog);
}

HWND ListOf(HWND dialog, const Chooser& c) { return WinWindowFromID(dialog, c.listId); }

// The list fills its frame static, one border inside it.
void PlaceList(HWND dialog, const Chooser& c) {
  SWP frame{};
  if (!WinQueryWindowPos(WinWindowFromID(dialog, c.frameId), &frame)) return;
  const LONG bx = WinQuerySysValue(HWND_DESKTOP, SV_CXBORDER);
  const LONG by = WinQuerySysValue(HWND_DESKTOP, SV_CYBORDER);
  // With a border of 1, a frame at x 10 and 100 wide puts the list at 11 and 98 wide.
  WinSetWindowPos(ListOf(dialog, c), 0, frame.x + bx, frame.y + by, frame.cx - 2 * bx, frame.cy - 2 * by,
                  SWP_MOVE | SWP_SIZE);
}

// Shows the selected row (or the first) and lifts the list above its frame.
void RevealList(HWND dialog, const Chooser& c) {
  const HWND list = ListOf(dialog, c);
  auto* selected = static_cast<PRECORDCORE>(
      PVOIDFROMMR(WinSendMsg(list, CM_QUERYRECORDEMPHASIS, MPFROMP(CnrMarker(CMA_FIRST)), MPFROMSHORT(CRA_SELECTED))));
  if (selected) ScrollTextRecordIntoView(list, selected);
  WinSetWindowPos(list, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
}

// The phone book entries that match the template as rows.
void AddPhoneBookRows(HWND list, Chooser* c) {
  // The request gets a copy, so the template stays as the caller gave it for the next refill. This
  // mode needs editNote set before the dialog opens, since the template comes from there.
  NoteRecord request = *c->entryTemplate;
  int count = 0;
  void* buffer = nullptr;
  size_t length = 0;
  const int rc = RequestNotes(kRetrieveNotes, &count, &request, &buffer, &length);
  if (rc != 0) {
    LogMessage("Can't access book model: %d", rc);
    return;
  }
  const uint16_t word = SortFlagsToDisplayFlags(c->rowOptions);
  const bool keyed = (c->rowOptions & kRowSortBits) != 0;
  for (int i = 0; i < count; ++i) {
    NoteRecord note;
    if (ReadNoteFromBuffer(buffer, i, &note) != 0) break;
    std::string text;
    if (keyed) text = FormatPersonName(note, word) + "\t";
    // Marks the end of the sort key and its tab. A row that is no longer than this after both
    // options has no text of its own and falls back to note.who.
    const size_t keyLength = text.size();
    if (c->rowOptions & 0x0002) text += FieldText(note.who);
    if (c->rowOptions & kRowDetails) {
      // A text of 40 characters so far leaves room for 471; one longer than 511 leaves 0, where
      // the plain subtraction would wrap to a huge size_t.
      const size_t room = kRowTextLimit > text.size() ? kRowTextLimit - text.size() : 0;
      const int limit = static_cast<int>(std::min<size_t>(room, kNoteDetailsLimit));
      text += GetNoteDetailsText(note, limit, kLineAllDetails, 0);
    }
    if (text.size() == keyLength) text += FieldText(note.who);
    AddTextListRecord(list, note.controlNumber, text.c_str(), note.controlNumber == c->selectedId);
  }
  // Returned only after the loop, since ReadNoteFromBuffer reads out of it; a note that can't be
  // read ends the loop but still comes through here.
  if (buffer) ReturnServiceBuffer(buffer, length);
}

// Clears the list and adds the rows, sorted unless the request keeps the
// list order; the selected row (or the first) is scrolled into view.
void FillChooserList(HWND dialog, Chooser* c) {
  const HWND list = ListOf(dialog, *c);
  ClearTextList(list);
  if (!(c->state->chooserFlags & kChooserKeepOrder)) SetListSortOrder(list, SortFlagsToDisplayFlags(c->rowOptions));
  if (c->freeTime) {
    const std::vector<uint8_t>* slots = c->slots;
    FillTextList(list, slots ? slots->data() : nullptr, slots ? slots->size() : 0, c->selectedId);
    return;
  }
  AddPhoneBookRows(list, c);
  FillTextList(list, nullptr, 0, c->selectedId);
}

// Searches the rows' shown texts (from the row after the picked one, or
// from it; once round) and tells the owner what was found.
void Find(HWND dialog, Chooser* c, ULONG flags, const std::string& text) {
  int found = 0;
  FindTextInList(ListOf(dialog, *c), (flags & kFindFromSelected) ? 1 : 0, (flags & kFindBeginsWith) ? 1 : 0,
                 (flags & kFindCaseSensitive) ? 1 : 0, text.c_str(), &found);
  // A failed search leaves selectedId, and so the row a refill selects, as it was.
  if (found) c->selectedId = QueryCursoredListId(ListOf(dialog, *c));
  UpdateChooserButtons(dialog);
  const HWND owner = WinQueryWindow(dialog, QW_OWNER);
  // A posted message is handled after this call returns, so it carries the record's own string;
  // the local text of UM_SUMMARYFIND would be gone by then.
  if (owner) WinPostMsg(owner, UM_FINDRESULT, MPFROMLONG(found ? 1 : 0), MPFROMP(c->findText.c_str()));
}

void Finish(HWND dialog, Chooser* c) {
  ClientState* state = c->state;
  // A caller that set no copy bits gets none back. Otherwise the boxes replace just these bits:
  // name and number offered, number unticked, gives the name bit alone beside the other flags.
  if (state->chooserFlags & kCopyBits) {
    state->chooserFlags = (state->chooserFlags & ~kCopyBits) | ReadChooserCopyFields(dialog);
  }
  state->chosenId = QueryCursoredListId(ListOf(dialog, *c));
  // WM_DESTROY unlinks too, for a dialog that is closed without OK or Cancel.
  if (c->freeTime) UnlinkSummaryFromChooser();
  WinDismissDlg(dialog, 1);
}

// Add... and Enter in the free-time mode: a note from the picked slot.
void AddFromRow(HWND dialog, Chooser* c, const std::string& text, uint32_t id) {
  AddNoteFromText(dialog, c->state, text, c->rowOptions, id);
  RegisterDialog(dialog, c->state);
}

// The sort dialog takes and returns its sort word in state->chooserFlags, so the caller's flags
// are set aside and put back, and the answer is read before that. Any result but 1, or an
// unchanged sort, leaves the list alone.
void Sort(HWND dialog, Chooser* c) {
  ClientState* state = c->state;
  const uint32_t callers = state->chooserFlags;
  state->chooserFlags = SortFlagsToDisplayFlags(c->rowOptions);
  const ULONG result = RunPhoneBookSortDialog(dialog, state, kSortPhoneBookDialogId);
  const uint16_t sortBits = ChooserSortFlags(static_cast<uint16_t>(state->chooserFlags));
  state->chooserFlags = callers;
  if (result != 1 || sortBits == (c->rowOptions & kRowSortBits)) return;
  c->rowOptions = static_cast<uint16_t>((c->rowOptions & ~kRowSortBits) | sortBits);
  FillListChooser(dialog);
}

void OnInit(HWND dialog, ClientState* state) {
  Chooser& c = g_choosers[dialog];
  c = Chooser{};
  c.state = state;
  c.freeTime = WinWindowFromID(dialog, kAddButton) != 0;
  c.listId = c.freeTime ? kFreeTimeList : kPhoneBookList;
  c.frameId = c.freeTime ? kFreeTimeFrame : kPhoneBookFrame;
  c.entryTemplate = state->editNote;
  c.rowOptions = c.freeTime ? kRowDateRange : static_cast<uint16_t>(kRowDetails | ChooserSortFlags(GetPhoneBookSort()));
  if (c.freeTime) {
    c.slots = state->chooserList;
    if (state->editNote) {
      c.dayStart = state->editNote->startTime;
      c.dayEnd = state->editNote->endTime;
      c.minLength = state->editNote->duration;
    }
    LinkSummaryToChooser(dialog);
  }
  if (state->dialogTitle[0] != '\0') WinSetWindowText(dialog, std::string(FieldText(state->dialogTitle)).c_str());
  c.selectedId = state->chosenId;
  PlaceList(dialog, c);
  SetTextListDetails(ListOf(dialog, c));
  FillListChooser(dialog);
  UpdateChooserButtons(dialog);
  DialogFrameOptions options;
  options.accelId = kChooserAccel;
  OpenDialogFrame(dialog, state, options);
  // Set after OpenDialogFrame, so both point to the template whatever the frame set-up left in
  // them.
  state->editNote = c.entryTemplate;
  state->rulerNote = c.entryTemplate;
  // Behind its frame until the dialog is up; then the selected row is
  // scrolled into view and the list comes to the top.
  const HWND list = ListOf(dialog, c);
  WinSetWindowPos(list, WinWindowFromID(dialog, c.frameId), 0, 0, 0, 0, SWP_ZORDER);
  WinPostMsg(dialog, UM_CHOOSERREVEAL, nullptr, nullptr);
  WinSetFocus(HWND_DESKTOP, list);
}

}  // namespace

uint16_t SortFlagsToDisplayFlags(uint16_t rowOptions) {
  uint16_t word = 0;
  for (const auto& b : kSortBits) {
    if (rowOptions & b.row) word |= b.word;
  }
  // Descending is a direction, not a key, so alone it still needs one: 0x0080 gives descending
  // with kBookSortName, and 0 gives kBookSortName, while 0x0280 already has its key in the last
  // name bits.
  if ((rowOptions & (kRowSortBits & ~0x0080)) == 0) word |= kBookSortName;
  return word;
}

// The way back from SortFlagsToDisplayFlags. kBookSortName alone has no row bit, so row options
// without sort bits go out as that word and come back as 0, which Sort takes as unchanged.
uint16_t ChooserSortFlags(uint16_t sortWord) {
  uint16_t row = 0;
  if (sortWord & kBookSortFirstName) row |= 0x0100;
  if (sortWord & kBookSortLastName) row |= 0x0200;
  if (sortWord & kBookSortDescending) row |= 0x0080;
  if (sortWord & kBookSortPhone) row |= 0x0400;
  if (sortWord & kBookSortRemarks) row |= 0x0800;
  if (sortWord & kBookSortAddress) row |= 0x1000;
  return row;
}

int FillListChooser(HWND dialog) {
  Chooser* c = ChooserOf(dialog);
  if (!c) return -1;
  FillChooserList(dialog, c);
  for (const auto& box : kCopyBoxes) {
    if (!WinWindowFromID(dialog, box.id)) continue;
    const bool given = (c->state->chooserFlags & box.bit) != 0;
    SetChecked(dialog, box.id, given);
    // A box the caller did not offer is unticked and disabled, so the user can't add a bit that
    // was not in chooserFlags.
    WinEnableControl(dialog, box.id, given);
  }
  return 0;
}

// Id 0 stands for no row, so the Dial button is enabled only for another id; a dialog without the
// button is left alone.
int UpdateChooserButtons(HWND dialog) {
  Chooser* c = ChooserOf(dialog);
  if (!c) return -1;
  if (WinWindowFromID(dialog, kDialButton)) {
    WinEnableControl(dialog, kDialButton, QueryCursoredListId(ListOf(dialog, *c)) != 0);
  }
  return 0;
}

uint32_t ReadChooserCopyFields(HWND dialog) {
  uint32_t bits = 0;
  for (const auto& box : kCopyBoxes) {
    if (WinWindowFromID(dialog, box.id) && IsChecked(dialog, box.id)) bits |= box.bit;
  }
  return bits;
}

MRESULT ListChooserDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      auto* state = static_cast<ClientState*>(PVOIDFROMMP(mp2));
      if (!state) {
        WinDismissDlg(dialog, DID_ERROR);
        return MRFROMSHORT(TRUE);
      }
      OnInit(dialog, state);
      // TRUE tells Presentation Manager that the focus was set here, so it does not move it to the
      // first control.
      return MRFROMSHORT(TRUE);
    }
    case WM_CONTROL: {
      Chooser* c = ChooserOf(dialog);
      const USHORT id = SHORT1FROMMP(mp1), code = SHORT2FROMMP(mp1);
      if (!c || id != c->listId) break;
      if (code == CN_EMPHASIS) {
        const auto* n = static_cast<const NOTIFYRECORDEMPHASIS*>(PVOIDFROMMP(mp2));
        // The mask says what changed, the record's attribute what it is now. Both are needed,
        // because the row losing the selection is notified as well and must not become selectedId.
        if (n && n->pRecord && (n->fEmphasisMask & CRA_SELECTED) && (n->pRecord->flRecordAttr & CRA_SELECTED)) {
          c->selectedId = GetTextRecordId(n->pRecord);
          UpdateChooserButtons(dialog);
        }
      } else if (code == CN_ENTER) {
        const auto* n = static_cast<const NOTIFYRECORDENTER*>(PVOIDFROMMP(mp2));
        UpdateChooserButtons(dialog);
        if (n && n->pRecord) {
          c->selectedId = GetTextRecordId(n->pRecord);
          // Copied out of the record first: a refill while the note dialog is up clears the list
          // and its records.
          const std::string text = GetTextRecordText(n->pRecord);
          // Enter on a row means OK where the dialog has such a button; elsewhere it adds a note
          // from the row.
          if (WinWindowFromID(dialog, DID_OK) || WinWindowFromID(dialog, 11)) {
            Finish(dialog, c);
          } else {
            AddFromRow(dialog, c, text, c->selectedId);
          }
        }
      }
      break;
    }
    case WM_COMMAND: {
      Chooser* c = ChooserOf(dialog);
      if (!c) break;
      switch (SHORT1FROMMP(mp1)) {
        case DID_OK:
        case 11:
          Finish(dialog, c);
          return nullptr;
        case DID_CANCEL:
        case 12:
          if (c->freeTime) UnlinkSummaryFromChooser();
          WinDismissDlg(dialog, 0);
          return nullptr;
        case kAddButton:
          if (c->freeTime) {
            const HWND list = ListOf(dialog, *c);
            AddFromRow(dialog, c, QueryCursoredListText(list), QueryCursoredListId(list));
          }
          return nullptr;
        case kDialButton: {
          const uint32_t entry = QueryCursoredListId(ListOf(dialog, *c));
          if (entry == 0) {
            ShowErrorMessage(AnchorOf(dialog, c->state), dialog, 0, -531, nullptr);
          } else {
            DialBookEntry(dialog, c->state, entry);
            RegisterDialog(dialog, c->state);
          }
          return nullptr;
        }
        case kSortButton:
          if (!c->freeTime) Sort(dialog, c);
          return nullptr;
        case kFindNextCommand:
          if (!c->findText.empty()) {
            // kFindAsk is dropped, as the text is already known, and free time rows are matched
            // from their beginning.
            const ULONG flags = (GetFindTextFlags() & ~kFindAsk) | (c->freeTime ? kFindBeginsWith : 0);
            WinSendMsg(dialog, UM_SUMMARYFIND, MPFROMLONG(flags), MPFROMP(c->findText.c_str()));
          }
          return nullptr;
        default:
          break;
      }
      break;
    }
    case UM_FINDTEXT: {
      Chooser* c = ChooserOf(dialog);
      if (!c) return nullptr;
      if (mp2) c->findText = static_cast<const char*>(PVOIDFROMMP(mp2));
      const ULONG flags = GetFindTextFlags() | kFindFromSelected | (c->freeTime ? kFindBeginsWith : 0);
      Find(dialog, c, flags, c->findText);
      return nullptr;
    }
    case UM_CHOOSERREVEAL:
      if (Chooser* c = ChooserOf(dialog)) RevealList(dialog, *c);
      return nullptr;
    case UM_SUMMARYFIND: {
      Chooser* c = ChooserOf(dialog);
      if (!c) return nullptr;
      const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
      const std::string wanted = text ? text : "";
      Find(dialog, c, LONGFROMMP(mp1), wanted);
      return nullptr;
    }
    case UM_SUMMARYREFILL: {
      Chooser* c = ChooserOf(dialog);
      if (!c) return nullptr;
      if (c->freeTime && c->slots) {
        // Searches into the caller's vector in place, with its present size as the room, so the
        // caller has to size it before opening the chooser.
        FindFreeTimeInSummary(c->slots->data(), c->slots->size(), kMaxSlots, c->dayStart, c->dayEnd, c->minLength,
                              0);
        c->state->chooserList = c->slots;
      }
      FillListChooser(dialog);
      UpdateChooserButtons(dialog);
      return nullptr;
    }
    case WM_DESTROY:
      if (Chooser* c = ChooserOf(dialog); c && c->freeTime) UnlinkSummaryFromChooser();
      g_choosers.erase(dialog);
      break;
    default:
      break;
  }
  return DefDialogFrameProc(dialog, msg, mp1, mp2);
}

// Builds the note in state->note and lets the user finish it in the note dialog; editNote points
// to it meanwhile and is put back afterwards. Returns 0 when a note dialog is already open, else
// the dialog's result.
int AddNoteFromText(HWND owner, ClientState* state, const std::string& text, uint16_t flags, uint32_t rowId) {
  const HAB hab = AnchorOf(owner, state);
  if (IsNoteDialogOpen()) {
    ShowErrorMessage(hab, owner, 0, -514, nullptr);
    return 0;
  }
  NoteRecord* saved = state->editNote;
  NoteRecord* note = &state->note;
  // A fresh control number, as for every added note, so that undo finds it.
  InitNewNote(note);
  state->editNote = note;
  if (flags & kRowDateRange) {
    char buffer[80] = {};
    std::strncpy(buffer, text.c_str(), sizeof buffer - 1);
    DateParseStatus status{};
    uint32_t start = 0, end = 0;
    uint8_t unit = 0;
    // A free-time row's id is its slot's start: its name is read relative
    // to it (a name without its year is of the slot's own day).
    const uint32_t reference = rowId != 0 ? rowId : static_cast<uint32_t>(sys::Now());
    ParseDateTimeRange(&status, reference, kUnitMinute, ClientContext().dateFormat, buffer, &start, &end, &unit);
    // A text that can't be parsed still opens the dialog, with the times InitNewNote left.
    if (status.code == 0) {
      note->startTime = start;
      note->endTime = end;
      // 1000 to 1060 gives 60; an end before the start gives 0, where the unsigned difference
      // would wrap to a huge value.
      note->duration = end >= start ? end - start : 0;
      note->granularity = static_cast<int16_t>(unit);
    }
  }
  const int result = RunNoteEntryDialog(owner, state, 0, 0, true);
  state->editNote = saved;
  return result;
}

}  // namespace olm
