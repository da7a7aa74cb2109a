// A rig for tests that run the real keeper: a root of the test's own
// (runtime, program, database, log and record directories), the test
// double olmprobe standing in for the service (it answers buffer requests
// and records every element the keeper sends it), olmkeep and olmbuild
// copied into the program directory, and the test itself in the service's
// other part: it writes requests, with buffers of its own making, straight
// to the keeper's queue, as the service forwards them.
//
// Every program the rig starts is stopped when the test ends.
#ifndef NOTEDB_TESTS_KEEPER_RIG_H_
#define NOTEDB_TESTS_KEEPER_RIG_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/note_record.h"
#include "foundation/request_ids.h"
#include "platform/system/process.h"
#include "platform/system/tests/scratch_directory.h"
#include "tests/support/polling.h"

namespace notedb::testing {

// One element the service stand-in received.
struct ServiceElement {
  int id = 0;
  int from = 0;
  size_t length = 0;
  bool hasHeader = false;
  int count = 0;
  int spare = 0;
  int senderPid = 0;
  int returneePid = 0;
  int returneeRole = 0;
  int requestParam = 0;
  uint32_t requestValue = 0;
  std::vector<uint8_t> payload;  // at most the first three records (an ActivateNote's all)

  olm::NoteRecord Note() const;  // the payload as a note (zeros when short)
  // The notes the header counts (at least one), as far as the payload holds them.
  std::vector<olm::NoteRecord> Notes() const;
};

// What goes into a request's header besides the payload.
struct RequestHeader {
  int16_t count = 1;
  uint16_t returneePid = 4321;
  uint16_t returneeRole = 5;
  uint16_t requestParam = 0;
  uint32_t requestValue = 0;
};

using ::olm::testing::kWaitSeconds;
using ::olm::testing::PollUntil;

class KeeperRig : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the service stand-in (the network service with `network`);
  // waits for its queue.
  void StartService(bool network = false);
  // Starts the keeper (its arguments); waits until it serves.
  void StartKeeper(const std::vector<std::string>& args = {});
  // Sends ShutServer and waits for the keeper's end; its exit code.
  int StopKeeper();
  // SIGKILL, and the end waited for.
  void KillKeeper();
  bool KeeperRunning() const;

  // Delivers a request to the keeper through the service stand-in (the
  // service or the network service, whichever runs): a buffer holding `payload`
  // (at least one 480-byte record, unless `bufferSize` gives the whole
  // buffer's size) with the header fields given.
  void Send(olm::RequestId id, const std::vector<uint8_t>& payload, const RequestHeader& header = {},
            size_t bufferSize = 0);
  void SendNotes(olm::RequestId id, const std::vector<olm::NoteRecord>& notes, const RequestHeader& header = {});
  void SendNote(olm::RequestId id, const olm::NoteRecord& note, const RequestHeader& header = {});
  void SendCode(olm::RequestId id, uint32_t tag = 0);
  // Writes a one-note request straight to the keeper's queue, as a
  // process other than the service could.
  void SendDirectly(olm::RequestId id, const olm::NoteRecord& note);

  // Everything the service stand-in received, in order.
  std::vector<ServiceElement> Received() const;
  std::vector<ServiceElement> ReceivedWith(int id) const;
  // Waits until at least `n` elements of `id` arrived; the ones there.
  std::vector<ServiceElement> WaitFor(int id, size_t n = 1, int seconds = kWaitSeconds);
  // Waits until `n` buffers came back (ReturnBuffer) since the start.
  bool WaitForReturns(size_t n, int seconds = kWaitSeconds);

  // A ScheduleNote that has been handled: the buffer came back.
  void Schedule(const olm::NoteRecord& note);
  // FetchNote: true with the stored note when the keeper has it.
  bool Fetch(uint32_t controlNumber, olm::NoteRecord* note);

  // The keeper's log: the earlier runs' and the current one's.
  std::string KeeperLog() const;
  // How often `text` appears in the keeper's log.
  size_t KeeperLogCount(const std::string& text) const;
  bool WaitForLog(const std::string& text, int seconds = kWaitSeconds) const;
  std::string DatabaseDir() const { return root_ / "db"; }
  std::string ProgramDir() const { return root_ / "prog"; }

  sys::testing::ScratchDirectory root_;
  // The logs of earlier runs (each run of the keeper starts its log anew).
  std::string earlierLogs_;
  sys::ChildProcess service_;
  sys::ChildProcess keeper_;

 private:
  // One record file of a service stand-in: the elements read from it so
  // far, and how many of its bytes (whole lines) they took.
  struct RecordFile {
    std::string path;
    size_t read = 0;
    std::vector<ServiceElement> elements;
  };
  // Reads the elements the stand-ins recorded since the last look. Every
  // poll of a wait looks, and a test of hundreds of requests would spend
  // its time parsing the same earlier elements at each poll (minutes in
  // the sanitizer build on a busy machine).
  void ReadNewElements() const;
  // The record files in the order they were first seen.
  mutable std::vector<RecordFile> records_;
};

}  // namespace notedb::testing

#endif  // NOTEDB_TESTS_KEEPER_RIG_H_
