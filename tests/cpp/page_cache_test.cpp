// Freed pages serve the next take that fits them, from any thread, and go back to the system
// soon after when nothing takes them; column storage keeps its bytes through a shrink.
#include "table/page_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "table/table_storage.h"

namespace pelto {
namespace {

char* bytes_of(void* pages) {
  return static_cast<char*>(pages);
}

bool released_within(std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (kept_pages() != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

char* page(void* begin, std::size_t index) {
  return bytes_of(begin) + index * kCachePageBytes;
}

TEST(PageCacheTest, ReusesTheSmallestFittingRegionAndKeepsItsTail) {
  ASSERT_TRUE(released_within(std::chrono::seconds(10)));
  // Two kept regions, 300 and 40 pages, kept apart by 50 pages still in use.
  const TakenPages taken = take_pages(390);
  ASSERT_TRUE(taken.fresh);
  void* mapping = taken.begin;
  std::memset(mapping, 1, 300 * kCachePageBytes);
  give_back_pages(mapping, 300);
  std::thread([mapping] { give_back_pages(page(mapping, 350), 40); }).join();  // any thread
  EXPECT_EQ(kept_pages(), 340u);

  EXPECT_EQ(take_pages(30).begin,
            page(mapping, 350));  // the smaller region fits: the large one stays
  const TakenPages reused = take_pages(100);
  EXPECT_EQ(reused.begin, mapping);
  EXPECT_FALSE(reused.fresh);
  EXPECT_EQ(page(mapping, 0)[0], 1);  // the same pages
  EXPECT_EQ(take_pages(200).begin, page(mapping, 100));
  EXPECT_EQ(kept_pages(), 10u);  // the small region's tail

  give_back_pages(mapping, 380);  // everything but the kept tail, joined with it
  EXPECT_EQ(kept_pages(), 390u);
  EXPECT_EQ(take_pages(390).begin, mapping);
  give_back_pages(mapping, 390);
}

TEST(PageCacheTest, JoinsATrimmedTailWithItsRegion) {
  void* mapping = take_pages(100).begin;
  give_back_pages(page(mapping, 40), 60);  // a trimmed block's tail, then the block
  give_back_pages(mapping, 40);
  EXPECT_EQ(take_pages(100).begin, mapping);
  give_back_pages(mapping, 100);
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
    auto* shorter = static_cast<char*>(shrink_storage(storage, c.bytes, c.kept));
    ASSERT_NE(shorter, nullptr);
    for (std::size_t i = 0; i < c.kept; ++i) {
      ASSERT_EQ(shorter[i], static_cast<char>(i * 7)) << c.bytes << " to " << c.kept;
    }
    free_storage(shorter, c.kept);
  }
}

}  // namespace
}  // namespace pelto
