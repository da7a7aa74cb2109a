/*
 * Moves a defer time between a dialog's field and a note. For a preset, StepUntilField reads the
 * field, steps the time and stores it in the note; showing it takes a separate call to
 * ShowUntilField.
 */
#include "client/dialogs/reminder_time_field.h"

#include <string>

#include "client/dialogs/note_dialog_frame.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/field_checks.h"
#include "platform/system/clock.h"

namespace olm {
namespace {

constexpr size_t kUntilTextChars = 81;
constexpr uint16_t kShowSeconds = 0x0002;

}  // namespace

uint16_t UntilFieldFormat() { return ClientContext().dateFormat | kShowSeconds; }

bool ReadUntilField(HWND dialog, ULONG id, NoteRecord* note, int mode) {
  const HWND field = WinWindowFromID(dialog, id);
  std::string text = FieldWindowText(field);
  if (text.size() > kUntilTextChars) text.resize(kUntilTextChars);
  int error = 0;
  CheckDeferField(dialog, field, text, id, mode, note, &error);
  return error != 0;
}

void ShowUntilField(HWND dialog, ULONG id, int unit, uint32_t time) {
  ShowTimeInField(WinWindowFromID(dialog, id), unit, time, UntilFieldFormat());
}

void StepUntilField(HWND dialog, ULONG id, NoteRecord* note, const TimePreset& preset) {
  // The field is read into a copy, so a failed check cannot alter the note; only deferTime is
  // written back. A zero there makes the step start from the current minute.
  NoteRecord read = *note;
  if (ReadUntilField(dialog, id, &read, kCheckQuietly)) read.deferTime = 0;  // a wrong text: nothing shown
  note->deferTime = StepPresetTime(preset, read.deferTime, static_cast<uint32_t>(sys::Now()));
}

void SetUpDeferRuler(HWND dialog, const NoteRecord* note) { SetUpNoteTimeRuler(dialog, note, kRulerMarksDefer); }

}  // namespace olm
