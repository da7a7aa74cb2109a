#include "notedb/view_pushes.h"

#include <algorithm>
#include <vector>

#include "foundation/diagnostic_log.h"
#include "foundation/request_ids.h"
#include "foundation/service_buffer.h"
#include "notedb/keeper_channel.h"
#include "notedb/monitor_diagnostics.h"
#include "notedb/note_templates.h"
#include "notedb/repeating_notes.h"
#include "notedb/template_walk.h"

namespace notedb {
namespace {

// Where the notes of one push come from: the template's periods, or the
// table's entries for a diagnostic template.
class PushSource {
 public:
  explicit PushSource(const MonitorEntry& entry)
      : selection_(DiagnosticSelection(entry.templ)), walk_(entry.templ, true) {}

  // The first pass: how many notes the push carries.
  int Count() {
    int count = 0;
    if (selection_ != 0) {
      for (int i = 0; i < MonitorTableSize(); ++i) {
        if (IsSelectedEntry(MonitorAt(i), selection_)) ++count;
      }
      return count;
    }
    olm::NoteRecord note;
    int period = 0;
    while (walk_.Next(&note, &period) == 0) {
      if (IsHiddenNote(note)) continue;
      if (kept_.size() < kNotesKeptForSending) {
        kept_.push_back(note);
      } else if (!hasResume_[period]) {
        hasResume_[period] = true;
        resume_[period] = note.controlNumber;
      }
      ++count;
    }
    return count;
  }

  // The sending pass takes the kept notes, then walks each period from the
  // first note counted there that was not kept (the walk positioned at
  // it, whatever positioning the template asked for); a period without
  // one has nothing more to send. Nothing changes between the passes: the
  // keeper has one thread.
  void PrepareSending() {
    walk_.Restart();
    for (int i = 0; i < walk_.PeriodCount(); ++i) {
      TemplatePeriod& p = walk_.Period(i);
      if (hasResume_[i]) {
        p.positionFlags = kSearchAtTemplateNote;
        p.positionNumber = resume_[i];
      } else {
        p.skip = true;
      }
    }
  }

  // The next note to send. 0; 1 when the diagnostic entries ran out; -1
  // when the search ended early.
  int Produce(olm::NoteRecord* note) {
    if (selection_ != 0) {
      for (; nextEntry_ < MonitorTableSize(); ++nextEntry_) {
        const MonitorEntry& e = MonitorAt(nextEntry_);
        if (IsSelectedEntry(e, selection_)) {
          *note = MakeMonitorPseudoNote(e);
          ++nextEntry_;
          return 0;
        }
      }
      return 1;
    }
    if (nextKept_ < kept_.size()) {
      *note = kept_[nextKept_++];
      MergeInstanceWithBase(note);
      return 0;
    }
    int period = 0;
    while (walk_.Next(note, &period) == 0) {
      if (IsHiddenNote(*note)) continue;
      MergeInstanceWithBase(note);
      return 0;
    }
    return -1;
  }

 private:
  uint32_t selection_;
  TemplateWalk walk_;
  std::vector<olm::NoteRecord> kept_;
  size_t nextKept_ = 0;
  bool hasResume_[2] = {false, false};
  uint32_t resume_[2] = {0, 0};
  int nextEntry_ = 0;
};

// One piece under construction.
struct Piece {
  olm::BufferView buffer;
  int notes = 0;  // slots the piece holds
};

// Buffers of the pieces to come, asked for together (a few at a time, so
// that one push does not hold much of the service's pool).
class PieceBuffers {
 public:
  explicit PieceBuffers(int count) : count_(count) {}
  ~PieceBuffers() {
    // Pieces that will not be sent (a failed send, or diagnostic entries
    // that ran out) go back to the service.
    for (size_t i = next_; i < ready_.size(); ++i) ReturnKeeperBuffer(ready_[i].buffer);
  }

  // The next piece, its buffer's payload zeroed. 0 or the failure (logged).
  int Take(Piece* piece) {
    if (next_ == ready_.size()) {
      if (const int rc = AskForMore()) return rc;
    }
    *piece = ready_[next_++];
    // The service's buffers are used again and again: whatever a slot is
    // not given must not show what an earlier user left in it.
    const std::vector<uint8_t> zeros(olm::PayloadSize(piece->buffer), 0);
    olm::CopyToPayload(piece->buffer, 0, zeros.data(), zeros.size());
    return 0;
  }

 private:
  static constexpr int kPiecesAskedTogether = 8;

  int AskForMore() {
    ready_.clear();
    next_ = 0;
    uint32_t wanted[kPiecesAskedTogether];
    int notes[kPiecesAskedTogether];
    int n = 0;
    // A push of no notes still sends its one empty piece.
    for (; n < kPiecesAskedTogether && (asked_ < count_ || (count_ == 0 && asked_ == 0)); ++n) {
      notes[n] = std::min(count_ - asked_, kNotesPerPiece);
      wanted[n] = static_cast<uint32_t>(std::max(notes[n], 1));
      asked_ += kNotesPerPiece;
    }
    void* buffers[kPiecesAskedTogether];
    size_t lengths[kPiecesAskedTogether];
    int rc = RequestKeeperBuffers(olm::kGetNoteBuffer, wanted, static_cast<size_t>(n), buffers, lengths);
    olm::BufferView views[kPiecesAskedTogether];
    for (int i = 0; rc == 0 && i < n; ++i) {
      views[i] = olm::ViewOfBuffer(buffers[i], lengths[i]);
      if (olm::PayloadSize(views[i]) < static_cast<size_t>(notes[i]) * olm::kNoteRecordSize) rc = -1;
    }
    if (rc == -1) {
      // The service answered with less room than asked for.
      for (int i = 0; i < n; ++i) ReturnKeeperBuffer(buffers[i], lengths[i]);
    }
    if (rc != 0) {
      olm::LogMessage("NNote Buffer Request error: %d\n", rc);
      return rc;
    }
    for (int i = 0; i < n; ++i) ready_.push_back(Piece{views[i], notes[i]});
    return 0;
  }

  int count_;
  int asked_ = 0;  // notes of the pieces asked for so far
  std::vector<Piece> ready_;
  size_t next_ = 0;
};

int SendPiece(const MonitorEntry& entry, olm::RequestId id, uint16_t pieceWord, Piece* piece) {
  olm::ServiceBufferHeader h;
  olm::ReadServiceBufferHeader(piece->buffer, &h);
  h.spare = pieceWord;
  h.count = static_cast<int16_t>(piece->notes);
  h.returneePid = static_cast<uint16_t>(entry.viewerPid);
  h.returneeRole = entry.viewerRole;
  h.requestValue = entry.requestValue;
  h.requestParam = static_cast<uint16_t>(entry.viewId);
  olm::WriteServiceBufferHeader(piece->buffer, h);
  const int rc = SendKeeperBuffer(id, piece->buffer);
  piece->buffer = {};
  if (rc != 0) olm::LogMessage("Can't send buffer of notes to client: %d\n", rc);
  return rc;
}

}  // namespace

int NotifyMonitor(MonitorEntry& entry) {
  if (!IsUsedEntry(entry)) return 0;
  PushSource source(entry);
  const int count = source.Count();
  source.PrepareSending();

  int sent = 0;
  int pieceNumber = 0;
  olm::RequestId id = olm::kMonitorNotes;
  PieceBuffers buffers(count);
  do {
    Piece piece;
    if (const int rc = buffers.Take(&piece)) return rc;
    ++pieceNumber;
    for (int slot = 0; count > 0; ++slot) {
      olm::NoteRecord note;
      const int produced = source.Produce(&note);
      if (produced == 0) {
        uint8_t bytes[olm::kNoteRecordSize];
        olm::EncodeNoteRecord(note, bytes);
        olm::CopyToPayload(piece.buffer, static_cast<size_t>(slot) * olm::kNoteRecordSize, bytes, sizeof bytes);
        ++sent;
      } else if (produced > 0) {
        sent = count;  // no further entry to list
      } else {
        olm::LogMessage("Error in find for copy to notify buffer: %d\n", produced);
        ++sent;  // the slot stays empty
      }
      if (sent % kNotesPerPiece == 0 || sent >= count) break;
    }
    const uint16_t pieceWord = sent >= count ? 0 : static_cast<uint16_t>(pieceNumber);
    if (const int rc = SendPiece(entry, id, pieceWord, &piece)) return rc;
    id = olm::kMonitorNotesMore;
  } while (sent < count);
  return 0;
}

int NotifyMarkedMonitors() {
  int result = 0;
  for (int i = 0; i < MonitorTableSize(); ++i) {
    MonitorEntry& e = MonitorAt(i);
    if (!IsViewEntry(e) || e.changeMark == 0) continue;
    ++e.outboundCount;
    result |= NotifyMonitor(e);
    e.changeMark = 0;
  }
  return result;
}

int NotifyAllMonitors() {
  int result = 0;
  for (int i = 0; i < MonitorTableSize(); ++i) {
    MonitorEntry& e = MonitorAt(i);
    if (!IsViewEntry(e)) continue;
    ++e.outboundCount;
    result |= NotifyMonitor(e);
    e.changeMark = 0;
  }
  return result;
}

}  // namespace notedb
