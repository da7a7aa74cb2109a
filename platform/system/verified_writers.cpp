#include "platform/system/verified_writers.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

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
};

// Enough for every partner of a busy service; past it, writers that ended
// go first.
constexpr size_t kMostRemembered = 256;

struct Table {
  std::mutex mutex;
  std::string directory;  // the runtime directory the ids belong to
  std::unordered_map<int32_t, Writer> byRealPid;
};

Table& Writers() {
  static Table* table = new Table;  // outlives exit-time readers
  return *table;
}

// The ids of another runtime directory (tests move between them) mean
// nothing here. The caller holds table.mutex.
void FollowDirectoryLocked(Table& table) {
  std::string directory = RuntimeDirectoryChoice();
  if (directory == table.directory) return;
  table.directory = std::move(directory);
  table.byRealPid.clear();
}

void MakeRoomLocked(Table& table) {
  if (table.byRealPid.size() < kMostRemembered) return;
  for (auto it = table.byRealPid.begin(); it != table.byRealPid.end();) {
    it = it->second.watch.HasEnded() ? table.byRealPid.erase(it) : std::next(it);
  }
  if (table.byRealPid.size() >= kMostRemembered) table.byRealPid.erase(table.byRealPid.begin());
}

// Remembers that the live process `realPid` holds `id`. The watch is
// opened on the pid first and the holder looked up again after: only when
// the file still names that pid is the watched instance the holder (a
// holder that ended in between, its pid reused, is not remembered).
void Remember(int32_t realPid, ProcessId id) {
  Writer writer;
  writer.id = id;
  if (writer.watch.WatchRealPid(realPid) != kOk) return;
  int32_t holder = 0;
  int64_t taken = 0;
  if (HolderOfProcessId(id, &holder, &taken) != kOk || holder != realPid) return;
  Table& table = Writers();
  std::lock_guard<std::mutex> hold(table.mutex);
  FollowDirectoryLocked(table);
  MakeRoomLocked(table);
  table.byRealPid[realPid] = std::move(writer);
}

enum class Remembered { kUnknown, kLives, kEndedAlone };

// What the table says about `claimed` from `realPid`: kLives when the
// remembered holder of that id is this very pid and still lives;
// kEndedAlone when it has ended and no other process has that pid since,
// so the element can only be the remembered writer's.
Remembered Recall(ProcessId claimed, int32_t realPid) {
  bool ended = false;
  {
    Table& table = Writers();
    std::lock_guard<std::mutex> hold(table.mutex);
    FollowDirectoryLocked(table);
    auto it = table.byRealPid.find(realPid);
    if (it == table.byRealPid.end() || it->second.id != claimed) return Remembered::kUnknown;
    ended = it->second.watch.HasEnded();
  }
  if (!ended) return Remembered::kLives;
  ProcessWatch now;
  return now.WatchRealPid(realPid) == kErrorInvalidProcessId ? Remembered::kEndedAlone : Remembered::kUnknown;
}

}  // namespace

bool VerifyWriter(ProcessId claimed, int32_t realPid, int64_t sentAtNs, ProcessId* writer) {
  *writer = 0;
  if (claimed != 0 && Recall(claimed, realPid) != Remembered::kUnknown) {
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
