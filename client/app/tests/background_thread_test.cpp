#include "client/app/background_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "client/toolkit/client_vocabulary.h"
#include "foundation/diagnostic_log.h"
#include "foundation/note_record.h"
#include "foundation/service_buffer.h"
#include "foundation/service_buffer_header.h"
#include "platform/system/result_codes.h"
#include "platform/system/shared_buffer.h"
#include "platform/system/tests/scratch_directory.h"
#include "tests/support/log_entries.h"
#include "tests/support/polling.h"

namespace olm {
namespace {

using testing::HasLogEntry;
using testing::PollUntil;
using testing::ReadLogEntries;

struct Posted {
  ULONG msg;
  MPARAM mp1;
  MPARAM mp2;
};

// The thread's queue, service and window, played by the test: elements to
// read (an error code where `error` is set), the buffers given back and
// the messages posted. A hand-over is resumed at once by the "window",
// from inside the post, before the thread can begin to wait.
class BackgroundThreadTest : public ::testing::Test {
 protected:
  struct Script {
    RequestId id = 0;
    int error = 0;
    bool buffer = false;
  };

  void SetUp() override {
    setenv("ZORVEL_LOGDIR", logs_.path().c_str(), 1);
    OpenLog(5);
    ports_.read = [this](ReceivedElement* e) {
      std::unique_lock<std::mutex> lock(mu_);
      if (script_.empty()) {
        ++idleReads_;
        lock.unlock();
        // Nothing more scripted: a stop request, as EndBackgroundThread sends.
        e->id = kStopBackgroundThread;
        return 0;
      }
      const Script s = script_.front();
      script_.pop_front();
      if (s.error) return s.error;
      e->id = s.id;
      if (s.buffer) {
        e->buffer = MakeBuffer(s.id);
        e->length = kOneNoteBufferSize;
      }
      return 0;
    };
    ports_.giveBack = [this](void* buffer, size_t) {
      std::lock_guard<std::mutex> lock(mu_);
      givenBack_.push_back(buffer);
      return 0;
    };
    ports_.post = [this](ULONG msg, MPARAM mp1, MPARAM mp2) {
      {
        std::lock_guard<std::mutex> lock(mu_);
        posted_.push_back({msg, mp1, mp2});
      }
      if (msg == UM_REMINDERPOST || msg == UM_REPORTERMESSAGE || msg == UM_REPORTERSTATE ||
          msg == UM_REPORTERRESUME || msg == UM_FILETOCLIPBOARD || msg == UM_CLIPBOARDTOFILE) {
        ResumeBackgroundThread();
      }
    };
    ports_.sleep = [](int) {};
    SetBackgroundPortsForTesting(&ports_);
  }

  void TearDown() override {
    EndBackgroundThread();
    SetBackgroundPortsForTesting(nullptr);
    CloseLog();
    for (void* b : buffers_) sys::FreeSharedBuffer(b);
  }

  void* MakeBuffer(RequestId id) {
    void* b = nullptr;
    EXPECT_EQ(sys::AllocateSharedBuffer(kOneNoteBufferSize, &b), 0);
    ServiceBufferHeader header;
    header.bufferSize = kOneNoteBufferSize;
    header.count = 1;
    WriteServiceBufferHeader(b, header);
    NoteRecord note;
    InitNoteRecord(&note);
    note.controlNumber = 7000 + id;
    uint8_t bytes[kNoteRecordSize];
    EncodeNoteRecord(note, bytes);
    CopyToPayload(b, 0, bytes, sizeof bytes);
    buffers_.push_back(b);
    return b;
  }

  // Runs the thread over a script and waits until it has read all of it.
  void RunScript(int role, std::vector<Script> script) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      script_.assign(script.begin(), script.end());
      idleReads_ = 0;
    }
    ASSERT_EQ(StartBackgroundThread(role), 0);
    // A read after the script means the last element was handled whole.
    ASSERT_TRUE(PollUntil([&] {
      std::lock_guard<std::mutex> lock(mu_);
      return idleReads_ > 0 || !BackgroundThreadRunning();
    }));
    EndBackgroundThread();
  }

  std::vector<ULONG> PostedMessages() {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<ULONG> out;
    for (const Posted& p : posted_) out.push_back(p.msg);
    return out;
  }

  bool Logged(const std::string& text, long long value) {
    return HasLogEntry(ReadLogEntries(logs_ / LogFileName(5, 0)), text, value) ||
           HasLogEntry(ReadLogEntries(logs_ / "OLMPost.LOG"), text, value) || AnyLogHas(text, value);
  }

  int CountLogged(const std::string& text, long long value) {
    int n = 0;
    for (const auto& f : std::filesystem::directory_iterator(logs_.path())) {
      for (const auto& e : ReadLogEntries(f.path().string())) n += e.text == text && e.value == value ? 1 : 0;
    }
    return n;
  }

  bool AnyLogHas(const std::string& text, long long value) {
    for (const auto& f : std::filesystem::directory_iterator(logs_.path())) {
      if (HasLogEntry(ReadLogEntries(f.path().string()), text, value)) return true;
    }
    return false;
  }

  sys::testing::ScratchDirectory logs_;
  BackgroundPorts ports_;
  std::mutex mu_;
  std::deque<Script> script_;
  int idleReads_ = 0;
  std::vector<void*> givenBack_;
  std::vector<void*> buffers_;
  std::vector<Posted> posted_;
};

// What each role makes of each request: the message posted before the
// after-request notice (0: none), or the invalid-id log line. Every buffer
// is given back either way.
TEST_F(BackgroundThreadTest, EachRoleTurnsRequestsIntoMessagesOrRefusesThem) {
  struct Case {
    int role;
    RequestId id;
    ULONG message;  // 0: nothing posted but the after-request notice
    bool invalid;
  };
  const Case cases[] = {
      {5, kClientDisconnect, WM_CLOSE, false},
      {5, kNotifyListed, WM_CLOSE, false},
      {4, kClientDisconnect, 0, false},
      {4, kNotifyListed, 0, false},
      {4, kPostNote, UM_REMINDERPOST, false},
      {4, kReporterMessage, UM_REPORTERMESSAGE, false},
      {5, kReporterMessage, UM_REPORTERMESSAGE, false},  // a change it sent was not stored
      {4, kReporterState, UM_REPORTERSTATE, false},
      {4, kReporterResume, UM_REPORTERRESUME, false},
      {5, kPostNote, 0, true},
      {5, kReporterState, 0, true},
      {5, kFileToClipboard, UM_FILETOCLIPBOARD, false},
      {5, kClipboardToFile, UM_CLIPBOARDTOFILE, false},
      {4, kMonitorNotes, 0, true},
      {5, kMonitorNotes, 0, false},
      {5, kAskViewAgain, UM_ASKVIEWAGAIN, false},  // pushes of its view were dropped
      {4, kAskViewAgain, 0, true},
      {5, kIpcTimeoutOk, 0, false},
      {5, kStopBackgroundThread, 0, false},
      {5, 99, 0, true},
      {4, kRefreshReminders, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("role " + std::to_string(c.role) + " id " + std::to_string(c.id));
    {
      std::lock_guard<std::mutex> lock(mu_);
      posted_.clear();
      givenBack_.clear();
    }
    const int invalidBefore = CountLogged("Role invalid request ID: %d", c.id);
    RunScript(c.role, {{c.id, 0, true}});
    const std::vector<ULONG> posted = PostedMessages();
    ASSERT_FALSE(posted.empty());
    if (c.message) {
      ASSERT_GE(posted.size(), 2u);
      EXPECT_EQ(posted[0], c.message);
      EXPECT_EQ(posted[1], UM_AFTERREQUEST);
    } else {
      EXPECT_EQ(posted[0], UM_AFTERREQUEST);
    }
    EXPECT_EQ(CountLogged("Role invalid request ID: %d", c.id) - invalidBefore, c.invalid ? 1 : 0);
    std::lock_guard<std::mutex> lock(mu_);
    ASSERT_EQ(givenBack_.size(), 1u);
    EXPECT_EQ(givenBack_[0], buffers_.back());
  }
}

TEST_F(BackgroundThreadTest, ShutServerClosesTheWindowAndKeepsItsBuffer) {
  RunScript(4, {{kShutServer, 0, true}});
  const std::vector<ULONG> posted = PostedMessages();
  ASSERT_FALSE(posted.empty());
  EXPECT_EQ(posted[0], WM_CLOSE);
  std::lock_guard<std::mutex> lock(mu_);
  EXPECT_TRUE(givenBack_.empty());
}

// The notice record carries the note of the buffer to the window thread.
TEST_F(BackgroundThreadTest, APostedNoteReachesTheWindowInTheNoticeRecord) {
  RunScript(4, {{kPostNote, 0, true}});
  std::lock_guard<std::mutex> lock(mu_);
  ASSERT_FALSE(posted_.empty());
  ASSERT_EQ(posted_[0].msg, UM_REMINDERPOST);
  const NoteRecord note = DecodeNoteRecord(static_cast<const uint8_t*>(posted_[0].mp1));
  EXPECT_EQ(note.controlNumber, 7000u + kPostNote);
}

// Resumes that come before the thread waits are counted, never lost: two
// notices in a row, each resumed from inside its post, both get through.
TEST_F(BackgroundThreadTest, AResumeBeforeTheWaitIsNotLost) {
  RunScript(4, {{kPostNote, 0, true}, {kReporterState, 0, true}, {kPostNote, 0, true}});
  const std::vector<ULONG> posted = PostedMessages();
  EXPECT_EQ(std::count(posted.begin(), posted.end(), UM_REMINDERPOST), 2);
  EXPECT_EQ(std::count(posted.begin(), posted.end(), UM_REPORTERSTATE), 1);
}

// Reads wait in slices; a slice that ends without a request is no error,
// however many come in a row. After each, the thread looks after the
// service: once the connection has taken up a new service, the client
// window is told once to register its view again; the reporter is not.
TEST_F(BackgroundThreadTest, SlicesWithoutRequestsLookAfterTheServiceAndAreNoErrors) {
  for (int role : {5, 4}) {
    SCOPED_TRACE("role " + std::to_string(role));
    int looks = 0;
    ports_.checkService = [&] {
      ++looks;
      return looks > 30 ? 1u : 0u;  // a new service taken up after 30 slices
    };
    {
      std::lock_guard<std::mutex> lock(mu_);
      posted_.clear();
    }
    RunScript(role, std::vector<Script>(70, Script{0, sys::kErrorTimeout, false}));
    EXPECT_EQ(looks, 70);
    const std::vector<ULONG> posted = PostedMessages();
    EXPECT_EQ(std::count(posted.begin(), posted.end(), UM_ASKVIEWAGAIN), role == 5 ? 1 : 0);
    EXPECT_EQ(std::count(posted.begin(), posted.end(), WM_CLOSE), 0);
    EXPECT_FALSE(AnyLogHas("Error waiting for request: %d", sys::kErrorTimeout));
    EXPECT_FALSE(AnyLogHas("Too many request errors -- exiting!", 0));
  }
  ports_.checkService = nullptr;
}

TEST_F(BackgroundThreadTest, SixtyTwoErrorsInARowEndTheThreadAndCloseTheWindow) {
  std::vector<Script> script(62, Script{0, 343, false});
  {
    std::lock_guard<std::mutex> lock(mu_);
    script_.assign(script.begin(), script.end());
  }
  ASSERT_EQ(StartBackgroundThread(5), 0);
  ASSERT_TRUE(PollUntil([] { return !BackgroundThreadRunning(); }));
  EXPECT_TRUE(Logged("Too many request errors -- exiting!", 0));
  const std::vector<ULONG> posted = PostedMessages();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0], WM_CLOSE);
}

TEST_F(BackgroundThreadTest, SixtyOneErrorsThenARequestKeepTheThreadGoing) {
  std::vector<Script> script(61, Script{0, 343, false});
  script.push_back({kRefreshReminders, 0, false});
  script.insert(script.end(), 61, Script{0, 343, false});
  RunScript(5, script);
  EXPECT_FALSE(Logged("Too many request errors -- exiting!", 0));
}

TEST_F(BackgroundThreadTest, EndingWakesAThreadWaitingOnAHandOver) {
  ports_.post = [this](ULONG msg, MPARAM mp1, MPARAM mp2) {
    std::lock_guard<std::mutex> lock(mu_);
    posted_.push_back({msg, mp1, mp2});  // never resumed
  };
  {
    std::lock_guard<std::mutex> lock(mu_);
    script_.assign({Script{kPostNote, 0, true}});
  }
  ASSERT_EQ(StartBackgroundThread(4), 0);
  ASSERT_TRUE(PollUntil([&] { return !PostedMessages().empty(); }));
  EndBackgroundThread();
  EXPECT_FALSE(BackgroundThreadRunning());
}

TEST(ServiceNotification, NoteActionsBecomeClientMessages) {
  std::vector<Posted> posted;
  BackgroundPorts ports;
  ports.post = [&](ULONG msg, MPARAM mp1, MPARAM mp2) { posted.push_back({msg, mp1, mp2}); };
  SetBackgroundPortsForTesting(&ports);
  NoteRecord note;
  InitNoteRecord(&note);
  note.controlNumber = 42;
  note.startTime = 400000000;
  note.type = 3;
  note.granularity = 6;
  note.generalFlags = 1;
  struct Case {
    RequestId id;
    ULONG msg;
    ULONG mp1;
    ULONG mp2;
  };
  const Case cases[] = {{kShutServer, WM_CLOSE, 0, 0},
                        {kScheduleNote, UM_ADDNOTE, 400000000, (3u << 16) | 2},
                        {kResetNote, UM_REVISENOTE, 42, 0},
                        {kKillNote, UM_ERASENOTE, 42, 1},
                        {kRegisterMonitor, UM_SHOWSCHEDULE, 6, 400000000},
                        {kPrintJob, UM_PRINTVIEW, 42, 0},
                        {kRefreshReminders, UM_AFTERREQUEST, 44, 0}};
  for (const Case& c : cases) {
    posted.clear();
    ASSERT_EQ(PostServiceNotification(c.id, &note), 0) << c.id;
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].msg, c.msg) << c.id;
    EXPECT_EQ(LONGFROMMP(posted[0].mp1), c.mp1) << c.id;
    EXPECT_EQ(LONGFROMMP(posted[0].mp2), c.mp2) << c.id;
  }
  posted.clear();
  EXPECT_EQ(PostServiceNotification(12, &note), -1);
  EXPECT_EQ(PostReporterNotification(13, nullptr, 0), -1);
  EXPECT_TRUE(posted.empty());
  SetBackgroundPortsForTesting(nullptr);
}

}  // namespace
}  // namespace olm
