/*
 * Decides for each message whether its window's class is watched and, if so, formats one line for
 * the sink or standard error. Settings and sink share one process-wide state: a mutex guards them,
 * while an atomic flag lets an idle trace return before taking a lock. The tree lock and that
 * mutex are taken one after the other, never nested, and both are released before the line is
 * written.
 */
#include "platform/gui/core/message_trace.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/gui/core/message_table.h"
#include "platform/gui/core/window_record.h"

namespace gui {

namespace {

struct TraceState {
  std::atomic<bool> on{false};
  std::mutex mu;  // guards the rest
  bool all = false;
  std::set<std::string> classes;
  std::function<void(const std::string&)> sink;
};

TraceState& State() {
  static TraceState* s = new TraceState;  // never destroyed: traced at exit too
  return *s;
}

std::string Param(ULONG msg, int param, MPARAM mp) {
  // A null pointer parameter falls through and prints as "0x0", so it stays distinguishable from a
  // real one.
  if (mp && MessageCarriesPointer(msg, param)) return "ptr";
  char buf[24];
  std::snprintf(buf, sizeof(buf), "0x%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(mp)));
  return buf;
}

const char* KindName(TraceKind kind) {
  switch (kind) {
    case TraceKind::kPost:
      return "post";
    case TraceKind::kSend:
      return "send";
    case TraceKind::kDispatch:
      return "dispatch";
  }
  return "?";
}

}  // namespace

void ConfigureMessageTrace(const char* spec) {
  TraceState& s = State();
  std::lock_guard<std::mutex> lk(s.mu);
  // Each call replaces the earlier selection; "#1,,#3" watches two classes, since empty items are
  // skipped.
  s.all = false;
  s.classes.clear();
  const std::string text = spec ? spec : "";
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    if (item.empty()) continue;
    if (item == "all") {
      s.all = true;
    } else {
      s.classes.insert(item);
    }
  }
  s.on.store(s.all || !s.classes.empty());
}

void ConfigureMessageTraceFromEnvironment() { ConfigureMessageTrace(std::getenv(kMessageTraceVariable)); }

void SetMessageTraceSink(std::function<void(const std::string&)> sink) {
  TraceState& s = State();
  std::lock_guard<std::mutex> lk(s.mu);
  s.sink = std::move(sink);
}

void TraceMessage(TraceKind kind, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  TraceState& s = State();
  // Relaxed order is enough, because the selection itself is read again under the mutex.
  if (!s.on.load(std::memory_order_relaxed)) return;
  std::string cls = "?";
  ULONG id = 0;
  {
    TreeGuard g;
    if (WindowPtr w = FindWindowLocked(hwnd)) {
      if (w->cls) cls = w->cls->name;
      id = w->id;
    }
  }
  std::function<void(const std::string&)> sink;
  {
    std::lock_guard<std::mutex> lk(s.mu);
    if (!s.all && !s.classes.count(cls)) return;
    // Copied so that it runs unlocked; a sink may then call SetMessageTraceSink without
    // deadlocking.
    sink = s.sink;
  }
  std::string line = std::string(KindName(kind)) + " " + cls + ":" + std::to_string(id) + " " + MessageName(msg) +
                     " " + Param(msg, 1, mp1) + " " + Param(msg, 2, mp2);
  if (kind == TraceKind::kPost) {
    const MessageInfo* m = FindMessageInfo(msg);
    if (m && m->posting == MessagePosting::kSentOnly) line += " (sent-only)";
  }
  if (sink) {
    sink(line);
  } else {
    std::fprintf(stderr, "gui-trace: %s\n", line.c_str());
  }
}

}  // namespace gui
