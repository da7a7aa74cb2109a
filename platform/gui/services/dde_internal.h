// What the DDE calls (dde.cpp) and the process's DDE endpoint
// (dde_endpoint.cpp) share.
//
// The endpoint owns the socket, the thread that reads it and watches the
// partner processes, the partner handles, the conversations with windows
// of other processes and the initiates waiting for answers.
#ifndef PLATFORM_GUI_SERVICES_DDE_INTERNAL_H_
#define PLATFORM_GUI_SERVICES_DDE_INTERNAL_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/services/dde.h"
#include "platform/gui/services/dde_wire.h"
#include "platform/gui/services/drag_wire.h"

namespace gui {

class MessageQueue;

// A window of another process, and the process instance it lives in.
struct DdePartner {
  uint16_t pid = 0;      // 16-bit process id
  int32_t real_pid = 0;  // the kernel's pid at the time (a reused id is another process)
  HWND remote = 0;       // its handle in that process
  bool dead = false;     // its process has ended
};

// The partner handle of a remote window (made on first use, never reused).
HWND PartnerHandleFor(uint16_t pid, int32_t real_pid, HWND remote);
bool LookupPartner(HWND handle, DdePartner* partner);

// This process's id on the endpoint (0 when it has no endpoint).
uint16_t DdeEndpointProcessId();
// The other live endpoints of the runtime directory: process id and the
// kernel's pid of each.
struct DdeEndpointAddress {
  uint16_t pid = 0;
  int32_t real_pid = 0;
};
std::vector<DdeEndpointAddress> OtherDdeEndpoints();
// True while the process instance lives (the process id is held by the
// kernel's pid real_pid).
bool IsLiveEndpointInstance(uint16_t pid, int32_t real_pid);
// Sends a datagram to a process (to the instance real_pid when not 0);
// false when it cannot be delivered to its socket.
bool SendDdeDatagram(uint16_t pid, int32_t real_pid, const DdeWireMessage& message);
// The same for bytes already encoded (the drag wire's, drag_wire.h), whose
// sender field the caller filled with DdeEndpointProcessId().
bool SendEndpointBytes(uint16_t pid, int32_t real_pid, const std::string& bytes);

// The endpoint also carries the drag wire (drag_wire.h): its datagrams go
// to this handler on the endpoint's reader thread, with the kernel's pid of
// the sender, once the sender named in them is believable (the process
// that holds that process id). The handler must not wait for a window.
using DragDatagramHandler = void (*)(const DragWireMessage& message, int32_t sender_real_pid);
void SetDragDatagramHandler(DragDatagramHandler handler);

// Initiates waiting for their answers. BeginInitiate returns the serial;
// the processes named are waited for until each said done (or died). A
// process is named before the initiate is sent to it (its answer may come
// at once) and forgotten again when the send failed.
uint32_t BeginInitiate(const std::shared_ptr<MessageQueue>& waiter);
void ExpectInitiateDone(uint32_t serial, uint16_t pid);
void ForgetInitiateDone(uint32_t serial, uint16_t pid);
bool InitiateComplete(uint32_t serial);
void EndInitiate(uint32_t serial);

// Conversations between a window here and a partner handle: started by an
// initiate acknowledgement in either direction, ended when WM_DDE_TERMINATE
// went both ways. The partner's death sends the window WM_DDE_TERMINATE
// unless the partner's own came already.
void NoteConversation(HWND local, HWND partner);
void NoteTerminateSent(HWND local, HWND partner);
void NoteTerminateReceived(HWND local, HWND partner);
// True when `local` is in a conversation with a window of process `pid`.
bool InConversationWith(HWND local, uint16_t pid);

// Local delivery (dde.cpp), used by the endpoint for messages that came in.
// The windows that get a WM_DDE_INITIATE (every top-level window, a frame's
// client in its place), except `skip`.
std::vector<HWND> DdeInitiateTargets(HWND skip);
// Sends WM_DDE_INITIATE / WM_DDE_INITIATEACK with a DDEINIT of the layer.
MRESULT SendDdeInitiateMessage(HWND to, ULONG msg, HWND from, const DdeInitiatePayload& payload);
// Posts `msg` with a copy of `block` (none when empty); false when nothing
// was posted.
bool PostDdeCopy(HWND to, ULONG msg, HWND from, const std::string& block);

void CountDroppedDdeMessage();

}  // namespace gui

#endif  // PLATFORM_GUI_SERVICES_DDE_INTERNAL_H_
