// How fast the keeper program serves notes, measured through its queue as
// the service would use it (not a test: prints its figures).
//
//   keeper_bench [notes]     (default 100000; figures at 10,000 and at the end)
//
// The benchmark is the service: it runs bin/olmkeep (and through it
// bin/olmbuild, which creates the database) with a runtime and database
// directory of its own under $TMPDIR, answers the keeper's buffer
// requests, and sends it requests the way the service forwards a client's.
// The keeper's log is off. Notes are spread at random over five years
// (1998 to 2002), half an hour to two hours long.
//
// Above 100,000 notes all but the last 10,000 are stored through the
// keeper's notes layer in this process before the keeper starts (through
// the queue a million notes would take the better part of an hour); the
// last 10,000 go through the queue, and the figures are taken at the end.
//
// Reported: notes scheduled per second (requests sent back to back, until
// every buffer has come back), notes fetched per second (one request at a
// time, each waiting for its reply), notes retrieved per second (one-week
// retrievals), the time from registering a one-week view near the end of
// the five years until its last piece arrived (checked against the notes
// the week holds, and, once the keeper has ended, against the notes and
// their order that the time walk from the first note of the index finds
// in the same database), and the keeper's memory (resident now, split into
// its own, its program's and mapped files', and the service's buffers it
// holds mapped; and at most).
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/field_text.h"
#include "foundation/note_record.h"
#include "foundation/process_info.h"
#include "foundation/request_ids.h"
#include "foundation/roles.h"
#include "foundation/service_buffer.h"
#include "foundation/service_buffer_header.h"
#include "foundation/service_connection.h"
#include "foundation/transport.h"
#include "notedb/isam/default_parameter_file.h"
#include "notedb/isam/file_creation.h"
#include "notedb/isam/parameter_file.h"
#include "notedb/bench/bench_notes.h"
#include "notedb/keeper_channel.h"
#include "notedb/keeper_database.h"
#include "notedb/monitor_table.h"
#include "notedb/note_span.h"
#include "notedb/note_store.h"
#include "notedb/note_templates.h"
#include "notedb/repeating_notes.h"
#include "notedb/template_walk.h"
#include "notedb/view_pushes.h"
#include "platform/system/fixed_zone.h"
#include "platform/system/process.h"
#include "platform/system/process_id.h"
#include "platform/system/queue.h"
#include "platform/system/shared_buffer.h"

namespace {

using notedb::bench::Generated;
using notedb::bench::NoteMaker;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// What the keeper sent the benchmark's service side.
struct Inbox {
  std::mutex mutex;
  std::condition_variable changed;
  size_t returned = 0;      // buffers given back
  size_t replies = 0;       // NoteReply
  int lastReplyCount = 0;
  size_t lastPieces = 0;    // pieces of pushes that ended (spare 0)
  std::vector<uint32_t> pushed;  // control numbers of the current push
  bool stop = false;
};
Inbox g_inbox;

void* NewBuffer(uint32_t notes, uint16_t type) {
  const size_t size = olm::kServiceBufferHeaderSize + olm::kNoteRecordSize * std::max<uint32_t>(notes, 1);
  void* buffer = nullptr;
  if (sys::AllocateSharedBuffer(size, &buffer) != 0) return nullptr;
  olm::WriteServiceBufferHeader(buffer, olm::MakeFreshServiceBufferHeader(1, type, static_cast<uint32_t>(size), 1));
  return buffer;
}

// The service side: answers buffer requests and collects what comes back.
void Serve() {
  std::set<void*> lent;  // views of the buffers out with the keeper
  for (;;) {
    olm::ReceivedElement e;
    if (olm::ReadRequestQueue(&e) != 0) continue;
    olm::ServiceBufferHeader h;
    const bool hasHeader = e.buffer != nullptr && olm::ReadServiceBufferHeader(e.buffer, &h) == 0;
    void* answer = nullptr;
    olm::RequestId answerId = e.id;
    switch (e.id) {
      case olm::kKeeperConnect:
        olm::SendCodeToRole(olm::kIpcTimeoutOk, olm::kRoleKeeper, e.sender_pid);
        break;
      case olm::kGetBuffer:
        answer = NewBuffer(1, olm::kBufferTypeRecord);
        break;
      case olm::kGetNoteBuffer:
        answer = NewBuffer(hasHeader ? static_cast<uint32_t>(std::max<int16_t>(h.count, 1)) : 1, olm::kBufferTypeNotes);
        break;
      case olm::kLargeBuffer:
        answer = NewBuffer(hasHeader ? (static_cast<uint32_t>(h.count) + 21) / 480 + 1 : 1, olm::kBufferTypeNotes);
        break;
      case olm::kShutServer: {
        std::lock_guard<std::mutex> lock(g_inbox.mutex);
        if (g_inbox.stop) return;
        break;
      }
      default: {
        std::lock_guard<std::mutex> lock(g_inbox.mutex);
        if (e.id == olm::kReturnBuffer) ++g_inbox.returned;
        if (e.id == olm::kNoteReply) {
          ++g_inbox.replies;
          g_inbox.lastReplyCount = hasHeader ? h.count : 0;
        }
        if (e.id == olm::kMonitorNotes || e.id == olm::kMonitorNotesMore) {
          if (e.id == olm::kMonitorNotes) g_inbox.pushed.clear();
          for (int i = 0; hasHeader && i < h.count; ++i) {
            uint8_t bytes[olm::kNoteRecordSize];
            if (olm::CopyFromPayload(e.buffer, static_cast<size_t>(i) * olm::kNoteRecordSize, bytes, sizeof bytes)) break;
            g_inbox.pushed.push_back(olm::DecodeNoteRecord(bytes).controlNumber);
          }
          if (hasHeader && h.spare == 0) ++g_inbox.lastPieces;
        }
        g_inbox.changed.notify_all();
        break;
      }
    }
    // As the service's pool: a buffer lent here that comes back is lent
    // again without being mapped afresh (in this process and the keeper).
    if (e.buffer != nullptr) {
      if (lent.erase(e.buffer) != 0) {
        sys::RecycleSharedBuffer(e.buffer);
      } else {
        sys::FreeSharedBuffer(e.buffer);
      }
    }
    if (answer != nullptr) {
      size_t size = 0;
      sys::SharedBufferSize(answer, &size);
      // The keeper takes only the answer that carries its request's tag.
      olm::ElementOptions options;
      options.tag = e.tag;
      if (olm::SendReplyToRole(answerId, answer, size, olm::kRoleKeeper, e.sender_pid, options) == 0) {
        lent.insert(answer);
      } else {
        sys::FreeSharedBuffer(answer);
      }
    }
  }
}

template <typename Condition>
void WaitUntil(Condition condition) {
  std::unique_lock<std::mutex> lock(g_inbox.mutex);
  g_inbox.changed.wait(lock, [&] { return condition(); });
}

class KeeperLink {
 public:
  bool Open() {
    sys::ProcessId owner = 0;
    for (int i = 0; i < 2000; ++i) {
      if (sys::OpenQueue("\\QUEUES\\OLMKEEP", &queue_, &owner) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void Send(olm::RequestId id, const std::vector<olm::NoteRecord>& notes, uint16_t viewId = 0, uint32_t value = 0) {
    void* buffer = NewBuffer(static_cast<uint32_t>(notes.size()), olm::kBufferTypeNotes);
    olm::ServiceBufferHeader h;
    olm::ReadServiceBufferHeader(buffer, &h);
    h.returneePid = 4321;
    h.returneeRole = olm::kRoleClient;
    h.requestParam = viewId;
    h.requestValue = value;
    h.senderRole = olm::kRoleService;
    olm::WriteServiceBufferHeader(buffer, h);
    for (size_t i = 0; i < notes.size(); ++i) {
      uint8_t bytes[olm::kNoteRecordSize];
      olm::EncodeNoteRecord(notes[i], bytes);
      olm::CopyToPayload(buffer, i * olm::kNoteRecordSize, bytes, sizeof bytes);
    }
    size_t size = 0;
    sys::SharedBufferSize(buffer, &size);
    sys::WriteQueue(queue_, id, static_cast<uint32_t>(size), buffer, 0);
    sys::FreeSharedBuffer(buffer);
  }
  void SendCode(olm::RequestId id) { sys::WriteQueue(queue_, id, 0, nullptr, 15); }

 private:
  sys::QueueHandle queue_ = sys::kNoQueue;
};

olm::NoteRecord Template(uint32_t from, uint32_t to) {
  olm::NoteRecord t;
  olm::InitNoteRecord(&t);
  t.controlNumber = 0;
  t.type = 0;
  t.priority = 0;
  t.granularity = 0;
  t.status = 0;
  t.startTime = from;
  t.endTime = to;
  return t;
}

// A service in this process for pushes made here: buffers from the heap's
// stand-in (shared memory of this process), pieces counted and dropped.
size_t g_localPieces = 0;
int LocalBuffer(olm::RequestId id, uint32_t wanted, void** buffer, size_t* length) {
  *buffer = NewBuffer(id == olm::kGetBuffer ? 1 : wanted, olm::kBufferTypeNotes);
  if (*buffer == nullptr) return 8;
  sys::SharedBufferSize(*buffer, length);
  return 0;
}
int LocalSend(olm::RequestId, void* buffer, size_t) {
  ++g_localPieces;
  return sys::FreeSharedBuffer(buffer);
}
int LocalReturn(void* buffer, size_t) { return sys::FreeSharedBuffer(buffer); }

// The keeper's own part of a push: the view pushed in this process, the
// service's part left out; the median of `rounds` in milliseconds.
double PushHere(const olm::NoteRecord& templ, int rounds) {
  if (notedb::OpenDatabase(olm::kRoleKeeper, notedb::kOpenRebuildNotAllowed) != 0) return -1;
  notedb::KeeperChannel local;
  local.requestBuffer = LocalBuffer;
  local.sendToService = LocalSend;
  local.replyToService = LocalSend;
  local.returnBuffer = LocalReturn;
  const notedb::KeeperChannel previous = notedb::SetKeeperChannel(local);
  notedb::AllocateMonitorTable();
  int index = -1;
  notedb::AddMonitorEntry(4321, olm::kRoleClient, 0, 1, 0, templ, &index);
  std::vector<double> times;
  for (int i = 0; i < rounds && index >= 0; ++i) {
    const auto started = Clock::now();
    notedb::NotifyMonitor(notedb::MonitorAt(index));
    notedb::FinishPushes();
    times.push_back(Seconds(started) * 1000.0);
  }
  notedb::SetKeeperChannel(previous);
  notedb::CloseDatabase();
  if (times.empty()) return -1;
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The notes a view's template selects as the time walk from the first
// note of the index finds them, hidden ones left out, in the order a push
// sends them; and how long the walk took.
std::vector<uint32_t> WalkFromFirstNote(const olm::NoteRecord& templ, double* milliseconds) {
  std::vector<uint32_t> found;
  if (notedb::OpenDatabase(olm::kRoleKeeper, notedb::kOpenRebuildNotAllowed) != 0) return found;
  notedb::UseNoteSpanForWalks(false);
  const auto started = Clock::now();
  notedb::TemplateWalk walk(templ, true);
  olm::NoteRecord note;
  int period = 0;
  while (walk.Next(&note, &period) == 0) {
    if (!notedb::IsHiddenNote(note)) found.push_back(note.controlNumber);
  }
  *milliseconds = Seconds(started) * 1000.0;
  notedb::UseNoteSpanForWalks(true);
  notedb::CloseDatabase();
  return found;
}

long KiloBytesOf(int pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int total = argc > 1 ? std::max(10000, std::atoi(argv[1])) : 100000;
  const char* base = getenv("TMPDIR");
  std::string root = std::string(base && *base ? base : "/tmp") + "/olm-keeper-bench-XXXXXX";
  if (mkdtemp(root.data()) == nullptr) return 1;
  for (const char* dir : {"run", "db"}) std::filesystem::create_directory(root + "/" + dir);
  chmod((root + "/run").c_str(), 0700);
  setenv("ZORVEL_RUNTIME", (root + "/run").c_str(), 1);
  setenv("ZORVEL_LOGDIR", (root + "/no-log").c_str(), 1);
  setenv("ZORVELDB", (root + "/db").c_str(), 1);
  unsetenv("ZORVEL_KEEPER_WAITS");

  const uint32_t first = notedb::bench::FiveYearsFirst();
  const uint32_t last = notedb::bench::FiveYearsLast();
  NoteMaker maker(first, last);
  std::vector<Generated> notes;
  std::mt19937 rng(7);
  constexpr int kThroughQueueAtMost = 100000;
  const bool large = total > kThroughQueueAtMost;
  if (chdir((root + "/db").c_str()) != 0) return 1;
  if (large) {
    const auto started = Clock::now();
    if (!notedb::bench::FillThroughNotesLayer(static_cast<size_t>(total - 10000), &maker, &notes)) return 1;
    std::printf("stored %zu notes through the notes layer in %.0f s\n", notes.size(), Seconds(started));
  }

  if (olm::OpenStandInConnection(olm::kRoleService) != 0) return 1;
  std::thread service(Serve);
  sys::ChildProcess keeper;
  if (sys::StartProgram(olm::GetProgramDirectory() + "/olmkeep", {}, &keeper) != 0) return 1;
  KeeperLink link;
  if (!link.Open()) return 1;

  size_t returned = 0;

  // The service never has more than a few hundred requests on their way
  // to the keeper (every one holds a buffer of its pool).
  constexpr size_t kInFlight = 256;
  const auto schedule = [&](int upTo) {
    const auto started = Clock::now();
    const size_t count = static_cast<size_t>(upTo) - notes.size();
    const size_t base = returned;
    while (notes.size() < static_cast<size_t>(upTo)) {
      const size_t sent = base + (notes.size() - (static_cast<size_t>(upTo) - count));
      if (sent >= kInFlight) WaitUntil([&] { return g_inbox.returned + kInFlight > sent; });
      Generated g;
      const olm::NoteRecord n = maker.Make(notes.size(), &g);
      link.Send(olm::kScheduleNote, {n});
      notes.push_back(g);
    }
    returned += count;
    WaitUntil([&] { return g_inbox.returned >= returned; });
    return count / Seconds(started);
  };

  const auto fetch = [&](int rounds) {
    const auto started = Clock::now();
    for (int i = 0; i < rounds; ++i) {
      olm::NoteRecord n = Template(0, 0);
      n.controlNumber = notes[rng() % notes.size()].number;
      size_t replies;
      {
        std::lock_guard<std::mutex> lock(g_inbox.mutex);
        replies = g_inbox.replies;
      }
      link.Send(olm::kFetchNote, {n});
      WaitUntil([&] { return g_inbox.replies > replies; });
    }
    return rounds / Seconds(started);
  };

  const auto retrieve = [&](int rounds, int* perRetrieval) {
    const auto started = Clock::now();
    long retrieved = 0;
    for (int i = 0; i < rounds; ++i) {
      const uint32_t from = first + static_cast<uint32_t>(rng() % (last - first - 8 * 86400));
      size_t replies;
      {
        std::lock_guard<std::mutex> lock(g_inbox.mutex);
        replies = g_inbox.replies;
      }
      link.Send(olm::kRetrieveNotes, {Template(from, from + 7 * 86400)});
      WaitUntil([&] { return g_inbox.replies > replies; });
      std::lock_guard<std::mutex> lock(g_inbox.mutex);
      retrieved += g_inbox.lastReplyCount;
    }
    returned += static_cast<size_t>(rounds);
    *perRetrieval = static_cast<int>(retrieved / rounds);
    return retrieved / Seconds(started);
  };

  std::printf("keeper benchmark: %d notes over five years, through the keeper's queue\n", total);
  double rate = 0;
  int perRetrieval = 0;
  if (!large) {
    rate = schedule(10000);
    std::printf("at %6zu notes: scheduled %.0f notes/s\n", notes.size(), rate);
    std::printf("at %6zu notes: fetched %.0f notes/s (one at a time)\n", notes.size(), fetch(2000));
    rate = retrieve(200, &perRetrieval);
    std::printf("at %6zu notes: retrieved %.0f notes/s (one-week retrievals of %d notes)\n", notes.size(), rate,
                perRetrieval);
  }
  if (total > 10000) {
    if (!large && total > 20000) schedule(total - 10000);
    rate = schedule(total);
    std::printf("at %6zu notes: scheduled %.0f notes/s (the last 10,000)\n", notes.size(), rate);
    std::printf("at %6zu notes: fetched %.0f notes/s (one at a time)\n", notes.size(), fetch(2000));
    rate = retrieve(200, &perRetrieval);
    std::printf("at %6zu notes: retrieved %.0f notes/s (one-week retrievals of %d notes)\n", notes.size(), rate,
                perRetrieval);
  }

  // A one-week view near the end of the five years, registered again and
  // again (each registration replaces the last and is answered whole).
  const uint32_t from = static_cast<uint32_t>(sys::FixedZoneTime(2002, 12, 1));
  const uint32_t to = from + 7 * 86400;
  std::vector<uint32_t> expected;
  for (const Generated& g : notes) {
    if (g.start < to && g.end > from) expected.push_back(g.number);
  }
  std::vector<double> times;
  std::vector<uint32_t> lastPush;
  bool same = true;
  for (int i = 0; i < 30; ++i) {
    size_t ended;
    {
      std::lock_guard<std::mutex> lock(g_inbox.mutex);
      ended = g_inbox.lastPieces;
    }
    const auto started = Clock::now();
    link.Send(olm::kRegisterMonitor, {Template(from, to)}, 1, static_cast<uint32_t>(i));
    WaitUntil([&] { return g_inbox.lastPieces > ended; });
    times.push_back(Seconds(started) * 1000.0);
    std::lock_guard<std::mutex> lock(g_inbox.mutex);
    lastPush = g_inbox.pushed;
    std::vector<uint32_t> got = g_inbox.pushed;
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    same = same && got == expected;
  }
  returned += 30;
  const double firstPush = times.front();
  std::sort(times.begin(), times.end());
  std::printf("one-week view near the end (%zu notes): pushed in %.2f ms median, %.2f ms worst of 30 (the first"
              " %.2f ms); %s\n",
              expected.size(), times[times.size() / 2], times.back(), firstPush,
              same ? "every note of the week, no other" : "NOTES DIFFER FROM THE WEEK'S");
  std::printf("keeper memory: %ld KB resident now (%ld KB its own, %ld KB of mapped files and program, %ld KB of"
              " shared buffers), %ld KB at most\n",
              KiloBytesOf(keeper.pid(), "VmRSS:"), KiloBytesOf(keeper.pid(), "RssAnon:"),
              KiloBytesOf(keeper.pid(), "RssFile:"), KiloBytesOf(keeper.pid(), "RssShmem:"),
              KiloBytesOf(keeper.pid(), "VmHWM:"));

  link.SendCode(olm::kShutServer);
  int code = 0;
  keeper.Wait(&code, 30000);
  {
    std::lock_guard<std::mutex> lock(g_inbox.mutex);
    g_inbox.stop = true;
  }
  olm::SendCodeToRole(olm::kShutServer, olm::kRoleService, 0);
  service.join();

  // The same view walked from the first note of the index, in this
  // process, on the database the keeper left: the notes and their order
  // must be the ones pushed.
  double walkMs = 0;
  const std::vector<uint32_t> fromFirst = WalkFromFirstNote(Template(from, to), &walkMs);
  const bool sameWalk = !fromFirst.empty() && fromFirst == lastPush;
  std::printf("the walk from the first note of the index (%zu notes, %.2f ms in this process): %s\n",
              fromFirst.size(), walkMs, sameWalk ? "the same notes in the same order" : "DIFFERENT NOTES");
  std::printf("the keeper's own part of the push (in this process, no queues): %.2f ms median of 30\n",
              PushHere(Template(from, to), 30));
  if (chdir(root.c_str()) == 0) std::filesystem::remove_all(root);
  return same && sameWalk ? 0 : 1;
}
