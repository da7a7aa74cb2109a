/*
 * Keeps the function pointers through which other modules join in the core's work, and calls them
 * on request. Filters, registrars and queue hooks are lists run in order of registration; the
 * foreign-window owner and the queries are single slots, where a later set replaces the earlier
 * one. An empty slot answers 0 or false.
 */
#include "platform/gui/core/hooks.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace gui {

namespace {

// One registry for every hook. Hooks are copied out before they run, so a
// hook may register another without deadlock and never runs under the lock.
struct Hooks {
  std::mutex mu;
  std::vector<MessageFilter> filters;
  std::vector<ClassRegistrar> registrars;
  std::vector<QueueCreatedHook> queue_created;
  ForeignWindowOwner foreign;
  KeyTargetQuery key_target = nullptr;
  KeyboardGrabQuery keyboard_grab = nullptr;
  CapturePressQuery capture_press = nullptr;
};

Hooks& TheHooks() {
  static Hooks* hooks = new Hooks;  // never destroyed: hooks may run at exit
  return *hooks;
}

// Call with the registry's mutex held: search and append must be one step, or two threads could
// both add the same function. Null is ignored, so the Run functions call entries unchecked.
template <typename Fn>
void AddOnce(std::vector<Fn>& list, Fn fn) {
  if (fn && std::find(list.begin(), list.end(), fn) == list.end()) list.push_back(fn);
}

// The returned vector is built before the lock guard is destroyed. A hook added during a run joins
// from the next run.
template <typename Fn>
std::vector<Fn> Copy(std::vector<Fn> Hooks::*list) {
  Hooks& h = TheHooks();
  std::lock_guard<std::mutex> lk(h.mu);
  return h.*list;
}

}  // namespace

void AddMessageFilter(MessageFilter filter) {
  Hooks& h = TheHooks();
  std::lock_guard<std::mutex> lk(h.mu);
  AddOnce(h.filters, filter);
}

void RunMessageFilters(QMSG* qmsg) {
  for (MessageFilter f : Copy(&Hooks::filters)) f(qmsg);
}

void AddClassRegistrar(ClassRegistrar registrar) {
  Hooks& h = TheHooks();
  std::lock_guard<std::mutex> lk(h.mu);
  AddOnce(h.registrars, registrar);
}

void RunClassRegistrars() {
  for (ClassRegistrar r : Copy(&Hooks::registrars)) r();
}

void AddQueueCreatedHook(QueueCreatedHook hook) {
  Hooks& h = TheHooks();
  std::lock_guard<std::mutex> lk(h.mu);
  AddOnce(h.queue_created, hook);
}

void RunQueueCreatedHooks() {
  for (QueueCreatedHook q : Copy(&Hooks::queue_created)) q();
}

void SetForeignWindowOwner(const ForeignWindowOwner& owner) {
  Hooks& h = TheHooks();
  std::lock_guard<std::mutex> lk(h.mu);
  h.foreign = owner;
}

namespace {
// Copies both pointers under one lock, so a caller gets a matching pair even while another owner
// is being set.
ForeignWindowOwner ForeignOwner() {
  Hooks& h = TheHooks();
  std::lock_guard<std::mutex> lk(h.mu);
  return h.foreign;
}
}  // namespace

bool IsForeignWindow(HWND hwnd) {
  const ForeignWindowOwner o = ForeignOwner();
  return o.is_foreign && o.is_foreign(hwnd);
}

bool ActivateForeignWindow(HWND hwnd) {
  const ForeignWindowOwner o = ForeignOwner();
  return o.activate && o.activate(hwnd);
}

void SetKeyTargetQuery(KeyTargetQuery query) {
  Hooks& h = TheHooks();
  std::lock_guard<std::mutex> lk(h.mu);
  h.key_target = query;
}

// The lock ends before the query runs: the mutex is not recursive, and a query may itself call
// KeyboardGrabWindow.
HWND KeyTargetWindow() {
  KeyTargetQuery q;
  {
    Hooks& h = TheHooks();
    std::lock_guard<std::mutex> lk(h.mu);
    q = h.key_target;
  }
  return q ? q() : 0;
}

void SetKeyboardGrabQuery(KeyboardGrabQuery query) {
  Hooks& h = TheHooks();
  std::lock_guard<std::mutex> lk(h.mu);
  h.keyboard_grab = query;
}

HWND KeyboardGrabWindow() {
  KeyboardGrabQuery q;
  {
    Hooks& h = TheHooks();
    std::lock_guard<std::mutex> lk(h.mu);
    q = h.keyboard_grab;
  }
  return q ? q() : 0;
}

// Null removes the query, after which the capture keeps each press.
void SetCapturePressQuery(CapturePressQuery query) {
  Hooks& h = TheHooks();
  std::lock_guard<std::mutex> lk(h.mu);
  h.capture_press = query;
}

bool CaptureGivesUpPress(HWND capture, POINTL desk) {
  CapturePressQuery q;
  {
    Hooks& h = TheHooks();
    std::lock_guard<std::mutex> lk(h.mu);
    q = h.capture_press;
  }
  return q && q(capture, desk);
}

}  // namespace gui
