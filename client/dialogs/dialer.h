// The dialer: one thread per client process that dials the number a
// dialog (or a reminder) queues, and posts the result back.
//
// The thread is started by the first dial request and ends when the
// client's main window goes (StopDialer). It holds the one request slot's
// mutex for the whole of a dial, so a second request waits until the first
// has ended.
//
// Promises: the result goes to the reply window only while the window
// still wants it (CancelDialReply withdraws it under the critical section
// the poster takes); a successful dial that nobody takes over is hung up
// and its port closed by the thread itself, so the line is never left
// off-hook.
#ifndef CLIENT_DIALOGS_DIALER_H_
#define CLIENT_DIALOGS_DIALER_H_

#include <cstdint>
#include <string>

#include "foundation/context_record.h"
#include "platform/gui/pm.h"

namespace olm {

// Result codes of a dial, as posted and shown.
inline constexpr int kDialOk = 0;
inline constexpr int kDialNotSetUp = -801;
inline constexpr int kDialPortInUse = -802;
inline constexpr int kDialFailed = -803;

// The one request slot.
struct DialRequest {
  char number[100] = {};
  HWND replyWindow = 0;
  uint16_t replyMessage = 0;
  uint32_t handshake = 2;
};

int StartDialer();
// Declared in client_dialogs.h too.
void StopDialer();
int SuspendDialer();
int ResumeDialer();
int PostDialerEvent();
bool IsDialerCreated();

// Queues a dial (flags bit 0: wait for the slot, else give up when it is
// busy). A dial string longer than kMaxDialStringLength is refused with
// kDialFailed. The result is posted to `replyWindow` as `replyMessage` with the
// 16-bit code as the first parameter. 0 or the failure.
int QueueDialRequest(const std::string& dialString, uint32_t flags, uint32_t handshake, HWND replyWindow,
                     uint16_t replyMessage);
// Withdraws the reply window: the result of the dial under way goes
// nowhere. A success already posted to it is hung up here.
int CancelDialReply();
// Hangs up the line that a successful dial handed to the dialog and
// closes the port.
int ReleaseDialedLine();

// The port named by the context's port choice: 1 the named port, 5 "COM2",
// any other value "COM1".
std::string DialerPortName(const ContextRecord& context);
// The handshake bits for the chosen port (1 hardware, 2 none), from the
// port's printer-port settings in the user profile.
uint32_t GetPortHandshake();
// The handshake of a printer-port settings value: its fifth field ("0" no
// handshake, "1" hardware); 2 for anything else.
uint32_t HandshakeFromPortSettings(const std::string& value);

// The dialer thread's work on one request: opens the port, dials, and
// posts the result; returns the result code too. Runs on the caller's
// thread.
int DialNumber(const std::string& dialString, uint32_t handshake);

}  // namespace olm

#endif  // CLIENT_DIALOGS_DIALER_H_
