// The builder's process-wide run state: its options, the flags that the
// full check hands from one step to the next, the sort area, the record
// buffer and the builder's own error word.
//
// The check is single-threaded and runs once per process; every step reads
// and writes this one state. BuildError is kept apart from the engine's
// error words: every check step sets it from the code it ends with (0 on
// success).
#ifndef BUILDER_BUILD_STATE_H_
#define BUILDER_BUILD_STATE_H_

#include <cstddef>
#include <cstdint>

namespace builder {

// The value of lastExaminedDataFile before any data file was examined.
constexpr int kNoDataFileExamined = 999;

struct BuildState {
  // Options.
  int role = 3;  // 3 builder, 29 network builder
  bool compactionEnabled = true;
  bool stayInCurrentDirectory = false;
  bool helpUpdateOnly = false;

  // Flags of the full check.
  bool itemFileRebuilt = false;
  bool rebuildData = false;
  bool headerChanged = false;
  bool indexesMustBeRebuilt = false;
  bool dataFileRebuilt = false;
  bool membersMustBeRebuilt = false;
  int lastExaminedDataFile = kNoDataFileExamined;

  // Memory that lives through the whole check (engine memory blocks).
  uint8_t* sortArea = nullptr;
  uint32_t sortAreaSize = 0;
  uint8_t* recordBuffer = nullptr;
  uint16_t recordBufferSize = 0;

  int16_t BuildError = 0;
};

BuildState& TheBuild();

// Records `code` as BuildError and returns it.
int SetBuildError(int code);

// Makes sure the record buffer holds at least `size` bytes (its contents
// are not kept). False when the memory cannot be had (the old buffer then
// stays).
bool GrowRecordBuffer(size_t size);
// Frees the record buffer and the sort area.
void FreeBuildMemory();

// Back to the state of a fresh process, its report too (for running the
// builder's steps more than once in one process, as tests do).
void ResetBuildState();

}  // namespace builder

#endif  // BUILDER_BUILD_STATE_H_
