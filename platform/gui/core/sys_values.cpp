/*
 * Keeps one process-wide map from system value id to the last value set for it; a single mutex
 * guards both setting and querying, so they may come from different threads.
 */
#include "platform/gui/core/sys_values.h"

#include <map>
#include <mutex>

namespace gui {

namespace {

struct Overrides {
  std::mutex mu;
  std::map<LONG, LONG> values;
};

Overrides& TheOverrides() {
  static Overrides* o = new Overrides;  // never destroyed: read at exit
  return *o;
}

}  // namespace

void SetSysValueOverride(LONG id, LONG value) {
  Overrides& o = TheOverrides();
  std::lock_guard<std::mutex> lk(o.mu);
  o.values[id] = value;
}

bool QuerySysValueOverride(LONG id, LONG* value) {
  Overrides& o = TheOverrides();
  std::lock_guard<std::mutex> lk(o.mu);
  auto it = o.values.find(id);
  // `*value` stays untouched here.
  if (it == o.values.end()) return false;
  *value = it->second;
  return true;
}

}  // namespace gui
