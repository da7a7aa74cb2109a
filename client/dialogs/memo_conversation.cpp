#include "client/dialogs/memo_conversation.h"

#include <charconv>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "client/dialogs/memo_dde_block.h"
#include "foundation/diagnostic_log.h"
#include "foundation/memory.h"
#include "foundation/roles.h"
#include "foundation/spawn_by_role.h"
#include "platform/system/clock.h"

namespace olm {
namespace {

struct Advised {
  HWND window = 0;
  ULONG message = 0;
};

// The one conversation of the client; touched on the window thread only.
struct ConversationState {
  HWND partner = 0;
  bool poked = false;  // "A" was poked in this conversation
  Advised text;
  char* buffer = nullptr;
  size_t bufferSize = 0;
  bool largerAllowed = false;
  Advised focus;
  Advised help;
  bool helpReported = false;
  bool lastCut = false;
  // Editors whose answer to our terminate has not come yet. An answer that
  // came after a new conversation with the same editor began must not end
  // that one, and a new initiate waits for the answers first (until then
  // the editor still counts its old partner and refuses).
  std::vector<HWND> awaitingTerminate;
};
ConversationState g;

void ForgetTextBuffer() {
  g.text = Advised{};
  g.buffer = nullptr;
  g.bufferSize = 0;
  g.largerAllowed = false;
}

// The decimal number at the start of a block's data; 0 when none.
long NumberFromData(const MemoDdeMessage& m) {
  if (!m.data) return 0;
  const char* p = reinterpret_cast<const char*>(m.data);
  const char* end = static_cast<const char*>(std::memchr(p, 0, m.dataLength));
  if (!end) end = p + m.dataLength;
  long value = 0;
  std::from_chars(p, end, value);
  return value;
}

void HandleTextData(const MemoDdeMessage& m) {
  if (!g.buffer || g.bufferSize == 0) return;
  // The data is the text; its last byte is read as the terminating zero.
  std::string text;
  if (m.data && m.dataLength >= 1) {
    const char* p = reinterpret_cast<const char*>(m.data);
    text.assign(p, strnlen(p, m.dataLength - 1));
  }
  const size_t n = text.size() + 1;
  char* place = g.buffer;
  g.lastCut = false;
  if (n > g.bufferSize) {
    if (g.largerAllowed) {
      void* block = nullptr;
      const int rc = AllocateMemory(&block, n, 0);
      if (rc == 0) {
        std::memcpy(block, text.c_str(), n);
        place = static_cast<char*>(block);
      } else {
        LogWithValue("Segment allocation error for extended text: %d", rc);
      }
    }
    if (place == g.buffer) g.lastCut = true;
    text.resize(g.bufferSize - 1);
  }
  std::memcpy(g.buffer, text.c_str(), text.size() + 1);
  const size_t length = place == g.buffer ? text.size() + 1 : n;
  WinPostMsg(g.text.window, g.text.message, MPFROMP(place), MPFROMLONG(static_cast<ULONG>(length)));
}

// How long a new initiate waits for the answers to our terminates.
constexpr int64_t kTerminateAnswerWaitMs = 2000;

bool TakeAwaitedTerminate(HWND from) {
  auto it = std::find(g.awaitingTerminate.begin(), g.awaitingTerminate.end(), from);
  if (it == g.awaitingTerminate.end()) return false;
  g.awaitingTerminate.erase(it);
  return true;
}

void WaitForTerminateAnswers(HWND window) {
  const int64_t deadline = sys::DeadlineAfter(kTerminateAnswerWaitMs);
  const HAB hab = WinQueryAnchorBlock(window);
  while (!g.awaitingTerminate.empty() && sys::MonotonicMilliseconds() < deadline) {
    QMSG qmsg;
    if (WinPeekMsg(hab, &qmsg, window, WM_DDE_TERMINATE, WM_DDE_TERMINATE, PM_REMOVE)) {
      MemoConversationMessage(window, qmsg.msg, qmsg.mp1, qmsg.mp2);
    } else {
      sys::SleepMilliseconds(5);
    }
  }
  // A partner that never answered is gone or busy: its late answer is
  // still recognised.
}

// Ends the conversation. What was advised in it is forgotten: the text
// buffer belongs to the dialog, which may free it as soon as the
// conversation is over.
void EndConversation(HWND window, bool answering) {
  if (g.partner) {
    WinDdePostMsg(g.partner, window, WM_DDE_TERMINATE, nullptr, DDEPM_RETRY);
    if (!answering) g.awaitingTerminate.push_back(g.partner);
    g.partner = 0;
  }
  if (g.help.window && g.helpReported) WinPostMsg(g.help.window, g.help.message, MPVOID, MPVOID);
  g.helpReported = false;
  ForgetTextBuffer();
  g.focus = Advised{};
  g.help = Advised{};
}

}  // namespace

bool IsMemoConversationOpen() { return g.partner != 0; }
HWND MemoConversationPartner() { return g.partner; }
bool LastMemoTextWasCut() { return g.lastCut; }

void ResetMemoConversation() { g = ConversationState{}; }

int InitiateMemoConversationStarting(HWND window) { return InitiateMemoConversation(window, true); }

int InitiateMemoConversation(HWND window, bool startAllowed) {
  if (g.partner) return 0;
  if (!g.awaitingTerminate.empty()) WaitForTerminateAnswers(window);
  // An answering editor's acknowledgement is handled before this returns.
  if (!WinDdeInitiate(window, kMemoDdeApplication, kMemoDdeTopic, nullptr)) return -1;
  int rc;
  if (g.partner) {
    g.poked = false;
    rc = 0;
  } else if (startAllowed) {
    rc = SpawnRole(kRoleMemoEditor);
    if (rc != 0) {
      LogWithValue("Can't open scriban -- spawn error: %d", rc);
      return rc;
    }
    int slept = 0;
    rc = InitiateMemoConversation(window, false);
    while (rc != 0 && slept < kMemoEditorStartWaitMs) {
      sys::SleepMilliseconds(kMemoEditorRetryMs);
      slept += kMemoEditorRetryMs;
      rc = InitiateMemoConversation(window, false);
    }
  } else {
    rc = -2;
  }
  g.helpReported = false;
  return rc;
}

void TerminateMemoConversation(HWND window) { EndConversation(window, false); }

int PokeMemoText(HWND window, const char* text) {
  if (!g.partner) return -1;
  if (g.poked) {
    WinSetActiveWindow(HWND_DESKTOP, g.partner);
    return 0;
  }
  const size_t length = std::strlen(text);
  // The editor would cut a longer text and send the cut text back as the
  // memo: such a memo is not opened there at all.
  if (length > kMemoEditorTextLimit) return kMemoTooLongForEditor;
  const int rc = PostDdeMessage(g.partner, window, WM_DDE_POKE, kMemoItemText, 0, kMemoDdeFormatText, text,
                                length + 1);
  if (rc == 0) g.poked = true;
  return rc;
}

int PokeMemoContext(HWND window, const void* context, size_t size) {
  if (!g.partner) return -1;
  return PostDdeMessage(g.partner, window, WM_DDE_POKE, kMemoItemContext, 0, kMemoDdeFormatText, context, size);
}

int AdviseMemoTextDdePlain(HWND window, char* buffer, size_t size, ULONG message) {
  return AdviseMemoTextDde(window, buffer, size, false, message);
}

int AdviseMemoTextDde(HWND window, char* buffer, size_t size, bool largerAllowed, ULONG message) {
  if (!g.partner) return -1;
  g.text = {window, message};
  g.buffer = buffer;
  g.bufferSize = size;
  g.largerAllowed = largerAllowed;
  const int rc = PostDdeMessage(g.partner, window, WM_DDE_ADVISE, kMemoItemText, 0, kMemoDdeFormatText, nullptr, 0);
  if (rc != 0) ForgetTextBuffer();
  return rc;
}

int AdviseMemoFocusDde(HWND window, ULONG message) {
  if (!g.partner) return -1;
  g.focus = {window, message};
  return PostDdeMessage(g.partner, window, WM_DDE_ADVISE, kMemoItemFocus, 0, kMemoDdeFormatText, nullptr, 0);
}

int AdviseMemoHelpDde(HWND window, ULONG message) {
  if (!g.partner) return -1;
  g.help = {window, message};
  return PostDdeMessage(g.partner, window, WM_DDE_ADVISE, kMemoItemHelp, 0, kMemoDdeFormatText, nullptr, 0);
}

int RequestMemoTextDde(HWND window) {
  if (!g.partner) return -1;
  const int rc = PostDdeMessage(g.partner, window, WM_DDE_REQUEST, kMemoItemText, 0, kMemoDdeFormatText, nullptr, 0);
  if (rc != 0) ForgetTextBuffer();
  return rc;
}

int MemoConversationMessage(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  switch (message) {
    case WM_DDE_INITIATEACK: {
      const HWND server = HWNDFROMMP(mp1);
      const auto* init = static_cast<const DDEINIT*>(mp2);
      const char* app = init && init->pszAppName ? init->pszAppName : "";
      const char* topic = init && init->pszTopic ? init->pszTopic : "";
      LogPair("Got WM_DDE_INITIATEACK...", std::string(app) + " " + topic);
      if (std::strcmp(app, kMemoDdeApplication) != 0 || g.partner) {
        WinDdePostMsg(server, window, WM_DDE_TERMINATE, nullptr, DDEPM_RETRY);
      } else {
        g.partner = server;
      }
      return 0;
    }
    case WM_DDE_DATA: {
      // Data counts only from the partner of a live conversation.
      MemoDdeMessage m;
      if (g.partner && HWNDFROMMP(mp1) == g.partner && ParseReceivedMemoDdeBlock(mp2, &m)) {
        if (m.item == kMemoItemText) {
          HandleTextData(m);
        } else if (m.item == kMemoItemFocus && g.focus.window) {
          WinPostMsg(g.focus.window, g.focus.message, MPFROMLONG(static_cast<ULONG>(NumberFromData(m))), MPVOID);
        } else if (m.item == kMemoItemHelp && g.help.window) {
          WinPostMsg(g.help.window, g.help.message, MPFROMLONG(static_cast<ULONG>(NumberFromData(m))),
                     MPFROMHWND(g.partner));
          g.helpReported = true;
        }
      }
      FreeMemoDdeBlock(mp2);
      return 0;
    }
    case WM_DDE_TERMINATE:
      // The answer to our own terminate ends nothing more.
      if (!TakeAwaitedTerminate(HWNDFROMMP(mp1)) && g.partner && HWNDFROMMP(mp1) == g.partner) {
        EndConversation(window, true);
      }
      FreeMemoDdeBlock(mp2);
      return 0;
    case WM_DDE_INITIATE:  // its record belongs to the window layer
      return 0;
    default:
      if (message >= WM_DDE_FIRST && message <= WM_DDE_LAST) FreeMemoDdeBlock(mp2);
      return 0;
  }
}

}  // namespace olm
