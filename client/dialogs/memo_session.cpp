/*
 * Runs an external editor on a memo file and brings the edited text back. EditMemoInSession writes
 * the file and starts the program, WaiterThread blocks on a termination queue and posts the end
 * notice, and MemoSessionMessage then reads the file and sends the text to the window that
 * AdviseMemoSessionText recorded. The order is open, advise, edit; advising or starting an edit on
 * a closed side gives -1. The session state has no lock and is not touched by the waiter thread,
 * which shares only the g_termQueue and g_waiter variables, under the critical section.
 */
#include "client/dialogs/memo_session.h"

#include <atomic>
#include <cstring>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <thread>

#include "client/dialogs/memo_file.h"
#include "client/toolkit/profile_keys.h"
#include "foundation/diagnostic_log.h"
#include "foundation/field_text.h"
#include "foundation/memory.h"
#include "foundation/spawn_by_role.h"
#include "platform/system/clock.h"
#include "platform/system/critical_section.h"
#include "platform/system/file.h"
#include "platform/system/process_id.h"
#include "platform/system/queue.h"

namespace olm {
namespace {

// file, startTime and tooSoon outlive a close, so that a reopened side can go on with a file that
// was kept.
struct SessionState {
  bool open = false;
  int sessionId = 0;  // 0 when none runs
  std::string file;
  int64_t startTime = 0;
  bool tooSoon = false;
  MemoEditorChoice choice;
  HWND window = 0;
  ULONG message = 0;
  // The caller's buffer, held by pointer: it must stay valid for as long as a message may still
  // read text into it.
  char* buffer = nullptr;
  size_t size = 0;
  bool largerAllowed = false;
};
SessionState g;

// The waiter's part, shared with its thread (under the critical section).
sys::QueueHandle g_termQueue = sys::kNoQueue;
HWND g_waiterWindow = 0;
ULONG g_waiterMessage = 0;
// True from just before the waiter thread starts until it has posted its notice; a second watched
// session is refused meanwhile.
bool g_waiterBusy = false;

// Splits at white space only and gives quotes no meaning: "ed -s" becomes two words. A null text
// gives an empty list, which suits getenv for an unset variable.
std::vector<std::string> SplitWords(const char* text) {
  std::vector<std::string> words;
  std::istringstream in(text ? text : "");
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::vector<std::string> EditorFromEnvironment() {
  for (const char* name : {"VISUAL", "EDITOR"}) {
    std::vector<std::string> words = SplitWords(std::getenv(name));
    // A variable that is set but blank counts as unset, so the search goes on to EDITOR.
    if (!words.empty()) return words;
  }
  return {};
}

// Tells the advised window that no text will come.
void SendNoText() {
  // Before the first advise there is no window, and the news is dropped.
  if (g.window) WinSendMsg(g.window, g.message, MPVOID, MPVOID);
}

}  // namespace

MemoEditorChoice MemoEditorChoiceFromContext(const ContextRecord& context) {
  MemoEditorChoice choice;
  choice.setting = context.memoEditorChoice;
  choice.program = std::string(FieldText(context.memoEditorProgram));
  if (choice.program.empty()) {
    char name[256] = {};
    // The default is empty, so a missing key leaves the program empty and MemoEditorCommand falls
    // back to the environment.
    PrfQueryProfileString(HINI_USERPROFILE, kProfileApp, kKeyScribanName, "", name, sizeof(name));
    choice.program = name;
  }
  return choice;
}

bool UsesMemoEditorProgram(const MemoEditorChoice& choice) {
  return choice.setting == 0 || choice.setting == 3 || choice.setting == 4;
}

std::vector<std::string> MemoEditorCommand(const MemoEditorChoice& choice) {
  if (choice.setting == 2) {
    std::vector<std::string> words = EditorFromEnvironment();
    if (words.empty()) words = {"xdg-open"};
    return words;
  }
  // The name stays one word, so a path with blanks works but options cannot be added to it.
  if (!choice.program.empty()) return {choice.program};
  return EditorFromEnvironment();
}

bool IsMemoSessionOpen() { return g.open; }
bool IsMemoSessionRunning() { return g.sessionId != 0; }
std::string MemoSessionFile() { return g.file; }

bool IsWaiterBusy() {
  sys::CriticalSection cs;
  return g_waiterBusy;
}

void ResetMemoSession() {
  if (!g.file.empty()) sys::DeleteFile(g.file);
  g = SessionState{};
}

int OpenMemoSessionStarting(HWND window, const MemoEditorChoice& choice) { return OpenMemoSession(window, choice); }

// Leaves the file, startTime and tooSoon of an earlier session alone; EditMemoInSession needs them
// to decide on reuse.
int OpenMemoSession(HWND, const MemoEditorChoice& choice) {
  g.open = true;
  g.choice = choice;
  return 0;
}

void StopMemoSession(HWND) {
  // A running editor may hold unsaved edits: it is not stopped. Its end
  // notice finds the side closed and reads nothing.
  g.sessionId = 0;
  g.open = false;
}

int AdviseMemoSessionTextPlain(HWND window, char* buffer, size_t size, ULONG message) {
  return AdviseMemoSessionText(window, buffer, size, false, message);
}

int AdviseMemoSessionText(HWND window, char* buffer, size_t size, bool largerAllowed, ULONG message) {
  if (!g.open) return -1;
  g.window = window;
  g.buffer = buffer;
  g.size = size;
  g.largerAllowed = largerAllowed;
  g.message = message;
  return 0;
}

int EditMemoInSession(HWND window, const char* text) {
  if (g.sessionId) return 0;  // the editor window is the user's to find
  if (!g.open) return -1;
  // g.file takes the name only after a successful start. Until then file != g.file marks a file
  // made in this call, which the early failures delete, while a file kept from before stays.
  std::string file = g.file;
  if (file.empty()) {
    const int rc = CreateMemoTempFile(&file);
    if (rc != 0) {
      LogWithValue("Can't copy memo text to file: %d", rc);
      return rc;
    }
  }
  const std::vector<std::string> command = MemoEditorCommand(g.choice);
  if (command.empty()) {
    if (file != g.file) sys::DeleteFile(file);
    return -2;
  }
  const int64_t now = sys::Now();
  // Example: an editor started at second 1000 returns at 1005 and sets tooSoon. A new edit at 1300
  // finds 300 < 600 and opens the file as it is; at 1600 the difference is 600 and the memo is
  // written over it.
  const bool inUse = sys::PathExists(file) && g.tooSoon && now - g.startTime < kMemoSessionReuseSeconds;
  if (!inUse) {
    int openError = 0;
    const int rc = WriteMemoFile(file, text ? text : "", &openError);
    if (rc != 0) {
      LogWithValue("Can't copy memo text to file: %d", rc);
      if (file != g.file) sys::DeleteFile(file);
      return rc;
    }
  }
  // Taken again on reuse as well, so both time limits count from the latest start.
  g.startTime = now;
  // The first word is the program and the rest go before the file: "ed -s" runs ed with "-s" and
  // the file path.
  std::vector<std::string> arguments(command.begin() + 1, command.end());
  arguments.push_back(file);
  int sessionId = 0;
  const int rc = StartSessionWithWaiter("Scriban", command[0], arguments, &sessionId, window, kMemoSessionEnded);
  if (rc != 0) {
    sys::DeleteFile(file);
    g.file.clear();
    g.tooSoon = false;
    return rc;
  }
  g.sessionId = sessionId;
  g.file = file;
  return 0;
}

int ReadMemoSessionNow(HWND window) {
  // Without a file the caller gets 0 and no message is sent, not even the one that says no text
  // will come.
  if (g.file.empty() || !sys::PathExists(g.file)) return 0;
  return MemoSessionMessage(window, WM_USER, MPVOID, MPVOID);
}

int DeleteMemoSessionFile(HWND) {
  int rc = 0;
  if (!g.file.empty()) rc = sys::DeleteFile(g.file);
  // The name is forgotten even when the delete fails; the error is still returned.
  g.file.clear();
  g.tooSoon = false;
  return rc;
}

// Checks in order: is the editor done, is the side open, is the file free, did the session last
// long enough, is there a buffer. Where a check after the open test fails, the advised window gets
// the no-text message and the file stays.
int MemoSessionMessage(HWND, ULONG message, MPARAM, MPARAM) {
  if (message != kMemoSessionEnded && message != WM_USER) return 0;
  // Cleared before the open test, so the end is recorded on a closed side too.
  if (message == kMemoSessionEnded) g.sessionId = 0;
  if (message == WM_USER && g.sessionId) {
    // The editor still runs: its text is not final and the file may be
    // half written.
    SendNoText();
    return 0;
  }
  if (message == kMemoSessionEnded && !g.open) return 0;
  // A file another process still writes is left alone.
  if (!g.file.empty() && sys::PathExists(g.file)) {
    sys::FileHandle h = sys::kNoFile;
    // The exclusive open is only a probe and is closed at once; it fails while another process
    // holds the file open.
    if (sys::OpenFile(g.file, sys::kOpenReadWrite | sys::kOpenExclusive, &h) != 0) {
      SendNoText();
      return 0;
    }
    sys::CloseFile(h);
  }
  // A session started at second 1000 and ended at 1014 still counts as too short (14 <= 14); at
  // 1015 the text is read. A later WM_USER measures from the same start, so it can fetch the text
  // of an editor that went on by itself.
  if (sys::Now() - g.startTime <= kMemoSessionTooSoonSeconds) {
    g.tooSoon = true;
    SendNoText();
    return 0;
  }
  g.tooSoon = false;
  if (!g.buffer || g.file.empty()) {
    SendNoText();
    return 0;
  }
  char* block = nullptr;
  int warning = 0;
  const int rc = ReadMemoFile(g.file, g.buffer, g.size, g.largerAllowed, &block, &warning);
  if (rc != 0) {
    SendNoText();
    return rc;
  }
  // Done before the send because WinSendMsg returns only after the receiver has run: link calls
  // made from there must already find no file.
  sys::DeleteFile(g.file);
  g.file.clear();
  char* place = block ? block : g.buffer;
  WinSendMsg(g.window, g.message, MPFROMP(place), MPFROMLONG(static_cast<ULONG>(std::strlen(place))));
  return warning;
}

int StartWatchedSession(const std::string& title, const std::string& program,
                        const std::vector<std::string>& arguments, int* sessionId) {
  // The process id keeps the queues of two running clients apart.
  const std::string queueName = "\\QUEUES\\TERMQ" + std::to_string(sys::OwnProcessId());
  sys::QueueHandle q = sys::kNoQueue;
  int rc = sys::CreateQueue(queueName, &q, 4096);
  if (rc != 0) {
    LogWithValue("TermQueue create error: %d", rc);
    return rc;
  }
  {
    // Stored before the start, so that CloseTerminationQueue can find the handle if the start
    // fails.
    sys::CriticalSection cs;
    g_termQueue = q;
  }
  rc = StartSessionWithPathSearch(title, program, arguments, sessionId, queueName);
  if (rc != 0) {
    LogWithValue("Can't fork child session: %d", rc);
    CloseTerminationQueue();
  }
  return rc;
}

// Takes the handle out under the lock and closes it outside, so a second call finds kNoQueue and
// does not close it twice.
void CloseTerminationQueue() {
  sys::QueueHandle q;
  {
    sys::CriticalSection cs;
    q = g_termQueue;
    g_termQueue = sys::kNoQueue;
  }
  if (q != sys::kNoQueue) sys::CloseQueue(q);
}

int WaitTerminationQueue() {
  sys::QueueHandle q;
  {
    sys::CriticalSection cs;
    q = g_termQueue;
  }
  sys::QueueElement element;
  // Blocks without the critical section held; IsWaiterBusy and CloseTerminationQueue would
  // otherwise hang until the editor ends.
  const int rc = sys::ReadQueue(q, &element, sys::kWaitForever);
  if (rc != 0) {
    LogWithValue("TermQueue read error: %d", rc);
  } else if (element.buffer) {
    FreeMemory(element.buffer);
  }
  CloseTerminationQueue();
  return rc;
}

int StartSessionWithWaiter(const std::string& title, const std::string& program,
                           const std::vector<std::string>& arguments, int* sessionId, HWND window, ULONG message) {
  {
    sys::CriticalSection cs;
    if (g_waiterBusy) return -1;
    // Stored before the thread exists, because the waiter reads both when the session ends.
    g_waiterWindow = window;
    g_waiterMessage = message;
  }
  int rc = StartWatchedSession(title, program, arguments, sessionId);
  if (rc != 0) {
    LogWithValue("Can't wait for child session: %d", rc);
    return rc;
  }
  rc = StartWaiterThread();
  if (rc != 0) {
    LogWithValue("Can't start Waiter: %d", rc);
    CloseTerminationQueue();
  }
  return rc;
}

int StartWaiterThread() {
  {
    sys::CriticalSection cs;
    // Set before the thread starts: set afterwards, it could overwrite the false of a waiter that
    // had already finished and block further sessions.
    g_waiterBusy = true;
  }
  try {
    // Nobody joins the waiter, since it may wait as long as the editor is open. The constructor
    // throws when no thread can be made.
    std::thread(WaiterThread).detach();
  } catch (...) {
    sys::CriticalSection cs;
    g_waiterBusy = false;
    LogWithValue("Waiter Thread create error: %d", -1);
    return -1;
  }
  return 0;
}

void WaiterThread() {
  const int rc = WaitTerminationQueue();
  HWND window;
  ULONG message;
  {
    sys::CriticalSection cs;
    window = g_waiterWindow;
    message = g_waiterMessage;
  }
  // Posted, not sent, so the file is read on the window's thread and not on this one.
  // MemoSessionMessage ignores the rc in mp1, so a failed queue read also ends the session.
  WinPostMsg(window, message, MPFROMLONG(static_cast<ULONG>(rc)), MPVOID);
  sys::CriticalSection cs;
  g_waiterBusy = false;
}

}  // namespace olm
