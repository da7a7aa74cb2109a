// 16-bit process ids, and watching a process for its end.
//
// Records and buffer headers of the organizer hold process ids in 16 bits,
// and Linux pids grow past that. Every process of the system therefore takes
// an id of its own from the runtime directory: the lowest n from 1 to 65535
// whose lock file "PID.<n>" it can lock. The lock is held for the life of
// the process and freed by the kernel when it dies; the file holds the real
// pid. That id is the one used wherever the design says "process id".
//
// Promises:
//  - OwnProcessId() takes the id on first use and returns the same id for
//    the life of the process (a child made by fork without exec takes its
//    own, and so does a process whose ZORVEL_RUNTIME changed, as tests
//    do). Two live processes of one runtime directory never share an id.
//    Programs take theirs at start-up with AcquireProcessId, so that a
//    failure shows there and not in the middle of a request.
//  - A "PID.<n>" file that nobody holds means no such process, whatever it
//    contains: looking it up gives kErrorInvalidProcessId. Its holder
//    writes "<real pid> <t>\n", t being the kernel's datagram clock
//    (datagram_clock.h: CLOCK_REALTIME as the kernel stamps queue elements,
//    in nanoseconds) read once it had locked the file: the holder held
//    the id at every moment from t on, and whatever a process sent before
//    t was sent before this holder took the id.
//  - A ProcessWatch refers to one process instance (a pidfd): a real pid
//    reused after the watched process ended is never mistaken for it.
#ifndef PLATFORM_SYSTEM_PROCESS_ID_H_
#define PLATFORM_SYSTEM_PROCESS_ID_H_

#include <cstdint>

namespace sys {

using ProcessId = uint16_t;  // 0 is no process

// Takes this process's id when it has none yet. Result 0, a result code of
// the runtime directory, or kErrorTooManyOpenFiles when all 65535 are held.
int AcquireProcessId(ProcessId* id);

// This process's id, taken on first use; 0 when none could be taken.
ProcessId OwnProcessId();

// This process's real (kernel) pid.
int32_t OwnRealPid();

// The real pid of the live process holding `id`; kErrorInvalidProcessId
// when no live process holds it.
int RealPidOfProcessId(ProcessId id, int32_t* realPid);

// The same, with the moment the holder took the id (see above; 0 when its
// file does not say).
int HolderOfProcessId(ProcessId id, int32_t* realPid, int64_t* takenAtNs);

// The id held by the live process with real pid `realPid`;
// kErrorInvalidProcessId when that process holds none.
int ProcessIdOfRealPid(int32_t realPid, ProcessId* id);

// Whether the kernel holds process `realPid` stopped (a stop signal, a
// debugger's stop): it runs nothing, so it reads nothing, until it is
// continued. False for a process that runs, has ended or is not known.
bool IsProcessStopped(int32_t realPid);

// Watches one process for its end. Move-only; closing or destroying it
// stops watching.
class ProcessWatch {
 public:
  ProcessWatch() = default;
  ~ProcessWatch();
  ProcessWatch(ProcessWatch&& other) noexcept;
  ProcessWatch& operator=(ProcessWatch&& other) noexcept;
  ProcessWatch(const ProcessWatch&) = delete;
  ProcessWatch& operator=(const ProcessWatch&) = delete;

  // Starts watching the process holding `id` (kErrorInvalidProcessId when
  // there is none) or the process with a real pid.
  int Watch(ProcessId id);
  int WatchRealPid(int32_t realPid);

  bool IsWatching() const { return fd_ >= 0; }
  ProcessId WatchedId() const { return id_; }
  int32_t WatchedRealPid() const { return realPid_; }

  // A descriptor that becomes readable (poll POLLIN) when the process has
  // ended, for callers that wait on several things at once; -1 when not
  // watching.
  int PollHandle() const { return fd_; }

  // True once the watched process has ended (also when not watching).
  bool HasEnded() const;

  // Waits until the process ends: 0, or kErrorTimeout after `timeoutMs`
  // (negative: no limit).
  int WaitForEnd(int64_t timeoutMs) const;

  void Close();

 private:
  int fd_ = -1;
  ProcessId id_ = 0;
  int32_t realPid_ = 0;
};

}  // namespace sys

#endif  // PLATFORM_SYSTEM_PROCESS_ID_H_
