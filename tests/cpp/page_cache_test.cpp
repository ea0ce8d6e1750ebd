// Freed pages serve the next take of their size class, from any thread, and go back to the
// system soon after when nothing takes them; column storage keeps its bytes through a shrink.
#include "table/page_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "table/table_storage.h"

namespace pelto {
namespace {

char* page(void* begin, std::size_t index) {
  return static_cast<char*>(begin) + index * kCachePageBytes;
}

bool released_within(std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (kept_pages() != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

TEST(PageCacheTest, ReusesAFreedRegionForItsSizeClass) {
  ASSERT_TRUE(released_within(std::chrono::seconds(10)));
  const TakenPages first = take_pages(100);  // class of 112 pages
  ASSERT_TRUE(first.fresh);
  std::memset(first.begin, 1, 112 * kCachePageBytes);
  std::thread([&first] { give_back_pages(first.begin, 100); }).join();  // from any thread
  EXPECT_EQ(kept_pages(), 112u);

  const TakenPages same_class = take_pages(98);
  EXPECT_EQ(same_class.begin, first.begin);
  EXPECT_FALSE(same_class.fresh);
  EXPECT_EQ(page(same_class.begin, 111)[0], 1);  // the same pages
  EXPECT_EQ(kept_pages(), 0u);

  forget_pages_after(same_class.begin, 98, 10);
  EXPECT_EQ(page(same_class.begin, 9)[0], 1);
  EXPECT_EQ(page(same_class.begin, 10)[0], 0);  // given to the system: zero when read again
  give_back_pages(same_class.begin, 98);
}

TEST(PageCacheTest, CutsARegionUpToTwiceTheSizeAndDisplacesSmallerOnes) {
  ASSERT_TRUE(released_within(std::chrono::seconds(10)));
  void* twice = take_pages(224).begin;
  void* small = take_pages(64).begin;
  void* huge = take_pages(4096).begin;
  give_back_pages(small, 64);
  give_back_pages(twice, 224);
  give_back_pages(huge, 4096);
  const TakenPages cut = take_pages(100);  // class 112: the 224-page region, cut
  EXPECT_EQ(cut.begin, twice);
  EXPECT_FALSE(cut.fresh);
  EXPECT_EQ(kept_pages(), 64u + 4096u);
  const TakenPages fresh = take_pages(1000);  // too small a share of the huge region: fresh
  EXPECT_TRUE(fresh.fresh);
  EXPECT_EQ(kept_pages(), 4096u);  // the smaller region made way, the huge one stays
  give_back_pages(cut.begin, 100);
  give_back_pages(fresh.begin, 1000);
}

TEST(PageCacheTest, GivesKeptPagesBackWhenIdle) {
  give_back_pages(take_pages(64).begin, 64);
  EXPECT_GT(kept_pages(), 0u);
  EXPECT_TRUE(released_within(std::chrono::seconds(10)));
}

TEST(TableStorageTest, ShrinkKeepsTheFirstBytesAtEverySize) {
  struct Case {
    std::size_t bytes;
    std::size_t kept;
  };
  for (const Case c : {Case{100, 10}, Case{1 << 20, (1 << 20) - 5000}, Case{1 << 20, 300000},
                       Case{1 << 20, 1000}, Case{300000, 200}}) {
    auto* storage = static_cast<char*>(allocate_storage(c.bytes));
    for (std::size_t i = 0; i < c.bytes; ++i) storage[i] = static_cast<char>(i * 7);
    const ShrunkStorage shorter = shrink_storage(storage, c.bytes, c.kept);
    ASSERT_NE(shorter.storage, nullptr);
    const auto* kept = static_cast<const char*>(shorter.storage);
    for (std::size_t i = 0; i < c.kept; ++i) {
      ASSERT_EQ(kept[i], static_cast<char>(i * 7)) << c.bytes << " to " << c.kept;
    }
    free_storage(shorter.storage, shorter.bytes);
  }
}

}  // namespace
}  // namespace pelto
