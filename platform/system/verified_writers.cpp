#include "platform/system/verified_writers.h"

#include <errno.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/system/datagram_clock.h"
#include "platform/system/result_codes.h"
#include "platform/system/runtime_dir.h"

namespace sys {
namespace {

// A writer found to hold `id`, and a watch on that process instance. The
// id is the writer's for as long as the instance lives (a live process
// keeps its id), and stays the right answer for what it wrote before it
// ended.
struct Writer {
  ProcessId id = 0;
  ProcessWatch watch;
  // A moment at which this instance held its real pid, on the clock the
  // kernel stamps datagrams with: read after its pidfd was opened and
  // before it was found holding `id`.
  int64_t since = 0;
  bool ended = false;  // its pidfd said so; it is out of the ends watch
};

// Enough for every partner of a busy service; past it, writers that ended
// go first.
constexpr size_t kMostRemembered = 256;

struct Table {
  std::mutex mutex;
  std::string directory;  // the runtime directory the ids belong to
  std::unordered_map<int32_t, Writer> byRealPid;

  // Every remembered writer's pidfd, so that one look tells whether any
  // of them ended: readable while one that is not marked ended has.
  int ends = -1;
};

std::atomic<Table*> g_table{nullptr};

// A child made by fork starts with a table of its own: the parent's epoll
// set is shared with the parent, and the parent's verdicts are no
// business of the child's queues.
void StartAfreshInChild() {
  Table* parents = g_table.load();
  if (parents != nullptr && parents->ends >= 0) close(parents->ends);
  g_table.store(new Table);  // the parent's copy is left as it is
}

Table& Writers() {
  static std::once_flag made;
  std::call_once(made, [] {
    g_table.store(new Table);  // outlives exit-time readers
    pthread_atfork(nullptr, nullptr, StartAfreshInChild);
  });
  return *g_table.load();
}

// The ids of another runtime directory (tests move between them) mean
// nothing here. The caller holds table.mutex.
void FollowDirectoryLocked(Table& table) {
  if (IsRuntimeDirectoryChoice(table.directory)) return;
  table.directory = RuntimeDirectoryChoice();
  table.byRealPid.clear();  // closing the pidfds takes them out of `ends`
}

void MakeRoomLocked(Table& table) {
  if (table.byRealPid.size() < kMostRemembered) return;
  for (auto it = table.byRealPid.begin(); it != table.byRealPid.end();) {
    it = it->second.ended || it->second.watch.HasEnded() ? table.byRealPid.erase(it) : std::next(it);
  }
  if (table.byRealPid.size() >= kMostRemembered) table.byRealPid.erase(table.byRealPid.begin());
}

// Marks the writers whose pidfds became readable as ended and takes them
// out of `ends`. Returns false when the look itself failed. The caller
// holds table.mutex.
bool TakeEndsLocked(Table& table) {
  if (table.ends < 0) return true;
  for (;;) {
    struct epoll_event events[16];
    const int n = epoll_wait(table.ends, events, 16, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    for (int i = 0; i < n; ++i) {
      auto it = table.byRealPid.find(static_cast<int32_t>(events[i].data.u64));
      if (it == table.byRealPid.end() || it->second.ended) continue;
      it->second.ended = true;
      epoll_ctl(table.ends, EPOLL_CTL_DEL, it->second.watch.PollHandle(), nullptr);
    }
    if (n < 16) return true;
  }
}

// Remembers that the live process `realPid` holds `id`. The watch is
// opened on the pid first and the holder looked up again after: only when
// the file still names that pid is the watched instance the holder (a
// holder that ended in between, its pid reused, is not remembered).
void Remember(int32_t realPid, ProcessId id) {
  Writer writer;
  writer.id = id;
  if (writer.watch.WatchRealPid(realPid) != kOk) return;
  writer.since = DatagramClockNanoseconds();
  int32_t holder = 0;
  int64_t taken = 0;
  if (HolderOfProcessId(id, &holder, &taken) != kOk || holder != realPid) return;
  Table& table = Writers();
  std::lock_guard<std::mutex> hold(table.mutex);
  FollowDirectoryLocked(table);
  MakeRoomLocked(table);
  if (table.ends < 0) table.ends = epoll_create1(EPOLL_CLOEXEC);
  struct epoll_event event = {};
  event.events = EPOLLIN;
  event.data.u64 = static_cast<uint32_t>(realPid);
  // A writer the ends watch cannot follow is not remembered: its elements
  // are checked against the files each time.
  if (table.ends < 0 || epoll_ctl(table.ends, EPOLL_CTL_ADD, writer.watch.PollHandle(), &event) != 0) return;
  // An entry replaced here closes its pidfd, which leaves `ends` with it.
  table.byRealPid[realPid] = std::move(writer);
}

enum class Remembered { kUnknown, kLives, kEndedAlone };

// What the table says about `claimed` from `realPid`: kLives when the
// remembered holder of that id is this very pid and held it when the
// element was sent; kEndedAlone when it has ended and no other process has
// that pid since, so the element can only be the remembered writer's.
Remembered Recall(ProcessId claimed, int32_t realPid, int64_t sentAtNs, bool writersLivedAfterSend) {
  {
    Table& table = Writers();
    std::lock_guard<std::mutex> hold(table.mutex);
    FollowDirectoryLocked(table);
    auto it = table.byRealPid.find(realPid);
    if (it == table.byRealPid.end() || it->second.id != claimed) return Remembered::kUnknown;
    if (!it->second.ended) {
      // The instance held the pid from `since` until after the send: the
      // sender was that instance. An element sent before `since` may be
      // of an earlier process with the same pid.
      if (sentAtNs <= 0 || sentAtNs < it->second.since) return Remembered::kUnknown;
      // Else a look now: the instance held the pid from `since` until now.
      if (!writersLivedAfterSend && !TakeEndsLocked(table)) return Remembered::kUnknown;
      // The look may have found this very writer ended.
      if (!it->second.ended) return Remembered::kLives;
    }
  }
  ProcessWatch now;
  return now.WatchRealPid(realPid) == kErrorInvalidProcessId ? Remembered::kEndedAlone : Remembered::kUnknown;
}

}  // namespace

int WriterEndsDescriptor() {
  Table& table = Writers();
  std::lock_guard<std::mutex> hold(table.mutex);
  return table.ends;
}

bool VerifyWriter(ProcessId claimed, int32_t realPid, int64_t sentAtNs, bool writersLivedAfterSend,
                  ProcessId* writer) {
  *writer = 0;
  if (claimed != 0 && Recall(claimed, realPid, sentAtNs, writersLivedAfterSend) != Remembered::kUnknown) {
    *writer = claimed;
    return true;
  }

  // From the files.
  int32_t holder = 0;
  int64_t takenAt = 0;
  const bool claimHeld = claimed != 0 && HolderOfProcessId(claimed, &holder, &takenAt) == kOk;
  if (claimHeld && holder == realPid) {
    Remember(realPid, claimed);
    *writer = claimed;
    return true;
  }
  // Held by another process: refused, unless that process took the id
  // only after the element was sent (it then belonged to someone else, or
  // nobody, at the time).
  if (claimHeld && !(sentAtNs > 0 && takenAt > sentAtNs)) return false;
  ProcessId own = 0;
  if (ProcessIdOfRealPid(realPid, &own) == kOk) {
    Remember(realPid, own);
    *writer = own;
    return true;
  }
  // The writer holds no id. A live one is no process of the system (a
  // process that lives always holds one). One that has ended keeps what it
  // claimed. (A process that has ended but was not yet waited for still
  // answers kill(); its pidfd tells the truth.)
  ProcessWatch watch;
  if (claimed == 0 || (watch.WatchRealPid(realPid) == kOk && !watch.HasEnded())) return false;
  *writer = claimed;
  return true;
}

size_t RememberedWriterCount() {
  Table& table = Writers();
  std::lock_guard<std::mutex> hold(table.mutex);
  FollowDirectoryLocked(table);
  return table.byRealPid.size();
}

}  // namespace sys
