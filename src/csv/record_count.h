// Where records end, sixty-four bytes at a time, as bit masks of the bytes that matter for record
// ends, without splitting fields: one counter that counts the non-blank records of a byte region
// and finds the cut points of parallel reads. (walk_record in record_walker.h is the general
// path over the same rule; tests hold the two to the same answers.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "csv/record_walker.h"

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
  // Records by the module's rule, which does not depend on the delimiter.
  explicit RecordCounter(Walk walk = Walk::FASTEST) : walk_(walk) {}
  // Records by the walker's rules for `special`'s dialect (FIELD_START needs its delimiter too).
  explicit RecordCounter(const SpecialBytes& special, Walk walk = Walk::FASTEST)
      : walk_(walk), dialect_(special.dialect()), delimiter_(special.delimiter()) {}

  // Bit i of each mask stands for byte i of a 64-byte block (delimiters: with FIELD_START, and
  // the fastest walk looks for them only in blocks that hold a quote).
  struct ByteMasks {
    std::uint64_t quotes;
    std::uint64_t line_feeds;
    std::uint64_t carriage_returns;
    std::uint64_t delimiters;
  };

  // The next bytes of the region; every call but the last gives a multiple of kBlock bytes.
  void add(const char* bytes, std::size_t size);
  // The number of non-blank records in all bytes fed. Throws CsvInputError "Unterminated
  // quoted CSV record" when they end inside a quoted section, with the offset (into the bytes
  // fed) of the quote that opened it.
  std::uint64_t finish() const;
  // How many of the bytes fed so far come before the first byte after the last record end.
  std::uint64_t whole_records_size() const { return whole_records_size_; }

  // Before the first add: note cut points for byte ranges of about `step` bytes, the first
  // record start at or after each target step, 2 * step, ... (offsets into the bytes fed). A
  // target reached by a record that starts past it moves on to the next one past that start.
  void find_cuts(std::uint64_t step) {
    cut_step_ = step;
    next_target_ = step;
  }
  // The cuts found so far, ascending; one may equal the number of bytes fed.
  const std::vector<std::uint64_t>& cuts() const { return cuts_; }
  // The target the next cut is looked for at.
  std::uint64_t next_target() const { return next_target_; }

 private:
  // The walks are built twice, with and without the cut search, so counting alone pays
  // nothing for it.
  template <bool kCuts>
  void add_blocks(const char* bytes, std::size_t size);
  template <bool kCuts>
  void add_block(const char* block, std::uint64_t valid);
  template <bool kCuts>
  std::uint64_t settle_block(const char* block, const ByteMasks& masks, std::uint64_t parity,
                             std::uint64_t valid);
  // Bit i set when byte i of the block lies inside a quoted section (a closing quote does not).
  std::uint64_t inside_of(const char* block, const ByteMasks& masks, std::uint64_t parity,
                          std::uint64_t valid);
  std::uint64_t walked_inside(const char* block, std::uint64_t valid);
  void note_cuts(std::uint64_t ends);
#ifdef PELTO_WIDE_RECORD_COUNT
  // Walks whole blocks from `p`; returns where the rest (under a block) starts.
  template <bool kCuts>
  const char* add_wide_blocks(const char* p, const char* end);
#endif

  Walk walk_;
  Dialect dialect_ = Dialect::MODULE;
  char delimiter_ = ',';
  std::uint64_t records_ = 0;
  std::uint64_t fed_ = 0;
  std::uint64_t whole_records_size_ = 0;
  bool in_quotes_ = false;
  bool pending_content_ = false;
  // With FIELD_START, whether a quote at the next byte opens a section: the byte before it was
  // a delimiter, a line end or a closing quote (or there is none).
  bool can_open_ = true;
  bool last_was_quote_ = false;
  std::uint64_t section_start_ = 0;  // the quote that opened the last section
  std::uint64_t cut_step_ = 0;
  // Whether a record starts at a target depends on the byte before it, so the search for
  // each cut starts one byte early. No cuts are looked for while this is at its maximum.
  std::uint64_t next_target_ = std::numeric_limits<std::uint64_t>::max();
  std::vector<std::uint64_t> cuts_;
};

// The number of non-blank records in data[start, end). By the module's rule a record ends at a
// line feed outside quotes, whatever the delimiter; it is blank when it holds nothing but
// carriage returns. Quote state is the parity of the double quotes seen, which is how the
// field walk reads them (a doubled quote inside a section closes and reopens it). Throws
// CsvInputError "Unterminated quoted CSV record" when the region ends inside a quoted section.
std::uint64_t count_records(std::string_view data, std::size_t start);
// The same by the walker's rules for `special` (see walk_field).
std::uint64_t count_records(std::string_view data, std::size_t start, const SpecialBytes& special);

}  // namespace pelto
