// Questions, error messages and notices of the client.
//
// The boxes share one title, take their text from the string table by
// message id when no text is given (client/toolkit/string_loading.h), ring
// the user's warning tune (questions) or error tune (errors) before they
// show while the system's alarm is on, and answer with the client's result
// codes. The message id is also the box's window id, by which help finds the
// box's panel; a box with id 0 or flag kBoxNoHelp has no Help button. The
// user can switch questions off (automatic confirmation): they then answer
// Yes at once, unless asked with kBoxAlwaysAsk.
//
// Boxes are application-modal, movable, owned by the given window and run
// on the calling thread, which needs a message queue. The settings are set
// by the client's context handling on the window thread.
#ifndef CLIENT_TOOLKIT_MESSAGE_BOXES_H_
#define CLIENT_TOOLKIT_MESSAGE_BOXES_H_

#include <cstdint>

#include "platform/gui/pm.h"

namespace olm {

// Result codes of the client's questions, boxes and dialogs.
inline constexpr int kAnswerOk = 11;
inline constexpr int kAnswerCancel = 12;
inline constexpr int kAnswerYes = 21;
inline constexpr int kAnswerNo = 22;

// Flags of the three boxes.
inline constexpr uint32_t kBoxNoHelp = 0x01;
inline constexpr uint32_t kBoxAlwaysAsk = 0x02;  // questions: even with automatic confirmation
inline constexpr uint32_t kBoxWithCancel = 0x04;  // questions: Yes, No and Cancel

// The initial tunes (the context settings replace them).
inline constexpr const char* kDefaultErrorTune = "T1800<CAB";
inline constexpr const char* kDefaultWarningTune = "T1800<A.A.";
inline constexpr const char* kDefaultMessageTitle = "Zorvel";

// Yes/No (or Yes/No/Cancel) with the exclamation icon, No the default
// button: 21 for Yes (OK and Enter too), 12 for Cancel with kBoxWithCancel,
// 22 for anything else (No, Escape, a box that could not be shown).
int AskQuestion(HAB hab, HWND owner, uint32_t flags, int32_t messageId, const char* text);
// A single Cancel button and the critical icon; 12.
int ShowErrorMessage(HAB hab, HWND owner, uint32_t flags, int32_t messageId, const char* text);
// A single OK button and the information icon, no tune; 11.
int ShowInfoMessage(HAB hab, HWND owner, uint32_t flags, int32_t messageId, const char* text);
// A single OK button and the warning icon, with the warning tune: something
// the person asked for did not happen; 11.
int ShowWarningMessage(HAB hab, HWND owner, uint32_t flags, int32_t messageId, const char* text);

// The system's warning alarm; 12.
int BeepAlarm();
// Queues the warning tune while the system's alarm is on, as the boxes
// do; 12.
int PlayWarningTune();

// Null restores the initial tune or title. Each returns 0.
int SetErrorTune(const char* tune);
int SetWarningTune(const char* tune);
int SetMessageTitle(const char* title);
// 0 when the user chose automatic confirmation. Returns 0.
int SetConfirmEnabled(int enabled);

}  // namespace olm

#endif  // CLIENT_TOOLKIT_MESSAGE_BOXES_H_
