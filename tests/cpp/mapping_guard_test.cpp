// The SIGBUS guard of file mappings: faults inside a guarded range read as zeros, everything
// else reaches the handler that was there before.
#include "io/mapping_guard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "temp_directory_test.h"

namespace pelto {
namespace {

constexpr std::size_t kPages = 4;

// A file of kPages pages of 'x', mapped; cut() makes every page after the first fault.
class MappedPages {
 public:
  explicit MappedPages(const std::string& path) : length_(kPages * ::sysconf(_SC_PAGESIZE)) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const std::string bytes(length_, 'x');
    // EXPECT, because an ASSERT returns from the function and cannot be used in a constructor. The
    // whole length is written, so each page is backed by the file until cut().
    EXPECT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    data_ =
        static_cast<const volatile char*>(::mmap(nullptr, length_, PROT_READ, MAP_SHARED, fd_, 0));
  }
  ~MappedPages() {
    ::munmap(const_cast<char*>(data_), length_);
    ::close(fd_);
  }
  const char* begin() const { return const_cast<const char*>(data_); }
  std::size_t length() const { return length_; }
  // The volatile pointer makes each call a real load: a test reads the same offset before and
  // after cut(), and the compiler may not reuse the first value.
  char at(std::size_t offset) const { return data_[offset]; }
  // The one byte left keeps the first page in the file; touching a page wholly beyond the new end
  // raises SIGBUS.
  void cut() const { EXPECT_EQ(::ftruncate(fd_, 1), 0); }

 private:
  std::size_t length_;
  int fd_ = -1;
  const volatile char* data_ = nullptr;
};

class MappingGuardTest : public TempDirectoryTest {
 protected:
  std::string path() const { return (directory_ / "pages").string(); }
};

TEST_F(MappingGuardTest, PagesCutAwayReadAsZerosAndTripTheGuard) {
  const MappedPages pages(path());
  // Declared after pages, so it is gone before the range is unmapped.
  const MappingGuard guard(pages.begin(), pages.length());
  ASSERT_TRUE(guard.active());
  EXPECT_EQ(pages.at(pages.length() - 1), 'x');
  EXPECT_FALSE(guard.tripped());
  pages.cut();
  // Cutting alone trips nothing; the guard trips on the first read of a lost page, here the start
  // of the third page at length / 2.
  EXPECT_EQ(pages.at(0), 'x');
  EXPECT_FALSE(guard.tripped());  // the first page is still the file's
  EXPECT_EQ(pages.at(pages.length() / 2), '\0');
  EXPECT_EQ(pages.at(pages.length() - 1), '\0');
  EXPECT_TRUE(guard.tripped());
}

TEST_F(MappingGuardTest, GuardsOfManyThreadsAtOnceEachSeeOnlyTheirOwnFaults) {
  std::vector<std::thread> threads;
  std::vector<int> outcomes(16, -1);  // 0: intact, 1: tripped, 2: wrong
  for (std::size_t t = 0; t < outcomes.size(); ++t) {
    threads.emplace_back([this, t, &outcomes] {
      const bool cutting = t % 2 == 0;
      int outcome = 0;
      for (int round = 0; round < 50 && outcome != 2; ++round) {
        // One file per thread, so that a cut cannot reach the mapping of a thread that expects its
        // bytes intact.
        const MappedPages pages(path() + std::to_string(t));
        const MappingGuard guard(pages.begin(), pages.length());
        if (cutting) pages.cut();
        const char last = pages.at(pages.length() - 1);
        const bool expected =
            cutting ? last == '\0' && guard.tripped() : last == 'x' && !guard.tripped();
        // An inactive guard counts as wrong as well, so the slots must suffice for all 16 threads
        // at once.
        outcome = guard.active() && expected ? (cutting ? 1 : 0) : 2;
      }
      outcomes[t] = outcome;
    });
  }
  for (auto& thread : threads) thread.join();
  for (std::size_t t = 0; t < outcomes.size(); ++t) EXPECT_EQ(outcomes[t], t % 2 == 0 ? 1 : 0) << t;
}

TEST_F(MappingGuardTest, WhenEverySlotIsTakenAGuardIsInactive) {
  const MappedPages pages(path());
  std::vector<std::unique_ptr<MappingGuard>> guards;
  // Fills slots until a guard comes out inactive; 1000 only bounds the loop, and reaching it with
  // the last guard active fails the check below.
  while (guards.size() < 1000) {
    guards.push_back(std::make_unique<MappingGuard>(pages.begin(), pages.length()));
    if (!guards.back()->active()) break;
  }
  EXPECT_FALSE(guards.back()->active());
  EXPECT_FALSE(guards.back()->tripped());
  guards.front().reset();
  EXPECT_TRUE(MappingGuard(pages.begin(), pages.length()).active());
}

// ---- faults that are not ours -------------------------------------------------------------
// Each runs in a fresh process (threadsafe death tests re-run the test binary), so that our
// handler is installed after the previous one that the case sets up.

void exit_with_42(int) {
  ::_exit(42);
}

// RAISED sends the signal without touching memory; OUTSIDE_ANY_GUARD causes a real fault in a
// second mapping that has no guard.
enum class Fault { RAISED, OUTSIDE_ANY_GUARD };

// Exits with 3 when the guard is inactive and with 0 when the process outlives the signal, so
// neither is mistaken for the 42 of the previous handler or for death by SIGBUS.
void fault_after_guarding(Fault fault, const std::string& path) {
  const MappedPages guarded(path);
  const MappingGuard guard(guarded.begin(), guarded.length());
  if (!guard.active()) ::_exit(3);
  if (fault == Fault::RAISED) {
    ::raise(SIGBUS);
  } else {
    const MappedPages unguarded(path + "2");
    unguarded.cut();
    static_cast<void>(unguarded.at(unguarded.length() - 1));
  }
  ::_exit(0);
}

// Two earlier settings are tried: a handler that exits with 42, and the default, which kills the
// process. Each is set inside the EXPECT_EXIT statement, which only the child process runs, and
// before the guard is made.
TEST_F(MappingGuardTest, ForeignFaultsReachThePreviousHandler) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Fault fault : {Fault::RAISED, Fault::OUTSIDE_ANY_GUARD}) {
    EXPECT_EXIT(
        {
          ::signal(SIGBUS, exit_with_42);
          fault_after_guarding(fault, path());
        },
        ::testing::ExitedWithCode(42), "");
    EXPECT_EXIT(
        {
          ::signal(SIGBUS, SIG_DFL);
          fault_after_guarding(fault, path());
        },
        ::testing::KilledBySignal(SIGBUS), "");
  }
}

}  // namespace
}  // namespace pelto
