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

TEST(PageCacheTest, ReusesTheSmallestFittingRegionAndKeepsItsTail) {
  ASSERT_TRUE(released_within(std::chrono::seconds(10)));
  void* large = take_pages(300);
  void* small = take_pages(40);
  std::memset(large, 1, 300 * kCachePageBytes);
  give_back_pages(large, 300);
  std::thread([small] { give_back_pages(small, 40); }).join();  // freed on another thread
  EXPECT_EQ(kept_pages(), 340u);

  EXPECT_EQ(take_pages(30), small);  // the smaller region fits: the large one stays whole
  void* first = take_pages(100);
  EXPECT_EQ(first, large);
  EXPECT_EQ(bytes_of(first)[0], 1);  // the same pages, not fresh ones
  EXPECT_EQ(take_pages(200), bytes_of(large) + 100 * kCachePageBytes);
  EXPECT_EQ(kept_pages(), 10u);  // the small region's tail

  give_back_pages(large, 300);  // whole again, as its three takes
  give_back_pages(small, 30);
}

TEST(PageCacheTest, GivesKeptPagesBackWhenIdle) {
  give_back_pages(take_pages(64), 64);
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
