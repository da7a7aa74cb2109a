#include "platform/system/shared_buffer.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <utility>

#include "platform/system/result_codes.h"
#include "platform/system/shared_buffer_transfer.h"

namespace sys {
namespace {

// A view: one mapping of one memfd, and the descriptor that keeps it
// sendable. At most one view per memory object (device, inode) per process.
struct View {
  int fd;
  size_t size;
  dev_t device;
  ino_t inode;
  bool received;  // adopted from another process rather than allocated here
};

using ObjectKey = std::pair<dev_t, ino_t>;

// A freed view kept mapped: the same buffer usually comes back soon (the
// service lends from a pool), and mapping it afresh, or unmapping it (which
// interrupts every processor the process ran on), costs more than the rest
// of a round trip. An idle view is not a view of the program's: no call
// accepts its address until the buffer is received, or (one allocated
// here) allocated, again.
struct IdleView {
  uintptr_t address;
  View view;
};
using IdleList = std::list<IdleView>;  // least recently freed first

// Enough for every buffer of the service's pool in each process; only
// small buffers (the service's notes and pieces) are kept.
constexpr size_t kIdleViewLimit = 160;
constexpr size_t kIdleViewLargest = 64 * 1024;

struct Views {
  std::mutex mutex;
  std::map<uintptr_t, View> byAddress;
  std::map<ObjectKey, uintptr_t> byObject;
  IdleList idle;
  std::map<ObjectKey, IdleList::iterator> idleByObject;
  // Idle views of buffers allocated here, by size, for the next allocation.
  std::multimap<size_t, IdleList::iterator> idleAllocatedBySize;
};

Views& AllViews() {
  static Views* views = new Views;  // outlives exit-time users
  return *views;
}

void Unmap(const IdleView& v) {
  munmap(reinterpret_cast<void*>(v.address), v.view.size);
  close(v.view.fd);
}

// Takes `it` out of the idle list and its indexes; the caller holds
// views.mutex.
IdleView TakeIdleLocked(Views& views, IdleList::iterator it) {
  const IdleView v = *it;
  views.idleByObject.erase({v.view.device, v.view.inode});
  if (!v.view.received) {
    auto [first, last] = views.idleAllocatedBySize.equal_range(v.view.size);
    for (auto s = first; s != last; ++s) {
      if (s->second == it) {
        views.idleAllocatedBySize.erase(s);
        break;
      }
    }
  }
  views.idle.erase(it);
  return v;
}

// Makes an idle view this process's view again; the caller holds
// views.mutex.
void ReviveLocked(Views& views, IdleList::iterator it) {
  const IdleView v = TakeIdleLocked(views, it);
  views.byAddress[v.address] = v.view;
  views.byObject[{v.view.device, v.view.inode}] = v.address;
}

constexpr size_t kPopulateLimit = 64 * 1024;
constexpr unsigned kSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;
// F_SEAL_FUTURE_WRITE, which older C library headers lack.
constexpr int kSealFutureWrite = 0x0010;

// Maps `fd` and records the view; the caller holds views.mutex.
int MapAndRegisterLocked(Views& views, int fd, size_t size, const struct stat& st, void** address) {
  // Small buffers (the usual one-note buffer) are mapped with their pages
  // present: cheaper than faulting them in one by one when read.
  const int populate = size <= kPopulateLimit ? MAP_POPULATE : 0;
  void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | populate, fd, 0);
  if (view == MAP_FAILED) return kErrorNotEnoughMemory;
  const uintptr_t key = reinterpret_cast<uintptr_t>(view);
  views.byAddress[key] = View{fd, size, st.st_dev, st.st_ino, false};
  views.byObject[{st.st_dev, st.st_ino}] = key;
  *address = view;
  return kOk;
}

// Drops the view at `address`; a small one is kept idle when it was
// received, or when `recycle` (allocated here, back from its last holder).
int DropView(void* address, bool recycle) {
  IdleView dropped{reinterpret_cast<uintptr_t>(address), {}};
  {
    Views& views = AllViews();
    std::lock_guard<std::mutex> hold(views.mutex);
    auto it = views.byAddress.find(reinterpret_cast<uintptr_t>(address));
    if (it == views.byAddress.end()) return kErrorInvalidAddress;
    dropped.view = it->second;
    const ObjectKey object{dropped.view.device, dropped.view.inode};
    views.byObject.erase(object);
    views.byAddress.erase(it);
    // A buffer allocated here and only freed may still be in flight to,
    // or in the hands of, another process: its memory is never lent again.
    const bool keep = dropped.view.size <= kIdleViewLargest && (dropped.view.received || recycle);
    if (keep) {
      auto kept = views.idle.insert(views.idle.end(), dropped);
      views.idleByObject[object] = kept;
      if (!dropped.view.received) views.idleAllocatedBySize.emplace(dropped.view.size, kept);
      if (views.idle.size() <= kIdleViewLimit) return kOk;
      dropped = TakeIdleLocked(views, views.idle.begin());
    }
  }
  Unmap(dropped);
  return kOk;
}

}  // namespace

int AllocateSharedBuffer(size_t size, void** address) {
  *address = nullptr;
  if (size == 0 || size > static_cast<size_t>(INT64_MAX)) return kErrorInvalidParameter;
  {
    Views& views = AllViews();
    std::lock_guard<std::mutex> hold(views.mutex);
    auto found = views.idleAllocatedBySize.find(size);
    if (found != views.idleAllocatedBySize.end()) {
      const uintptr_t at = found->second->address;
      ReviveLocked(views, found->second);
      // A new buffer is zero-filled, whatever its last user left in it.
      memset(reinterpret_cast<void*>(at), 0, size);
      *address = reinterpret_cast<void*>(at);
      return kOk;
    }
  }
  const int fd = memfd_create("zorvel-buffer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return errno == EMFILE || errno == ENFILE ? kErrorTooManyOpenFiles : kErrorNotEnoughMemory;
  // Sealed at its size: a receiver's view can never lose pages under it.
  struct stat st;
  if (ftruncate(fd, static_cast<off_t>(size)) != 0 || fcntl(fd, F_ADD_SEALS, kSeals) != 0 || fstat(fd, &st) != 0) {
    close(fd);
    return kErrorNotEnoughMemory;
  }
  Views& views = AllViews();
  std::lock_guard<std::mutex> hold(views.mutex);
  const int rc = MapAndRegisterLocked(views, fd, size, st, address);
  if (rc != kOk) close(fd);
  return rc;
}

int FreeSharedBuffer(void* address) { return DropView(address, false); }

int RecycleSharedBuffer(void* address) { return DropView(address, true); }

int SharedBufferSize(const void* address, size_t* size) {
  *size = 0;
  Views& views = AllViews();
  std::lock_guard<std::mutex> hold(views.mutex);
  auto it = views.byAddress.find(reinterpret_cast<uintptr_t>(address));
  if (it == views.byAddress.end()) return kErrorInvalidAddress;
  *size = it->second.size;
  return kOk;
}

size_t SharedBufferViewCount() {
  Views& views = AllViews();
  std::lock_guard<std::mutex> hold(views.mutex);
  return views.byAddress.size();
}

int SharedBufferDescriptor(const void* address, int* fd, size_t* size) {
  *fd = -1;
  *size = 0;
  Views& views = AllViews();
  std::lock_guard<std::mutex> hold(views.mutex);
  auto it = views.byAddress.find(reinterpret_cast<uintptr_t>(address));
  if (it == views.byAddress.end()) return kErrorInvalidAddress;
  *fd = it->second.fd;
  *size = it->second.size;
  return kOk;
}

bool ExamineReceivedBuffer(int fd, ReceivedBuffer* buffer) {
  *buffer = ReceivedBuffer();
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return false;
  buffer->fd = fd;
  buffer->size = static_cast<size_t>(st.st_size);
  buffer->device = st.st_dev;
  buffer->inode = st.st_ino;
  {
    Views& views = AllViews();
    std::lock_guard<std::mutex> hold(views.mutex);
    if (views.byObject.count({st.st_dev, st.st_ino}) != 0) return true;
    if (views.idleByObject.count({st.st_dev, st.st_ino}) != 0) return true;
  }
  // Sealed against shrinking, so the view never loses pages under its
  // reader; not against writing, or it could not be mapped for writing
  // (and every receiver writes the header back).
  const int seals = fcntl(fd, F_GET_SEALS);
  return seals >= 0 && (seals & F_SEAL_SHRINK) != 0 && (seals & (F_SEAL_WRITE | kSealFutureWrite)) == 0;
}

int AdoptSharedBuffer(const ReceivedBuffer& buffer, void** address, size_t* size) {
  *address = nullptr;
  *size = 0;
  const std::pair<dev_t, ino_t> object{static_cast<dev_t>(buffer.device), static_cast<ino_t>(buffer.inode)};
  // Looking up and mapping under one lock: two readers adopting the same
  // memory at once must end with one view.
  Views& views = AllViews();
  std::lock_guard<std::mutex> hold(views.mutex);
  auto it = views.byObject.find(object);
  if (it != views.byObject.end()) {
    close(buffer.fd);
    *address = reinterpret_cast<void*>(it->second);
    *size = views.byAddress[it->second].size;
    return kOk;
  }
  auto idle = views.idleByObject.find(object);
  if (idle != views.idleByObject.end()) {
    // Freed here and sent back (or, for one allocated here, sent back
    // after it was freed): its view serves again.
    const IdleList::iterator kept = idle->second;
    *address = reinterpret_cast<void*>(kept->address);
    *size = kept->view.size;
    ReviveLocked(views, kept);
    close(buffer.fd);
    return kOk;
  }
  struct stat st = {};
  st.st_dev = object.first;
  st.st_ino = object.second;
  const int rc = MapAndRegisterLocked(views, buffer.fd, buffer.size, st, address);
  if (rc != kOk) {
    close(buffer.fd);
    return rc;
  }
  views.byAddress[reinterpret_cast<uintptr_t>(*address)].received = true;
  *size = buffer.size;
  return kOk;
}

}  // namespace sys
