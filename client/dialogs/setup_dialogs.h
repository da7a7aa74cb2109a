// The setup dialogs: the settings of the shared context record that the
// user edits, and the product information and import and export options.
//
//   2603 Note Options               2701 Setup Chime Tones
//   2700 Time and Date Analysis     2600 Choose Display Format Options
//   2702 Setup Desktop Options      2703 Setup Dialer (Modem) Options
//   2706 Setup Printer Options      2705 Setup Scriban Options
//   2708 Setup Time and Date        2900 Product Information
//   2000, 2001 Import Text, Export Text
//
// Each context dialog has a fill routine (controls from a record), a read
// routine (controls into a record, in a field-check mode; a failing field
// gives a nonzero *error and the record may be partly written, so callers
// read into a copy) and, where controls depend on others, an enabling
// routine. OK commits the record (setup_dialog_support.h); Cancel leaves
// everything as it was. The procedures take the ClientState record as
// their creation parameter. Window thread only.
#ifndef CLIENT_DIALOGS_SETUP_DIALOGS_H_
#define CLIENT_DIALOGS_SETUP_DIALOGS_H_

#include <cstdint>
#include <string>

#include "foundation/context_record.h"
#include "foundation/import_export_options.h"
#include "foundation/note_record.h"
#include "platform/gui/pm.h"

namespace olm {

// --- Note Options (2603) ---
MRESULT NoteOptionsDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
void FillNoteOptions(HWND dialog, const ContextRecord& context);
void ReadNoteOptions(HWND dialog, int mode, ContextRecord* context, int* error);
void EnableNoteOptionsControls(HWND dialog);
// The "Most recent automatic erase" text of the record.
std::string AutomaticEraseText(const ContextRecord& context);

// --- Setup Chime Tones (2701) ---
MRESULT ChimeTonesDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
// A repeat interval outside 1..60 becomes 5 in the record.
void FillChimeTones(HWND dialog, ContextRecord* context);
void ReadChimeTones(HWND dialog, int mode, ContextRecord* context, int* error);
void EnableChimeToneControls(HWND dialog);

// --- Setup Time and Date Analysis Options (2700) ---
MRESULT AnalysisOptionsDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
void FillAnalysisOptions(HWND dialog, const ContextRecord& context);
void ReadAnalysisOptions(HWND dialog, int mode, ContextRecord* context, int* error);

// --- Choose Display Format Options (2600) ---
MRESULT DisplayFormatDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
// The office hours go through `note` (start and end as times of day).
void FillDisplayFormat(HWND dialog, const ContextRecord& context, NoteRecord* note);
void ReadDisplayFormat(HWND dialog, int mode, ContextRecord* context, NoteRecord* note, int* error);

// --- Setup Desktop Options (2702) ---
MRESULT DesktopOptionsDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
void FillDesktopOptions(HWND dialog, const ContextRecord& context);
void ReadDesktopOptions(HWND dialog, int mode, ContextRecord* context, int* error);
// The window option word after the desktop clock bits went from `before`
// to `after` (bit 0x1000: the desktop clock kept hidden).
uint32_t DesktopClockWindowOptions(uint32_t options, uint16_t before, uint16_t after);

// --- Setup Dialer (Modem) Options (2703) ---
MRESULT DialerOptionsDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
void FillDialerOptions(HWND dialog, const ContextRecord& context);
void ReadDialerOptions(HWND dialog, int mode, ContextRecord* context, int* error);
void EnableDialerControls(HWND dialog);

// --- Setup Printer Options (2706) ---
MRESULT PrinterOptionsDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
void FillPrinterOptions(HWND dialog, const ContextRecord& context);
void ReadPrinterOptions(HWND dialog, int mode, ContextRecord* context, int* error);
void EnablePrinterControls(HWND dialog);

// --- Setup Scriban Options (2705) ---
MRESULT MemoEditorOptionsDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
// The user profile's ScribanName (empty when absent).
std::string ReadMemoEditorProfileName();
// A choice of 0 becomes 3 (and the record's name empty) in the record.
void FillMemoEditorOptions(HWND dialog, ContextRecord* context, const std::string& profileName);
// A name of 22 characters or more goes to *profileName and the record's
// name is emptied; a shorter one goes to the record and *profileName is
// emptied. Another program without a name: *error -214.
void ReadMemoEditorOptions(HWND dialog, int mode, ContextRecord* context, std::string* profileName, int* error);
void EnableMemoEditorControls(HWND dialog);

// --- Setup Time and Date (2708) ---
MRESULT SetTimeAndDateDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
void LimitSetTimeField(HWND dialog);
// Without the right to set the clock the field is disabled and the dialog
// says why.
void FillSetTimeAndDate(HWND dialog, bool maySetClock);
// The new time into the note's start (0 for an empty field); the error.
int ReadSetTimeAndDate(HWND dialog, int mode, NoteRecord* note);

// --- Product Information (2900) ---
MRESULT ProductInfoDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
// The string of control 913 for a display code page.
int32_t ProductNoticeStringId(int codePage);

// --- Import Text (2000) and Export Text (2001) ---
// Words of the options record.
inline constexpr int kImportExportPlace = 2, kImportExportDirection = 4, kImportExportStyle = 5;
inline constexpr int kImportExportWithMemos = 6, kImportExportRevise = 7;
inline constexpr uint16_t kPlaceClipboard = 2, kPlaceFile = 3;
inline constexpr uint16_t kDirectionExport = 3, kDirectionImport = 4;
inline constexpr uint16_t kStyleDetailed = 1, kStyleSummary = 2, kStyleCsv = 3;

MRESULT ImportExportDialogProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
// The client's options, set to their defaults when first asked for.
ImportExportOptions& ClientImportExportOptions();
void FillImportExportTitles(HWND dialog, const ImportExportOptions& options);
void FillImportExport(HWND dialog, const ImportExportOptions& options);
void EnableImportExportControls(HWND dialog, const ImportExportOptions& options);
void ReadImportExport(HWND dialog, int mode, ImportExportOptions* options, int* error);
// The file name the options start with: "NOTES.TXT" in the directory.
std::string DefaultImportExportFile(const std::string& directory);

// The time display format word that goes with a date format word.
inline uint16_t TimeDisplayFormatFor(uint16_t dateFormat) {
  return static_cast<uint16_t>(dateFormat | 0x0060);
}

}  // namespace olm

#endif  // CLIENT_DIALOGS_SETUP_DIALOGS_H_
