// Watching the processes the service lends buffers to.
//
// A process that is killed never sends its disconnect request, and its
// buffers would stay given for good. The holder watch follows every
// process instance the pool gives a buffer to (by its kernel handle, so a
// later process with the same 16-bit id is never mistaken for it), and
// when one ends it records the end and calls the hook given to Start. The
// request loop then treats the process as disconnected: its buffers are
// freed and its views dropped at the keeper.
//
// Promises:
//  - Each watched instance is reported once, after it ended. Watch is
//    cheap for an instance already watched (the pool calls it on every
//    give).
//  - The hook runs on the watch's own thread and must not block; it is not
//    called after Stop returns.
//  - An end is noticed within about half a second.
#ifndef SERVICE_HOLDER_WATCH_H_
#define SERVICE_HOLDER_WATCH_H_

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/request_ids.h"
#include "platform/system/process_id.h"

namespace olm {

// The notice the service's holder watch writes to the service's own queue
// when borrowers ended; accepted only from the service itself.
constexpr RequestId kHolderEndedNotice = 240;

struct EndedHolder {
  uint16_t pid = 0;
  int32_t realPid = 0;
};

class HolderWatch {
 public:
  HolderWatch() = default;
  ~HolderWatch();
  HolderWatch(const HolderWatch&) = delete;
  HolderWatch& operator=(const HolderWatch&) = delete;

  // Starts the watch thread. `onEnded` is called after ends were recorded.
  // Result 0, or kErrorNotEnoughMemory when no thread could be made.
  int Start(std::function<void()> onEnded);
  void Stop();

  // Starts watching the process instance (pid, realPid) unless it is
  // watched already.
  void Watch(uint16_t pid, int32_t realPid);
  // Stops watching every instance of `pid` (it disconnected in order).
  void Forget(uint16_t pid);

  // The instances that ended since the last call.
  std::vector<EndedHolder> TakeEnded();

  size_t WatchedCount() const;

 private:
  void Run();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool unreported_ = false;  // ends recorded that the hook was not told of
  std::thread thread_;
  std::function<void()> onEnded_;
  std::map<int32_t, std::pair<uint16_t, sys::ProcessWatch>> watches_;  // by real pid
  std::vector<EndedHolder> ended_;
};

}  // namespace olm

#endif  // SERVICE_HOLDER_WATCH_H_
