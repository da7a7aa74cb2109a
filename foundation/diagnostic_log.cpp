#include "foundation/diagnostic_log.h"

#include <pthread.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "foundation/log_repeats.h"
#include "foundation/port_paths.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"
#include "platform/system/critical_section.h"
#include "platform/system/exit_list.h"
#include "platform/system/file.h"
#include "platform/system/process_id.h"
#include "platform/system/result_codes.h"

namespace olm {
namespace {

// Process-wide log state, guarded by the critical section.
sys::FileHandle g_file = sys::kNoFile;
uint32_t g_options = 0;
int g_role = kLogRoleUnset;
// The open file's path and open flags (to start it afresh when it is
// full), and the bytes it holds.
std::string g_path;
unsigned g_openFlags = 0;
uint64_t g_size = 0;
// What the last OpenLog's open of its file gave.
int g_openResult = sys::kErrorFileNotFound;
// Entries repeated in a loop, folded into counts.
LogRepeats g_repeats;

struct RoleName {
  int role;
  const char* prefix;
  const char* word;
};

constexpr RoleName kRoleNames[] = {
    {1, "OLM", "Serve"},  {27, "Net", "Serve"}, {2, "OLM", "Keep"},    {28, "Net", "Keep"},
    {3, "OLM", "Build"},  {29, "Net", "Build"}, {4, "OLM", "Post"},    {6, "OLM", "Start"},
    {7, "OLM", "Shut"},   {8, "OLM", "Inst"},   {10, "OLM", "Print"},  {14, "OLM", "Agent"},
    {40, "Net", "Agent"}, {21, "Tosk", "Kobs"}, {52, "Net", "Ping"},
};

// Routine entries not yet written, oldest first; guarded by the critical
// section. Only gathered while the file is open.
std::string g_routine;
// Past this the caller writes them itself.
constexpr size_t kRoutineBatchMost = 32 * 1024;

// The full file becomes the older one (replacing the one before) and a
// new one is started under the file's name; the caller holds the critical
// section. Should the new file not open, logging is off.
void StartNewFileLocked() {
  sys::CloseFile(g_file);
  g_file = sys::kNoFile;
  g_size = 0;
  const std::string older = g_path + kLogOlderFileSuffix;
  if (std::rename(g_path.c_str(), older.c_str()) != 0) std::remove(g_path.c_str());
  sys::FileHandle file = sys::kNoFile;
  if (sys::OpenFile(g_path, g_openFlags | sys::kOpenTruncate, &file) == sys::kOk) g_file = file;
}

int WriteLocked(std::string_view text) {
  if (g_file == sys::kNoFile) return 0;
  if (g_size != 0 && g_size + text.size() > kLogFileMostBytes) {
    StartNewFileLocked();
    if (g_file == sys::kNoFile) return 0;
  }
  const int rc = sys::Write(g_file, text.data(), text.size());
  if (rc == 0) g_size += text.size();
  return rc;
}

// Writes the routine entries that wait; the caller holds the critical
// section. Every other write calls this first, so entries reach the file
// in the order they were made.
int FlushRoutineLocked() {
  if (g_routine.empty()) return 0;
  std::string batch;
  batch.swap(g_routine);
  return WriteLocked(batch);
}

std::string Timestamp();
// The moment repeats are measured by: the log's own clock.
int64_t NowForRepeats() { return sys::Now(); }

// The entries that say how often an entry was repeated and not written:
// stamp, the count, " times more: ", the entry's value and text.
int WriteCountsLocked(const std::vector<LogRepeatCount>& counts) {
  int rc = 0;
  for (const LogRepeatCount& c : counts) {
    const int written = WriteLocked(Timestamp() + std::to_string(c.count) + " times more: " + c.key + "\n\r");
    if (rc == 0) rc = written;
  }
  return rc;
}

// Closes the file; the caller holds the critical section.
void CloseFileLocked() {
  if (g_file != sys::kNoFile) {
    FlushRoutineLocked();
    std::vector<LogRepeatCount> counts;
    g_repeats.TakeAll(&counts);
    WriteCountsLocked(counts);
    sys::CloseFile(g_file);
    g_file = sys::kNoFile;
  }
  g_routine.clear();
}

// The thread that writes routine entries a moment after the first of a
// batch was made. It is woken once per batch, not once per entry.
struct RoutineWriter {
  std::mutex mutex;
  std::condition_variable wake;
  bool due = false;      // entries wait for the thread
  bool started = false;  // the thread runs (in this process)
};

RoutineWriter& Writer() {
  static RoutineWriter* writer = [] {
    auto* w = new RoutineWriter;  // outlives exit-time loggers
    // A child made by fork has no such thread: it starts its own.
    pthread_atfork(nullptr, nullptr, [] { new (&Writer()) RoutineWriter; });
    return w;
  }();
  return *writer;
}

[[noreturn]] void RoutineWriterLoop() {
  RoutineWriter& w = Writer();
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(w.mutex);
      w.wake.wait(lock, [&w] { return w.due; });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kRoutineLogDelayMs));
    {
      // Cleared before the write: an entry made from now on wakes the
      // thread again, one made before is in this batch.
      std::lock_guard<std::mutex> lock(w.mutex);
      w.due = false;
    }
    sys::CriticalSection section;
    FlushRoutineLocked();
    std::vector<LogRepeatCount> counts;
    g_repeats.TakeQuiet(NowForRepeats(), &counts);
    WriteCountsLocked(counts);
  }
}

// Asks the thread to write what waits; false when it cannot run (the
// caller then writes at once).
bool WakeRoutineWriter() {
  RoutineWriter& w = Writer();
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    if (w.due) return true;
    if (!w.started) {
      try {
        std::thread(RoutineWriterLoop).detach();
      } catch (...) {
        return false;
      }
      w.started = true;
    }
    w.due = true;
  }
  w.wake.notify_one();
  return true;
}

std::string Timestamp() {
  // A loop logs a few lines for every request: the stamp of a second is
  // made once, for each thread. The cache has no destructor: the log is
  // written to at exit (its counts when it closes), after the exiting
  // thread's own thread_local objects are gone.
  struct Stamp {
    uint32_t second;
    uint8_t length;  // 0: nothing made yet
    char text[63];
  };
  thread_local Stamp cached = {};
  const int64_t now = sys::Now();
  const uint32_t t = now < 0 ? 0 : static_cast<uint32_t>(now);
  if (cached.length != 0 && cached.second == t) return std::string(cached.text, cached.length);
  const std::string stamp = FormatLogTimestamp(t) + " ";
  if (stamp.size() <= sizeof cached.text) {
    std::memcpy(cached.text, stamp.data(), stamp.size());
    cached.length = static_cast<uint8_t>(stamp.size());
    cached.second = t;
  }
  return stamp;
}

std::string MakeEntry(const std::string& value, std::string_view text) {
  std::string entry = Timestamp();
  entry += value;
  entry += ' ';
  entry += text;
  entry += "\n\r";
  return entry;
}

int WriteEntry(const std::string& value, std::string_view text) {
  sys::CriticalSection lock;
  if (g_file == sys::kNoFile) return 0;
  FlushRoutineLocked();
  // An entry made while the caller holds the critical section belongs to
  // a whole (a record dump, a list of buffers): written as it comes.
  if (sys::CriticalSectionDepth() > 1) return WriteLocked(MakeEntry(value, text));
  std::string key = value;
  key += ' ';
  key += text;
  std::vector<LogRepeatCount> counts;
  const bool write = g_repeats.Admit(key, NowForRepeats(), &counts);
  int rc = WriteCountsLocked(counts);
  if (write) rc = WriteLocked(MakeEntry(value, text));
  return rc;
}

int AddRoutineEntry(const std::string& value, std::string_view text) {
  {
    sys::CriticalSection lock;
    if (g_file == sys::kNoFile) return 0;
    const bool first = g_routine.empty();
    g_routine += MakeEntry(value, text);
    if (g_routine.size() >= kRoutineBatchMost) return FlushRoutineLocked();
    if (!first) return 0;
  }
  if (WakeRoutineWriter()) return 0;
  sys::CriticalSection lock;
  return FlushRoutineLocked();
}

}  // namespace

std::string LogFileName(int role, unsigned pid) {
  for (const RoleName& name : kRoleNames) {
    if (name.role == role) return std::string(name.prefix) + name.word + ".LOG";
  }
  return "OLM" + std::to_string(pid) + ".LOG";
}

std::string FormatLogTimestamp(uint32_t t) {
  static constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  BrokenDownTime bt;
  BreakDownTime(t, &bt);
  char text[64];
  std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", kWeekdays[bt.weekday % 7], kMonths[bt.month % 12],
                bt.day, bt.hour, bt.minute, bt.second, bt.year + 1900);
  return text;
}

int OpenLog(int role) {
  {
    sys::CriticalSection lock;
    g_role = role;
    CloseFileLocked();
    const std::string name = LogFileName(role, sys::OwnProcessId());
    g_openResult = sys::kErrorFileNotFound;
    std::string path;
    if (g_options & kLogNoDirectory) {
      path = name;
    } else {
      // Without a log directory there is no log: never fall back to the
      // current directory.
      const std::string directory = LogDirectoryPath();
      if (!directory.empty()) path = sys::JoinPath(directory, name);
    }
    if (!path.empty()) {
      unsigned flags = sys::kOpenReadWrite | sys::kOpenCreate | sys::kOpenDenyWrite;
      if (!(g_options & kLogAppend)) flags |= sys::kOpenTruncate;
      if (g_options & kLogWriteThrough) flags |= sys::kOpenWriteThrough;
      sys::FileHandle file = sys::kNoFile;
      g_openResult = sys::OpenFile(path, flags, &file);
      if (g_openResult == sys::kOk) {
        g_file = file;
        g_path = path;
        g_openFlags = flags & ~static_cast<unsigned>(sys::kOpenTruncate);
        g_size = 0;
        if (g_options & kLogAppend) {
          uint64_t end = 0;
          if (sys::Seek(g_file, 0, sys::kSeekEnd, &end) == sys::kOk) g_size = end;
        }
      }
    }
  }
  return sys::AddExitRoutine(&CloseLogOnExit);
}

int LogOpenResult() {
  sys::CriticalSection lock;
  return g_openResult;
}

int CloseLog() {
  {
    sys::CriticalSection lock;
    CloseFileLocked();
  }
  sys::RemoveExitRoutine(&CloseLogOnExit);
  return 0;
}

// The exit routines run on the layer's watcher thread while other threads
// may still log, so closing takes the critical section too: a write must
// never reach a descriptor number that a later open has reused.
void CloseLogOnExit() {
  sys::CriticalSection lock;
  CloseFileLocked();
}

bool IsLogOpen() {
  sys::CriticalSection lock;
  return g_file != sys::kNoFile;
}

uint32_t GetLogOptions() {
  sys::CriticalSection lock;
  return g_options;
}

int SetLogOptions(uint32_t options) {
  bool close = false;
  bool open = false;
  int role = 0;
  {
    sys::CriticalSection lock;
    const uint32_t old = g_options;
    g_options = options;
    if (g_file != sys::kNoFile) {
      close = !(options & kLogWanted) && (old & kLogOpenedByOptions);
    } else if (options & kLogWanted) {
      g_options |= kLogNoDirectory | kLogOpenedByOptions;
      open = true;
      role = g_role;
    }
  }
  if (close) CloseLog();
  if (open) OpenLog(role);
  return 0;
}

int WriteLogText(std::string_view text) {
  sys::CriticalSection lock;
  FlushRoutineLocked();
  return WriteLocked(text);
}

int WriteLogTimestamp() {
  sys::CriticalSection lock;
  if (g_file == sys::kNoFile) return 0;
  FlushRoutineLocked();
  return WriteLocked(Timestamp());
}

int LogWithValue(std::string_view text, int32_t value) { return WriteEntry(std::to_string(value), text); }

int LogMessage(std::string_view text, int32_t value) { return LogWithValue(text, value); }

int LogWithUnsigned(std::string_view text, uint32_t value) { return WriteEntry(std::to_string(value), text); }

int LogRoutine(std::string_view text, int32_t value) { return AddRoutineEntry(std::to_string(value), text); }

int LogRoutineUnsigned(std::string_view text, uint32_t value) {
  return AddRoutineEntry(std::to_string(value), text);
}

int FlushRoutineLog() {
  sys::CriticalSection lock;
  return FlushRoutineLocked();
}

int LogPair(std::string_view first, std::string_view second) {
  sys::CriticalSection lock;
  if (g_file == sys::kNoFile) return 0;
  FlushRoutineLocked();
  std::string entry = Timestamp();
  entry += "--> ";
  entry += first;
  entry += ' ';
  entry += second;
  entry += "\n\r";
  return WriteLocked(entry);
}

}  // namespace olm
