// What the client window and its start-up call in the client's views and
// desktop windows: the summary pane and its request, the floating calendar,
// the note palette, the panes of the main window (prompt line, push-button
// strip, icon bar, time line), the desktop clock, the time display thread,
// the time ruler, the clipboard transfers and the view openers; and the
// printer that the print message of a drop on a printer object carries
// (dropped_printer.h).
//
// The views own this interface. They lie below the dialogs: what they need
// of the note entry and its choosers comes through the toolkit's
// registered calls (client/toolkit/note_review.h).
#ifndef CLIENT_VIEWS_CLIENT_VIEWS_H_
#define CLIENT_VIEWS_CLIENT_VIEWS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "client/toolkit/client_state.h"
#include "client/views/dropped_printer.h"
#include "foundation/note_record.h"
#include "platform/gui/pm.h"

namespace olm {

// Registers with the toolkit's saved state the calls of the desktop windows
// that keep their own settings (placements, icon bar, window options). The
// program calls it once, before it loads the saved window state.
void RegisterDesktopWindowServices();
// Hands the toolkit the current summary's request, title and count text.
void RegisterSummaryServices();

// --- the summary pane and the current view --------------------------------

// The kind of the current summary: 1 free period, 2 schedule of a unit, 3
// to-do list, 4 lookup, 5 reset marker, 6 overdue list, 8 inbox, 9 phone
// book, 10 floating notes.
using SummaryKind = uint8_t;
// The current view's request, shaped like a note (period in startTime and
// endTime, granularity its unit, type and groupId its filters).
using SummaryRequest = NoteRecord;

int CreateSummaryPane(HAB hab, HWND client);
MRESULT SendToSummaryPane(ULONG msg, MPARAM mp1, MPARAM mp2);
void SetSummaryGeometry(HWND client, LONG x, LONG y, LONG cx, LONG cy);
void SetSummarySchemeHint(int flag);
int QuerySummaryCursorNote(uint32_t* noteId);
int QuerySummaryContextNote(uint32_t* noteId);
// True when the pane's list has a cursored note.
bool IsSummaryNoteCursored();
// Takes the notes of a MonitorNotes buffer into the summary list (more: 1
// for further notes of the same list); does not give the buffer back.
int ReceiveSummaryList(const void* buffer, size_t length, int more);
int RequestSummary(const SummaryRequest& request, SummaryKind kind);
void GetSummaryRequest(SummaryRequest* request, SummaryKind* kind);
// Free periods of the current summary, day by day between the times of day
// `dayStart` and `dayEnd`, at least `minLength` long, into the ValueList
// `slots` (kind 1: id the slot's start, name its text); the number taken.
int FindFreeTimeInSummary(uint8_t* slots, size_t slotsSize, int maxSlots, uint32_t dayStart, uint32_t dayEnd,
                          uint32_t minLength, uint32_t margin);
// While a chooser dialog is linked, the pane passes it its refreshes
// (UM_SUMMARYREFILL) and finds (UM_SUMMARYFIND).
void LinkSummaryToChooser(HWND dialog);
void UnlinkSummaryFromChooser();
// The sort key of a note under a summary's sort options (a name in
// last-name or first-name order, or one of its texts), and the case-blind
// comparison of two keys (reversed for descending options).
std::string FormatPersonName(const NoteRecord& note, uint16_t options);
int CompareSummaryKeys(const std::string& a, const std::string& b, uint16_t options);

// --- the text list (a container of rows with ids; client/views/text_list.h) ---

// A row's text may begin with a hidden sort key ending at the first tab.
int SetTextListDetails(HWND container);
int ClearTextList(HWND container);
// Sorted case-blind by the whole texts from now on (descending with 0x4000).
int SetListSortOrder(HWND container, uint32_t flags);
int AddTextListRecord(HWND container, uint32_t id, const char* text, int select);
// Rows of a value list (none: only the redraw), then the remembered or the
// first row scrolled into view.
int FillTextList(HWND container, const uint8_t* list, size_t size, uint32_t selectId);
uint32_t QueryCursoredListId(HWND container);
std::string QueryCursoredListText(HWND container);
int FindTextInList(HWND container, int fromSelected, int beginsWith, int caseSensitive, const char* text,
                   int* found);
// Selects the row and scrolls it into view.
int ScrollTextRecordIntoView(HWND container, PRECORDCORE row);
uint32_t GetTextRecordId(PRECORDCORE row);
const char* GetTextRecordText(PRECORDCORE row);
SummaryKind GetSummaryKind();
// A ValueList of kind 0 with the note id of every line of the published
// summary list.
std::vector<uint8_t> CollectSummaryNoteIds();
// The title of a print job by its print kind and layout code (6: calendar).
std::string GetPrintViewTitle(int printKind, int layoutCode);
int GetSummaryUnit();
void PostSummaryRefresh();
void RefreshSummaryColors();
void RefreshSummaryGraphColors();
void RefreshSummaryMonthColors();

// --- the floating calendar --------------------------------------------------

int CreateCalendarWindow(HAB hab, HWND client);
HWND CalendarFrame();
uint16_t GetCalendarFormat();
void PostCalendarPlace(HWND reference);
void SendCalendarPlace(HWND reference);
void PostCalendarDefaultSize(HWND reference, LONG x, LONG y, LONG cx, LONG cy);
// Mode 1 normal (owned by the client window), 0 desktop (no owner).
void SetCalendarOwnerMode(int mode);
// Its placements under NormalCalendar and DesktopCalendar.
int SaveCalendarPlacement(HAB hab, HWND mainFrame, const char* app);
int LoadCalendarPlacement(HAB hab, HWND mainFrame, const char* app);
int RestoreCalendarPlacement(HAB hab, HWND mainFrame, const char* app);
int ResetCalendarPlacement(HAB hab, HWND mainFrame, const char* app);
// The calendar's process-wide month (the start of a month) and the format
// word with which it names months.
void SetCalendarState(uint32_t month, uint16_t format);
uint32_t GetCalendarMonth();
void ShowCalendarMonth(uint32_t time);
void ShowCalendarWindow(bool show);
bool IsCalendarShown();
void PostCalendarReveal();
void SetCalendarMovesWithOwner(int flag);
void SetCalendarPlacementMode(HWND client, int mode);
bool CalendarOverlapsWindow(HAB hab, HWND window);
void GetCalendarDefaultSize(HWND client, LONG* cx, LONG* cy);
void SendCalendarDefaultSize(HWND client, LONG x, LONG y, LONG cx, LONG cy);
void CaptureCalendarPlacement(HWND window);
// Around a maximize of the main window: the calendar's normal place is
// captured and kept aside as the main window maximizes, and put back and
// applied as it is restored (also when nothing was kept: the calendar then
// goes to the place it has on record, not the maximized window's).
void KeepCalendarPlacementAside(HWND client);
void PutBackCalendarPlacement(HWND client);
void RefreshCalendarColors();

// --- the note palette -------------------------------------------------------

int CreateNotePalette(HAB hab, HWND client);
HWND NotePaletteFrame();
bool IsNotePaletteShown();
void SendNotePalettePlace();
void PostNotePaletteGeometry(HWND reference, LONG x, LONG y, LONG cx, LONG cy);
// Its placements under NormalNotePalette and DesktopNotePalette.
int SaveNotePalettePlacement(HAB hab, HWND mainFrame, const char* app);
int LoadNotePalettePlacement(HAB hab, HWND mainFrame, const char* app);
int RestoreNotePalettePlacement(HAB hab, HWND mainFrame, const char* app);
int ResetNotePalettePlacement(HAB hab, HWND mainFrame, const char* app);
void ShowNotePalette(bool show);
void SetNotePaletteAnchor(HWND client, LONG x, LONG y);
void PostNotePalettePlace();
void PostNotePaletteSchemeChange();
void CaptureNotePalettePlacement(int flag);
// The same for the note palette.
void KeepNotePalettePlacementAside();
void PutBackNotePalettePlacement();
void RefreshNotePaletteColors();

// --- the panes of the main window -------------------------------------------

HWND CreateClientPromptWindow(HAB hab, HWND client);
HWND CreateWidgetWindow(HAB hab, HWND client);
HWND CreateIconBar(HAB hab, HWND client);
HWND CreateClientTimeWindow(HAB hab, HWND client);
void PostClientPromptGeometry(HWND client, LONG x, LONG y, LONG cx, LONG cy);
void PostWidgetGeometry(HWND client, LONG x, LONG y, LONG cx, LONG cy);
void PostIconBarGeometry(HWND client, LONG x, LONG y, LONG cx, LONG cy);
void PostClientTimeGeometry(HWND client, LONG x, LONG y, LONG cx, LONG cy);
void ShowClientPromptWindow(bool show);
void ShowWidgetWindow(bool show);
void PostIconBarVisible(bool visible);
void ShowWidgetButtons(bool show);
void RefreshClientTimeColors();
void RefreshClientPromptColors();
void RefreshWidgetColors();
void RefreshIconBarColors();
// Shows on the prompt line the hint of a control or command id.
void PostPromptHint(ULONG id, ULONG hintType);
// The hint of control or command `id` in a dialog for notes of `type` (2
// appointment, 3 meeting, 4 phone call, 5 program, 7 to do, other values
// notes in general; 2051 for export). Empty when there is none (the
// miss is logged). The text lives in a buffer that the next call
// overwrites (window thread).
const char* GetControlHintText(uint32_t id, int type);
// The pointer resource of a note type's icon (the note palette's cells,
// the reminder pop-up's banner).
ULONG NoteTypePointerId(uint16_t type);
// Shows a text on the prompt line until the next hint or text. The text is
// copied (at most 255 characters) before this returns.
void PostPromptText(const char* text);
// The text the prompt line shows.
std::string QueryPromptText();
void PostClientPromptPlace(HWND client);
void PostWidgetPlace(HWND client);
// Labels the arrow and mark buttons among the window's children (ids 71 to
// 92, 107 to 109) with their code page 437 glyphs.
int SetGlyphLabels(HWND window);
// The ten substitution texts ("%0" to "%9"); -1 for an index outside 0..9.
int SetSubstitutionText(int index, const std::string& text);
std::string GetSubstitutionText(int index);
// The window option word (0x1000 desktop clock hidden, 0x2000 note palette
// hidden, 0x4000 calendar hidden; 1, 2, 4, 8 the views that ask nothing).
uint16_t GetWindowOptions();
void SetWindowOptions(uint16_t options);
// The icon bar option word: 0x4000 not available; position bits 0x1E00
// (exactly one of top, bottom 0x400, left 0x800, right).
inline constexpr uint32_t kIconBarNotAvailable = 0x4000;
inline constexpr uint32_t kIconBarSideBits = 0x1E00;
inline constexpr uint32_t kIconBarTopSide = 0x0200;
inline constexpr uint32_t kIconBarRightSide = 0x1000;
uint32_t GetIconBarOptions();
void SetIconBarOptions(uint32_t options);
void GetIconCellSize(HWND window, LONG* cx, LONG* cy);
HWND IconBarWindow();
void PostIconBarPlace(HWND client);
// Sets a slot (negative: the slot of the button a drag or menu announced
// last; icon 0: the catalogue's icon of the command) in the table and on
// the bar.
int SetIconBarSlot(int slot, uint16_t flags, uint16_t command, uint16_t icon);
void PushIconBarSlots();
// The slot of the button whose popup menu was opened last.
int QueryIconBarClickedSlot(int* slot);
// Direction 1 makes room at the slot (refused with -1 in a full bar), -1
// removes it (the last button becomes blank).
int ShiftIconBarSlots(int slot, int direction);
int CaptureIconBarPresParam(HWND button, int area, int role, ULONG ppId, int* stored);
// The bar's slots and colours in the private profile (IconBarFlags,
// IconBarCommands, IconBarColors).
int SaveIconBarSlots(HAB hab, const char* app);
int LoadIconBarSlots(HAB hab, const char* app);
int SaveIconBarColors(HAB hab, const char* app);
int LoadIconBarColors(HAB hab, const char* app);
int ResetIconBarColors(HAB hab, const char* app);
// "Choose Icon": the command and flags in and out; 0 (also when cancelled).
int RunChooseIconDialog(HWND owner, ClientState* state, int32_t* command, int32_t* flags);
int InsertIconBarCommand(HWND client, ClientState* state, int slot);
int ChangeIconBarCommand(HWND client, ClientState* state, int slot);
int RemoveIconBarCommand(HWND client, ClientState* state, int slot);
int RunIconBarOptions(HWND client, ClientState* state);

// --- the desktop clock and the time display ----------------------------------

// The desktop clock: a title-bar frame (1041) whose title is the time. A
// show request while window option 0x1000 is set hides it.
int CreateDesktopTimeWindow(HAB hab, HWND client);
void ShowDesktopTimeWindow(bool show);
void SetDesktopTimeOwned(HWND client, bool owned);
void PostDesktopTimeText(MPARAM text1, MPARAM text2);
HWND DesktopTimeFrame();
// Its placement under the key DesktopTime of the application `app` of the
// private profile: a clock in its default corner is not stored.
int SaveDesktopTimePlacement(HAB hab, HWND mainFrame, const char* app);
int ReadDesktopTimePlacement(HAB hab, HWND mainFrame, const char* app);
int RestoreDesktopTimePlacement(HAB hab, HWND mainFrame, const char* app);
int ResetDesktopTimePlacement(HAB hab, HWND mainFrame, const char* app);

// The time line (child 1021 of the client window).
void PostClientTimeText(MPARAM text1, MPARAM text2);
void PostClientTimePlace(HWND client);
void ShowClientTimeWindow(bool show);
// The text the time line last painted.
std::string QueryClientTimeText();

// The time display thread. It posts UM_TIMETEXT (mp1 the long text, mp2
// the short one, both in buffers of the display) to the window given here
// (none: the main window's client window) after each pass. Suspending pauses it between passes
// (cooperatively); resuming and waking make it show the time at once.
void SetTimeDisplayWindow(HWND client);
int StartTimeDisplayThread();
void StopTimeDisplayThread();
void WakeTimeDisplay();
void SuspendTimeDisplay();
void ResumeTimeDisplay();
// Unit 1 keeps the unit.
void SetTimeDisplayFormat(uint8_t unit, uint16_t format);
// Reminders are held until `holdUntil`: the texts say so until then.
void SetTimeDisplaySnooze(uint32_t holdUntil, uint8_t unit, uint16_t format);

// --- the time ruler ------------------------------------------------------------

// A thin control (class "OLM.TimeRule", control id 55 in the dialog
// templates) showing a time-of-day scale: a tick every 15 minutes, an hour
// label every two hours. Dragging with mouse button 1 picks a time or a
// span; on release the ruler posts UM_TIMERULEPICK (mp1 start, mp2 end,
// seconds after midnight within its range, start not after end) to its
// owner. It shows a marked span as an inverted band.
//
// Every operation below takes the holding window (a dialog or parent) and
// the ruler's control id (negative: 55), does nothing when no such control
// exists, and answers 0 unless said otherwise.

// Registers the class (the client window does this when it is created).
int RegisterTimeRuleClass();
// Makes a ruler (id 2056) as child and owned window of the parent, at the
// bottom of the z-order, and asks it to place itself.
HWND CreateTimeRule(HAB hab, HWND parent);
// Range (seconds after midnight, normally the office hours of the context),
// the owner's date and time format word, the colour area (0 or less: keep
// the default) and the step to which picked times snap; lays the scale out
// again and repaints.
int SetupTimeRule(HWND window, LONG id, uint32_t rangeStart, uint32_t rangeEnd, uint16_t formatWord, int colorArea,
                  uint16_t step);
// Posts the ruler its placement from the stored layout (a negative size
// takes the rest of the parent).
int PlaceTimeRule(HWND parent, LONG id);
int SetTimeRuleGeometry(HWND parent, LONG id, LONG x, LONG y, LONG cx, LONG cy);
// The result of the show call.
int ShowTimeRule(HWND parent, LONG id, bool show);
// Which times of a note are marked (0x01 start, 0x02 end, 0x04 alarm, 0x08
// defer, 0x40 spareA, 0x80 spareB); a drag picks a span only when a start
// kind (0x01, 0x40) and an end kind (0x02, 0x80) are both set. Default 3.
int SetTimeRuleMode(HWND window, LONG id, uint16_t markFlags);
// Marks a span: start and end are seconds after midnight or full times
// (reduced to their time of day); -1 keeps the stored value; both -1
// remove the mark.
int SetTimeRuleMarks(HWND window, LONG id, uint32_t start, uint32_t end);
// Marks the times of the note that the ruler's mark flags name (none: the
// mark is removed).
void SetTimeRuleMarksFromNote(HWND dialog, LONG rulerId, const NoteRecord* note);

// --- drag and drop, clipboard ------------------------------------------------------

// The drag conversation of a window that takes part in drag and drop (see
// drag_and_drop.h: IsDragLayerMessage names the messages it takes).
MRESULT HandleDragMessage(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2);
// A text file dropped from another program becomes a note. Its name is
// posted to the client window as UM_REPORTERRESUME with mp2's low word 1
// and its high word one of these: the source's own file, which is left as
// it is, or a copy the source rendered for the drop, which the client
// removes once it has read it.
inline constexpr USHORT kDroppedFileOfSource = 1;
inline constexpr USHORT kDroppedFileRendered = 2;
// Makes the note of a dropped file (removing it when it is a rendered
// copy, whatever the outcome). 0 or -1.
int AddNoteFromDroppedFile(HAB hab, const std::string& fileName, bool renderedCopy);
bool ClipboardHasNote(HAB hab);
int TransferNote(HAB hab, HWND client, int operation, uint32_t* noteId);
// Mode 1 writes the clipboard's text to the file, mode 2 puts the file's
// text on the clipboard.
int TransferTextFile(HAB hab, HWND window, int mode, const std::string& fileName);

// --- the view openers --------------------------------------------------------------

// Makes `spec` of `kind` the current summary when it differs from it (or
// when forced): a change is another kind, granularity, status, specialFlags
// or start, or another end for a free period (kind 1); the type filter and
// the texts are no change. With `openChooser` the Choose Note dialog then
// runs over the owner on the view that was current before (unless it is
// open already, or the desktop options want no summary dialog while the
// main window is not minimised); its Cancel puts that view back and reports
// no change. *changed (may be null): 1 when a new view was requested and
// kept. 0, or the error of RequestSummary (logged, the view stays).
int ApplySummarySpec(HWND owner, const SummaryRequest& spec, SummaryKind kind, bool openChooser, bool force,
                     ClientState* state, int* changed);

// Choose Note (2200) on the current summary, unless it is open already.
int OpenChooseNote(HWND client, ClientState* state);
bool IsChooseNoteOpen();
// Looks up note `noteId` (0: every note of the current summary in turn) and
// acts on it by the record's entryMode: 0 or 2 revise, 4 browse, 5 memo
// (in the note entry dialog), 7 change a series (the dialog once, the
// change applied to every other note), 9 mark done or undone (no dialog).
// *found is 1 when a note was stored. 0, or the error of the failed fetch
// or of the last failed store.
int LookUpNote(HWND client, uint32_t noteId, int* found, ClientState* state);
// Erases a note (kept for undo first); 0 or the error of the request.
int EraseNote(uint32_t noteId, ClientState* state);
// A new note in the note entry dialog: with `useView` its start, unit and
// type from the current view, then from `unit`, `start` (below 86400 a time
// of day on the view's start), `end` and `type` where given (not 0; type 9
// asks for the type).
int AddNoteFromView(HWND client, ClientState* state, int useView, int unit, uint32_t start, uint32_t end, int type);
// A schedule of the record's viewUnit (0 a free period; 6, 7, 8 day, week,
// month; 2 the floating notes) from start to end (0, 0: the current
// view's), confirmed with the View dialog unless `mode` has 0x0002; mode
// 0x0001 asks only the preferences, 0x0020 sends the view even unchanged,
// 0x0100 runs no Choose Note dialog after it.
int OpenSchedule(HWND client, ClientState* state, int mode, uint32_t start, uint32_t end);
// Steps the shown schedule (nothing for other views) by `steps` periods;
// 0 goes back to the period of now.
int StepSchedulePeriod(HWND client, int steps, ClientState* state);
int OpenOverdueList(HWND client, ClientState* state, int status, int kind);
int ChooseViewedNoteType(HWND client, ClientState* state, int flag);
// The to-do list and the floating notes with their filter dialogs (mode
// 0x0001 the preferences only, 0x0002 no dialog).
int OpenToDoListView(HWND client, ClientState* state, int mode);
int OpenFloatingNotes(HWND client, ClientState* state, int mode);
// Find (flags 0x0001 asks with the Find Text dialog, which may change the
// text) and Find next in the list in view; `text` is the client's search
// text, which the dialog's text replaces.
int FindNoteText(HWND client, ClientState* state, std::string* text, uint32_t flags);
// Search option bits (the flags of UM_FINDTEXT, FindNoteText and
// UM_SUMMARYFIND): ask with the Find Text dialog, start at the selected row
// (a search typed into a list), the row begins with the text, case counts.
inline constexpr uint32_t kFindAsk = 0x0001;
inline constexpr uint32_t kFindFromSelected = 0x0002;
inline constexpr uint32_t kFindBeginsWith = 0x0040;
inline constexpr uint32_t kFindCaseSensitive = 0x0080;
// The kept find options (begins with, case sensitive) that Find next, the
// next Find Text dialog and the list chooser's finds start from.
void SetFindTextFlags(uint16_t flags);
uint16_t GetFindTextFlags();
// Runs the Lookup Note (2400) or Lookup Phone Book (2401) dialog, the Choose
// Month dialog (2602) and the workspace dialog (2605) on the record. A
// lookup confirmed with OK becomes the current summary (kind 4).
int RunLookupDialog(HWND client, ClientState* state, ULONG dialogId);
int RunChooseMonthDialog(HWND client, ClientState* state);
int RunWorkspaceDialog(HWND client, ClientState* state);
// Marks Choose Note open (1) or not (0): around a start-up command the
// view it opens shows no Choose Note dialog.
void SetChooseNoteState(int state);

}  // namespace olm

#endif  // CLIENT_VIEWS_CLIENT_VIEWS_H_
