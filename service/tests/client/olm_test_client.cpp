// olmtestclient: a client process for the service's tests. It connects as
// an interactive client (role 5), borrows buffers from the service and
// keeps them, writes its process id to a ready file, and then either
// disconnects in order (--disconnect) or waits to be killed. With --view
// it registers a view of the period FROM to TO (seconds) first and, while
// it waits, reads what comes: after each complete push of the view it
// writes the control numbers of the view's notes, one a line, to the file
// READY.view; told that pushes of its view were dropped (it read nothing
// for a while), it registers the view again, as the client program does.
// With --slow-pieces N MS it takes MS milliseconds over each of the first
// N pieces it reads (a busy window), and after each piece writes the
// count of pieces read so far to READY.pieces.
// With --notes it stores COUNT notes numbered FIRST, FIRST + 1, ... (never
// posted, each with the text "Left behind <i>"), writes the ready file and
// ends at once, without disconnecting and without any exit routine, as a
// process that crashes or is killed.
//
//   olmtestclient --buffers N --ready FILE [--disconnect] [--lifetime S]
//                 [--view FROM TO] [--slow-pieces N MS] [--notes COUNT FIRST]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/field_text.h"
#include "foundation/note_record.h"
#include "foundation/note_requests.h"
#include "foundation/process_info.h"
#include "foundation/roles.h"
#include "foundation/service_buffer.h"
#include "foundation/service_buffer_header.h"
#include "foundation/service_connection.h"
#include "foundation/transport.h"

namespace {

constexpr uint32_t kViewStamp = 77;

// Writes `text` to `path` whole (through a renamed temporary file).
bool WriteFileWhole(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen((path + ".tmp").c_str(), "w");
  if (f == nullptr) return false;
  std::fputs(text.c_str(), f);
  std::fclose(f);
  return std::rename((path + ".tmp").c_str(), path.c_str()) == 0;
}

int RegisterView(uint32_t from, uint32_t to) {
  olm::NoteRecord t;
  olm::InitNoteRecord(&t);
  t.controlNumber = 0;
  t.type = 0;
  t.priority = 0;
  t.granularity = 0;
  t.status = 0;
  t.startTime = from;
  t.endTime = to;
  void* buffer = nullptr;
  size_t length = 0;
  if (olm::RequestServiceBuffer(olm::kGetBuffer, &buffer, &length) != 0) return -1;
  olm::ServiceBufferHeader h;
  if (olm::ReadServiceBufferHeader(buffer, &h) != 0) return -1;
  h.requestValue = kViewStamp;
  h.count = 1;
  olm::WriteServiceBufferHeader(buffer, h);
  uint8_t bytes[olm::kNoteRecordSize];
  olm::EncodeNoteRecord(t, bytes);
  olm::CopyToPayload(buffer, 0, bytes, sizeof bytes);
  return olm::SendBufferToService(olm::kRegisterMonitor, buffer, length);
}

// How a busy window reads: the first `count` pieces take `ms` each.
struct SlowPieces {
  int count = 0;
  int ms = 0;
};

// Reads pushes of the view until `until`, writing each complete one.
void FollowView(const std::string& ready, uint32_t from, uint32_t to, SlowPieces slow,
                std::chrono::steady_clock::time_point until) {
  const std::string file = ready + ".view";
  std::set<uint32_t> numbers;
  int pieces = 0;
  while (std::chrono::steady_clock::now() < until) {
    olm::ReceivedElement e;
    if (olm::ReadRequestQueueFor(500, &e) != 0) continue;
    if (e.id == olm::kAskViewAgain) RegisterView(from, to);
    if (e.buffer == nullptr) continue;
    olm::ServiceBufferHeader h;
    if ((e.id == olm::kMonitorNotes || e.id == olm::kMonitorNotesMore) && olm::ReadServiceBufferHeader(e.buffer, &h) == 0 &&
        h.requestValue == kViewStamp) {
      if (e.id == olm::kMonitorNotes) numbers.clear();
      const int count = olm::CountRecordsThatFit(h, e.length);
      for (int i = 0; i < count; ++i) {
        uint8_t bytes[olm::kNoteRecordSize];
        if (olm::CopyFromPayload(e.buffer, static_cast<size_t>(i) * olm::kNoteRecordSize, bytes, sizeof bytes) != 0) {
          break;
        }
        numbers.insert(olm::DecodeNoteRecord(bytes).controlNumber);
      }
      if (pieces < slow.count) std::this_thread::sleep_for(std::chrono::milliseconds(slow.ms));
      WriteFileWhole(ready + ".pieces", std::to_string(++pieces) + "\n");
      if (h.spare == 0) {
        std::string text;
        for (uint32_t n : numbers) text += std::to_string(n) + "\n";
        WriteFileWhole(file, text);
      }
    }
    olm::ReturnServiceBuffer(e.buffer, e.length);
  }
}

// Stores `count` notes numbered from `first`: 0 when each was sent.
int StoreNotes(int count, uint32_t first) {
  for (int i = 0; i < count; ++i) {
    olm::NoteRecord n;
    olm::InitNoteRecord(&n);
    n.controlNumber = first + static_cast<uint32_t>(i);
    n.type = olm::kNoteAppointment;
    n.startTime = first + 86400 * static_cast<uint32_t>(i);
    n.endTime = n.startTime + 1800;
    n.duration = 1800;
    n.granularity = 4;
    n.postType = olm::kPostNever;
    olm::SetFieldText(n.what, ("Left behind " + std::to_string(i)).c_str());
    if (olm::SendNotes(olm::kScheduleNote, 1, &n) != 0) return -1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int buffers = 0;
  int lifetime = 60;
  bool disconnect = false;
  bool view = false;
  uint32_t from = 0, to = 0;
  SlowPieces slow;
  int notes = 0;
  uint32_t firstNote = 0;
  std::string ready;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    if (a == "--buffers") buffers = std::atoi(next().c_str());
    if (a == "--ready") ready = next();
    if (a == "--lifetime") lifetime = std::atoi(next().c_str());
    if (a == "--disconnect") disconnect = true;
    if (a == "--view") {
      view = true;
      from = static_cast<uint32_t>(std::strtoul(next().c_str(), nullptr, 10));
      to = static_cast<uint32_t>(std::strtoul(next().c_str(), nullptr, 10));
    }
    if (a == "--slow-pieces") {
      slow.count = std::atoi(next().c_str());
      slow.ms = std::atoi(next().c_str());
    }
    if (a == "--notes") {
      notes = std::atoi(next().c_str());
      firstNote = static_cast<uint32_t>(std::strtoul(next().c_str(), nullptr, 10));
    }
  }
  if (olm::OpenServiceConnection(olm::kRoleClient) != 0) return 1;
  std::vector<void*> held;
  for (int i = 0; i < buffers; ++i) {
    void* buffer = nullptr;
    size_t length = 0;
    if (olm::RequestServiceBuffer(olm::kGetBuffer, &buffer, &length) != 0) return 2;
    held.push_back(buffer);
  }
  if (view && RegisterView(from, to) != 0) return 4;
  if (notes > 0 && StoreNotes(notes, firstNote) != 0) return 5;
  if (!ready.empty() && !WriteFileWhole(ready, std::to_string(olm::GetOwnPid()) + "\n")) return 3;
  if (notes > 0) std::_Exit(0);
  if (disconnect) {
    olm::CloseServiceConnection();
    return 0;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(lifetime);
  if (view) {
    FollowView(ready, from, to, slow, until);
  } else {
    std::this_thread::sleep_until(until);
  }
  return 0;
}
