// Compaction of 8-byte values (int64, float64: their bytes are moved, never read as numbers) and
// 16-byte views by keep words (one bit per row): what a filter runs per column. For values an
// AVX-512 loop, chosen once per process where the processor has it, and the portable loop
// write the same elements; views are copied by a walk over the kept bits, which the portable
// loop checks.
#pragma once

#include <cstdint>
#include <span>

#include "core/bit_words.h"
#include "table/text_column.h"

namespace pelto {

// Elements past the kept ones that a compaction may write (whole vector registers are
// stored): the output needs room for this many more.
inline constexpr std::size_t kCompactionSlack = 8;

// The values of the rows whose bit is set in `kept`, in order, to `out`; a row whose bit is
// set in `nulls` (nullptr: no null) gets the placeholder 0. `kept` covers `rows`
// rows, its bits past the end clear. Gives the number written.
std::size_t compact_values(const void* values, std::size_t rows, std::span<const BitWord> kept,
                           const BitWord* nulls, void* out);
std::size_t compact_values_by_loop(const void* values, std::size_t rows,
                                   std::span<const BitWord> kept, const BitWord* nulls, void* out);

// The kept rows' views, in order, to `out`; with `block_bytes` the bytes they keep in blocks
// are added to it. Gives the number written.
std::size_t compact_views(const TextView* views, std::size_t rows, std::span<const BitWord> kept,
                          TextView* out, std::uint64_t* block_bytes);
// The same for views the caller has just read, which are still in cache.
std::size_t compact_cached_views(const TextView* views, std::size_t rows,
                                 std::span<const BitWord> kept, TextView* out,
                                 std::uint64_t* block_bytes);
std::size_t compact_views_by_loop(const TextView* views, std::size_t rows,
                                  std::span<const BitWord> kept, TextView* out,
                                  std::uint64_t* block_bytes);

}  // namespace pelto
