#include "notedb/view_pushes.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <set>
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

// Where the notes of one push come from, in the order they are sent: the
// template's periods, or the table's entries for a diagnostic template.
class PushSource {
 public:
  explicit PushSource(const MonitorEntry& entry)
      : selection_(DiagnosticSelection(entry.templ)), walk_(entry.templ, true) {}

  // Before the notes of a later batch: other work went since the last.
  void Resume() { walk_.Resume(); }

  // The next note to send (hidden notes left out, instances merged with
  // their base note). 0, or -1 when there are no more.
  int Next(olm::NoteRecord* note) {
    if (selection_ != 0) {
      for (; nextEntry_ < MonitorTableSize(); ++nextEntry_) {
        const MonitorEntry& e = MonitorAt(nextEntry_);
        if (IsSelectedEntry(e, selection_)) {
          *note = MakeMonitorPseudoNote(e);
          ++nextEntry_;
          return 0;
        }
      }
      return -1;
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
  int nextEntry_ = 0;
};

constexpr int kPiecesAskedTogether = 8;
constexpr size_t kNotesPerBatch = kPiecesAskedTogether * kNotesPerPiece;

// One piece under construction.
struct Piece {
  olm::BufferView buffer;
  int notes = 0;  // slots the piece holds
};

// Buffers for the pieces of one batch, asked for together (a few at a
// time, so that one push does not hold much of the service's pool).
class PieceBuffers {
 public:
  ~PieceBuffers() {
    // Pieces that will not be sent (a failed send) go back to the service.
    for (size_t i = next_; i < ready_.size(); ++i) ReturnKeeperBuffer(ready_[i].buffer);
  }

  // Asks for one buffer per piece, pieces[i] notes each (an empty piece
  // gets room for one). 0 or the failure (logged).
  int AskFor(const int* pieces, int n) {
    ready_.clear();
    next_ = 0;
    uint32_t wanted[kPiecesAskedTogether];
    for (int i = 0; i < n; ++i) wanted[i] = static_cast<uint32_t>(std::max(pieces[i], 1));
    void* buffers[kPiecesAskedTogether];
    size_t lengths[kPiecesAskedTogether];
    int rc = RequestKeeperBuffers(olm::kGetNoteBuffer, wanted, static_cast<size_t>(n), buffers, lengths);
    olm::BufferView views[kPiecesAskedTogether];
    for (int i = 0; rc == 0 && i < n; ++i) {
      views[i] = olm::ViewOfBuffer(buffers[i], lengths[i]);
      if (olm::PayloadSize(views[i]) < static_cast<size_t>(pieces[i]) * olm::kNoteRecordSize) rc = -1;
    }
    if (rc == -1) {
      // The service answered with less room than asked for.
      for (int i = 0; i < n; ++i) ReturnKeeperBuffer(buffers[i], lengths[i]);
    }
    if (rc != 0) {
      olm::LogMessage("NNote Buffer Request error: %d\n", rc);
      return rc;
    }
    for (int i = 0; i < n; ++i) ready_.push_back(Piece{views[i], pieces[i]});
    return 0;
  }

  // The next piece of the batch, its buffer's payload zeroed.
  Piece Take() {
    Piece piece = ready_[next_++];
    // The service's buffers are used again and again: whatever a slot is
    // not given must not show what an earlier user left in it.
    const std::vector<uint8_t> zeros(olm::PayloadSize(piece.buffer), 0);
    olm::CopyToPayload(piece.buffer, 0, zeros.data(), zeros.size());
    return piece;
  }

 private:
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

// A push under way: the view it is for and where it stands.
class Push {
 public:
  explicit Push(const MonitorEntry& entry) : registration_(entry.registration), source_(entry) {}

  uint64_t Registration() const { return registration_; }

  // Sends the next batch of pieces to `entry` (the view's entry as it is
  // now). 0 with *done when the push has ended, or the failing code.
  int SendBatch(const MonitorEntry& entry, bool* done) {
    *done = false;
    if (!started_) {
      more_ = source_.Next(&next_) == 0;
      started_ = true;
    } else {
      source_.Resume();
    }
    // The notes of the batch are read before their buffers are asked for,
    // so that each buffer is asked for the notes it will carry, and one
    // note beyond them tells whether the last piece of the batch is the
    // push's last.
    std::vector<olm::NoteRecord> batch;
    batch.reserve(kNotesPerBatch);
    while (more_ && batch.size() < kNotesPerBatch) {
      batch.push_back(next_);
      more_ = source_.Next(&next_) == 0;
    }
    int pieces[kPiecesAskedTogether];
    int n = 0;
    // A push of no notes still sends its one empty piece.
    for (size_t at = 0; at < batch.size() || n == 0; at += kNotesPerPiece) {
      pieces[n++] = static_cast<int>(std::min<size_t>(batch.size() - at, kNotesPerPiece));
    }
    PieceBuffers buffers;
    if (const int rc = buffers.AskFor(pieces, n)) return rc;
    const olm::NoteRecord* note = batch.data();
    for (int i = 0; i < n; ++i) {
      Piece piece = buffers.Take();
      for (int slot = 0; slot < piece.notes; ++slot, ++note) {
        uint8_t bytes[olm::kNoteRecordSize];
        olm::EncodeNoteRecord(*note, bytes);
        olm::CopyToPayload(piece.buffer, static_cast<size_t>(slot) * olm::kNoteRecordSize, bytes, sizeof bytes);
      }
      ++pieceNumber_;
      const bool last = !more_ && i + 1 == n;
      if (const int rc = SendPiece(entry, id_, last ? 0 : static_cast<uint16_t>(pieceNumber_), &piece)) return rc;
      id_ = olm::kMonitorNotesMore;
    }
    *done = !more_;
    return 0;
  }

 private:
  uint64_t registration_;
  PushSource source_;
  bool started_ = false;
  bool more_ = false;
  olm::NoteRecord next_;
  int pieceNumber_ = 0;
  olm::RequestId id_ = olm::kMonitorNotes;
};

// The pushes under way, the one that waited longest first; at most one
// per view.
std::deque<std::unique_ptr<Push>> g_pushes;
// The processes whose pieces wait at the service (they lag behind their
// pushes): no push to them sends a piece.
std::set<uint16_t> g_heldFor;

// The view's entry as it is now, or null when its registration is gone.
MonitorEntry* EntryOf(uint64_t registration) {
  for (int i = 0; i < MonitorTableSize(); ++i) {
    MonitorEntry& e = MonitorAt(i);
    if (IsViewEntry(e) && e.registration == registration) return &e;
  }
  return nullptr;
}

}  // namespace

int NotifyMonitor(MonitorEntry& entry) {
  if (!IsUsedEntry(entry)) return 0;
  // A push under way for the view is outdone by this one.
  const uint64_t registration = entry.registration;
  g_pushes.erase(std::remove_if(g_pushes.begin(), g_pushes.end(),
                                [registration](const std::unique_ptr<Push>& p) {
                                  return p->Registration() == registration;
                                }),
                 g_pushes.end());
  g_pushes.push_back(std::make_unique<Push>(entry));
  return 0;
}

int NotifyMarkedMonitors() {
  for (int i = 0; i < MonitorTableSize(); ++i) {
    MonitorEntry& e = MonitorAt(i);
    if (!IsViewEntry(e) || e.changeMark == 0) continue;
    ++e.outboundCount;
    NotifyMonitor(e);
    e.changeMark = 0;
  }
  return 0;
}

int NotifyAllMonitors() {
  for (int i = 0; i < MonitorTableSize(); ++i) {
    MonitorEntry& e = MonitorAt(i);
    if (!IsViewEntry(e)) continue;
    ++e.outboundCount;
    NotifyMonitor(e);
    e.changeMark = 0;
  }
  return 0;
}

bool PushesUnderWay() { return !g_pushes.empty(); }

void HoldPushesTo(uint16_t pid, bool held) {
  if (held) {
    if (pid != 0) g_heldFor.insert(pid);
  } else if (pid == 0) {
    g_heldFor.clear();
  } else {
    g_heldFor.erase(pid);
  }
}

namespace {

bool Held(const MonitorEntry& entry) {
  return !g_heldFor.empty() && g_heldFor.count(static_cast<uint16_t>(entry.viewerPid)) != 0;
}

// Sends the next batch of the push that waited longest and is not held
// (`heedHolds`), or of any push. Pushes whose view is gone are dropped on
// the way.
int SendNextBatch(bool heedHolds) {
  for (auto it = g_pushes.begin(); it != g_pushes.end();) {
    const MonitorEntry* entry = EntryOf((*it)->Registration());
    // Its view is gone: nothing more to send.
    if (entry == nullptr) {
      it = g_pushes.erase(it);
      continue;
    }
    if (heedHolds && Held(*entry)) {
      ++it;
      continue;
    }
    std::unique_ptr<Push> push = std::move(*it);
    g_pushes.erase(it);
    bool done = false;
    const int rc = push->SendBatch(*entry, &done);
    if (rc == 0 && !done) g_pushes.push_back(std::move(push));
    return rc;
  }
  return 0;
}

}  // namespace

bool PushesMayGo() {
  if (g_heldFor.empty()) return PushesUnderWay();
  return std::any_of(g_pushes.begin(), g_pushes.end(), [](const std::unique_ptr<Push>& p) {
    const MonitorEntry* entry = EntryOf(p->Registration());
    // A push whose view is gone may go: it is dropped when it comes up.
    return entry == nullptr || !Held(*entry);
  });
}

int ContinuePushes() { return SendNextBatch(true); }

int FinishPushes() {
  int result = 0;
  while (PushesUnderWay()) result |= SendNextBatch(false);
  return result;
}

void DropPushes() { g_pushes.clear(); }

}  // namespace notedb
