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

// The time display format word that goes with a date format word.
inline uint16_t TimeDisplayFormatFor(uint16_t dateFormat) {
  return static_cast<uint16_t>(dateFormat | 0x0060);
}

}  // namespace olm

#endif  // CLIENT_DIALOGS_SETUP_DIALOGS_H_
