/*
 * Shows the client's message boxes and turns the button pressed into a result code. Each box rings
 * its tune if it has one, settles its text, and then goes through ShowBox, which adds the shared
 * title, the modality and the Help button. Tunes, title and the confirmation switch live in one
 * settings object that the setters change and later boxes read, without a lock.
 */
#include "client/toolkit/message_boxes.h"

#include <string>

#include "client/toolkit/string_loading.h"
#include "client/toolkit/tune_hook.h"

namespace olm {
namespace {

struct BoxSettings {
  std::string errorTune = kDefaultErrorTune;
  std::string warningTune = kDefaultWarningTune;
  std::string title = kDefaultMessageTitle;
  bool confirm = true;
};

// Built on first use, so a call made during static initialisation still finds the defaults.
BoxSettings& Settings() {
  static BoxSettings settings;
  return settings;
}

void RingTune(const std::string& tune) {
  if (WinQuerySysValue(HWND_DESKTOP, SV_ALARM) != 0) SubmitTune(tune.c_str(), 0);
}

// The box's text: the caller's, or the string of the message id.
std::string BoxText(HAB hab, int32_t messageId, const char* text) {
  // Without an anchor block no string can be loaded, so a null text then gives an empty box.
  if (hab != 0 && (text == nullptr || text[0] == '\0')) return LoadStringById(hab, messageId);
  return text != nullptr ? text : "";
}

ULONG ShowBox(HWND owner, uint32_t flags, int32_t messageId, const std::string& text, ULONG style) {
  style |= MB_APPLMODAL | MB_MOVEABLE;
  // Id 0 means the text has no message behind it, hence no panel for a Help button to open.
  if (messageId != 0 && !(flags & kBoxNoHelp)) style |= MB_HELP;
  // Window ids are 16 bits: a negative message id keeps its low word.
  const ULONG id = static_cast<ULONG>(messageId) & 0xFFFFu;
  // Returns only once the box is answered. Message -673 is shown with window id 64863, that is
  // 65536 - 673.
  return WinMessageBox(HWND_DESKTOP, owner, text.c_str(), Settings().title.c_str(), id, style);
}

}  // namespace

int AskQuestion(HAB hab, HWND owner, uint32_t flags, int32_t messageId, const char* text) {
  // With automatic confirmation this returns before the tune and the string lookup, so nothing is
  // heard or seen.
  if (!Settings().confirm && !(flags & kBoxAlwaysAsk)) return kAnswerYes;
  RingTune(Settings().warningTune);
  const std::string body = BoxText(hab, messageId, text);
  const ULONG buttons = (flags & kBoxWithCancel) ? MB_YESNOCANCEL : MB_YESNO;
  const ULONG answer = ShowBox(owner, flags, messageId, body, buttons | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
  if (answer == MBID_OK || answer == MBID_YES || answer == MBID_ENTER) return kAnswerYes;
  // Cancel counts only when the caller asked for that button; otherwise it falls through to No,
  // the answer that does nothing.
  if (answer == MBID_CANCEL && (flags & kBoxWithCancel)) return kAnswerCancel;
  return kAnswerNo;
}

int ShowErrorMessage(HAB hab, HWND owner, uint32_t flags, int32_t messageId, const char* text) {
  // Submitted before the box, because ShowBox does not return until the person has answered.
  RingTune(Settings().errorTune);
  ShowBox(owner, flags, messageId, BoxText(hab, messageId, text), MB_CANCEL | MB_ICONHAND);
  return kAnswerCancel;
}

int ShowInfoMessage(HAB hab, HWND owner, uint32_t flags, int32_t messageId, const char* text) {
  ShowBox(owner, flags, messageId, BoxText(hab, messageId, text), MB_OK | MB_INFORMATION);
  return kAnswerOk;
}

int ShowWarningMessage(HAB hab, HWND owner, uint32_t flags, int32_t messageId, const char* text) {
  RingTune(Settings().warningTune);
  ShowBox(owner, flags, messageId, BoxText(hab, messageId, text), MB_OK | MB_WARNING);
  return kAnswerOk;
}

int BeepAlarm() {
  WinAlarm(HWND_DESKTOP, WA_WARNING);
  return kAnswerCancel;
}

int PlayWarningTune() {
  RingTune(Settings().warningTune);
  return kAnswerCancel;
}

int SetErrorTune(const char* tune) {
  // A std::string must not be assigned a null pointer, so null is replaced by the default first.
  Settings().errorTune = tune != nullptr ? tune : kDefaultErrorTune;
  return 0;
}

int SetWarningTune(const char* tune) {
  Settings().warningTune = tune != nullptr ? tune : kDefaultWarningTune;
  return 0;
}

int SetMessageTitle(const char* title) {
  Settings().title = title != nullptr ? title : kDefaultMessageTitle;
  return 0;
}

int SetConfirmEnabled(int enabled) {
  Settings().confirm = enabled != 0;
  return 0;
}

}  // namespace olm
