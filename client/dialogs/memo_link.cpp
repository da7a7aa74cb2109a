/*
 * Routes memo calls either to a DDE conversation or to an editor session on a file. OpenMemoLink
 * sets g_dde from the user's choice and the later calls branch on it, so a second open with
 * another choice also redirects the close and the pending calls. The context, focus and help calls
 * have a counterpart only on the DDE side; on the session side they return 0 and do nothing.
 */
#include "client/dialogs/memo_link.h"

#include "client/dialogs/memo_conversation.h"
#include "client/dialogs/memo_file.h"
#include "platform/system/file.h"

namespace olm {
namespace {

bool g_dde = true;  // the side the last OpenMemoLink chose
// Outcome of the last message the session side handled; the DDE side keeps its own record.
bool g_sessionCut = false;

}  // namespace

int OpenMemoLinkStarting(HWND window, const MemoEditorChoice& choice) { return OpenMemoLink(window, true, choice); }

int OpenMemoLink(HWND window, bool startAllowed, const MemoEditorChoice& choice) {
  g_dde = UsesMemoEditorProgram(choice);
  if (g_dde) return InitiateMemoConversation(window, startAllowed);
  return OpenMemoSession(window, choice);
}

void CloseMemoLink(HWND window) {
  if (g_dde) {
    TerminateMemoConversation(window);
  } else {
    StopMemoSession(window);
  }
}

bool IsMemoLinkOpen() {
  if (g_dde) return IsMemoConversationOpen();
  // StopMemoSession keeps the file name, so a closed session whose file is still on disk counts as
  // open here.
  return IsMemoSessionOpen() || (!MemoSessionFile().empty() && sys::PathExists(MemoSessionFile()));
}

bool MemoLinkUsesDde() { return g_dde; }

int SendMemoToEditor(HWND window, const char* text) {
  return g_dde ? PokeMemoText(window, text) : EditMemoInSession(window, text);
}

int SendMemoContext(HWND window, const ContextRecord& context) {
  if (!g_dde) return 0;
  uint8_t bytes[kContextRecordSize];
  EncodeContextRecord(context, bytes);
  return PokeMemoContext(window, bytes, sizeof(bytes));
}

int AdviseMemoTextPlain(HWND window, char* buffer, size_t size, ULONG message) {
  return AdviseMemoText(window, buffer, size, false, message);
}

int AdviseMemoText(HWND window, char* buffer, size_t size, bool largerAllowed, ULONG message) {
  return g_dde ? AdviseMemoTextDde(window, buffer, size, largerAllowed, message)
               : AdviseMemoSessionText(window, buffer, size, largerAllowed, message);
}

int AdviseMemoFocus(HWND window, ULONG message) { return g_dde ? AdviseMemoFocusDde(window, message) : 0; }
int AdviseMemoHelp(HWND window, ULONG message) { return g_dde ? AdviseMemoHelpDde(window, message) : 0; }

int RequestMemoText(HWND window) { return g_dde ? RequestMemoTextDde(window) : ReadMemoSessionNow(window); }

int DeleteMemoTempFile(HWND window) { return g_dde ? 0 : DeleteMemoSessionFile(window); }

int HandleMemoLinkMessage(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  if (g_dde) return MemoConversationMessage(window, message, mp1, mp2);
  const int rc = MemoSessionMessage(window, message, mp1, mp2);
  // A message the session side ignores returns 0 and so clears the flag too. Of the read warnings
  // only kMemoFileTextCut sets it; kMemoFileTooBig does not.
  g_sessionCut = rc == kMemoFileTextCut;
  return rc;
}

bool MemoTextWasCut() { return g_dde ? LastMemoTextWasCut() : g_sessionCut; }

}  // namespace olm
