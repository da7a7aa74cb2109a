// A client of the memo link for the editor's tests, run as a process of
// its own so that a test can kill it in mid-conversation: it opens the
// link (starting scriban when needed), pokes the text given as its
// argument, writes "ready" into the file named by MEMO_CLIENT_READY and
// then serves its messages until it is killed.
#include <cstdlib>
#include <string>

#include "client/dialogs/memo_link.h"
#include "platform/gui/pm.h"
#include "platform/system/file.h"

namespace {

MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg >= WM_DDE_FIRST && msg <= WM_DDE_FIRST + 9) {
    olm::HandleMemoLinkMessage(hwnd, msg, mp1, mp2);
    return nullptr;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

int main(int argc, char** argv) {
  const HAB hab = WinInitialize(0);
  const HMQ hmq = WinCreateMsgQueue(hab, 50);
  WinRegisterClass(hab, "MemoLinkClient", ClientProc, 0, 0);
  const HWND window = WinCreateWindow(HWND_DESKTOP, "MemoLinkClient", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr,
                                      nullptr);
  olm::MemoEditorChoice choice;
  int rc = olm::OpenMemoLinkStarting(window, choice);
  if (rc == 0) rc = olm::SendMemoToEditor(window, argc > 1 ? argv[1] : "");
  if (const char* ready = std::getenv("MEMO_CLIENT_READY")) {
    // The test waits for the file to be there: it appears whole.
    const std::string word = rc == 0 ? "ready\n" : "failed " + std::to_string(rc) + "\n";
    sys::ReplaceFileAtomically(ready, word.data(), word.size());
  }
  QMSG qmsg;
  while (WinGetMsg(hab, &qmsg, 0, 0, 0)) WinDispatchMsg(hab, &qmsg);
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  return rc;
}
