// Dynamic data exchange: conversations between windows, also of different
// processes, in the platform's messages WM_DDE_FIRST .. WM_DDE_LAST.
//
// A client starts a conversation with WinDdeInitiate: every top-level window
// of every process of the runtime directory (hidden ones included; for a
// frame with a client window, the client window) except the client itself
// gets WM_DDE_INITIATE (mp1 the client, mp2 PDDEINIT). A window that serves
// the application and topic answers with WinDdeRespond, which sends
// WM_DDE_INITIATEACK (mp1 the server, mp2 PDDEINIT) to the client; every
// such answer is handled by the client before WinDdeInitiate returns (a
// process that does not answer within kDdeInitiateWaitMs is not waited for
// any longer). The DDEINIT records belong to the layer and are valid during
// the message only.
//
// The other messages (WM_DDE_REQUEST, ACK, DATA, ADVISE, UNADVISE, POKE,
// EXECUTE, TERMINATE) travel with WinDdePostMsg: mp1 is the sending window,
// mp2 a DDESTRUCT block or 0. The block the sender gives must be a shared
// buffer (AllocateMemory with the shared flag); the layer checks it (the
// item name inside the block and zero-terminated, cbData and offabData
// within it) and posts the receiver a copy of its own, a shared buffer the
// receiver frees when it has handled the message. The sender's block stays
// the sender's: the layer never frees it (DDEPM_NOFREE changes nothing).
//
// Windows of other processes appear here under handles of this process
// ("partner handles"): they are what mp1 carries, and they are accepted by
// WinDdeRespond, WinDdePostMsg, WinQueryWindowProcess and WinSetActiveWindow
// (which asks the partner's process to activate the window, when it is in a
// conversation with a window of this process) only; they are no windows
// here: WinIsWindow answers FALSE. Messages between processes go
// through a Unix datagram socket of each process in the runtime directory
// ("DDE.<process id>.sock"); a message from another user or with a bad
// block is dropped. When a process dies while one of its windows is in a
// conversation with a window here, that window gets WM_DDE_TERMINATE from
// the partner handle, unless the partner had already sent one.
#ifndef PLATFORM_GUI_SERVICES_DDE_H_
#define PLATFORM_GUI_SERVICES_DDE_H_

#include <cstddef>
#include <cstdint>

#include "platform/gui/core/pm_types.h"
#include "platform/gui/services/dde_types.h"

// FALSE when hwndClient is no window of the calling thread's process, the
// thread has no message queue, or a name is too long.
BOOL WinDdeInitiate(HWND hwndClient, PCSZ pszAppName, PCSZ pszTopicName, const CONVCONTEXT* pcctxt);
// The client's answer to WM_DDE_INITIATEACK (TRUE for a client of another
// process once the answer is on its way).
MRESULT WinDdeRespond(HWND hwndClient, HWND hwndServer, PCSZ pszAppName, PCSZ pszTopicName,
                      const CONVCONTEXT* pcctxt);
// FALSE (nothing posted) when hwndTo is no window or partner handle, wm is
// no DDE message, hwndFrom is no window of this process, or the block is
// not a valid shared buffer.
BOOL WinDdePostMsg(HWND hwndTo, HWND hwndFrom, ULONG wm, const DDESTRUCT* pddest, ULONG flOptions);

// The process (its 16-bit process id, platform/system/process_id.h) and
// thread (1 for every window of another process) of a window or partner
// handle.
BOOL WinQueryWindowProcess(HWND hwnd, PPID ppid, PTID ptid);

namespace gui {

// Opens this process's endpoint when it has none (WinCreateMsgQueue calls
// it). Without a usable runtime directory, conversations stay inside the
// process.
void StartDdeEndpoint();

// True for a partner handle (a window of another process).
bool IsDdePartnerHandle(HWND hwnd);
// Asks the partner's process to make its window the active window; false
// when the partner is gone or not reachable.
bool ActivateDdePartner(HWND partner);

// Checks a DDE block of `size` bytes as WinDdePostMsg does.
bool IsValidDdeBlock(const void* block, size_t size);

// Messages from other processes dropped since the endpoint started.
uint64_t DroppedDdeMessageCount();

}  // namespace gui

#endif  // PLATFORM_GUI_SERVICES_DDE_H_
