/*
 * Turns the note records pushed for the current request into the list of summary lines that the
 * rest of the client reads. ReceiveSummaryList decodes each buffer and appends its lines to
 * g_build; the last piece brings overlap marking, sorting, a swap into g_published, and then a
 * signal to waiters and a post to the pane. A new request resets this through
 * ClearPublishedSummary. Where the list mutex and the critical section are both taken, the list
 * mutex comes first, and neither function holds g_buildMutex while taking the list mutex. The
 * pending mark and its event have a mutex of their own.
 */
#include "client/views/summary_list.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "client/views/client_views.h"
#include "client/views/free_time.h"
#include "client/views/summary_entries.h"
#include "client/views/summary_request.h"
#include "foundation/context_file.h"
#include "foundation/diagnostic_log.h"
#include "foundation/service_buffer.h"
#include "foundation/value_list.h"
#include "platform/system/clock.h"
#include "platform/system/critical_section.h"

namespace olm {

namespace {

// Timed because LockSummaryList accepts a time-out. It is not recursive, so a thread that holds it
// through LockSummaryList must not call ClearPublishedSummary or ReceiveSummaryList.
std::timed_mutex g_listMutex;

// Published list: written under g_listMutex and the critical section.
std::vector<SummaryEntry> g_published;
int g_overlaps = 0;
SummaryListStats g_stats;

// The list under construction: the background thread's alone, except that
// a new request clears its pieces-pending mark (under g_buildMutex).
std::mutex g_buildMutex;
SummaryListBuild g_build;
// Set when the published list is cleared. The next accepted piece then starts a fresh list even if
// it is flagged as a continuation.
bool g_buildAbandoned = false;

std::mutex g_updateMutex;
std::condition_variable g_updateEvent;
bool g_pending = false;
long g_posts = 0;  // posts of the event since its last reset

// Reads the size of the published list, so the caller must already be in the critical section and
// stay there while it uses entry n - 1.
bool InRange(int n) { return n >= 1 && n <= static_cast<int>(g_published.size()); }

}  // namespace

// Leaves the half-built entries in place and only marks them abandoned; the next accepted piece
// drops them. The build mutex is released before the list mutex is taken, so a reader that holds
// the list for long does not block the builder here.
void ClearPublishedSummary() {
  {
    std::lock_guard<std::mutex> lock(g_buildMutex);
    g_build.piecesPending = 0;
    g_buildAbandoned = true;
  }
  std::lock_guard<std::timed_mutex> list(g_listMutex);
  sys::CriticalSection cs;
  g_published.clear();
  g_overlaps = 0;
}

// Answers 0 on every path, so the caller cannot tell a rejected or partial delivery from a
// published one.
int ReceiveSummaryList(const void* buffer, size_t, int isMore) {
  ServiceBufferHeader header;
  if (ReadServiceBufferHeader(buffer, &header) != 0) return 0;
  const SummaryRequestView view = SnapshotSummaryRequest();
  if (header.requestValue != view.stamp) return 0;  // answers an earlier request
  // A nonzero value means further pieces follow and holds back publication.
  const uint16_t more = header.spare;
  const int count = CountRecordsThatFit(header, ServiceBufferRealSize(buffer));
  // The notes are copied out first: the caller gives the buffer back as soon
  // as this returns, and nothing below looks at it again.
  std::vector<NoteRecord> notes(static_cast<size_t>(count));
  uint8_t bytes[kNoteRecordSize];
  for (int i = 0; i < count; ++i) {
    // A failed copy shortens the delivery instead of dropping it: if record 3 fails, records 0 to
    // 2 are kept and the build goes on with them.
    if (CopyFromPayload(buffer, static_cast<size_t>(i) * kNoteRecordSize, bytes, sizeof bytes) != 0) {
      notes.resize(static_cast<size_t>(i));
      break;
    }
    notes[static_cast<size_t>(i)] = DecodeNoteRecord(bytes);
  }
  SummaryLineSettings settings;
  {
    // The four settings are copied in one critical section so that they belong to the same state
    // of the context.
    sys::CriticalSection cs;
    const ContextRecord& context = ProcessContext();
    settings.holdUntil = context.holdUntil;
    settings.dateFormat = context.dateFormat;
    settings.contextFlags = context.flags;
    settings.displayFlags = context.displayFlags;
  }
  settings.now = static_cast<uint32_t>(sys::Now());
  settings.sortOptions = view.request.specialFlags;

  // Held until the finished entries are taken out, so ClearPublishedSummary cannot mark the build
  // abandoned halfway through a piece.
  std::unique_lock<std::mutex> build(g_buildMutex);
  // A first piece always starts a new list: extending whatever an earlier,
  // interrupted delivery left would repeat its lines.
  const bool extend = isMore != 0 && !g_buildAbandoned;
  g_buildAbandoned = false;
  if (!extend) {
    g_build.entries.clear();
    g_build.keys.clear();
    g_build.overlapCount = 0;
    g_build.sorted = settings.sortOptions != 0;
  }
  // Index at which this piece's lines begin: 0 for a new list, or the number of lines gathered so
  // far.
  const int first = static_cast<int>(g_build.entries.size());
  BuildSummaryEntries(notes.data(), static_cast<int>(notes.size()), &g_build, first, view.kind,
                      view.request.granularity, view.request.startTime, view.request.endTime, settings);
  g_build.piecesPending = more;
  if (more != 0) return 0;

  // Overlaps can join notes from different pieces, so marking waits until the whole list is there.
  g_build.overlapCount = IsTimedSummaryKind(view.kind) ? MarkSummaryOverlaps(g_build.entries.data(),
                                                                              static_cast<int>(g_build.entries.size()))
                                                       : 0;
  if (g_build.sorted) SortSummaryEntries(&g_build, settings.sortOptions);
  std::vector<SummaryEntry> entries;
  // Leaves g_build.entries empty and keeps the finished list in a local, so the build mutex can be
  // released before the publishing locks are taken.
  entries.swap(g_build.entries);
  const int overlaps = g_build.overlapCount;
  g_build.keys.clear();
  build.unlock();
  {
    std::lock_guard<std::timed_mutex> list(g_listMutex);
    sys::CriticalSection cs;
    // A swap costs the same for any length, which keeps both locks short. Afterwards the local
    // holds the previous list.
    g_published.swap(entries);
    g_overlaps = overlaps;
    ++g_stats.publishes;
    g_stats.peakEntries = std::max(g_stats.peakEntries, g_published.size());
  }
  entries.clear();  // the old list, released outside the locks
  // Signalled only after the swap, so a woken waiter finds the new list in place.
  SignalSummaryUpdate();
  PostSummaryListChanged();
  return 0;
}

// The accessors lock one call at a time, so the count can be out of date by the next call. A walk
// over the entries needs LockSummaryList around it, since both writers must take that mutex.
int GetSummaryEntryCount() {
  sys::CriticalSection cs;
  return static_cast<int>(g_published.size());
}

int GetSummaryOverlapCount() {
  sys::CriticalSection cs;
  return g_overlaps;
}

std::string GetSummaryEntryText(int n) {
  sys::CriticalSection cs;
  if (!InRange(n)) return std::string();
  const SummaryEntry& e = g_published[static_cast<size_t>(n - 1)];
  // The length is bounded by the array because a line may fill it without a terminating null.
  std::string text(e.text, strnlen(e.text, sizeof e.text));
  if (g_overlaps > 0) text.insert(0, (e.flags & kEntryOverlaps) ? "~* " : "  ");
  return text;
}

int GetSummaryEntryType(int n) {
  sys::CriticalSection cs;
  return InRange(n) ? g_published[static_cast<size_t>(n - 1)].type : 1;
}

uint32_t GetSummaryEntryStart(int n) {
  sys::CriticalSection cs;
  return InRange(n) ? g_published[static_cast<size_t>(n - 1)].start : 0;
}

uint32_t GetSummaryEntryNoteId(int n) {
  sys::CriticalSection cs;
  return InRange(n) ? g_published[static_cast<size_t>(n - 1)].controlNumber : 0;
}

uint16_t GetSummaryEntryFlags(int n) {
  sys::CriticalSection cs;
  return InRange(n) ? g_published[static_cast<size_t>(n - 1)].flags : 0;
}

// Size and entries are read in the same critical section, so the buffer is measured for exactly
// the entries that are added.
std::vector<uint8_t> CollectSummaryNoteIds() {
  sys::CriticalSection cs;
  const int count = static_cast<int>(g_published.size());
  std::vector<uint8_t> list(ValueListSize(count, kValueListIds));
  InitValueList(list.data(), list.size(), kValueListIds);
  for (const SummaryEntry& e : g_published) AddValueListEntry(e.controlNumber, std::nullopt, list.data(), list.size());
  return list;
}

int FindFreeTimeInSummary(uint8_t* slots, size_t slotsSize, int maxSlots, uint32_t dayStart, uint32_t dayEnd,
                          uint32_t minLength, uint32_t margin) {
  const SummaryRequestView view = SnapshotSummaryRequest();
  uint16_t fmt;
  {
    sys::CriticalSection cs;
    fmt = ProcessContext().dateFormat;
  }
  // The search works on the live list, not on a copy, so the critical section is held until it
  // ends.
  sys::CriticalSection cs;
  return FindFreeTime(g_published.data(), static_cast<int>(g_published.size()), view.request, slots, slotsSize,
                      maxSlots, dayStart, dayEnd, minLength, margin, fmt);
}

// A time-out of 0 tries without waiting. Only a result of 0 gives ownership, and the same thread
// must then call UnlockSummaryList.
int LockSummaryList(int timeout) {
  if (timeout < 0) {
    g_listMutex.lock();
    return 0;
  }
  return g_listMutex.try_lock_for(std::chrono::milliseconds(timeout)) ? 0 : -1;
}

void UnlockSummaryList() { g_listMutex.unlock(); }

bool IsSummaryUpdatePending() {
  std::lock_guard<std::mutex> lock(g_updateMutex);
  return g_pending;
}

// Must run before the answer can be signalled: a mark set after that signal would stay until the
// next one, and waiters would sit out their time-out.
void MarkSummaryUpdatePending() {
  long cleared;
  {
    std::lock_guard<std::mutex> lock(g_updateMutex);
    g_pending = true;
    cleared = g_posts;
    g_posts = 0;
  }
  LogMessage("... event count from reset: %ld\n", static_cast<int32_t>(cleared));
}

// Returns 0 after a time-out as well; a caller that must know asks IsSummaryUpdatePending.
int WaitForSummaryUpdate(int milliseconds) {
  if (milliseconds <= 0 || milliseconds > 15000) milliseconds = 15000;
  std::unique_lock<std::mutex> lock(g_updateMutex);
  if (!g_pending) return 0;
  lock.unlock();
  LogMessage("Waiting for Summary Update...\n");
  lock.lock();
  // The predicate is tested before sleeping, so a signal that came while the mutex was released
  // for logging is not lost.
  if (!g_updateEvent.wait_for(lock, std::chrono::milliseconds(milliseconds), [] { return !g_pending; })) {
    lock.unlock();
    LogMessage("Summary Update wait timeout: %d\n", 640);
    lock.lock();
  }
  const long cleared = g_posts;
  g_posts = 0;
  lock.unlock();
  LogMessage("... event count from reset: %ld\n", static_cast<int32_t>(cleared));
  return 0;
}

// Also counts the post, which the next mark or completed wait logs and resets. Every waiting
// thread is woken.
int SignalSummaryUpdate() {
  {
    std::lock_guard<std::mutex> lock(g_updateMutex);
    g_pending = false;
    ++g_posts;
  }
  g_updateEvent.notify_all();
  return 0;
}

void PostSummaryListChanged() { PostSummaryRefresh(); }

std::vector<SummaryEntry> CopyPublishedSummary() {
  sys::CriticalSection cs;
  return g_published;
}

SummaryListStats GetSummaryListStats() {
  sys::CriticalSection cs;
  return g_stats;
}

}  // namespace olm
