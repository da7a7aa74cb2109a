// The installer's main window: a frame whose client shows the status line
// and the progress ruler, runs the wizard, and answers the worker thread's
// messages (done, error, question, diskette) with message boxes. The
// worker is made with the window and lives until the process ends.
#ifndef INSTALLER_INSTALL_WINDOW_H_
#define INSTALLER_INSTALL_WINDOW_H_

#include <string>

#include "platform/gui/pm.h"

namespace olm {

struct WorkerBlock;

// The process's one worker block.
WorkerBlock* InstallWorker();

MRESULT ClientProcedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The message boxes of the installer; all have the title SetMessageBoxTitle
// gave (initially "Zorvel").
void SetMessageBoxTitle(const std::string& title);
// 21 for Yes, 22 otherwise (No is the default).
ULONG AskInstallQuestion(HWND owner, const std::string& text);
ULONG ShowErrorBox(HWND owner, const std::string& text);
// The diskette prompt: OK (21) or Cancel (22).
ULONG AskForDiskette(HWND owner, const std::string& text);

// The anchor block of the installer's window thread.
HAB InstallAnchorBlock();
void SetInstallAnchorBlock(HAB hab);

}  // namespace olm

#endif  // INSTALLER_INSTALL_WINDOW_H_
