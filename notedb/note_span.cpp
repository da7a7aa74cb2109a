#include "notedb/note_span.h"

#include <string>

#include "foundation/diagnostic_log.h"
#include "foundation/note_span_file.h"
#include "notedb/isam/engine.h"
#include "notedb/isam/index_operations.h"
#include "notedb/isam/isam_errors.h"
#include "notedb/note_keys.h"

namespace notedb {
namespace {

struct SpanState {
  uint32_t longest = kUnknownNoteSpan;
  bool useForWalks = true;
  // The note file's name as the database was opened with it ("" while
  // closed or when the span is unknown).
  std::string noteFile;
};

SpanState g_span;

// The longest span over every key of the time index, or kUnknownNoteSpan
// when the walk fails. A node too damaged for the engine's checks ends the
// walk, not the keeper: the note file is marked for the builder (the
// keeper's walk through the database finds the node too).
uint32_t MeasureTimeIndex() {
  uint8_t key[kMaxKeyBytes];
  uint32_t longest = 0;
  isam::ClearEngineError();
  try {
    isam::FatalStopsThrow guard;
    for (uint32_t position = isam::FirstKey(kNoteTimeIndex, key); position != 0;
         position = isam::NextKey(kNoteTimeIndex, key)) {
      const TimeKey k = DecodeTimeKey(key, false);
      const uint32_t span = olm::NoteSpan(k.startTime, k.endTime);
      if (span > longest) longest = span;
    }
  } catch (const isam::FatalStop& stop) {
    olm::LogMessage("Can't measure the notes' spans: the time index is damaged (%d)\n", stop.number);
    isam::MarkFileDamaged(isam::GetFileControlBlock(kNoteFile));
    isam::ClearEngineError();
    return kUnknownNoteSpan;
  }
  // The end of the index leaves no error; anything else does.
  const int rc = isam::EngineError();
  if (rc != 0 && rc != isam::kEndOfFile) {
    olm::LogMessage("Can't measure the notes' spans: %d\n", rc);
    return kUnknownNoteSpan;
  }
  isam::ClearEngineError();
  return longest;
}

}  // namespace

uint32_t TimeWalkStart(uint32_t from) {
  if (!g_span.useForWalks || g_span.longest == kUnknownNoteSpan || g_span.longest >= from) return 0;
  return from - g_span.longest;
}

void RaiseNoteSpan(const olm::NoteRecord& note) {
  const uint32_t span = olm::NoteSpan(note.startTime, note.endTime);
  if (g_span.longest != kUnknownNoteSpan && span > g_span.longest) g_span.longest = span;
}

void LoadNoteSpan() {
  const isam::FileControlBlock* note = isam::FileSlot(kNoteFile);
  g_span.noteFile = note != nullptr ? note->name : std::string();
  if (g_span.noteFile.empty()) {
    g_span.longest = kUnknownNoteSpan;
    return;
  }
  uint32_t longest = 0;
  if (olm::ReadNoteSpanFile(olm::kNoteSpanFileName, g_span.noteFile, &longest) == 0) {
    g_span.longest = longest;
    return;
  }
  g_span.longest = MeasureTimeIndex();
  if (g_span.longest == kUnknownNoteSpan) g_span.noteFile.clear();
}

void SaveNoteSpan() {
  const std::string noteFile = g_span.noteFile;
  g_span.noteFile.clear();
  if (noteFile.empty() || g_span.longest == kUnknownNoteSpan) return;
  if (const int rc = olm::WriteNoteSpanFile(olm::kNoteSpanFileName, noteFile, g_span.longest)) {
    olm::LogMessage("Can't write the notes' span file: %d\n", rc);
  }
}

uint32_t LongestNoteSpan() { return g_span.longest; }

void UseNoteSpanForWalks(bool on) { g_span.useForWalks = on; }

}  // namespace notedb
