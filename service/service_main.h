// ServiceMain: the entry of the service program OLMSERVE.
//
// Start-up, in order: the fixed time zone, the log ("Startup!"), the
// database directory, "OLMSHUT.TMP" deleted, the context read, the buffer
// pool made, the spawn flags set from the context; then, unless the
// process already runs detached (or as a windowed program, or the flags
// start the service as a session), the service starts a detached copy of
// itself and this process ends with code 0. The runtime directory is
// checked (it must be the user's alone), the timer's semaphore made, the
// service connection opened in role 1 (which starts the reporter and the
// keeper when their queues are missing), the context propagated to the
// reporter, the timer thread and the holder watch started, the four
// internal notes scheduled, and the request loop run until a shutdown
// request. Then the timer stops, the connection closes and the process
// ends with code 0.
//
// Fatal start-up failures are logged and end the process with code 1 (-1
// when the timer thread cannot be made).
#ifndef SERVICE_SERVICE_MAIN_H_
#define SERVICE_SERVICE_MAIN_H_

namespace olm {

// The banner a service written to a session's screen shows.
extern const char kServiceSessionBanner[];

int ServiceMain();

}  // namespace olm

#endif  // SERVICE_SERVICE_MAIN_H_
