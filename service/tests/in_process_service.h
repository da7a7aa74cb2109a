// A service inside the test process: the service's state, its request loop
// on a thread of its own reading the real queue "\QUEUES\OLMSERVE", and the
// queues of its partners (keeper, reporter, printing program, and the
// test's own request and response queues) created by the test, which
// reads what the service sends them. The test process stands in for every
// partner, so the keeper's, the reporter's and the clients' process id is
// the test's own.
//
// Buffers that the service sends to its partners arrive at the test as the
// pool's own views (one view per buffer per process): the test reads them
// and never frees them.
#ifndef SERVICE_TESTS_IN_PROCESS_SERVICE_H_
#define SERVICE_TESTS_IN_PROCESS_SERVICE_H_

#include <unistd.h>

#include <memory>
#include <string>
#include <thread>

#include "foundation/note_record.h"
#include "foundation/process_info.h"
#include "foundation/queue_names.h"
#include "foundation/request_ids.h"
#include "foundation/service_buffer.h"
#include "foundation/service_connection.h"
#include "foundation/spawn_by_role.h"
#include "foundation/stored_numbers.h"
#include "platform/system/file.h"
#include "platform/system/queue.h"
#include "platform/system/result_codes.h"
#include "service/lent_buffer.h"
#include "service/request_loop.h"
#include "service/service_state.h"
#include "service/tests/service_test_support.h"
#include "tests/support/polling.h"

namespace olm::testing {

// One element a partner queue received.
struct Got {
  int rc = -1;
  uint32_t id = 0;   // the request id (the data word's low byte)
  uint32_t tag = 0;  // the tag above it
  void* buffer = nullptr;
  size_t size = 0;
  uint8_t priority = 0;
  ServiceBufferHeader header;
  NoteRecord Note() const {
    uint8_t bytes[kNoteRecordSize] = {};
    CopyFromPayload(buffer, 0, bytes, sizeof bytes);
    return DecodeNoteRecord(bytes);
  }
  const uint8_t* Payload() const { return static_cast<const uint8_t*>(buffer) + kServiceBufferHeaderSize; }
};

class InProcessService : public ServiceLogTest {
 protected:
  void SetUp() override {
    ServiceLogTest::SetUp();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    oldCwd_ = cwd;
    ASSERT_EQ(sys::ChangeDirectory(db_.path()), 0);
    sys::SetProgramDirectoryForTesting(programs_.path());
    ResetServiceConnectionForTesting();
    SetSpawnFlags(1);
    own_ = GetOwnPid();
    ASSERT_NE(own_, 0);
    ASSERT_EQ(OpenStandInConnection(kRoleService), 0);
    ServiceConnection& c = GetServiceConnection();
    c.keeper.pid = own_;
    c.reporter.pid = own_;
    keeper_ = CreatePartnerQueue("\\QUEUES\\OLMKEEP");
    reporter_ = CreatePartnerQueue("\\QUEUES\\OLMREP");
    printer_ = CreatePartnerQueue("\\QUEUES\\OLMPRINT");
    std::string name;
    MakeQueueName(&name, kResponseQueue, kRoleClient, own_);
    response_ = CreatePartnerQueue(name);
    MakeQueueName(&name, kRequestQueue, kRoleClient, own_);
    request_ = CreatePartnerQueue(name);
    ASSERT_EQ(sys::OpenQueue("\\QUEUES\\OLMSERVE", &service_, &serviceOwner_), 0);

    state_ = std::make_unique<ServiceState>();
    state_->startTime = static_cast<uint32_t>(sys::Now());
    ASSERT_EQ(state_->pool.InitBufferList(kDefaultBufferCount), 0);
    ASSERT_EQ(state_->timer.Create(), 0);
  }

  void TearDown() override {
    StopLoop();
    if (state_) state_->holders.Stop();
    state_.reset();
    for (sys::QueueHandle q : {keeper_, reporter_, printer_, response_, request_, service_}) {
      if (q != sys::kNoQueue) sys::CloseQueue(q);
    }
    CloseServiceConnection();
    ResetServiceConnectionForTesting();
    sys::SetProgramDirectoryForTesting("");
    sys::ChangeDirectory(oldCwd_);
    ServiceLogTest::TearDown();
  }

  sys::QueueHandle CreatePartnerQueue(const std::string& name) {
    sys::QueueHandle q = sys::kNoQueue;
    EXPECT_EQ(sys::CreateQueue(name, &q), 0) << name;
    return q;
  }

  // Starts the loop; with `answerNumbers` the test, as the keeper,
  // answers the question the loop asks first: nothing stored.
  void StartLoop(bool answerNumbers = true) {
    loop_ = std::make_unique<RequestLoop>(*state_);
    thread_ = std::thread([this] { loop_->Run(); });
    if (!answerNumbers) return;
    AnswerStoredNumbers(0, 0);
    // Nothing else is asked yet: the test goes on once the answer's buffer
    // is back in the pool, so a test that counts or lends the free entries
    // does not race the loop taking it back.
    ASSERT_TRUE(PollUntil([&] { return state_->pool.FreeCount() == state_->pool.Capacity(); }));
  }

  // Reads the loop's StoredNumbers question at the keeper's queue and
  // answers it with these highest numbers stored.
  void AnswerStoredNumbers(uint32_t highestNote, uint32_t highestItem) {
    Got question = Read(keeper_);
    ASSERT_EQ(question.rc, 0);
    ASSERT_EQ(question.id, kStoredNumbers);
    uint8_t numbers[kStoredNumbersSize];
    EncodeStoredNumbers({highestNote, highestItem}, numbers);
    ASSERT_EQ(CopyToPayload(question.buffer, 0, numbers, sizeof numbers), 0);
    LentBuffer same{question.header.bufferNumber, question.buffer, question.size};
    Send(kReturnBuffer, &same, question.tag);
  }

  // Ends the loop with a KeeperFailed (which tells nobody but the
  // reporter, the printing program and the listed processes).
  void StopLoop() {
    if (!thread_.joinable()) return;
    sys::WriteQueue(service_, kKeeperFailed, 0, nullptr, 15);
    thread_.join();
  }

  // A buffer of the pool lent to the test (as a client that asked for it).
  LentBuffer Lend(uint16_t type = kBufferTypeRecord, int64_t count = 1) {
    LentBuffer b;
    EXPECT_EQ(state_->pool.FindAndGiveBuffer(type, count, own_, &b), 0);
    return b;
  }

  LentBuffer LendNote(const NoteRecord& note) {
    LentBuffer b = Lend();
    FillNote(b, note);
    return b;
  }

  void SetHeader(const LentBuffer& b, const std::function<void(ServiceBufferHeader*)>& change) {
    ServiceBufferHeader h;
    ASSERT_EQ(ReadServiceBufferHeader(b.address, &h), 0);
    change(&h);
    WriteServiceBufferHeader(b.address, h);
  }

  // Writes an element to the service's queue as the test process, with
  // `tag` in the data word above the id.
  void Send(RequestId id, const LentBuffer* b = nullptr, uint32_t tag = 0) {
    const uint32_t word = id | tag << 8;
    if (b == nullptr) {
      ASSERT_EQ(sys::WriteQueue(service_, word, 0, nullptr, 15), 0);
    } else {
      SetHeader(*b, [&](ServiceBufferHeader* h) {
        h->senderPid = own_;
        h->senderRole = kRoleClient;
      });
      ASSERT_EQ(sys::WriteQueue(service_, word, static_cast<uint32_t>(b->size), b->address, 0), 0);
    }
  }

  Got Read(sys::QueueHandle q, int64_t waitMs = olm::testing::kWaitMilliseconds) {
    Got g;
    sys::QueueElement e;
    g.rc = sys::ReadQueue(q, &e, waitMs);
    if (g.rc != 0) return g;
    g.id = e.requestId & 0xFF;
    g.tag = e.requestId >> 8;
    g.buffer = e.buffer;
    g.size = e.bufferSize;
    g.priority = e.priority;
    if (g.buffer != nullptr) ReadServiceBufferHeader(g.buffer, &g.header);
    return g;
  }

  // True when nothing arrives on `q` within `ms`.
  bool Quiet(sys::QueueHandle q, int64_t ms = 300) { return Read(q, ms).rc == sys::kErrorTimeout; }

  // Waits until the loop has handled everything sent so far: a LogStatus
  // round trip through the queue marks the point.
  void Settle() {
    const int before = CountLogEntries(Log(), "Role: %d");
    Send(kLogStatus);
    ASSERT_TRUE(PollUntil([&] { return CountLogEntries(Log(), "Role: %d") > before; }));
  }

  std::unique_ptr<ServiceState> state_;
  std::unique_ptr<RequestLoop> loop_;
  std::thread thread_;
  uint16_t own_ = 0;
  sys::QueueHandle keeper_ = sys::kNoQueue, reporter_ = sys::kNoQueue, printer_ = sys::kNoQueue;
  sys::QueueHandle response_ = sys::kNoQueue, request_ = sys::kNoQueue, service_ = sys::kNoQueue;
  sys::ProcessId serviceOwner_ = 0;
  sys::testing::ScratchDirectory db_;
  sys::testing::ScratchDirectory programs_;
  std::string oldCwd_;
};

}  // namespace olm::testing

#endif  // SERVICE_TESTS_IN_PROCESS_SERVICE_H_
