// The node cache on its own: copies stay exact through stores, overlapping
// writes and evictions, and leaves and upper nodes keep to budgets of their
// own. In the engine: the upper nodes of the open indexes stay cached
// through the splits that change them, so a lookup reads only its leaf.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <vector>

#include "notedb/isam/failing_file_layer.h"
#include "notedb/isam/isam.h"
#include "notedb/isam/node_cache.h"
#include "notedb/isam/tests/test_support.h"
#include "platform/system/byte_codec.h"

namespace isam_test {
namespace {

constexpr size_t kNode = 128;

std::vector<uint8_t> Image(uint32_t seed) {
  std::vector<uint8_t> image(kNode);
  for (size_t i = 0; i < kNode; ++i) image[i] = static_cast<uint8_t>(seed * 31 + i);
  return image;
}

TEST(NodeCacheTest, RandomStoresForgetsAndLookupsMatchAModel) {
  isam::NodeCache cache;
  cache.Configure(kNode, 200 * kNode, 100 * kNode);
  std::map<std::pair<int, uint32_t>, uint32_t> model;  // what a hit must return
  std::mt19937 random(7);
  std::vector<uint8_t> out(kNode);
  for (int step = 0; step < 200000; ++step) {
    const int file = static_cast<int>(random() % 3);
    const uint32_t alignment = file == 2 ? 0 : kNode;
    const uint32_t position = file == 2 ? 512 + static_cast<uint32_t>(random() % 4000) * 7
                                        : kNode * (1 + static_cast<uint32_t>(random() % 500));
    switch (random() % 4) {
      case 0:
      case 1: {
        const uint32_t seed = static_cast<uint32_t>(random());
        cache.Store(file, position, Image(seed).data(), random() % 2 == 0, alignment);
        model[{file, position}] = seed;
        break;
      }
      case 2: {
        const uint64_t length = 1 + random() % 300;
        cache.ForgetRange(file, position, length, alignment);
        for (auto it = model.begin(); it != model.end();) {
          const bool overlaps = it->first.first == file && it->first.second < position + length &&
                                it->first.second + kNode > position;
          it = overlaps ? model.erase(it) : std::next(it);
        }
        break;
      }
      default:
        if (cache.Lookup(file, position, out.data())) {
          auto it = model.find({file, position});
          ASSERT_NE(it, model.end()) << "a forgotten node came back";
          ASSERT_EQ(out, Image(it->second)) << "a stale copy";
        }
    }
    if (step % 50000 == 0) cache.ForgetFile(1);
    if (step % 50000 == 0) {
      for (auto it = model.begin(); it != model.end();) it = it->first.first == 1 ? model.erase(it) : std::next(it);
    }
  }
}

TEST(NodeCacheTest, LeavesMakeRoomAmongLeavesAndNeverPushOutUpperNodes) {
  isam::NodeCache cache;
  cache.Configure(kNode, 2 * kNode, 3 * kNode);
  std::vector<uint8_t> out(kNode);
  cache.Store(1, 128, Image(1).data(), false, kNode);
  cache.Store(1, 256, Image(2).data(), true, kNode);
  cache.Store(1, 384, Image(3).data(), false, kNode);
  cache.Store(1, 512, Image(4).data(), true, kNode);
  ASSERT_TRUE(cache.Lookup(1, 256, out.data()));  // the leaf at 512 is now the older one
  for (uint32_t i = 0; i < 20; ++i) cache.Store(2, 128 * (1 + i), Image(10 + i).data(), true, kNode);
  EXPECT_EQ(cache.LeafCount(), 2u);
  EXPECT_EQ(cache.UpperCount(), 2u);
  for (uint32_t p : {128u, 384u}) {
    ASSERT_TRUE(cache.Lookup(1, p, out.data())) << p;
    EXPECT_EQ(out, Image(p == 128 ? 1 : 3));
  }
  EXPECT_FALSE(cache.Lookup(1, 256, out.data()));
  EXPECT_TRUE(cache.Lookup(2, 128 * 20, out.data()));
  EXPECT_TRUE(cache.Lookup(2, 128 * 19, out.data()));
  // Upper nodes give way only to upper nodes, the least recently used first.
  cache.Store(1, 640, Image(5).data(), false, kNode);
  ASSERT_TRUE(cache.Lookup(1, 128, out.data()));
  cache.Store(1, 768, Image(6).data(), false, kNode);
  EXPECT_FALSE(cache.Lookup(1, 384, out.data()));
  for (uint32_t p : {128u, 640u, 768u}) EXPECT_TRUE(cache.Lookup(1, p, out.data())) << p;
  EXPECT_EQ(cache.LeafCount(), 2u);
  // A position whose node changed kind counts as the new kind.
  cache.Store(1, 640, Image(7).data(), true, kNode);
  EXPECT_EQ(cache.UpperCount(), 2u);
  EXPECT_EQ(cache.LeafCount(), 2u);
  ASSERT_TRUE(cache.Lookup(1, 640, out.data()));
  EXPECT_EQ(out, Image(7));
}

TEST(NodeCacheTest, SmallerBudgetsKeepTheMostRecentlyUsedAndZeroKeepsNothing) {
  isam::NodeCache cache;
  cache.Configure(kNode, 8 * kNode, 8 * kNode);
  std::vector<uint8_t> out(kNode);
  for (uint32_t i = 1; i <= 8; ++i) {
    cache.Store(1, 128 * i, Image(i).data(), true, kNode);
    cache.Store(2, 128 * i, Image(100 + i).data(), false, kNode);
  }
  cache.SetBudgets(3 * kNode, 8 * kNode);
  EXPECT_EQ(cache.LeafCount(), 3u);
  EXPECT_EQ(cache.UpperCount(), 8u);
  for (uint32_t i = 1; i <= 8; ++i) {
    EXPECT_EQ(cache.Lookup(1, 128 * i, out.data()), i >= 6) << i;
    if (i >= 6) {
      EXPECT_EQ(out, Image(i));
    }
  }
  cache.SetBudgets(0, 8 * kNode);
  EXPECT_EQ(cache.LeafCount(), 0u);
  cache.Store(1, 128, Image(1).data(), true, kNode);
  EXPECT_FALSE(cache.Lookup(1, 128, out.data()));
  EXPECT_TRUE(cache.Lookup(2, 128, out.data()));
  cache.Configure(kNode, 0, 0);
  cache.Store(1, 128, Image(1).data(), false, kNode);
  EXPECT_FALSE(cache.Lookup(1, 128, out.data()));
  EXPECT_EQ(cache.MemoryInUse(), 0u);
}

// 16-byte records keyed by id on 128-byte nodes (14 keys a leaf), so that a
// few thousand records make trees four levels deep.
const char kDeepDatabase[] =
    "3 1 1 1\n"
    "0 REC.OLM 16 512 2 1\n"
    "1 ID.OLM 4 1 0 0 1024 2 0 0 1\n"
    "  4 4 0\n";

class NodeCacheInEngineTest : public EngineTest {
 protected:
  void TearDown() override {
    EngineTest::TearDown();
    isam::SetNodeCacheBudget(isam::kDefaultNodeCacheBudget);
    isam::SetRecordCacheBudget(isam::kDefaultRecordCacheBudget);
  }
  static std::vector<uint8_t> Record(uint32_t id) {
    std::vector<uint8_t> r(16, 'r');
    r[0] = 1;
    sys::StoreU32(r.data() + 4, id);
    sys::StoreU32(r.data() + 8, id * 7);
    return r;
  }
  // Adds the ids in a shuffled order, so that splits happen all over the
  // tree and new roots come on top.
  static void Add(uint32_t from, uint32_t to, uint32_t seed) {
    std::vector<uint32_t> ids(to - from);
    std::iota(ids.begin(), ids.end(), from);
    std::shuffle(ids.begin(), ids.end(), std::mt19937(seed));
    for (uint32_t id : ids) ASSERT_EQ(isam::AddRecord(0, Record(id).data()), 0) << id;
  }
  // Looks every id up; each lookup may read its leaf and its record, and
  // nothing else.
  static void ExpectEachLookupReadsItsLeafAndRecord(uint32_t to) {
    isam::FailingFileLayer layer;
    layer.Install();
    std::vector<uint8_t> r(16);
    for (uint32_t id = 1; id < to; ++id) {
      uint8_t key[4];
      sys::StoreU32(key, id);
      const int before = layer.reads();
      ASSERT_EQ(isam::GetRecordByKey(1, key, r.data()), 0) << id;
      ASSERT_EQ(r, Record(id)) << id;
      ASSERT_LE(layer.reads() - before, 2) << "id " << id << ": an upper node was read from the file";
    }
  }
};

TEST_F(NodeCacheInEngineTest, WithNoRoomForLeavesALookupStillReadsOnlyItsLeaf) {
  // Leaves get no room at all; records are not cached either.
  isam::SetNodeCacheBudget(1);
  isam::SetRecordCacheBudget(0);
  CreateAndOpen(kDeepDatabase);
  Add(1, 2000, 1);
  ExpectEachLookupReadsItsLeafAndRecord(2000);
  // Splits change upper nodes and bring a new root: the cached upper
  // levels follow them.
  Add(2000, 6000, 2);
  ExpectEachLookupReadsItsLeafAndRecord(6000);
  // Reopened, the upper nodes are read once again and kept anew.
  ASSERT_EQ(isam::CloseAllIsamFiles(), 0);
  ASSERT_EQ(isam::OpenIsamDatabase(ParameterFile()), 0);
  uint8_t key[4];
  std::vector<uint8_t> r(16);
  for (uint32_t id = 1; id < 6000; id += 7) {
    sys::StoreU32(key, id);
    ASSERT_EQ(isam::GetRecordByKey(1, key, r.data()), 0) << id;
  }
  ExpectEachLookupReadsItsLeafAndRecord(6000);
}

}  // namespace
}  // namespace isam_test
