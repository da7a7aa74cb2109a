#include "service/holder_watch.h"

#include <chrono>
#include <system_error>

#include "platform/system/result_codes.h"

namespace olm {

namespace {

// How often the watched processes are looked at. The platform offers a
// wait on one process at a time; a look at a few handles twice a second
// costs nothing and bounds how long a dead holder keeps its buffers.
constexpr std::chrono::milliseconds kLookInterval{500};

}  // namespace

HolderWatch::~HolderWatch() { Stop(); }

int HolderWatch::Start(std::function<void()> onEnded) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (thread_.joinable()) return 0;
  onEnded_ = std::move(onEnded);
  stop_ = false;
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    return sys::kErrorNotEnoughMemory;
  }
  return 0;
}

void HolderWatch::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void HolderWatch::Watch(uint16_t pid, int32_t realPid) {
  if (pid == 0 || realPid <= 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = watches_.find(realPid);
  if (found != watches_.end() && found->second.first == pid) return;
  sys::ProcessWatch watch;
  if (watch.WatchRealPid(realPid) != 0) {
    // Already gone: report it at the next look like any other end.
    ended_.push_back(EndedHolder{pid, realPid});
    unreported_ = true;
    wake_.notify_all();
    return;
  }
  watches_[realPid] = std::make_pair(pid, std::move(watch));
}

void HolderWatch::Forget(uint16_t pid) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = watches_.begin(); it != watches_.end();) {
    if (it->second.first == pid) {
      it = watches_.erase(it);
    } else {
      ++it;
    }
  }
}

std::vector<EndedHolder> HolderWatch::TakeEnded() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<EndedHolder> ended;
  ended.swap(ended_);
  return ended;
}

size_t HolderWatch::WatchedCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return watches_.size();
}

void HolderWatch::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    bool any = unreported_;
    unreported_ = false;
    for (auto it = watches_.begin(); it != watches_.end();) {
      if (it->second.second.HasEnded()) {
        ended_.push_back(EndedHolder{it->second.first, it->first});
        it = watches_.erase(it);
        any = true;
      } else {
        ++it;
      }
    }
    if (any && onEnded_) {
      std::function<void()> hook = onEnded_;
      lock.unlock();
      hook();
      lock.lock();
    }
    wake_.wait_for(lock, kLookInterval, [this] { return stop_ || unreported_; });
  }
}

}  // namespace olm
