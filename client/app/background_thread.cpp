#include "client/app/background_thread.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <list>
#include <mutex>
#include <semaphore>
#include <thread>

#include "client/app/client_context.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/views/client_views.h"
#include "foundation/context_record.h"
#include "foundation/diagnostic_log.h"
#include "foundation/service_buffer.h"
#include "foundation/service_connection.h"
#include "platform/system/clock.h"
#include "platform/system/result_codes.h"

namespace olm {

namespace {

constexpr int kMaxErrorsInARow = 61;  // the next one ends the thread

std::mutex g_mutex;  // guards the thread object and the hand-over count
std::thread g_thread;
std::atomic<bool> g_running{false};
std::atomic<bool> g_stop{false};
std::atomic<int> g_role{0};
const BackgroundPorts* g_testPorts = nullptr;

// Notices handed to the window thread and not yet resumed, and the
// semaphore the thread waits on: one release per resume.
int g_handedOver = 0;
std::counting_semaphore<> g_resumed{0};

uint8_t g_notice[kNoticeRecordSize];

// The copies of messages posted to the window thread and not yet taken
// (TakeReporterMessage). A message is never waited for: its box may wait
// for the person as long as it likes while reminders and pushes go on.
// What is left at the process's end goes with this list.
std::mutex g_messagesMutex;
std::list<std::array<uint8_t, kReporterMessageSize>> g_messages;

int ReadElement(ReceivedElement* element) {
  return g_testPorts ? g_testPorts->read(element) : ReadRequestQueue(element);
}

int GiveBack(void* buffer, size_t length) {
  return g_testPorts ? g_testPorts->giveBack(buffer, length) : ReturnServiceBuffer(buffer, length);
}

void Post(ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (g_testPorts) {
    g_testPorts->post(msg, mp1, mp2);
    return;
  }
  if (HWND client = GetClientWindow()) WinPostMsg(client, msg, mp1, mp2);
}

void Sleep(int milliseconds) {
  if (g_testPorts) {
    g_testPorts->sleep(milliseconds);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Hands a notice to the window thread and waits until it is resumed (or
// the thread is told to stop). The count is raised before the post, so a
// resume that comes at once finds it.
void HandOverAndWait(RequestId id, const ReceivedElement& element) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    ++g_handedOver;
  }
  if (PostReporterNotification(id, element.buffer, element.length) != 0) {
    std::lock_guard<std::mutex> lock(g_mutex);
    --g_handedOver;
    return;
  }
  g_resumed.acquire();
}

// What the thread knows of the service between slices.
struct ServiceFollow {
  bool lost = false;       // the held service has ended; logged once
  uint32_t taken = 0;      // services taken up, as last seen
};

uint32_t CheckService(ServiceFollow* follow) {
  if (g_testPorts) return g_testPorts->checkService ? g_testPorts->checkService() : follow->taken;
  if (ServiceHasEnded()) {
    if (!follow->lost) LogMessage("Service ended without shutdown, PID: %d", GetRolePid(kRoleService));
    follow->lost = true;
    ReopenServiceQueue();
  }
  return ServiceReconnections();
}

// After a slice without requests: a service taken up since the last look
// (here, or by a write of the window thread) has none of this process's
// views; the client window registers its view anew.
void LookAfterService(int role, ServiceFollow* follow) {
  const uint32_t taken = CheckService(follow);
  if (taken == follow->taken) return;
  follow->taken = taken;
  follow->lost = false;
  LogMessage("Service taken up again: %d", static_cast<int>(taken));
  if (role == 5) Post(UM_ASKVIEWAGAIN, nullptr, nullptr);
}

// The posting routine of the thread's role.
void PostAfterRequest(int role, RequestId id) {
  if (role == 4) {
    PostReporterNotification(id, nullptr, 0);
  } else {
    PostServiceNotification(id, nullptr);
  }
}

void BackgroundThread() {
  const int role = g_role.load();
  LogMessage("Background startup!");
  int errors = 0;
  ServiceFollow follow;
  follow.taken = g_testPorts ? 0 : ServiceReconnections();
  while (!g_stop.load()) {
    ReceivedElement element;
    const int rc = ReadElement(&element);
    if (rc == sys::kErrorTimeout) {
      LookAfterService(role, &follow);
      continue;
    }
    if (rc != 0) {
      LogMessage("Error waiting for request: %d", rc);
      if (!g_stop.load()) Sleep(1000);
      if (++errors > kMaxErrorsInARow) {
        LogMessage("Too many request errors -- exiting!");
        break;
      }
      continue;
    }
    errors = 0;
    LogRoutine("Request received... Request ID: %d", element.id);
    bool invalid = false;
    switch (element.id) {
      case kShutServer:
        Post(WM_CLOSE, nullptr, nullptr);
        break;
      case kClientDisconnect:
      case kNotifyListed:
        if (role != 4) Post(WM_CLOSE, nullptr, nullptr);
        break;
      case kReporterMessage:
        // The reporter shows it; so does a client window (a change it sent
        // could not be stored). Nobody waits for its box.
        PostReporterNotification(element.id, element.buffer, element.length);
        break;
      case kPostNote:
      case kReporterState:
      case kReporterResume:
        if (role == 4) {
          HandOverAndWait(element.id, element);
        } else {
          invalid = true;
        }
        break;
      case kFileToClipboard:
      case kClipboardToFile:
        HandOverAndWait(element.id, element);
        break;
      case kSetContext:
        if (role == 4 || role == 5) {
          uint8_t bytes[kContextRecordSize];
          if (element.buffer && CopyFromPayload(element.buffer, 0, bytes, sizeof bytes) == 0) {
            ReplaceClientContext(bytes);
          }
          ApplyContextSettings(role);
        } else {
          invalid = true;
        }
        break;
      case kMonitorNotes:
      case kMonitorNotesMore:
        if (role == 5) {
          ReceiveSummaryList(element.buffer, element.length, element.id == kMonitorNotesMore ? 1 : 0);
        } else {
          invalid = true;
        }
        break;
      case kAskViewAgain:
        // Pushes of the view were dropped while this process read
        // nothing: the window asks for it whole.
        if (role == 5) {
          Post(UM_ASKVIEWAGAIN, nullptr, nullptr);
        } else {
          invalid = true;
        }
        break;
      case kIpcTimeoutOkOld:
      case kIpcTimeoutOk:
        LogMessage("Allowing IPC timeout...");
        SetUseQueueSemaphores(true);
        break;
      case kStopBackgroundThread:
        break;
      default:
        invalid = true;
        break;
    }
    if (invalid) LogMessage("Role invalid request ID: %d", element.id);
    if (element.id != kShutServer && element.buffer) {
      const int release = GiveBack(element.buffer, element.length);
      if (release != 0) LogMessage("Buffer release error: %d", release);
    }
    if (!g_stop.load()) PostAfterRequest(role, kRefreshReminders);
  }
  if (!g_stop.load()) PostAfterRequest(role, kShutServer);
  LogMessage("Background shutdown!");
  g_running.store(false);
}

}  // namespace

int StartBackgroundThread(int role) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_role.store(role);
  g_stop.store(false);
  g_handedOver = 0;
  while (g_resumed.try_acquire()) {
  }
  // Reads wait in slices, so that the thread can look after the service.
  if (!g_testPorts) SetRequestWait(kServiceCheckSeconds);
  try {
    g_running.store(true);
    g_thread = std::thread(BackgroundThread);
  } catch (const std::system_error&) {
    g_running.store(false);
    LogMessage("Background create error: %d", -1);
    return -1;
  }
  return 0;
}

void EndBackgroundThread() {
  std::thread thread;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_stop.store(true);
    if (!g_thread.joinable()) return;
    thread = std::move(g_thread);
    // Wakes a thread waiting on a notice; a later resume finds no count.
    g_handedOver = 0;
  }
  g_resumed.release();
  if (!g_testPorts) SendCodeToRole(kStopBackgroundThread, GetServiceConnection().own_role, 0);
  const int64_t deadline = sys::DeadlineAfter(1000);
  while (g_running.load() && sys::MonotonicMilliseconds() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (g_running.load()) {
    thread.detach();  // still blocked: the process's end takes it
  } else {
    thread.join();
  }
}

void ResumeBackgroundThread() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_handedOver == 0) return;
  --g_handedOver;
  g_resumed.release();
}

int PostServiceNotification(RequestId id, const NoteRecord* note) {
  NoteRecord empty;
  const NoteRecord& n = note ? *note : empty;
  switch (id) {
    case kShutServer:
    case kClientDisconnect:
    case kNotifyListed:
      Post(WM_CLOSE, nullptr, nullptr);
      return 0;
    case kScheduleNote: {
      const uint32_t low = n.granularity == 6 ? 2 : 0;
      Post(UM_ADDNOTE, MPFROMLONG(n.startTime), MPFROMLONG((static_cast<uint32_t>(n.type) << 16) | low));
      return 0;
    }
    case kResetNote:
      Post(UM_REVISENOTE, MPFROMLONG(n.controlNumber), nullptr);
      return 0;
    case kKillNote:
      Post(UM_ERASENOTE, MPFROMLONG(n.controlNumber), MPFROMLONG(n.generalFlags));
      return 0;
    case kRegisterMonitor:
      Post(UM_SHOWSCHEDULE, MPFROMLONG(n.granularity), MPFROMLONG(n.startTime));
      return 0;
    case kPrintJob:
      Post(UM_PRINTVIEW, MPFROMLONG(n.controlNumber), nullptr);
      return 0;
    case kRefreshReminders:
      Post(UM_AFTERREQUEST, MPFROMLONG(44), nullptr);
      return 0;
    default:
      return -1;
  }
}

int PostReporterNotification(RequestId id, const void* buffer, size_t length) {
  ULONG msg = 0;
  bool copy = true;
  switch (id) {
    case kShutServer: msg = WM_CLOSE; copy = false; break;
    case kPostNote: msg = UM_REMINDERPOST; break;
    case kReporterMessage: msg = UM_REPORTERMESSAGE; break;
    case kRefreshReminders: msg = UM_AFTERREQUEST; copy = false; break;
    case kFileToClipboard: msg = UM_FILETOCLIPBOARD; break;
    case kClipboardToFile: msg = UM_CLIPBOARDTOFILE; break;
    case kReporterState: msg = UM_REPORTERSTATE; break;
    case kReporterResume: msg = UM_REPORTERRESUME; break;
    default: return -1;
  }
  if (!copy) {
    Post(msg, msg == UM_AFTERREQUEST ? MPFROMLONG(44) : nullptr, nullptr);
    return 0;
  }
  if (msg == UM_REPORTERMESSAGE) {
    // A copy of its own, taken by the window thread when it shows it.
    std::array<uint8_t, kReporterMessageSize> copy{};
    if (buffer && length) {
      const size_t payload = PayloadSize(buffer);
      CopyFromPayload(buffer, 0, copy.data(), payload < copy.size() ? payload : copy.size());
    }
    const uint8_t* record;
    {
      std::lock_guard<std::mutex> lock(g_messagesMutex);
      g_messages.push_back(copy);
      record = g_messages.back().data();
    }
    Post(msg, MPFROMP(record), nullptr);
    return 0;
  }
  // The copy is bounded by the payload the buffer really holds; the rest
  // of the record stays zero, so a short notice reads as empty fields.
  std::memset(g_notice, 0, sizeof g_notice);
  if (buffer && length) {
    const size_t payload = PayloadSize(buffer);
    CopyFromPayload(buffer, 0, g_notice, payload < sizeof g_notice ? payload : sizeof g_notice);
  }
  Post(msg, MPFROMP(g_notice), nullptr);
  return 0;
}

std::array<uint8_t, kReporterMessageSize> TakeReporterMessage(const void* record) {
  std::array<uint8_t, kReporterMessageSize> copy{};
  std::lock_guard<std::mutex> lock(g_messagesMutex);
  for (auto it = g_messages.begin(); it != g_messages.end(); ++it) {
    if (it->data() != record) continue;
    copy = *it;
    g_messages.erase(it);
    return copy;
  }
  // Not a copy of the thread's (a test sends its own record): read as
  // one message record.
  if (record) std::memcpy(copy.data(), record, kNoticeRecordSize);
  return copy;
}

void SetBackgroundPortsForTesting(const BackgroundPorts* ports) { g_testPorts = ports; }

bool BackgroundThreadRunning() { return g_running.load(); }

}  // namespace olm
