#include "notedb/isam/file_layer.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace isam {
namespace {

// Threads that flush files alongside the caller. One batch at a time (the
// engine is single-threaded); the caller takes part and waits until every
// file of the batch is done. The threads live as long as the process and
// sleep between batches.
class FlushCrew {
 public:
  int FlushAll(FileLayer* layer, const sys::FileHandle* handles, size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (workers_.size() < kMaxWorkers && workers_.size() + 1 < count) {
      workers_.emplace_back([this] { Work(); });
      workers_.back().detach();
    }
    layer_ = layer;
    handles_ = handles;
    count_ = count;
    next_ = 0;
    finished_ = 0;
    first_ = 0;
    ++batch_;
    wake_.notify_all();
    RunBatch(lock);
    done_.wait(lock, [this] { return finished_ == count_; });
    handles_ = nullptr;
    return first_;
  }

 private:
  static constexpr size_t kMaxWorkers = 7;

  // Flushes files of the current batch until none is left; called with the
  // lock held, returns with it held.
  void RunBatch(std::unique_lock<std::mutex>& lock) {
    while (handles_ != nullptr && next_ < count_) {
      const sys::FileHandle handle = handles_[next_++];
      FileLayer* layer = layer_;
      lock.unlock();
      const int rc = layer->Flush(handle);
      lock.lock();
      if (rc != 0 && first_ == 0) first_ = rc;
      if (++finished_ == count_) done_.notify_all();
    }
  }

  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    uint64_t seen = batch_;
    for (;;) {
      wake_.wait(lock, [&] { return batch_ != seen; });
      seen = batch_;
      RunBatch(lock);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> workers_;
  FileLayer* layer_ = nullptr;
  const sys::FileHandle* handles_ = nullptr;
  size_t count_ = 0, next_ = 0, finished_ = 0;
  int first_ = 0;
  uint64_t batch_ = 0;
};

FileLayer g_platformLayer;
FileLayer* g_layer = &g_platformLayer;

}  // namespace

int FileLayer::Open(const std::string& path, unsigned flags, sys::FileHandle* handle) {
  return sys::OpenFile(path, flags, handle);
}

int FileLayer::Close(sys::FileHandle handle) { return sys::CloseFile(handle); }

int FileLayer::ReadAt(sys::FileHandle handle, uint64_t offset, void* buffer, size_t size, size_t* done) {
  return sys::ReadAt(handle, offset, buffer, size, done);
}

int FileLayer::WriteAt(sys::FileHandle handle, uint64_t offset, const void* buffer, size_t size) {
  return sys::WriteAt(handle, offset, buffer, size);
}

int FileLayer::Flush(sys::FileHandle handle) { return sys::FlushFileContents(handle); }

int FileLayer::FlushFiles(const sys::FileHandle* handles, size_t count) {
  if (count < 2) return FlushFilesInTurn(handles, count);
  static FlushCrew* crew = new FlushCrew;  // never destroyed: its threads outlive static destruction
  return crew->FlushAll(this, handles, count);
}

int FileLayer::FlushFilesInTurn(const sys::FileHandle* handles, size_t count) {
  int first = 0;
  for (size_t i = 0; i < count; ++i) {
    const int rc = Flush(handles[i]);
    if (rc != 0 && first == 0) first = rc;
  }
  return first;
}

FileLayer* GetIsamFileLayer() { return g_layer; }

FileLayer* SetIsamFileLayer(FileLayer* layer) {
  FileLayer* previous = g_layer;
  g_layer = layer != nullptr ? layer : &g_platformLayer;
  return previous == &g_platformLayer ? nullptr : previous;
}

}  // namespace isam
