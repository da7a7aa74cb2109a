// Memos grown past their slots while the keeper, or the service and the
// keeper, are killed outright (SIGKILL) a moment after the third of twenty
// updates was sent: twenty memos of 10 characters, then twenty UpdateItems
// growing each to 900 characters, sent one after the other. With the real
// start and stop tools, service, keeper and builder (olmprobe stands in
// for the reporter) and the test process as a client.
//
// What must hold after every round, whatever the moment of the kill:
//  - no memo is held by two records of the item file, and no record holds
//    a number no memo had (the builder renumbers nothing);
//  - a memo holds its old text or its new one, the new one once it was
//    read back (the first of each round is, before the kill);
//  - with the service alive, every update it took is stored: it sends the
//    one the killed keeper left unanswered to the next keeper, which
//    applies it (again, when the dead keeper had applied it already).
//
// The number of rounds is bounded (ZORVEL_GROWN_MEMO_ROUNDS, default 2:
// one of each kind), so that the test runs with the suite; set it higher
// for a campaign. The rounds alternate: the keeper, then both.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "foundation/item_record.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "notedb/isam/isam.h"
#include "notedb/note_keys.h"
#include "platform/system/byte_codec.h"
#include "platform/system/process_id.h"
#include "service/tests/back_end_rig.h"

namespace olm {
namespace {

using testing::PollUntil;

constexpr int kMemos = 20;
constexpr int kKillAfter = 3;  // the kill follows the send of this update

std::string OldText(uint32_t number) { return "m" + std::to_string(number % 1000000000).substr(0, 9); }
std::string NewText(uint32_t number) {
  std::string text = "grown " + std::to_string(number) + ":";
  while (text.size() < 900) text += " and more";
  return text.substr(0, 900);
}

std::vector<uint8_t> Memo(uint32_t number, const std::string& text) {
  std::vector<uint8_t> item(kItemFixedPartSize + text.size() + 1, 0);
  InitItemRecord(item.data(), item.size());
  ItemFixedPart fixed = DecodeItemFixedPart(item.data());
  fixed.itemId = kItemMemoText;
  fixed.controlNumber = number;
  EncodeItemFixedPart(fixed, item.data());
  std::memcpy(item.data() + kItemValueOffset, text.data(), text.size());
  return item;
}

class GrownMemoKillTest : public testing::BackEndRig {
 protected:
  void SetUp() override {
    BackEndRig::SetUp();
    InstallPrograms({"olmserve", "olmkeep", "olmbuild", "startolm", "stopolm"});
    Install("olmprobe", "zorvel");
  }

  // The text of the stored memo `number`, through the back end; empty when
  // there is none or the read failed.
  static std::string ReadMemo(uint32_t number) {
    std::vector<uint8_t> item = Memo(number, "");
    item.resize(kItemPlainMaxLength);
    std::vector<uint8_t> whole;
    int found = 0;
    if (RequestItemExtended(kReadItem, &found, item.data(), item.size(), &whole) != 0 || found != 1) return "";
    const std::vector<uint8_t>& bytes = whole.empty() ? item : whole;
    if (sys::LoadU32(bytes.data() + kItemControlNumberOffset) != number) return "";
    const char* text = reinterpret_cast<const char*>(bytes.data() + kItemValueOffset);
    return std::string(text, strnlen(text, bytes.size() - kItemValueOffset));
  }

  // Kills the owner of `queue` and waits until it has ended; its real pid.
  int Kill(const std::string& queue) {
    const int pid = QueueOwnerRealPid(queue);
    if (pid <= 0) return 0;
    sys::ProcessWatch watch;
    EXPECT_EQ(watch.WatchRealPid(pid), 0);
    EXPECT_EQ(::kill(pid, SIGKILL), 0);
    EXPECT_EQ(watch.WaitForEnd(testing::kWaitSeconds * 1000), 0);
    return pid;
  }

  bool OwnedAnew(const std::string& queue, int old) {
    return PollUntil([&] {
      const int now = QueueOwnerRealPid(queue);
      return now > 0 && now != old;
    });
  }

  // What one update came to.
  struct Update {
    int sent = -1;          // SendItem's result: 0 when the service took it
    bool readBack = false;  // its new text read back before the kill
  };

  // One round on memos first..first+kMemos-1: the memos are added, then
  // the twenty updates are sent one after the other; the kill comes 0-3
  // ms after the send of the third, while the keeper works through them.
  // Before the round, the first memo is grown and read back.
  void Round(uint32_t first, bool alsoTheService, std::mt19937* random, std::vector<Update>* updates) {
    for (int i = 0; i < kMemos; ++i) {
      const std::vector<uint8_t> memo = Memo(first + i, OldText(first + i));
      ASSERT_EQ(SendItem(kAddItem, memo.data(), memo.size()), 0);
    }
    ASSERT_EQ(ReadMemo(first + kMemos - 1), OldText(first + kMemos - 1));
    updates->assign(kMemos, Update{});
    const std::vector<uint8_t> grown = Memo(first, NewText(first));
    (*updates)[0].sent = SendItem(kUpdateItem, grown.data(), grown.size());
    (*updates)[0].readBack = ReadMemo(first) == NewText(first);

    std::atomic<int> sent{1};
    std::atomic<bool> stop{false};
    std::thread sender([&] {
      for (int i = 1; i < kMemos && !stop; ++i) {
        const std::vector<uint8_t> memo = Memo(first + i, NewText(first + i));
        (*updates)[i].sent = SendItem(kUpdateItem, memo.data(), memo.size());
        ++sent;
      }
    });
    ASSERT_TRUE(PollUntil([&] { return sent >= kKillAfter; }));
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(*random)));
    const int keeper = Kill("\\QUEUES\\OLMKEEP");
    if (alsoTheService) {
      const int service = Kill("\\QUEUES\\OLMSERVE");
      stop = true;
      sender.join();
      ASSERT_EQ(Run("startolm", {}), 0);
      ASSERT_TRUE(OwnedAnew("\\QUEUES\\OLMSERVE", service));
    } else {
      sender.join();
    }
    ASSERT_TRUE(OwnedAnew("\\QUEUES\\OLMKEEP", keeper));
  }

  // What the back end said of the rounds so far.
  struct Said {
    int builds = 0;             // builder runs
    int copiesRemoved = 0;      // copies of one record the builder took for one
    int renumbered = 0;         // records the builder gave another number
    int resends = 0;            // kills after which the service sent requests again
    size_t serviceEntries = 0;  // entries of the running service's log read so far
  };

  // Adds what the builder and the service logged since the last call. Each
  // builder run writes a log of its own: it is read and removed here, once
  // the keeper serves (its builder has ended).
  void Collect(bool serviceRestarted, Said* said) {
    ReadMemo(0);
    for (const testing::LogEntry& e : Log("OLMBuild.LOG")) {
      if (e.text == "Build Startup!\n") ++said->builds;
      if (e.text == "...a copy of the record removed\n") ++said->copiesRemoved;
      if (e.text.find("renumbered") != std::string::npos) ++said->renumbered;
    }
    std::filesystem::remove(Logs() / "OLMBuild.LOG");
    if (serviceRestarted) said->serviceEntries = 0;
    const std::vector<testing::LogEntry> service = Log("OLMServe.LOG");
    for (size_t i = said->serviceEntries; i < service.size(); ++i) {
      if (service[i].text.find("sent again to the next keeper") != std::string::npos) ++said->resends;
    }
    said->serviceEntries = service.size();
  }

  // Every record of the item file, read with the engine while the back
  // end is stopped: control number -> texts of the records that carry it.
  std::map<uint32_t, std::vector<std::string>> ItemsInTheFile() {
    std::map<uint32_t, std::vector<std::string>> items;
    isam::SetWritePolicy(nullptr);
    EXPECT_EQ(isam::OpenIsamDatabase(Db() / "OLM.DEF"), 0);
    uint8_t fixed[kItemFixedPartSize];
    for (int rc = isam::GetFirstRecord(notedb::kItemFile, fixed); rc == 0;
         rc = isam::GetNextRecord(notedb::kItemFile, fixed)) {
      std::vector<uint8_t> whole(isam::CurrentVariableLength(notedb::kItemFile));
      EXPECT_EQ(isam::ReadCurrentVariableRecord(notedb::kItemFile, whole.data(), whole.size()), 0);
      const char* text = reinterpret_cast<const char*>(whole.data() + kItemValueOffset);
      items[sys::LoadU32(whole.data() + kItemControlNumberOffset)].push_back(
          std::string(text, strnlen(text, whole.size() - kItemValueOffset)));
    }
    EXPECT_EQ(isam::CloseAllIsamFiles(), 0);
    return items;
  }
};

TEST_F(GrownMemoKillTest, NoMemoIsHeldTwiceAndNoneGoesBackToItsOldText) {
  int rounds = 2;
  if (const char* wanted = getenv("ZORVEL_GROWN_MEMO_ROUNDS")) rounds = std::max(1, atoi(wanted));
  std::random_device seed;
  const unsigned seedValue = seed();
  std::mt19937 random(seedValue);
  RecordProperty("seed", static_cast<int>(seedValue & 0x7fffffff));
  ASSERT_EQ(Run("startolm", {}), 0);
  ASSERT_EQ(ConnectAsClient(), 0);

  const uint32_t base = Now() + 2000000;
  std::map<uint32_t, Update> outcome;  // by memo number
  std::map<uint32_t, bool> serviceKilled;
  Said said;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const uint32_t first = base + static_cast<uint32_t>(round) * 100;
    std::vector<Update> updates;
    Round(first, round % 2 == 1, &random, &updates);
    if (HasFatalFailure()) return;
    Collect(round % 2 == 1, &said);
    for (int i = 0; i < kMemos; ++i) {
      outcome[first + i] = updates[i];
      serviceKilled[first + i] = round % 2 == 1;
    }
  }
  // Read back through the last back end, after everything sent.
  std::map<uint32_t, std::string> served;
  for (const auto& [number, update] : outcome) served[number] = ReadMemo(number);
  CloseServiceConnection();
  ASSERT_EQ(Run("stopolm", {"-w"}), 0);

  const auto items = ItemsInTheFile();
  int twice = 0, strangers = 0, old = 0, oldAfterTaken = 0, oldAfterReadBack = 0, lostWithTheService = 0;
  for (const auto& [number, texts] : items) {
    if (outcome.count(number) == 0) ++strangers;
    if (texts.size() > 1) ++twice;
  }
  for (const auto& [number, update] : outcome) {
    SCOPED_TRACE("memo " + std::to_string(number));
    const auto it = items.find(number);
    ASSERT_TRUE(it != items.end()) << "lost";
    const std::string& text = it->second.front();
    EXPECT_TRUE(text == OldText(number) || text == NewText(number)) << text.substr(0, 40);
    EXPECT_EQ(served[number], text) << "served otherwise than stored";
    if (text != OldText(number)) continue;
    ++old;
    if (update.readBack) ++oldAfterReadBack;
    if (update.sent == 0 && !serviceKilled[number]) ++oldAfterTaken;
    // Taken by a service killed then: it may have died in its queue, which
    // the README says.
    if (update.sent == 0 && serviceKilled[number]) ++lostWithTheService;
  }
  std::printf("grown memo rounds: %d, memos: %zu, held twice: %d, strangers: %d, old text: %d (of which taken by a "
              "service killed then: %d); builder runs: %d, copies taken for one: %d, renumbered: %d; kills after "
              "which the service sent requests again: %d\n",
              rounds, outcome.size(), twice, strangers, old, lostWithTheService, said.builds, said.copiesRemoved,
              said.renumbered, said.resends);
  EXPECT_EQ(twice, 0) << "memos held by two records";
  EXPECT_EQ(strangers, 0) << "records under numbers no memo had";
  EXPECT_EQ(said.renumbered, 0);
  EXPECT_EQ(oldAfterReadBack, 0) << "memos whose new text was read back and then lost";
  EXPECT_EQ(oldAfterTaken, 0) << "updates a living service took and never stored";
}

}  // namespace
}  // namespace olm
