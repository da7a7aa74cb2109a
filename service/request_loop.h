// The service's request loop: the first thread of the service after
// start-up. It reads the service's queue one element at a time, acts on the
// request, forwards it (same id, same buffer) to the keeper, the reporter
// or the printing program, or hands it on to the process named in its
// header, and gives the buffer back to the pool when no other process is
// to hold it. The request catalogue (request_catalogue.h) says where each
// id goes.
//
// Checks made before any request is acted on:
//  - a buffer whose version word lies outside 84..299 is not touched (one
//    log line; a view that is not the pool's is dropped);
//  - a buffer must be one of the pool's, lent to the process that wrote the
//    element (the writer's id comes from the kernel, not from the header):
//    anything else is logged and dropped, so no process can make the
//    service free, forward or overwrite a buffer it does not hold. The
//    header's senderPid is set to the writer's real id before the returnee
//    is taken from it.
//
// The loop also learns from the holder watch which borrowers ended without
// disconnecting, and frees their buffers as on a disconnect.
//
// A request for a buffer that the pool cannot grant at once waits until a
// buffer comes back (buffer_grants.h); after every element the loop
// grants what it can. No process but the keeper is lent more than its
// share of the pool (buffer_pool.h): the pieces of a view's push take no
// more than the part of it that pushes may hold, wait for a process that
// reads and are dropped for one that does not, its view made up for once
// it reads again; the keeper's answers to a process's own requests are
// never dropped for its share, they wait for room (monitor_pushes.h). Numbers the loop issues with the server information
// are kept when the notes and items they were issued for arrive
// (issued_numbers.h).
//
// Control numbers are the identity of notes and memos, so the counters
// never hand out one the database holds: they begin at the clock (as a
// time: the moment the service started) and above the highest numbers
// stored, which the loop asks the keeper for first. What would number a note or
// reach the keeper before the answer is in waits, within bounds, as
// stored_numbers_wait.h says; its buffer is checked as it arrives.
//
// Everything for the keeper goes through the keeper exchange
// (keeper_exchange.h), which keeps each request until the keeper has
// handled it and never waits for room in the keeper's queue: the loop
// tries what waits again after every element, and every few milliseconds
// while nothing arrives. A keeper that ended without KeeperFailed (killed,
// crashed) is started again without the loop waiting for it (role_starts.h),
// and what it had not answered goes to the new one in order, so a request
// that reached the service still reaches a keeper; when no keeper can be
// started, the service shuts down as after KeeperFailed, and later
// requests fail at the sender for want of a service instead of vanishing.
//
// A print request for a printing program that is not running starts it
// and waits, with what follows for it, until its queue opens
// (role_starts.h); the server information for the agent does the same.
// The loop serves everyone else meanwhile.
#ifndef SERVICE_REQUEST_LOOP_H_
#define SERVICE_REQUEST_LOOP_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "foundation/note_record.h"
#include "foundation/request_ids.h"
#include "foundation/service_buffer_header.h"
#include "foundation/transport.h"
#include "service/buffer_grants.h"
#include "service/holder_watch.h"
#include "service/issued_numbers.h"
#include "service/monitor_pushes.h"
#include "service/partner_guard.h"
#include "service/request_catalogue.h"
#include "service/role_starts.h"
#include "service/service_state.h"
#include "service/stored_numbers_wait.h"

namespace olm {

// The name of the marker file the service leaves when it shuts down.
constexpr const char* kShutdownMarkerFile = "OLMSHUT.TMP";

// A change not stored for the same cause is said again by the reporter
// after this many seconds (a window is told of every change it sent).
constexpr uint32_t kStoreFailureRepeat = 600;

// The MonitorList the keeper sends (request 62): a count at offset 2 and
// 8-byte entries from offset 4, as many as fit 480 bytes.
constexpr size_t kMonitorListSize = 480;
constexpr int kMonitorListMaxEntries = static_cast<int>((kMonitorListSize - 4) / 8);

class RequestLoop {
 public:
  explicit RequestLoop(ServiceState& state);
  RequestLoop(const RequestLoop&) = delete;
  RequestLoop& operator=(const RequestLoop&) = delete;

  // ServiceRequestLoop: returns once a ShutServer (4) or KeeperFailed (51)
  // has been handled.
  void Run();

  // Handles one element read from the service's queue, as Run does for
  // each: checks, action, forwarding, release. What the service sends goes
  // through the transport's element writer (SetElementWriter), which tests
  // and fuzz targets replace. False once the element ended the loop.
  bool HandleElement(const ReceivedElement& received);

  // Asks the keeper for the highest numbers stored; numbering waits for
  // the answer (Run does this first; stored_numbers_wait.h).
  void AwaitStoredNumbers();

  uint32_t NextScheduleNumber() const { return nextScheduleNumber_; }
  uint32_t NextItemNumber() const { return nextItemNumber_; }

 private:
  // One element being handled.
  struct Element {
    RequestId id = 0;
    uint32_t tag = 0;
    RequestEntry entry;
    uint16_t sender = 0;
    int32_t senderRealPid = 0;  // the writer as the kernel names it (0: unknown)
    void* buffer = nullptr;  // the pool's view, or null for a bare code
    size_t size = 0;
    int number = -1;         // its pool entry
    ServiceBufferHeader header;
    Role target = 0;         // forward to this role after acting
    RequestId forwardId = 0;
    bool release = false;
  };

  // The element as read, before any check.
  Element ElementOf(const ReceivedElement& received) const;
  // Reads the header and checks the buffer against the pool and the
  // writer. False when the element is to be dropped.
  bool AcceptBuffer(Element* e);
  // Whether the buffer's version word lies in range (logged when not).
  static bool VersionInRange(const Element& e);
  // Makes the header read name the buffer's entry and its sender, and
  // writes it back.
  void SealHeader(Element* e);
  // Acts on a checked element, forwards it, releases its buffer, and
  // does what may follow any element (grants, pumps).
  void Handle(Element* e);
  void Act(Element* e);
  void Forward(Element* e);
  void Finish(Element* e);

  // The handlers of ids whose action needs more than a line.
  void NumberNote(Element* e, bool alwaysFromCounter);
  void NumberItem(Element* e, bool keepGivenNumber);
  void HandleNote(Element* e);
  // ActivateNote: lists each note the buffer carries (the keeper sends a
  // page's notes a buffer at a time), in their order. The buffer is
  // released, nothing written back.
  void ActivateNotes(const Element& e);
  void HandleLargeBuffer(Element* e);
  // Requests 45 and 46: checks a private copy of the record and forwards
  // that copy to the reporter in a fresh buffer.
  void ForwardClipboardFileRequest(Element* e);
  void HandleConfigParam(Element* e);
  void HandleServerInfo(Element* e);
  void HandleToReturnee(Element* e, bool toResponseQueue);
  void HandleShutdown(Element* e);
  // The shutdown sequence; `tellKeeper` false after the keeper failed.
  void ShutDown(bool tellKeeper);
  void HandleEndedHolders();
  void EndHolder(const EndedHolder& ended);
  // A fresh StoredNumbers question to the keeper: its exchange number.
  uint32_t AskStoredNumbers();
  // The answer: the counters move above the numbers stored.
  void TakeStoredNumbers(const Element& e);
  // Keeps a checked element until the stored numbers are in.
  void HoldForNumbers(const Element& e, const ReceivedElement& received);
  // Asks again or ends the wait when it is time, and lets what waited go
  // on, in order, once the wait has ended.
  void TickNumbers();
  // Whether process `pid` is held by another instance than `realPid` now.
  static bool IdTakenByAnother(uint16_t pid, int32_t realPid);
  // When the keeper has ended (its end reported by the holder watch, or a
  // write to it failed), starts a new one without waiting for it, or shuts
  // the service down when none may start. True when there is a keeper to
  // send to now.
  bool EnsureKeeper();
  // Has a keeper started (`failed`: the one that ended counts as failing)
  // and takes it up once its queue exists; shuts the service down when it
  // does not come.
  void StartKeeper(bool failed);
  void TakeUpKeeper(uint16_t pid);
  // Tells the keeper to hold back its view pushes to each process that
  // pieces wait for (it lags behind), and to go on once none waits for it.
  void TellKeeperOfWaitingPieces();
  void FollowKeeper();
  // The reporter: followed like the keeper, started again when it ended
  // without disconnecting (what was posted to it is posted again), and
  // taken up when a new one connects.
  void FollowReporter();
  void ReplaceReporter();
  void TakeUpReporter(uint16_t pid);
  // The keeper could not store a change (kChangeNotStored): the person is
  // told, by the window that sent it, else by the reporter.
  void TellChangeNotStored(const Element& e);
  // The service shuts down while changes wait for the stored numbers: each
  // sender is told once that its changes were not stored.
  void TellHeldChangesNotStored(const std::deque<StoredNumbersWait::Held>& held);
  // Lends process `pid` in `role` a buffer holding the reporter message
  // `records` (`size` bytes: the message record, and the record of the
  // note it names, if any) and writes it to its request queue; false (and
  // logged) when it could not be lent a buffer or written.
  bool TellPerson(const uint8_t* records, size_t size, uint16_t pid, Role role);
  void NotifyMonitorList(RequestId id);
  // Frees what process `pid` (instance `realPid`, 0: whichever) holds and
  // drops its views; a later process that holds the id by now is left
  // alone.
  void DisconnectClient(uint16_t pid, int32_t realPid);

  // SendClientBuffer: a new buffer of the type `id` asks for, for `count`
  // records, holding an initialised note, to pid's response queue; the
  // request waits when the pool cannot grant it now.
  void SendClientBuffer(RequestId id, uint16_t pid, int64_t count, uint32_t tag);
  // Grants the waiting requests the pool allows and gives up those that
  // waited too long.
  void GrantWaitingBuffers();
  void GrantBuffer(const WaitingGrant& grant);
  bool IsKeeperPid(uint16_t pid) const;
  // Whether the element gives back or answers a request the keeper was
  // sent (keeper_exchange.h).
  bool IsKeeperAnswer(const Element& e) const;
  // Writes the element's buffer (or its bare id) to `role`, process `pid`.
  int ForwardBufferToRole(RequestId id, Element* e, Role role, uint16_t pid);
  // A print request: to the printing program once its queue is open,
  // preceded by a bare 108 while it has not announced itself.
  void ForwardToPrinter(Element* e);

  // Whether the buffer of an element held for the numbers is still lent to
  // its sender (or, once the sender ended, to the service), as it was when
  // the element arrived.
  bool HeldBufferStillLent(const StoredNumbersWait::Held& held) const;
  bool ReadPayloadNote(const Element& e, NoteRecord* note) const;
  void WritePayloadNote(Element* e, const NoteRecord& note);

  ServiceState& state_;
  PartnerGuard keeper_{kRoleKeeper};
  PartnerGuard reporter_{kRoleReporter};
  bool running_ = true;
  bool printerAnnounced_ = false;
  uint32_t nextScheduleNumber_ = 0;
  uint32_t nextItemNumber_ = 0;
  IssuedNumbers issuedNotes_;
  IssuedNumbers issuedItems_;
  StoredNumbersWait numbers_;
  BufferGrants grants_;
  MonitorPushes pushes_;
  RoleStarts starts_;
  uint64_t askedGrant_ = 0;  // the request for a buffer of the element being handled
  uint16_t askedPid_ = 0;
  // The cause of changes not stored said last, since when, and whether
  // the reporter has shown it (a window is told of each of its own).
  struct StoreFailure {
    std::string text;
    uint32_t since = 0;
    bool reporterTold = false;
  };
  StoreFailure storeFailure_;
  bool keeperConnected_ = true;  // the keeper followed now said KeeperConnect
  // The processes the keeper was told to hold its pushes to.
  std::set<uint16_t> keeperHeldFor_;
  bool keeperStarting_ = false;  // a keeper is started and not taken up yet
  bool monitorListHeld_ = false;
  uint8_t monitorList_[kMonitorListSize] = {};
};

}  // namespace olm

#endif  // SERVICE_REQUEST_LOOP_H_
