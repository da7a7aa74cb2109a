// Checked handles for the objects of this layer (queues, semaphores,
// markers).
//
// A handle is a number the table gave out; it maps to a shared object so
// that a thread still using an object is safe when another thread closes
// its handle. Numbers are never given out twice by one table, so a stale
// copy of a closed handle fails instead of reaching a newer object.
#ifndef PLATFORM_SYSTEM_HANDLE_TABLE_H_
#define PLATFORM_SYSTEM_HANDLE_TABLE_H_

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace sys {

template <typename T>
class HandleTable {
 public:
  uint32_t Add(std::shared_ptr<T> object) {
    std::lock_guard<std::mutex> hold(mutex_);
    const uint32_t handle = next_++;
    objects_.emplace(handle, std::move(object));
    return handle;
  }

  std::shared_ptr<T> Get(uint32_t handle) {
    std::lock_guard<std::mutex> hold(mutex_);
    auto it = objects_.find(handle);
    return it == objects_.end() ? nullptr : it->second;
  }

  // Forgets the handle and gives back its object (null when unknown).
  std::shared_ptr<T> Remove(uint32_t handle) {
    std::lock_guard<std::mutex> hold(mutex_);
    auto it = objects_.find(handle);
    if (it == objects_.end()) return nullptr;
    std::shared_ptr<T> object = std::move(it->second);
    objects_.erase(it);
    return object;
  }

  // Calls fn(handle, object) for each entry, under the table's lock.
  template <typename Fn>
  void ForEach(Fn fn) {
    std::lock_guard<std::mutex> hold(mutex_);
    for (auto& entry : objects_) fn(entry.first, entry.second);
  }

 private:
  std::mutex mutex_;
  std::unordered_map<uint32_t, std::shared_ptr<T>> objects_;
  uint32_t next_ = 1;  // 0 is "no handle"
};

}  // namespace sys

#endif  // PLATFORM_SYSTEM_HANDLE_TABLE_H_
