// The print dialogs: "Print" (2500), "Print Period" (2501, with the end date
// and the to-do filter), "Print Floating Notes" (2505, with its own filter)
// and "Print Calendar" (2504).
//
// Each runs modally on a ClientState whose editNote and printOptions point
// at the job's view and options, and whose memoItem holds the job's header
// item while a printer object is the destination (empty otherwise). On OK
// the dialog has written the job's view and options and stored the options
// as the user's saved print options; on Cancel the job is left as it was.
// One print dialog at a time; window thread only.
#ifndef CLIENT_DIALOGS_PRINT_DIALOGS_H_
#define CLIENT_DIALOGS_PRINT_DIALOGS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "client/toolkit/client_state.h"
#include "client/toolkit/print_options_profile.h"
#include "foundation/note_record.h"
#include "platform/gui/pm.h"

namespace olm {

inline constexpr ULONG kPrintDialogId = 2500;
inline constexpr ULONG kPrintPeriodDialogId = 2501;
inline constexpr ULONG kPrintCalendarDialogId = 2504;
inline constexpr ULONG kPrintFloatingDialogId = 2505;

// Controls shared by the print dialogs.
inline constexpr ULONG kPrintTitleField = 530;
inline constexpr ULONG kPrintStartField = 533;
inline constexpr ULONG kPrintEndField = 534;
inline constexpr ULONG kPrintMonthField = 535;  // the start field's id for kinds 3, 2, 1
inline constexpr ULONG kPrintWeekField = 536;
inline constexpr ULONG kPrintDayField = 537;
inline constexpr ULONG kPrintEveryField = 540;
inline constexpr ULONG kPrintBlockRadio = 541;
inline constexpr ULONG kPrintDetailedRadio = 542;
inline constexpr ULONG kPrintSummaryRadio = 543;
inline constexpr ULONG kPrintWithMemosCheck = 546;
inline constexpr ULONG kPrintPagePerDayCheck = 547;
inline constexpr ULONG kPrintFileNameField = 550;
inline constexpr ULONG kPrintFileRadio = 551;
inline constexpr ULONG kPrintPrinterRadio = 552;
inline constexpr ULONG kPrintClipboardRadio = 553;
inline constexpr ULONG kPrintLayoutButton = 555;
inline constexpr ULONG kPrintNumberField = 556;
inline constexpr ULONG kPrintJobPropertiesCheck = 558;
inline constexpr ULONG kPrintPrinterLine = 559;
inline constexpr ULONG kPrintFileNameLabel = 565;
inline constexpr ULONG kPrintFromField = 566;
inline constexpr ULONG kPrintUntilField = 567;
inline constexpr ULONG kPrintTitleLabel = 570;
inline constexpr ULONG kPrintStartLabel = 571;
inline constexpr ULONG kPrintEndLabel = 572;
inline constexpr ULONG kPrintNumberLabel = 573;
inline constexpr ULONG kPrintEveryLabel = 574;
inline constexpr ULONG kPrintMinutesLabel = 575;
inline constexpr ULONG kPrintFromLabel = 576;
inline constexpr ULONG kPrintUntilLabel = 577;
inline constexpr ULONG kPrintIncludeButton = 12100;
inline constexpr ULONG kPrintTimeRuler = 55;
// To-do radios: all, only completed, only uncompleted (10520... in 2501,
// 11520... in 2505).
inline constexpr ULONG kPrintToDoRadios = 10520;
inline constexpr ULONG kPrintFloatingRadios = 11520;
// The calendar's own controls.
inline constexpr ULONG kCalendarMonthRadio = 10651;
inline constexpr ULONG kCalendarWeekRadio = 10652;
inline constexpr ULONG kCalendarFiveWeeksRadio = 10653;
inline constexpr ULONG kCalendarSundayToSaturday = 10661;
inline constexpr ULONG kCalendarMondayToFriday = 10662;
inline constexpr ULONG kCalendarMondayToSunday = 10663;
inline constexpr ULONG kCalendarBlankCheck = 10672;

// The field limits of the print dialogs.
inline constexpr size_t kPrintTitleLimit = 78;
inline constexpr size_t kPrintFileNameLimit = 78;
inline constexpr size_t kPrintHeaderLimit = 458;

// The header item of a job (itemId 14): its text, and an item made of one.
std::string PrintHeaderText(const std::vector<uint8_t>& item);
void SetPrintHeaderText(std::vector<uint8_t>* item, const std::string& text);

// The print dialog's parts. The kind is the options' print kind.
void SetupPrintDialog(HWND dialog, int kind, uint16_t destination);
void FillPrintDialog(HWND dialog, const PrintOptionsRecord& options, const NoteRecord& note, int kind,
                     const std::vector<uint8_t>& header);
void EnablePrintOptions(HWND dialog);
// Reads the controls into the options and the note (and the header text
// when there is a header); the first field error, 0 when none. In mode 3
// nothing is stored.
int ReadPrintDialog(HWND dialog, int mode, int kind, PrintOptionsRecord* options, NoteRecord* note,
                    std::vector<uint8_t>* header);
MRESULT PrintDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);

// The calendar dialog's parts.
void EnablePrintCalendarControls(HWND dialog, uint16_t destination);
void FillPrintCalendar(HWND dialog, const PrintOptionsRecord& options, NoteRecord* note,
                       const std::vector<uint8_t>& header);
int ReadPrintCalendar(HWND dialog, int mode, PrintOptionsRecord* options, NoteRecord* note,
                      std::vector<uint8_t>* header);
void EnablePrintFileName(HWND dialog);
MRESULT PrintCalendarDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);

// The period a calendar prints: from the start of the chosen unit (month,
// or the week back to Sunday) through whole units until start + span is
// reached; `period` is 2 week, 3 month, 4 five weeks. Fills start, end (the
// last second), duration and granularity of the note.
void CalendarPeriod(int period, NoteRecord* note);

}  // namespace olm

#endif  // CLIENT_DIALOGS_PRINT_DIALOGS_H_
