#include "platform/system/event_semaphore.h"

#include <map>
#include <mutex>

#include "platform/system/handle_table.h"
#include "platform/system/lock_file.h"
#include "platform/system/queue_pairing.h"
#include "platform/system/result_codes.h"
#include "platform/system/runtime_dir.h"

namespace sys {
namespace {

// A named semaphore this process holds: the name's lock file and the state.
struct NamedSemaphore {
  std::string name;
  std::string lockPath;
  int lockFd = -1;
  std::shared_ptr<EventState> state;
  ~NamedSemaphore() { ReleaseLockFile(lockPath, lockFd); }
};

// What a handle stands for: a semaphore of this process (state set; named
// set too when it has a name), or a named one held by another process
// (only remoteName set).
struct SemaphoreRef {
  std::shared_ptr<EventState> state;
  std::shared_ptr<NamedSemaphore> named;
  std::string remoteName;
};

HandleTable<SemaphoreRef>& Semaphores() {
  // Never destroyed: threads of the layer may still use it while the
  // process exits.
  static HandleTable<SemaphoreRef>* table = new HandleTable<SemaphoreRef>;
  return *table;
}

// Named semaphores held here, by lock path (the name within its runtime
// directory); an entry lives while a handle does.
struct NamedRegistry {
  std::mutex mutex;
  std::map<std::string, std::weak_ptr<NamedSemaphore>> byPath;
};

NamedRegistry& Named() {
  static NamedRegistry* registry = new NamedRegistry;  // outlives exit-time users
  return *registry;
}

std::shared_ptr<NamedSemaphore> FindNamed(const std::string& lockPath) {
  NamedRegistry& registry = Named();
  std::lock_guard<std::mutex> hold(registry.mutex);
  auto it = registry.byPath.find(lockPath);
  if (it == registry.byPath.end()) return nullptr;
  std::shared_ptr<NamedSemaphore> named = it->second.lock();
  if (named == nullptr) registry.byPath.erase(it);
  return named;
}

}  // namespace

int CreateEventSemaphore(const std::string& name, bool posted, EventSemaphoreHandle* handle) {
  *handle = kNoSemaphore;
  auto ref = std::make_shared<SemaphoreRef>();
  ref->state = std::make_shared<EventState>(posted);
  if (name.empty()) {
    *handle = Semaphores().Add(std::move(ref));
    return kOk;
  }
  auto named = std::make_shared<NamedSemaphore>();
  named->name = name;
  named->state = ref->state;
  int rc = RuntimeObjectPath(name, ".sem", &named->lockPath);
  if (rc != kOk) return rc;
  {
    // The lock file alone would refuse a second creation in this process
    // too; the registry check under the registry's lock also keeps two
    // threads from registering one name twice.
    NamedRegistry& registry = Named();
    std::lock_guard<std::mutex> hold(registry.mutex);
    auto it = registry.byPath.find(named->lockPath);
    if (it != registry.byPath.end() && !it->second.expired()) return kErrorDuplicateName;
    rc = AcquireLockFile(named->lockPath, &named->lockFd);
    if (rc != kOk && rc != kErrorSharingViolation && RecheckRuntimeDirectoryAfter(rc))
      rc = AcquireLockFile(named->lockPath, &named->lockFd);
    if (rc == kErrorSharingViolation) return kErrorDuplicateName;
    if (rc != kOk) return rc;
    registry.byPath[named->lockPath] = named;
  }
  ref->named = named;
  PairWithOwnedQueue(name, ref->state);
  *handle = Semaphores().Add(std::move(ref));
  return kOk;
}

int OpenEventSemaphore(const std::string& name, EventSemaphoreHandle* handle) {
  *handle = kNoSemaphore;
  if (name.empty()) return kErrorInvalidName;
  auto ref = std::make_shared<SemaphoreRef>();
  std::string lockPath;
  const int rc = RuntimeObjectPath(name, ".sem", &lockPath);
  if (rc != kOk) return rc;
  if (std::shared_ptr<NamedSemaphore> named = FindNamed(lockPath)) {
    ref->state = named->state;
    ref->named = std::move(named);
  } else {
    if (!IsLockFileHeld(lockPath)) return kErrorSemNotFound;
    ref->remoteName = name;
  }
  *handle = Semaphores().Add(std::move(ref));
  return kOk;
}

int CloseEventSemaphore(EventSemaphoreHandle handle) {
  return Semaphores().Remove(handle) != nullptr ? kOk : kErrorInvalidHandle;
}

int PostEventSemaphore(EventSemaphoreHandle handle) {
  std::shared_ptr<SemaphoreRef> ref = Semaphores().Get(handle);
  if (ref == nullptr) return kErrorInvalidHandle;
  if (ref->state != nullptr) return ref->state->Post();
  return PostThroughQueue(ref->remoteName);
}

int ResetEventSemaphore(EventSemaphoreHandle handle, uint32_t* postCount) {
  if (postCount != nullptr) *postCount = 0;
  std::shared_ptr<EventState> state = EventStateOfHandle(handle);
  return state != nullptr ? state->Reset(postCount) : kErrorInvalidHandle;
}

int WaitEventSemaphore(EventSemaphoreHandle handle, int64_t timeoutMs) {
  std::shared_ptr<EventState> state = EventStateOfHandle(handle);
  return state != nullptr ? state->Wait(timeoutMs) : kErrorInvalidHandle;
}

int QueryEventSemaphore(EventSemaphoreHandle handle, uint32_t* postCount) {
  *postCount = 0;
  std::shared_ptr<EventState> state = EventStateOfHandle(handle);
  if (state == nullptr) return kErrorInvalidHandle;
  *postCount = state->PostCount();
  return kOk;
}

std::shared_ptr<EventState> FindPairedSemaphore(const std::string& queueName) {
  std::string lockPath;
  if (RuntimeObjectPath(kSemaphorePrefix + queueName, ".sem", &lockPath) != kOk) return nullptr;
  std::shared_ptr<NamedSemaphore> named = FindNamed(lockPath);
  return named != nullptr ? named->state : nullptr;
}

std::shared_ptr<EventState> EventStateOfHandle(EventSemaphoreHandle handle) {
  std::shared_ptr<SemaphoreRef> ref = Semaphores().Get(handle);
  return ref != nullptr ? ref->state : nullptr;
}

}  // namespace sys
