// The node cache on its own: copies stay exact through stores, overlapping
// writes and evictions, and leaves go before non-leaf nodes.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "notedb/isam/node_cache.h"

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
  cache.Configure(kNode, 300 * kNode);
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

TEST(NodeCacheTest, LeavesGoFirstWhenFull) {
  isam::NodeCache cache;
  cache.Configure(kNode, 4 * kNode);
  std::vector<uint8_t> out(kNode);
  cache.Store(1, 128, Image(1).data(), false, kNode);
  cache.Store(1, 256, Image(2).data(), true, kNode);
  cache.Store(1, 384, Image(3).data(), false, kNode);
  cache.Store(1, 512, Image(4).data(), true, kNode);
  ASSERT_TRUE(cache.Lookup(1, 256, out.data()));  // the leaf at 512 is now the older one
  cache.Store(1, 640, Image(5).data(), false, kNode);
  EXPECT_FALSE(cache.Lookup(1, 512, out.data()));
  cache.Store(1, 768, Image(6).data(), false, kNode);
  EXPECT_FALSE(cache.Lookup(1, 256, out.data()));
  cache.Store(1, 896, Image(7).data(), true, kNode);  // no leaf left: the oldest non-leaf goes
  EXPECT_FALSE(cache.Lookup(1, 128, out.data()));
  for (uint32_t p : {384u, 640u, 768u, 896u}) EXPECT_TRUE(cache.Lookup(1, p, out.data())) << p;
  cache.Configure(kNode, 0);
  cache.Store(1, 128, Image(1).data(), false, kNode);
  EXPECT_FALSE(cache.Lookup(1, 128, out.data()));
}

}  // namespace
}  // namespace isam_test
