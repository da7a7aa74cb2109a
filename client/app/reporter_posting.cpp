/*
 * Takes one posted note through sound, pop-up and action, and sends the outcome back to the
 * service. HandlePostedNote first settles the cases that need no window, then plays the sound and
 * either acts on the note at once or runs ShowReminderDialogs. The steps share the ClientState:
 * note is the reminder in hand, reminderResult the request sent as the answer, reminderStyle the
 * pop-up wanted next, and memoItem an item to send along. RegisterReminderServices hands the
 * action and sound functions to the reminder dialogs, so a pop-up can call them itself.
 */
#include "client/app/reporter_posting.h"

#include <chrono>
#include <sstream>
#include <thread>
#include <vector>

#include "client/app/client_context.h"
#include "client/dialogs/client_dialogs.h"
#include "client/toolkit/message_boxes.h"
#include "client/toolkit/note_returns.h"
#include "client/toolkit/visual_alarm.h"
#include "client/views/client_views.h"
#include "foundation/context_record.h"
#include "foundation/diagnostic_log.h"
#include "foundation/field_text.h"
#include "foundation/item_record.h"
#include "foundation/note_requests.h"
#include "foundation/service_buffer.h"
#include "foundation/service_buffer_header.h"
#include "foundation/service_connection.h"
#include "foundation/spawn_by_role.h"
#include "foundation/transport.h"
#include "platform/system/clock.h"

namespace olm {

namespace {

constexpr uint32_t kOwnerIdWithItems = static_cast<uint32_t>(-3);
constexpr uint16_t kSpecialClearDeferOnce = 0x0004;
constexpr uint16_t kPrivacyNoAction = 0x0010;
// Pause in milliseconds between queueing the sound and going on; 0 or less skips it.
int g_settleMs = 200;


// Sets shown on success and never clears it, so one pop-up that opened counts for the whole loop.
// If the dialog cannot be opened, shown stays as it was and ShowReminderDialogs may run the note's
// action itself.
void ShowOne(HWND owner, ULONG dialogId, ClientState* state, bool* shown) {
  const ULONG result = RunReminderDialog(owner, dialogId, state);
  if (result == DID_ERROR) {
    LogMessage("Reminder dialog not available: %d", static_cast<int32_t>(dialogId));
  } else {
    *shown = true;
  }
}

}  // namespace

// Returns 0 when the note is left for the next service, otherwise the result of sending the
// answer. The note is a reference into the state, so what the dialogs change in it goes out with
// the answer.
int HandlePostedNote(HWND owner, ClientState* state) {
  NoteRecord& note = state->note;
  LogWithUnsigned("About to post note: %ld", note.controlNumber);
  // A note posted by a service that has ended since (it was stopped or
  // killed with more notes on their way here) has nobody to take an answer:
  // it stays due at the keeper, and the next service posts it again.
  if (ServiceHasEnded()) {
    LogWithUnsigned("Service ended: note left for the next one: %ld", note.controlNumber);
    return 0;
  }
  // The flag works once: the deferral is wiped and the flag removed together, before the note can
  // be sent back.
  if (note.specialFlags & kSpecialClearDeferOnce) {
    note.deferTime = 0;
    note.specialFlags &= static_cast<uint16_t>(~kSpecialClearDeferOnce);
  }
  const uint32_t now = static_cast<uint32_t>(sys::Now());
  const uint32_t holdUntil = ClientContext().holdUntil;
  // Both times must lie before the end of the hold. With a hold until 1000, a note for 950
  // arriving at 900 is cancelled; one for 1000, or one arriving at 1000, goes on. A hold of 0
  // stops nothing, as the times are unsigned.
  if (note.postingTime < holdUntil && now < holdUntil) {
    state->reminderResult = static_cast<uint8_t>(kCancelPostNote);
    const int rc = SendNotes(kCancelPostNote, 1, &note);
    if (rc != 0) LogMessage("CancelPostNote error: %d", rc);
    return rc;
  }
  // Close is the answer unless a later step replaces it, so a note without a pop-up is closed.
  state->reminderResult = static_cast<uint8_t>(kCloseNote);
  if (note.postType == kPostNever) {
    LogWithUnsigned("Attempt to post NonPost note; CN: %ld", note.controlNumber);
    const int rc = SendNotes(kCloseNote, 1, &note);
    if (rc != 0) LogMessage("PostNote result forward error: %d", rc);
    return rc;
  }
  PlayReminderSound(note);
  if (g_settleMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(g_settleMs));
  if (note.postType == kPostChimeOnly || note.postType == kPostNone) {
    ActOnPostedNote(owner, note, state);
  } else {
    const bool wakeDisplay = note.postType == 0 || note.postType == kPostDetailed;
    if (wakeDisplay) ResumeTimeDisplay();
    ShowReminderDialogs(owner, state);
    if (wakeDisplay) SuspendTimeDisplay();
  }
  // The service ended while the reminder was on screen: its windows were
  // ended with it (notice_windows.h), and whatever they hold is answered
  // to nobody.
  if (ServiceHasEnded()) {
    LogWithUnsigned("Service ended during reminder: note left for the next one: %ld", note.controlNumber);
    state->reminderResult = static_cast<uint8_t>(kCancelPostNote);
    // Emptied so that the item cannot travel with the answer to a later note.
    state->memoItem.clear();
    return 0;
  }
  int rc;
  // Read only now, because the pop-ups may have replaced the default.
  const RequestId answer = state->reminderResult;
  if (note.ownerId == kOwnerIdWithItems && !state->memoItem.empty()) {
    rc = ForwardNoteAndItems(answer, 1, note, state->memoItem.data(), state->memoItem.size(), nullptr, 0, 0, 9, 0, 0);
    // Dropped whether or not the forward succeeded; a failure is only logged and returned.
    state->memoItem.clear();
  } else {
    rc = SendNotes(answer, 1, &note);
  }
  if (rc != 0) LogMessage("PostNote result forward error: %d", rc);
  return rc;
}

void ShowReminderDialogs(HWND owner, ClientState* state) {
  NoteRecord& note = state->note;
  state->reminderStyle = static_cast<uint8_t>(note.postType);
  bool popupShown = false;
  // Each round shows one style, and a pop-up asks for another by changing reminderStyle. If the
  // summary pop-up sets it to kPostDetailed, the comparison with the saved style fails and dialog
  // 2801 follows; if it is left alone, the loop ends.
  for (;;) {
    WakeTimeDisplay();
    const uint8_t style = state->reminderStyle;
    // A note whose status is 0 or -1 gets the same pop-ups as any other: it
    // is a reminder all the same, and closing it unseen would lose it.
    switch (style) {
      case kPostDetailed:
        ShowOne(owner, 2801, state, &popupShown);
        break;
      case kPostSummary:
        ShowOne(owner, 2800, state, &popupShown);
        break;
      case kPostPrivate:
        FlashVisualAlarm(owner, 3, 1);
        // A flash has no OK button to run the action, so this answer, with popupShown still false,
        // lets the check after the loop run it.
        state->reminderResult = static_cast<uint8_t>(kCloseNote);
        break;
      case kPostChimeOnly:
      case kPostNone:
        break;
      default:
        ShowOne(owner, 2801, state, &popupShown);
        break;
    }
    if (state->reminderStyle == style) break;
    if (state->reminderStyle == kPostDetailed) ResumeTimeDisplay();
  }
  // A pop-up runs the note's action from its own OK; otherwise it runs here.
  if (!popupShown && state->reminderResult == kCloseNote) ActOnPostedNote(owner, note, state);
}

// True means only that the note's program could not be started; dialling has no effect on the
// result. Notes posted at their start or after a deferral are acted on, while an alarm posting
// returns false without acting.
bool ActOnPostedNote(HWND owner, const NoteRecord& note, ClientState* state) {
  if (note.status != kStatusStartPosted && note.status != kStatusDeferredPosted) return false;
  if (note.privacy & kPrivacyNoAction) return false;
  if (note.type == kNotePhoneCall) DialPostedNote(owner, note, state);
  if (note.type == kNoteRunProgram) return !RunPostedProgram(owner, note, state);
  return false;
}

void DialPostedNote(HWND owner, const NoteRecord& note, ClientState* state) {
  if (!(ClientContext().flags & kContextDialerAvailable)) return;
  const std::string where(FieldText(note.where));
  if (where.empty()) return;
  // A lone ~ or a text starting with ~~ is not dialled, but ~5 passes, since its second character
  // is not another ~.
  if (where[0] == '~' && (where.size() < 2 || where[1] == '~')) return;
  state->dialResult = 0;
  OpenDialDialog(owner, where, 1, state);
}

bool RunPostedProgram(HWND owner, const NoteRecord& note, ClientState*) {
  // The what text holds the program's parameters, separated by blanks; they
  // are passed as separate arguments, never through a shell.
  std::vector<std::string> arguments;
  // Splits at white space only, with no regard for quotes: a quoted "my file" becomes two
  // arguments that keep their quote marks.
  std::istringstream words{std::string(FieldText(note.what))};
  for (std::string word; words >> word;) arguments.push_back(word);
  int session = 0;
  const int rc = StartSessionWithPathSearch(std::string(FieldText(note.who)), std::string(FieldText(note.where)),
                                            arguments, &session, "");
  if (rc != 0) ShowErrorMessage(GetAnchorBlock(), owner, 0, -804, nullptr);
  return rc == 0;
}

std::string ReminderTune(const NoteRecord& note) {
  const ContextRecord context = ClientContext();
  // Kind 1 chooses by status, 2 plays the note's own tune, 3 to 5 name a fixed chime whatever the
  // status. Other kinds give an empty text, which PlayReminderSound takes as silence.
  switch (note.chimeKind) {
    case 1:
      switch (note.status) {
        case kStatusStartPosted: return std::string(FieldText(context.timeChime));
        case kStatusAlarmPosted: return std::string(FieldText(context.alarmChime));
        case kStatusDeferredPosted: return std::string(FieldText(context.deferChime));
        case -2: return std::string(FieldText(context.warningChime));
        default: return std::string(FieldText(context.errorChime));
      }
    case 2: return std::string(FieldText(note.chimeTone));
    case 3: return std::string(FieldText(context.timeChime));
    case 4: return std::string(FieldText(context.alarmChime));
    case 5: return std::string(FieldText(context.deferChime));
    default: return std::string();
  }
}

void PlayReminderSound(const NoteRecord& note) {
  if (note.postType == kPostPrivate || note.postType == kPostNone) return;
  const std::string tune = ReminderTune(note);
  // The system's alarm setting silences reminders too, even when the note has a tune.
  if (tune.empty() || !WinQuerySysValue(HWND_DESKTOP, SV_ALARM)) return;
  QueueTune(tune, 1);  // waits for a playing tune (bounded by the player)
}


void SetChimeSettleMillisecondsForTesting(int milliseconds) { g_settleMs = milliseconds; }

void RegisterReminderServices() {
  ReminderServices services;
  services.actOnPostedNote = &ActOnPostedNote;
  services.playReminderSound = &PlayReminderSound;
  services.storeContext = &StoreContextRecord;
  services.runNoteEntry = &RunNoteEntryDialog;
  SetReminderServices(services);
}

}  // namespace olm
