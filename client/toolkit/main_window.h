// The client's main window as every other part of the client reaches it:
// the client window (class "Zorvel.Client") and its frame, posting to
// them, and the frame's minimised and maximised state.
//
// There is one main window per process. The client window stores itself
// here when it is created and clears itself when it is destroyed; until
// then the handles are 0 and posts fail. Any thread may read the handles
// and post; the window thread is the one that stored the window.
#ifndef CLIENT_TOOLKIT_MAIN_WINDOW_H_
#define CLIENT_TOOLKIT_MAIN_WINDOW_H_

#include "platform/gui/pm.h"

namespace olm {

// Stores the client window (0: gone) and the calling thread as the window
// thread.
void SetClientWindow(HWND client);
HWND GetClientWindow();
// The client window's frame; 0 without a client window.
HWND GetClientFrame();
// True on the thread that stored the client window.
bool IsClientWindowThread();

// Posts to the client window; the post's result (FALSE without a window).
BOOL PostToClient(ULONG msg, MPARAM mp1, MPARAM mp2);
// Posts WM_NULL with mp1 and mp2 to the client frame.
BOOL PostFrameNull(MPARAM mp1, MPARAM mp2);

// True when the frame's position can be queried and shows it minimised
// (maximised).
bool IsFrameMinimized();
bool IsFrameMaximized();

}  // namespace olm

#endif  // CLIENT_TOOLKIT_MAIN_WINDOW_H_
