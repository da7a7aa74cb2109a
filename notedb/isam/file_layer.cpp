#include "notedb/isam/file_layer.h"

namespace isam {
namespace {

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

int FileLayer::Flush(sys::FileHandle handle) { return sys::FlushFile(handle); }

int FileLayer::FlushFiles(const sys::FileHandle* handles, size_t count) {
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
