// Counts the non-blank records of a byte region without splitting fields: sixty-four bytes at
// a time, as bit masks of the bytes that matter for record ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pelto {

// Counts records over bytes fed in order, and remembers where the last record end seen so far
// is, so the bytes can later be cut into runs of whole records.
// GCC and clang on x86-64 build a second walk for processors with AVX2, chosen at run time.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PELTO_WIDE_RECORD_COUNT 1
#endif

class RecordCounter {
 public:
  static constexpr std::size_t kBlock = 64;

  // Which walk to use: the fastest the processor runs, or the one that runs everywhere (for
  // tests that compare the two).
  enum class Walk { FASTEST, PORTABLE };
  explicit RecordCounter(Walk walk = Walk::FASTEST) : walk_(walk) {}

  // Bit i of each mask stands for byte i of a 64-byte block.
  struct ByteMasks {
    std::uint64_t quotes;
    std::uint64_t line_feeds;
    std::uint64_t carriage_returns;
  };

  // The next bytes of the region; every call but the last gives a multiple of kBlock bytes.
  void add(const char* bytes, std::size_t size);
  // The number of non-blank records in all bytes fed. Throws std::runtime_error "Unterminated
  // quoted CSV record" when they end inside a quoted section.
  std::uint64_t finish() const;
  // How many of the bytes fed so far come before the first byte after the last record end.
  std::uint64_t whole_records_size() const { return whole_records_size_; }

 private:
  void add_block(const char* block, std::uint64_t valid);
  std::uint64_t settle_block(const ByteMasks& masks, std::uint64_t inside, std::uint64_t valid);
#ifdef PELTO_WIDE_RECORD_COUNT
  // Walks whole blocks from `p`; returns where the rest (under a block) starts.
  const char* add_wide_blocks(const char* p, const char* end);
#endif

  Walk walk_;
  std::uint64_t records_ = 0;
  std::uint64_t fed_ = 0;
  std::uint64_t whole_records_size_ = 0;
  bool in_quotes_ = false;
  bool pending_content_ = false;
};

// The number of non-blank records in data[start, end). A record ends at a line feed outside
// quotes, whatever the delimiter; it is blank when it holds nothing but carriage returns.
// Quote state is the parity of the double quotes seen, which is how the field walk reads
// them (a doubled quote inside a section closes and reopens it). Throws std::runtime_error
// "Unterminated quoted CSV record" when the region ends inside a quoted section.
std::uint64_t count_records(std::string_view data, std::size_t start);

}  // namespace pelto
