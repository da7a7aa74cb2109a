// The client window ("Zorvel.Client") of the main frame: the hub of the
// client program. It creates and lays out the panes, receives the notices
// the background thread posts, tracks the active dialog, dispatches the
// menu commands, and ends the program's threads when it is destroyed. In
// the reporter the same window is an invisible object window that shows
// reminders and nothing else.
//
// One client window per process; its state (ClientWindowData) is
// process-wide and touched only on the window thread.
#ifndef CLIENT_APP_CLIENT_WINDOW_H_
#define CLIENT_APP_CLIENT_WINDOW_H_

#include <string>

#include "client/app/client_layout.h"
#include "client/toolkit/client_state.h"
#include "platform/gui/pm.h"

namespace olm {

struct ClientWindowData {
  LONG charWidth = 8, lineHeight = 16;  // from the window's font at creation
  LONG width = 0, height = 0;           // the last size laid out
  int role = 0;                         // 0 until UM_INITCLIENT
  ClientState* state = nullptr;         // the client's own record
  ClientState* activeDialog = nullptr;  // the record of the dialog in front; null when none
  HWND reminderDialog = 0;
  bool startupDone = false;
  bool menuPrompts = false;
  bool popupTarget = false;
  bool calendarCovered = false;
  bool restorePending = false;
  bool toolsAside = false;  // the tool windows' places kept over a maximize
  HWND lastFocusWindow = 0;
  ULONG lastFocusFlag = 0;
  ULONG pendingField = 0;
  ULONG lastValidatedField = 0;
  std::string findText;
  ClientLayout layout;  // the last layout made
};

ClientWindowData& ClientData();

// The process's role, known from start-up on (the window's own role
// arrives with UM_INITCLIENT).
void SetProcessRole(int role);
int ProcessRole();

int RegisterClientClass(HAB hab);
MRESULT ClientWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT ClientFrameSubclassProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Installs the frame subclass (role 5).
void SubclassClientFrame(HWND frame);

// The record whose dialog is in front, or the client's own.
ClientState* ActiveDialogRecord();

}  // namespace olm

#endif  // CLIENT_APP_CLIENT_WINDOW_H_
