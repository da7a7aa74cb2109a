#include "service/buffer_pool.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/process_info.h"
#include "foundation/service_buffer.h"
#include "platform/system/process_id.h"
#include "platform/system/result_codes.h"
#include "platform/system/shared_buffer.h"
#include "service/tests/service_test_support.h"

namespace olm {
namespace {

using testing::CountLogEntries;
using testing::HasLogEntry;
using testing::IdleProcess;

class BufferPoolTest : public testing::ServiceLogTest {
 protected:
  void SetUp() override {
    ServiceLogTest::SetUp();
    ASSERT_EQ(pool_.InitBufferList(kDefaultBufferCount), 0);
    own_ = GetOwnPid();
    ASSERT_NE(own_, 0);
  }

  int Lend(uint16_t pid, uint16_t type = kBufferTypeRecord, int64_t count = 1) {
    LentBuffer b;
    EXPECT_EQ(pool_.FindAndGiveBuffer(type, count, pid, &b), 0);
    return b.number;
  }

  BufferPool pool_;
  uint16_t own_ = 0;
};

TEST_F(BufferPoolTest, TenOrFewerEntriesAskedMeansOneHundred) {
  BufferPool pool;
  ASSERT_EQ(pool.InitBufferList(5), 0);
  EXPECT_EQ(pool.Capacity(), 100);
  BufferPool larger;
  ASSERT_EQ(larger.InitBufferList(11), 0);
  EXPECT_EQ(larger.Capacity(), 11);
}

TEST_F(BufferPoolTest, FreshBufferCarriesItsHeaderAndZeroPayload) {
  int first = Lend(own_);
  int second = Lend(own_, kBufferTypeNote);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  const BufferEntry e = pool_.Entry(second);
  ASSERT_EQ(e.status, kBufferGiven);
  ServiceBufferHeader h;
  ASSERT_EQ(ReadServiceBufferHeader(e.address, &h), 0);
  EXPECT_EQ(h.version, 84);
  EXPECT_EQ(h.bufferNumber, 1);
  EXPECT_EQ(h.bufferType, kBufferTypeNote);
  EXPECT_EQ(h.bufferSize, 520u);
  EXPECT_EQ(h.senderRole, 9);
  EXPECT_EQ(h.returneeRole, 9);
  EXPECT_EQ(h.count, 1);
  // The give stamps the holder fields.
  EXPECT_EQ(h.holderPid, own_);
  EXPECT_EQ(h.holderSelector & 7, 7);
  EXPECT_NE(h.timeGiven, 0u);
  EXPECT_EQ(e.holderPid, own_);
  EXPECT_EQ(e.givenAddress, e.address);
  const uint8_t* payload = static_cast<const uint8_t*>(e.address) + kServiceBufferHeaderSize;
  for (size_t i = 0; i < kBufferRecordSize; ++i) ASSERT_EQ(payload[i], 0) << i;
}

TEST_F(BufferPoolTest, SizesByTypeAndCount) {
  struct Case {
    uint16_t type;
    int64_t count;
    size_t atLeast;
    int16_t headerCount;
  } cases[] = {
      {kBufferTypeNotes, 50, 24040, 50},
      {kBufferTypeNotes, NotesForLargeBuffer(33000), 33160, 69},
      {kBufferTypeNotes, 0, 520, 0},
      {kBufferTypeNotes, -4, 520, 0},
      {kBufferTypeContext, 0, 520, 0},
      {kBufferTypeRecord, 1, 520, 1},
  };
  EXPECT_EQ(NotesForLargeBuffer(33000), 69);
  for (const Case& c : cases) {
    int n = Lend(own_, c.type, c.count);
    ASSERT_GE(n, 0);
    const BufferEntry e = pool_.Entry(n);
    size_t real = 0;
    ASSERT_EQ(sys::SharedBufferSize(e.address, &real), 0);
    EXPECT_GE(real, c.atLeast) << c.type << "/" << c.count;
    ServiceBufferHeader h;
    ASSERT_EQ(ReadServiceBufferHeader(e.address, &h), 0);
    EXPECT_EQ(h.bufferSize, real);
    EXPECT_EQ(h.count, c.headerCount);
  }
}

TEST_F(BufferPoolTest, AWantBeyondWhatAHeaderCanCountIsRefused) {
  int number = -1;
  EXPECT_EQ(pool_.AllocateBuffer(kBufferTypeNotes, int64_t{1} << 31, &number), sys::kErrorNotEnoughMemory);
  EXPECT_EQ(number, -1);
  EXPECT_EQ(pool_.FreeCount(), 100);
  EXPECT_TRUE(HasLogEntry(Log(), "Segment allocation error: %d", sys::kErrorNotEnoughMemory));
}

TEST_F(BufferPoolTest, FullListIsReportedAndNothingIsTaken) {
  for (int i = 0; i < 100; ++i) ASSERT_EQ(Lend(own_), i);
  int number = 0;
  EXPECT_EQ(pool_.AllocateBuffer(kBufferTypeRecord, 1, &number), -1);
  EXPECT_EQ(number, -1);
  EXPECT_TRUE(HasLogEntry(Log(), "Buffer list full!", -1));
  pool_.ReleaseBuffer(57);
  EXPECT_EQ(Lend(own_), 57);
}

TEST_F(BufferPoolTest, FreeCountIsLowAtTenFreeEntries) {
  for (int i = 0; i < 89; ++i) Lend(own_);
  EXPECT_FALSE(pool_.IsFreeBufferCountLow());
  Lend(own_);
  EXPECT_TRUE(pool_.IsFreeBufferCountLow());
}

TEST_F(BufferPoolTest, GiveToAProcessThatDoesNotExistFailsAndChangesNothing) {
  int n = Lend(own_);
  // An id nobody in the runtime directory holds.
  const uint16_t nobody = 65000;
  EXPECT_EQ(pool_.GiveBuffer(n, nobody), sys::kErrorInvalidProcessId);
  EXPECT_EQ(pool_.Entry(n).holderPid, own_);
  auto log = Log();
  EXPECT_TRUE(HasLogEntry(log, "GiveBuffer error; PID: %u ", nobody));
  EXPECT_TRUE(HasLogEntry(log, "GiveBuffer error; Buffer Number: %d ", n));
  EXPECT_TRUE(HasLogEntry(log, "Memory access grant error: %d", sys::kErrorInvalidProcessId));

  // TakeAndGiveBuffer releases the buffer when the give fails;
  // FindAndGiveBuffer leaves no entry behind.
  EXPECT_NE(pool_.TakeAndGiveBuffer(n, nobody), 0);
  EXPECT_EQ(pool_.Entry(n).status, kBufferFree);
  LentBuffer b;
  EXPECT_NE(pool_.FindAndGiveBuffer(kBufferTypeRecord, 1, nobody, &b), 0);
  EXPECT_EQ(b.number, -1);
  EXPECT_EQ(pool_.FreeCount(), 100);
}

TEST_F(BufferPoolTest, DisconnectFreesOnlyTheBuffersOfThatProcess) {
  IdleProcess other;
  std::vector<int> numbers;
  for (int i = 0; i < 41; ++i) numbers.push_back(Lend(own_));
  ASSERT_EQ(pool_.TakeAndGiveBuffer(0, other.id()), 0);
  // Buffers 3 and 40 go to the process that disconnects; every other stays.
  EXPECT_EQ(pool_.FreeClientBuffers(own_), 40);
  EXPECT_EQ(pool_.Entry(3).status, kBufferFree);
  EXPECT_EQ(pool_.Entry(40).status, kBufferFree);
  EXPECT_EQ(pool_.Entry(0).status, kBufferGiven);
  EXPECT_EQ(pool_.Entry(0).holderPid, other.id());
}

TEST_F(BufferPoolTest, NoProcessButThisOneAndTheExemptOneIsLentMoreThanItsShare) {
  IdleProcess reader, keeper;
  const int share = BufferPool::ShareOf(pool_.Capacity());
  ASSERT_EQ(share, 20);
  pool_.ExemptFromShare(keeper.id());
  std::vector<int> lent;
  for (int i = 0; i < share; ++i) lent.push_back(Lend(reader.id()));
  EXPECT_FALSE(pool_.HasShareLeft(reader.id()));
  // Neither a new buffer nor one passed on from another holder; the
  // refusal is said once, and the buffer passed on goes back to the pool.
  LentBuffer refused;
  EXPECT_EQ(pool_.FindAndGiveBuffer(kBufferTypeRecord, 1, reader.id(), &refused), kErrorShareUsed);
  const int passed = Lend(own_);
  EXPECT_EQ(pool_.TakeAndGiveBuffer(passed, reader.id()), kErrorShareUsed);
  EXPECT_EQ(pool_.Entry(passed).status, kBufferFree);
  EXPECT_EQ(CountLogEntries(Log(), "Buffer share used, PID: %u"), 1);
  EXPECT_EQ(pool_.FreeCount(), pool_.Capacity() - share);
  // A buffer it holds may be given back to it (a reply in its own buffer).
  EXPECT_EQ(pool_.TakeAndGiveBuffer(lent[0], reader.id()), 0);
  // This process and the exempt one take what the pool has.
  for (int i = 0; i < share + 5; ++i) EXPECT_GE(Lend(keeper.id()), 0);
  for (int i = 0; i < 5; ++i) EXPECT_GE(Lend(own_), 0);
  // One given back makes room for one more, and a later refusal is said
  // again.
  pool_.ReleaseBuffer(lent[1]);
  EXPECT_TRUE(pool_.HasShareLeft(reader.id()));
  EXPECT_GE(Lend(reader.id()), 0);
  EXPECT_EQ(pool_.FindAndGiveBuffer(kBufferTypeRecord, 1, reader.id(), &refused), kErrorShareUsed);
  EXPECT_EQ(CountLogEntries(Log(), "Buffer share used, PID: %u"), 2);
}

// Pushes (the pieces of a process's views) leave part of its share to
// its own requests and their answers.
TEST_F(BufferPoolTest, PushesLeaveAPartOfTheShareToTheProcesssOwnRequests) {
  IdleProcess reader, keeper;
  pool_.ExemptFromShare(keeper.id());
  const int share = BufferPool::ShareOf(pool_.Capacity());
  const int pushes = BufferPool::PushShareOf(pool_.Capacity());
  ASSERT_EQ(BufferPool::OwnReserveOf(pool_.Capacity()), 5);
  ASSERT_EQ(pushes, share - 5);
  for (int i = 0; i < pushes; ++i) {
    EXPECT_TRUE(pool_.HasPushRoom(reader.id()));
    Lend(reader.id());
  }
  EXPECT_FALSE(pool_.HasPushRoom(reader.id()));
  EXPECT_TRUE(pool_.HasShareLeft(reader.id()));
  // The rest of the share is still lent to it; this process and the
  // exempt one always have room.
  for (int i = pushes; i < share; ++i) Lend(reader.id());
  EXPECT_FALSE(pool_.HasShareLeft(reader.id()));
  EXPECT_TRUE(pool_.HasPushRoom(own_));
  EXPECT_TRUE(pool_.HasPushRoom(keeper.id()));
  // A pool of the fewest entries still keeps one for the process's own.
  EXPECT_EQ(BufferPool::OwnReserveOf(11), 1);
  EXPECT_EQ(BufferPool::PushShareOf(11), 1);
}

TEST_F(BufferPoolTest, FreeingByInstanceSparesALaterProcessWithTheSameId) {
  IdleProcess other;
  int n = Lend(other.id());
  ASSERT_GE(n, 0);
  EXPECT_EQ(pool_.Entry(n).holderRealPid, other.realPid());
  EXPECT_EQ(pool_.FreeClientBuffers(other.id(), other.realPid() + 1), 0);
  EXPECT_EQ(pool_.Entry(n).status, kBufferGiven);
  EXPECT_EQ(pool_.FreeClientBuffers(other.id(), other.realPid()), 1);
  EXPECT_EQ(pool_.Entry(n).status, kBufferFree);
}

TEST_F(BufferPoolTest, AGiveAfterAnIdChangedHandsGoesToItsNewHolder) {
  // The pool remembers which instance holds an id instead of looking at
  // the id files for every give; each way the service learns that the
  // holder may have changed makes the next give look again.
  auto holderOfAGiveTo = [&](uint16_t id) {
    const int n = Lend(id);
    const int32_t holder = pool_.Entry(n).holderRealPid;
    pool_.ReleaseBuffer(n);
    return holder;
  };
  auto first = std::make_unique<IdleProcess>();
  const uint16_t id = first->id();
  const int32_t firstPid = first->realPid();
  EXPECT_EQ(holderOfAGiveTo(id), firstPid);
  first->Kill();

  // An element of a new instance under the id.
  auto second = std::make_unique<IdleProcess>();
  ASSERT_EQ(second->id(), id);
  pool_.NoteWriter(id, firstPid);  // the same instance: nothing changed
  pool_.NoteWriter(id, second->realPid());
  EXPECT_EQ(holderOfAGiveTo(id), second->realPid());
  // A late element of the instance that ended: looked up again, the live
  // holder stays.
  pool_.NoteWriter(id, firstPid);
  EXPECT_EQ(holderOfAGiveTo(id), second->realPid());

  // The end of the holder (the holder watch frees what it held).
  const int32_t secondPid = second->realPid();
  second->Kill();
  IdleProcess third;
  ASSERT_EQ(third.id(), id);
  pool_.FreeClientBuffers(id, secondPid);
  EXPECT_EQ(holderOfAGiveTo(id), third.realPid());
  // The own id needs no look-up.
  EXPECT_EQ(holderOfAGiveTo(own_), sys::OwnRealPid());
}

TEST_F(BufferPoolTest, OnlyThePoolsOwnViewsAreFoundByAddress) {
  int n = Lend(own_);
  EXPECT_EQ(pool_.EntryOfView(pool_.Entry(n).address), n);
  void* foreign = nullptr;
  ASSERT_EQ(sys::AllocateSharedBuffer(520, &foreign), 0);
  EXPECT_EQ(pool_.EntryOfView(foreign), -1);
  EXPECT_EQ(pool_.EntryOfView(nullptr), -1);
  sys::FreeSharedBuffer(foreign);
  pool_.ReleaseBuffer(n);
  EXPECT_EQ(pool_.EntryOfView(pool_.Entry(n).address), -1);
}

TEST_F(BufferPoolTest, ReleaseDropsTheViewAndRefusesNumbersOutsideTheList) {
  const size_t views = sys::SharedBufferViewCount();
  int n = Lend(own_);
  EXPECT_EQ(sys::SharedBufferViewCount(), views + 1);
  EXPECT_EQ(pool_.ReleaseBuffer(n), 0);
  EXPECT_EQ(sys::SharedBufferViewCount(), views);
  EXPECT_EQ(pool_.ReleaseBuffer(n), 0);  // a free entry stays free
  EXPECT_EQ(pool_.ReleaseBuffer(100), sys::kErrorInvalidParameter);
  EXPECT_EQ(pool_.ReleaseBuffer(-1), sys::kErrorInvalidParameter);
}

TEST_F(BufferPoolTest, GivesToOtherProcessesAreReportedToTheHook) {
  IdleProcess other;
  std::vector<uint16_t> seen;
  pool_.SetGiveHook([&](uint16_t pid, int32_t) { seen.push_back(pid); });
  Lend(own_);
  Lend(other.id());
  EXPECT_EQ(seen, std::vector<uint16_t>{other.id()});
}

TEST_F(BufferPoolTest, DumpWritesFiveLinesPerEntry) {
  BufferPool small;
  ASSERT_EQ(small.InitBufferList(12), 0);
  LentBuffer b;
  ASSERT_EQ(small.FindAndGiveBuffer(kBufferTypeRecord, 1, own_, &b), 0);
  small.DumpBufferList();
  auto log = Log();
  EXPECT_EQ(CountLogEntries(log, "Buffer number\n"), 12);
  EXPECT_EQ(CountLogEntries(log, "  status\n"), 12);
  EXPECT_EQ(CountLogEntries(log, "  holder PID\n"), 12);
  EXPECT_EQ(CountLogEntries(log, "  address\n"), 24);
  EXPECT_TRUE(HasLogEntry(log, "  status\n", 2));
  EXPECT_TRUE(HasLogEntry(log, "  holder PID\n", own_));
}

}  // namespace
}  // namespace olm
