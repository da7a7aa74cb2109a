// The client's background request thread: it waits on the process's own
// request queue (notices and pushes from the service), turns each element
// into a private message posted to the client window, and gives every
// buffer back to the service.
//
// A message for the person (kReporterMessage: a change that could not be
// stored) is copied and posted, and never waited for: its box waits for
// the person while the thread goes on reading, so reminders are posted on
// time and a window's pushes are read while a box is up.
//
// In the reporter, a notice the window thread must act on (a posted note, a
// state change, a clipboard transfer) is handed over and the
// thread waits until the window thread has finished with it
// (ResumeBackgroundThread), so notices are handled one at a time and a
// notice's buffer is given back only after its copy has been used. The wait
// is a counting semaphore: a resume that comes before the thread begins to
// wait is kept, never lost; a resume with nothing handed over is ignored.
//
// The thread waits for requests in slices of kServiceCheckSeconds. Between
// them it looks after the service: when the service ended without a
// shutdown (it was killed, or crashed), the connection takes up the
// service started after it as soon as one runs, and the client window is
// told (UM_ASKVIEWAGAIN) so that it registers its view with the new
// service's keeper; the reporter needs nothing more. Nothing is started
// here: the process waits for the user's start (startolm, or a client).
// The client window is told the same when the service could not bring it
// pushes of its view while the process read nothing (kAskViewAgain).
#ifndef CLIENT_APP_BACKGROUND_THREAD_H_
#define CLIENT_APP_BACKGROUND_THREAD_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "foundation/note_record.h"
#include "foundation/request_ids.h"
#include "foundation/transport.h"
#include "platform/gui/pm.h"

namespace olm {

// The reporter's notice record: the first 480 bytes of a notice's payload
// (zeros where the payload is shorter). mp1 of the posted message points at it.
constexpr size_t kNoticeRecordSize = 480;
// A message for the person: its record (message id at offset 58, text at
// 144), and the record of the note it names when it names one (zeros when
// not).
constexpr size_t kReporterMessageSize = 2 * kNoticeRecordSize;

int StartBackgroundThread(int role);
void EndBackgroundThread();
// Called by the window thread when it has finished with a handed-over notice.
void ResumeBackgroundThread();
// The window thread takes the message posted with UM_REPORTERMESSAGE (mp1)
// off the thread's list; a record the thread did not post is read as a
// message record alone.
std::array<uint8_t, kReporterMessageSize> TakeReporterMessage(const void* record);

// A note action as a message to the client window (table of the ids: 4, 5,
// 110 close; 11 add; 15 revise; 16 erase; 27 schedule; 29 print; 44 after
// request). 0, or -1 for an id it does not know (nothing posted).
int PostServiceNotification(RequestId id, const NoteRecord* note);
// A reporter notice as a message to the client window, its payload copied
// into the notice record where the notice carries one. 0, or -1.
int PostReporterNotification(RequestId id, const void* buffer, size_t length);

constexpr int kServiceCheckSeconds = 1;

// What the thread talks to; the program uses the real queue, service and
// window, tests put stand-ins in.
struct BackgroundPorts {
  std::function<int(ReceivedElement*)> read;
  // Between slices: takes up a service started again when the one held has
  // ended, and gives how many services the connection has taken up.
  std::function<uint32_t()> checkService;
  std::function<int(void*, size_t)> giveBack;
  std::function<void(ULONG, MPARAM, MPARAM)> post;
  std::function<void(int milliseconds)> sleep;
};
void SetBackgroundPortsForTesting(const BackgroundPorts* ports);
// True while the thread runs.
bool BackgroundThreadRunning();

}  // namespace olm

#endif  // CLIENT_APP_BACKGROUND_THREAD_H_
