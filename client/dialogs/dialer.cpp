// The dialer thread, its request slot and the dial of one request.
#include "client/dialogs/dialer.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "client/dialogs/modem_dialogue.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/context_copy.h"
#include "foundation/diagnostic_log.h"
#include "platform/system/critical_section.h"
#include "platform/system/result_codes.h"

namespace olm {
namespace {

// Dials on a thread of its own, fed through a single request slot. QueueDialRequest starts the
// thread if needed, fills the slot and posts the event; DialerThread wakes and hands the number to
// DialNumber, which answers with a window message. After a success the port stays open for that
// window, and ReleaseDialedLine or CancelDialReply must put the line down. The slot's mutex guards
// number and handshake, the critical section the reply window and g_lineHandedOver, so a reply can
// be withdrawn in the middle of a dial.
constexpr auto kStopWait = std::chrono::milliseconds(1000);

// Shared by pointer between the detached thread and the callers: a thread that outlasts StopDialer
// still holds a valid record, and a later StartDialer makes a new one.
struct DialerControl {
  std::mutex mutex;
  std::condition_variable changed;
  bool stopping = false;
  bool suspended = false;
  bool ended = false;
};

// The dial event: posted when a request was put into the slot.
std::mutex g_eventMutex;
std::condition_variable g_event;
bool g_eventPosted = false;

// Guards the slot; the thread holds it for the whole of a dial.
std::timed_mutex g_slotMutex;
DialRequest g_request;

std::mutex g_controlMutex;
std::shared_ptr<DialerControl> g_control;
bool g_created = false;

// Set (under the critical section) when a successful dial was posted and
// the port left open for the dialog; whoever clears it hangs up.
bool g_lineHandedOver = false;

// The flag keeps a post made before the wait, and several posts before one wake count as one. The
// event mutex is taken before the control mutex here, so no caller may post the event while it
// holds the control mutex.
bool WaitAndResetEvent(DialerControl& control) {
  std::unique_lock<std::mutex> lock(g_eventMutex);
  g_event.wait(lock, [&] {
    std::lock_guard<std::mutex> state(control.mutex);
    return g_eventPosted || control.stopping;
  });
  g_eventPosted = false;
  return true;
}

void DialerThread(std::shared_ptr<DialerControl> control) {
  for (;;) {
    WaitAndResetEvent(*control);
    {
      std::unique_lock<std::mutex> lock(control->mutex);
      control->changed.wait(lock, [&] { return !control->suspended || control->stopping; });
      // Checked before the slot is taken, so a request still queued at the stop is not dialled,
      // whereas a dial under way runs to its end.
      if (control->stopping) break;
    }
    std::unique_lock<std::timed_mutex> slot(g_slotMutex);
    std::string number(g_request.number, strnlen(g_request.number, sizeof g_request.number));
    uint32_t handshake = g_request.handshake;
    if (!number.empty()) DialNumber(number, handshake);
    // An emptied number marks the request as done; a wake without a new one, as from ResumeDialer,
    // then dials nothing.
    g_request.number[0] = 0;
  }
  std::lock_guard<std::mutex> lock(control->mutex);
  control->ended = true;
  control->changed.notify_all();
}

// Posts the result when a window waits for it; true when it was posted.
bool PostDialResult(int code, bool handsOverLine) {
  // Makes the test, the post and the mark one step against CancelDialReply: either that has
  // cleared the window and nothing is posted, or it finds the mark and hangs up.
  sys::CriticalSection section;
  HWND window = g_request.replyWindow;
  if (window == 0) return false;
  if (!WinPostMsg(window, g_request.replyMessage, MPFROMSHORT(static_cast<int16_t>(code)), 0)) return false;
  if (handsOverLine) g_lineHandedOver = true;
  return true;
}

}  // namespace

int StartDialer() {
  std::lock_guard<std::mutex> lock(g_controlMutex);
  if (g_created) return 0;
  {
    std::lock_guard<std::mutex> event(g_eventMutex);
    g_eventPosted = false;
  }
  auto control = std::make_shared<DialerControl>();
  try {
    std::thread(DialerThread, control).detach();
  } catch (const std::system_error& e) {
    LogMessage("Dialer creation error: %d\n", e.code().value());
    return -1;
  }
  g_control = control;
  g_created = true;
  return 0;
}

void StopDialer() {
  std::shared_ptr<DialerControl> control;
  {
    std::lock_guard<std::mutex> lock(g_controlMutex);
    // Taken out under the lock, so a second call finds nothing left to stop.
    control = std::move(g_control);
    g_created = false;
  }
  if (!control) return;
  {
    std::lock_guard<std::mutex> lock(control->mutex);
    control->stopping = true;
    control->suspended = false;
  }
  control->changed.notify_all();
  PostDialerEvent();
  std::unique_lock<std::mutex> lock(control->mutex);
  if (!control->changed.wait_for(lock, kStopWait, [&] { return control->ended; })) {
    LogMessage("Dialer did not end in time", 0);
  }
}

bool IsDialerCreated() {
  std::lock_guard<std::mutex> lock(g_controlMutex);
  return g_created;
}

int SuspendDialer() {
  std::lock_guard<std::mutex> lock(g_controlMutex);
  if (!g_control) return 0;
  std::lock_guard<std::mutex> state(g_control->mutex);
  // Takes effect between dials: the thread looks at it after a wake and before it takes the slot.
  g_control->suspended = true;
  return 0;
}

int ResumeDialer() {
  std::shared_ptr<DialerControl> control;
  {
    std::lock_guard<std::mutex> lock(g_controlMutex);
    control = g_control;
  }
  if (control) {
    {
      std::lock_guard<std::mutex> state(control->mutex);
      control->suspended = false;
    }
    control->changed.notify_all();
  }
  return PostDialerEvent();
}

int PostDialerEvent() {
  std::lock_guard<std::mutex> lock(g_eventMutex);
  g_eventPosted = true;
  g_event.notify_all();
  return 0;
}

int QueueDialRequest(const std::string& dialString, uint32_t flags, uint32_t handshake, HWND replyWindow,
                     uint16_t replyMessage) {
  // Refused whole: a number is never cut to what fits the dial command.
  if (dialString.size() > kMaxDialStringLength) {
    LogMessage("Dial string too long: %d\n", static_cast<int32_t>(dialString.size()));
    return kDialFailed;
  }
  int rc = StartDialer();
  if (rc != 0) {
    LogMessage("Can't create dialer: %d\n", rc);
    return rc;
  }
  std::unique_lock<std::timed_mutex> slot(g_slotMutex, std::defer_lock);
  if (flags & 1) {
    // The thread holds the slot for a whole dial, so with bit 0 set this waits until that dial is
    // over; without it the caller gets kErrorSemBusy at once.
    slot.lock();
  } else if (!slot.try_lock()) {
    LogMessage("DialBuf Sem Clear Error: %d\n", sys::kErrorSemBusy);
    return sys::kErrorSemBusy;
  }
  std::memset(g_request.number, 0, sizeof g_request.number);
  std::memcpy(g_request.number, dialString.data(), dialString.size());
  {
    sys::CriticalSection section;
    g_request.replyWindow = replyWindow;
    g_request.replyMessage = replyMessage;
    g_lineHandedOver = false;
  }
  g_request.handshake = handshake;
  // Given back before the post, so that the woken thread does not run into a held slot.
  slot.unlock();
  return PostDialerEvent();
}

int CancelDialReply() {
  bool handedOver;
  {
    sys::CriticalSection section;
    g_request.replyWindow = 0;
    // Copied and cleared in one step, so that the line is hung up once; the modem work waits until
    // the critical section is left.
    handedOver = g_lineHandedOver;
    g_lineHandedOver = false;
  }
  // A success already posted but not yet shown left the port open for the
  // dialog that now goes away: the line must not stay off-hook.
  if (handedOver) {
    ModemHangUp();
    CloseModemPort();
  }
  return 0;
}

int ReleaseDialedLine() {
  {
    sys::CriticalSection section;
    g_lineHandedOver = false;
  }
  ModemHangUp();
  return CloseModemPort();
}

std::string DialerPortName(const ContextRecord& context) {
  if (context.dialerPort == 1) {
    return std::string(context.dialerPortName, strnlen(context.dialerPortName, sizeof context.dialerPortName));
  }
  return context.dialerPort == 5 ? "COM2" : "COM1";
}

// Skips four semicolons and looks at the first character of the fifth field: in 9600;0;8;1;1; the
// search ends at index 11, a 1, hence hardware handshake. Fewer than four semicolons, or another
// character there, give none.
uint32_t HandshakeFromPortSettings(const std::string& value) {
  if (value.size() <= 1) return kHandshakeNone;
  size_t pos = 0;
  for (int field = 0; field < 4; ++field) {
    pos = value.find(';', pos);
    if (pos == std::string::npos) return kHandshakeNone;
    ++pos;
  }
  if (value.compare(pos, 1, "1") == 0) return kHandshakeHardware;
  return kHandshakeNone;
}

uint32_t GetPortHandshake() {
  std::string port = DialerPortName(ClientContext());
  if (port.empty()) return kHandshakeNone;
  char value[49] = {};
  PrfQueryProfileString(HINI_USERPROFILE, "PM_SPOOLER_PORT", port.c_str(), "", value, sizeof value);
  return HandshakeFromPortSettings(value);
}

int DialNumber(const std::string& dialString, uint32_t handshake) {
  ContextRecord context = ClientContext();
  int code = kDialOk;
  int rc = OpenModemPort(DialerPortName(context), static_cast<int>(handshake));
  if (rc != 0) {
    LogMessage("Dialer error: %d\n", rc);
    code = (rc == sys::kErrorSharingViolation || rc == 99) ? kDialPortInUse : kDialNotSetUp;
  } else if (ModemDial(dialString, (context.dialerFlags & 0x0001) == 0) == 0) {
    // The dialog that waits takes over the open line; without one the
    // dialer puts it down at once.
    if (!PostDialResult(kDialOk, true)) {
      ModemHangUp();
      CloseModemPort();
    }
    return kDialOk;
  } else {
    // Closed before the failure is posted, so that another try from the dialog does not meet a
    // port still open here.
    CloseModemPort();
    code = kDialFailed;
  }
  PostDialResult(code, false);
  return code;
}

}  // namespace olm
