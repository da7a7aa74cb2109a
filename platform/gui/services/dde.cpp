// Dynamic data exchange: the calls, and delivery to the windows of this
// process (the endpoint, dde_endpoint.cpp, carries messages between
// processes).
#include "platform/gui/services/dde.h"

#include <cstddef>
#include <cstring>
#include <mutex>

#include "platform/gui/services/dde_internal.h"
#include "platform/gui/core/frame_ids.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/pm_error.h"
#include "platform/gui/core/thread_queue.h"
#include "platform/gui/core/window.h"
#include "platform/system/process_id.h"
#include "platform/system/result_codes.h"
#include "platform/system/shared_buffer.h"

namespace gui {
namespace {

// The DDEINIT a window gets, with its names and context in one record so
// that offConvContext is an offset from the record's start.
struct InitRecord {
  // Must stay the first member: the receiver gets a pointer to it, and offConvContext, computed
  // from the start of InitRecord, is only then also right counted from the DDEINIT.
  DDEINIT init;
  CONVCONTEXT context;
  char app[kDdeMaxNameLength + 1];
  char topic[kDdeMaxNameLength + 1];
};

// Cuts at kDdeMaxNameLength, so the zero byte still fits in the arrays of InitRecord, which are
// one longer.
void CopyName(const std::string& from, char* to) {
  const size_t n = std::min(from.size(), kDdeMaxNameLength);
  std::memcpy(to, from.data(), n);
  to[n] = 0;
}

bool MakePayload(PCSZ app, PCSZ topic, const CONVCONTEXT* context, DdeInitiatePayload* p) {
  if ((app && std::strlen(app) > kDdeMaxNameLength) || (topic && std::strlen(topic) > kDdeMaxNameLength)) {
    SetLastError(PMERR_INVALID_STRING_PARM);
    return false;
  }
  // A null name travels as an empty string, so the receiver never gets a null pointer for it.
  p->app = app ? app : "";
  p->topic = topic ? topic : "";
  if (context) {
    p->has_context = true;
    p->context = *context;
  }
  return true;
}

// WM_DDE_INITIATE and its acknowledgement carry a DDEINIT, not a DDESTRUCT, and are sent rather
// than posted, so they are refused here.
bool IsPostableDdeMessage(ULONG wm) {
  return wm >= WM_DDE_FIRST && wm <= WM_DDE_LAST && wm != WM_DDE_INITIATE && wm != WM_DDE_INITIATEACK;
}

// Waits on the calling thread for the answers of the other processes,
// handling what is sent to it meanwhile (the acknowledgements among it).
// Acknowledgements are queued before the process says done, so serving
// after seeing everything done handles all of them.
void WaitForInitiateAnswers(const std::shared_ptr<MessageQueue>& q, uint32_t serial) {
  WaitServingSends(q, kDdeInitiateWaitMs, [serial] { return InitiateComplete(serial); });
}

}  // namespace

// Collects the whole list before anything is sent, so windows that come or go while a message is
// handled do not disturb the enumeration. An entry may be gone by its turn; callers check it again
// with WinIsWindow. A skip of 0 leaves nothing out.
std::vector<HWND> DdeInitiateTargets(HWND skip) {
  std::vector<HWND> targets;
  const HENUM e = WinBeginEnumWindows(HWND_DESKTOP);
  while (const HWND top = WinGetNextWindow(e)) {
    const HWND client = WinWindowFromID(top, FID_CLIENT);
    const HWND target = client ? client : top;
    if (target != skip) targets.push_back(target);
  }
  WinEndEnumWindows(e);
  ClearLastError();
  return targets;
}

MRESULT SendDdeInitiateMessage(HWND to, ULONG msg, HWND from, const DdeInitiatePayload& p) {
  // The record lives on this stack frame, which is enough because WinSendMsg returns only after
  // the message was handled. Posting its address instead would leave the receiver with a dangling
  // pointer.
  InitRecord r{};
  r.init.cb = sizeof(DDEINIT);
  CopyName(p.app, r.app);
  CopyName(p.topic, r.topic);
  r.init.pszAppName = r.app;
  r.init.pszTopic = r.topic;
  if (p.has_context) {
    r.context = p.context;
    // Without a context the offset keeps the zero it got from the initialization of the record.
    r.init.offConvContext = offsetof(InitRecord, context);
  }
  return WinSendMsg(to, msg, MPFROMHWND(from), MPFROMP(&r.init));
}

bool PostDdeCopy(HWND to, ULONG msg, HWND from, const std::string& block) {
  if (block.empty()) return WinPostMsg(to, msg, MPFROMHWND(from), MPVOID);
  void* copy = nullptr;
  if (sys::AllocateSharedBuffer(block.size(), &copy) != sys::kOk) {
    SetLastError(PMERR_HEAP_OUT_OF_MEMORY);
    return false;
  }
  std::memcpy(copy, block.data(), block.size());
  // Once posted, the copy belongs to the receiver; only after a failed post is it still ours to
  // free.
  if (WinPostMsg(to, msg, MPFROMHWND(from), MPFROMP(copy))) return true;
  sys::FreeSharedBuffer(copy);
  return false;
}

bool IsValidDdeBlock(const void* block, size_t size) {
  if (!block || size < sizeof(DDESTRUCT) || size > kDdeMaxBlockSize) return false;
  const auto* bytes = static_cast<const unsigned char*>(block);
  // The fields are put together byte by byte, low byte first, so the block needs no alignment (it
  // may lie in a string's buffer). Bytes 34 12 00 00 in hexadecimal give 0x1234.
  const ULONG cb = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<ULONG>(bytes[3]) << 24);
  const size_t name_at = bytes[8] | (bytes[9] << 8);
  const size_t data_at = bytes[10] | (bytes[11] << 8);
  if (cb > size) return false;
  // The name must start behind the fixed structure and have its zero byte before the block ends.
  // In a 100-byte block a name offset of 100 is refused, since no byte is left for the terminator.
  if (name_at < sizeof(DDESTRUCT) || name_at >= size || !std::memchr(bytes + name_at, 0, size - name_at)) return false;
  // Offset 0 means no data. Unlike the name, data may start exactly at the end: offset 100 in a
  // 100-byte block is accepted as empty data.
  return data_at == 0 || (data_at >= sizeof(DDESTRUCT) && data_at <= size);
}

}  // namespace gui

BOOL WinDdeInitiate(HWND hwndClient, PCSZ pszAppName, PCSZ pszTopicName, const CONVCONTEXT* pcctxt) {
  if (!WinIsWindow(0, hwndClient)) {
    gui::SetLastError(PMERR_INVALID_HWND);
    return FALSE;
  }
  gui::DdeInitiatePayload payload;
  if (!gui::MakePayload(pszAppName, pszTopicName, pcctxt, &payload)) return FALSE;
  const std::shared_ptr<gui::MessageQueue> q = gui::CurrentQueue();
  if (!q) {
    gui::SetLastError(PMERR_NO_MSG_QUEUE);
    return FALSE;
  }
  gui::StartDdeEndpoint();
  for (HWND target : gui::DdeInitiateTargets(hwndClient)) {
    // A window that handled the message earlier in this loop may have destroyed this one.
    if (WinIsWindow(0, target)) gui::SendDdeInitiateMessage(target, WM_DDE_INITIATE, hwndClient, payload);
  }
  const std::vector<gui::DdeEndpointAddress> others = gui::OtherDdeEndpoints();
  // TRUE says that the windows were asked, not that one of them answered.
  if (others.empty()) return TRUE;
  // The entry must exist before the first datagram leaves, since an answer with an unknown serial
  // is ignored.
  const uint32_t serial = gui::BeginInitiate(q);
  gui::DdeWireMessage m;
  m.header.kind = static_cast<uint16_t>(gui::DdeWireKind::kInitiate);
  m.header.serial = serial;
  m.header.from = hwndClient;
  m.initiate = payload;
  for (const gui::DdeEndpointAddress& a : others) {
    // Registered before sending: a fast process could otherwise say done first, and its id, added
    // afterwards, would hold up the wait until the timeout. If the send fails no answer will come,
    // so the id is taken out again.
    gui::ExpectInitiateDone(serial, a.pid);
    if (!gui::SendDdeDatagram(a.pid, a.real_pid, m)) gui::ForgetInitiateDone(serial, a.pid);
  }
  gui::WaitForInitiateAnswers(q, serial);
  // From here on a late done for this serial finds no entry and has no effect.
  gui::EndInitiate(serial);
  return TRUE;
}

MRESULT WinDdeRespond(HWND hwndClient, HWND hwndServer, PCSZ pszAppName, PCSZ pszTopicName,
                      const CONVCONTEXT* pcctxt) {
  gui::DdeInitiatePayload payload;
  if (!gui::MakePayload(pszAppName, pszTopicName, pcctxt, &payload)) return nullptr;
  if (!WinIsWindow(0, hwndServer)) {
    gui::SetLastError(PMERR_INVALID_HWND);
    return nullptr;
  }
  // A local client is called directly and its own result returned; for a partner handle the result
  // only tells whether the datagram was sent.
  if (WinIsWindow(0, hwndClient)) {
    return gui::SendDdeInitiateMessage(hwndClient, WM_DDE_INITIATEACK, hwndServer, payload);
  }
  gui::DdePartner partner;
  if (!gui::LookupPartner(hwndClient, &partner) || partner.dead) {
    gui::SetLastError(PMERR_INVALID_HWND);
    return nullptr;
  }
  gui::DdeWireMessage m;
  m.header.kind = static_cast<uint16_t>(gui::DdeWireKind::kInitiateAck);
  // The partner's process knows its window by this number; hwndClient means something only in this
  // process.
  m.header.to = partner.remote;
  m.header.from = hwndServer;
  m.initiate = payload;
  // Noted before the answer leaves, so that a quick WM_DDE_TERMINATE or activation request from
  // the client already finds the conversation. This also starts the watch for the end of the
  // client's process.
  gui::NoteConversation(hwndServer, hwndClient);
  return MRFROMLONG(gui::SendDdeDatagram(partner.pid, partner.real_pid, m) ? TRUE : FALSE);
}

BOOL WinDdePostMsg(HWND hwndTo, HWND hwndFrom, ULONG wm, const DDESTRUCT* pddest, ULONG) {
  if (!gui::IsPostableDdeMessage(wm)) {
    gui::SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
    return FALSE;
  }
  if (!WinIsWindow(0, hwndFrom)) {
    gui::SetLastError(PMERR_INVALID_HWND);
    return FALSE;
  }
  std::string block;
  if (pddest) {
    size_t size = 0;
    // The size comes from the shared buffer itself, not from the length the block states, which is
    // then checked against it.
    if (sys::SharedBufferSize(pddest, &size) != sys::kOk || !gui::IsValidDdeBlock(pddest, size)) {
      gui::SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
      return FALSE;
    }
    block.assign(reinterpret_cast<const char*>(pddest), size);
  }
  if (WinIsWindow(0, hwndTo)) return gui::PostDdeCopy(hwndTo, wm, hwndFrom, block) ? TRUE : FALSE;
  gui::DdePartner partner;
  if (!gui::LookupPartner(hwndTo, &partner) || partner.dead) {
    gui::SetLastError(PMERR_INVALID_HWND);
    return FALSE;
  }
  gui::DdeWireMessage m;
  m.header.kind = static_cast<uint16_t>(gui::DdeWireKind::kPost);
  m.header.to = partner.remote;
  m.header.from = hwndFrom;
  m.header.msg = wm;
  m.block = std::move(block);
  if (!gui::SendDdeDatagram(partner.pid, partner.real_pid, m)) {
    gui::SetLastError(PMERR_INVALID_HWND);
    return FALSE;
  }
  // Noted only once it was sent. When both sides have terminated the conversation is removed, and
  // the later end of the partner's process posts nothing for it.
  if (wm == WM_DDE_TERMINATE) gui::NoteTerminateSent(hwndFrom, hwndTo);
  return TRUE;
}

namespace gui {

// True means only that the request was sent: the receiving process drops it unless the window is
// in a conversation with a window of this process.
bool ActivateDdePartner(HWND partner_handle) {
  DdePartner partner;
  if (!LookupPartner(partner_handle, &partner) || partner.dead) {
    SetLastError(PMERR_INVALID_HWND);
    return false;
  }
  DdeWireMessage m;
  m.header.kind = static_cast<uint16_t>(DdeWireKind::kActivate);
  m.header.to = partner.remote;
  return SendDdeDatagram(partner.pid, partner.real_pid, m);
}

}  // namespace gui

BOOL WinQueryWindowProcess(HWND hwnd, PPID ppid, PTID ptid) {
  PID pid = 0;
  if (WinIsWindow(0, hwnd)) {
    pid = sys::OwnProcessId();
  } else {
    gui::DdePartner partner;
    // The dead mark is not looked at, so a handle whose process has ended still answers with that
    // process's id.
    if (!gui::LookupPartner(hwnd, &partner)) {
      gui::SetLastError(PMERR_INVALID_HWND);
      return FALSE;
    }
    pid = partner.pid;
  }
  if (ppid) *ppid = pid;
  if (ptid) *ptid = 1;
  return TRUE;
}
