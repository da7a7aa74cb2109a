/*
 * Keeps the one BuildState of the process and looks after the engine memory blocks its pointers
 * refer to.
 */
#include "builder/build_state.h"

#include "builder/build_report.h"
#include "notedb/isam/engine.h"

namespace builder {
namespace {

BuildState g_build;

}  // namespace

BuildState& TheBuild() { return g_build; }

int SetBuildError(int code) {
  g_build.BuildError = static_cast<int16_t>(code);
  return code;
}

bool GrowRecordBuffer(size_t size) {
  if (size <= g_build.recordBufferSize && g_build.recordBuffer != nullptr) return true;
  // The size is kept in 16 bits: 65535 still fits, while 65536 would be stored as 0.
  if (size > UINT16_MAX) return false;
  auto* larger = static_cast<uint8_t*>(isam::AllocateEngineMemory(1, size));
  if (larger == nullptr) return false;
  // Freed only once the larger block is in hand, so a failed allocation leaves pointer and size
  // valid.
  isam::FreeEngineMemory(g_build.recordBuffer);
  g_build.recordBuffer = larger;
  g_build.recordBufferSize = static_cast<uint16_t>(size);
  return true;
}

void FreeBuildMemory() {
  isam::FreeEngineMemory(g_build.recordBuffer);
  isam::FreeEngineMemory(g_build.sortArea);
  g_build.recordBuffer = nullptr;
  g_build.recordBufferSize = 0;
  g_build.sortArea = nullptr;
  g_build.sortAreaSize = 0;
}

void ResetBuildState() {
  // Must come first: the assignment below overwrites the pointers to both blocks.
  FreeBuildMemory();
  g_build = BuildState{};
  ResetBuildReport();
}

}  // namespace builder
