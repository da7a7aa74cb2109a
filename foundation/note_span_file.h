// The note span file "NSPAN.OLM": how long the longest stored note lasts,
// kept beside the database so that the keeper need not measure every note
// each time it opens the database.
//
// A note spans endTime - startTime when its end lies after its start, and 0
// otherwise. A walk in start-time order for the notes that overlap
// [from, to) may begin at from less the longest span: a note that starts
// earlier ends before `from` (or, without a proper interval, starts before
// it) and overlaps nothing.
//
// The file is a cache, never the only record of anything. It vouches for
// one state of the note file, named by that file's stamp (sys::FileStamp):
// any write, replacement or restore of the note file makes the two disagree,
// and the reader then measures the notes again. Its span may exceed the
// longest one stored (after deletions), never fall short of it. The keeper
// writes it when it closes the database, the builder after every run.
//
// Layout (56 bytes, little-endian): 0 u16 version 1, 2 u16 0, 4 u32 longest
// span, 8 u64 device, 16 u64 inode, 24 u64 size, 32 i64 modified and 40 i64
// changed time of the note file in nanoseconds, 48 u32 check (FNV-1a of
// bytes 0 to 47), 52 u32 0.
#ifndef FOUNDATION_NOTE_SPAN_FILE_H_
#define FOUNDATION_NOTE_SPAN_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace olm {

constexpr char kNoteSpanFileName[] = "NSPAN.OLM";
constexpr size_t kNoteSpanFileSize = 56;

// How long a note lasts as the time walks see it.
inline uint32_t NoteSpan(uint32_t startTime, uint32_t endTime) { return endTime > startTime ? endTime - startTime : 0; }

// 0 and the longest span when `spanPath` holds a whole file that vouches for
// `noteFilePath` as it is now; -1 otherwise (missing, damaged, stale).
int ReadNoteSpanFile(const std::string& spanPath, const std::string& noteFilePath, uint32_t* longestSpan);
// Stamps `noteFilePath` as it is now and replaces `spanPath` atomically. 0
// or the platform's failure.
int WriteNoteSpanFile(const std::string& spanPath, const std::string& noteFilePath, uint32_t longestSpan);

}  // namespace olm

#endif  // FOUNDATION_NOTE_SPAN_FILE_H_
