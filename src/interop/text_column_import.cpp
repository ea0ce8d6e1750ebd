// Adoption of Arrow text: offsets become views over the data buffer (a large_string buffer
// beyond 2 GiB becomes several blocks), views are checked and used in place where they can be.
#include "interop/text_column_import.h"

#include <cstring>
#include <stdexcept>
#include <utility>

#include "core/cancellation.h"
#include "interop/arrow_bitmap.h"
#include "interop/utf8.h"
#include "table/table_storage.h"

namespace pelto {

namespace {

// Takes Arrow text arrays over as TextColumns without copying long values. adopt_text first merges
// the array's validity with its parent's, then builds views from offsets or checks the producer's
// own views. Blocks, and views used in place, share ownership of the imported array through
// `owner`, so it lives as long as they do. Each batch becomes one piece, and concat_text joins the
// pieces by renumbering their blocks.
template <class T>
const T* buffer(const ArraySlice& slice, int index) {
  return static_cast<const T*>(slice.array->buffers[index]);
}

// `row` counts from the start of the slice, so in a stream it is the position within one batch,
// not within the whole column.
[[noreturn]] void malformed(const std::string& name, std::int64_t row, const char* what) {
  throw std::runtime_error("Column '" + name + "': the Arrow " + what + " of row " +
                           std::to_string(row) + " points outside its data");
}

[[noreturn]] void missing_buffers(const std::string& name) {
  throw std::runtime_error("Column '" + name + "': the Arrow array lacks buffers its type needs");
}

void check_text(std::string_view text, const std::string& name, std::int64_t row) {
  if (!is_valid_utf8(text)) {
    throw std::invalid_argument("Column '" + name + "': the text in row " + std::to_string(row) +
                                " is not valid UTF-8");
  }
}

// One bit per row, set where the row is valid in the array and in its parent.
struct Validity {
  std::shared_ptr<const std::vector<BitWord>> words;  // null when every row is valid
  std::uint64_t null_count = 0;

  // Row 70, for example, is bit 6 of word 1. A set bit means valid, as in Arrow.
  bool is_null(std::int64_t row) const {
    return words != nullptr &&
           (((*words)[static_cast<std::size_t>(row) / kWordBits] >> (row % 64)) & 1) == 0;
  }
};

// Builds a fresh bitmap that starts at bit 0 whatever the slice's offset, so later code can index
// it by slice row.
Validity validity_of(const ArraySlice& slice) {
  const ArrowArray& array = *slice.array;
  // Arrow allows a null count of -1 for "not computed", so anything but 0 leads to reading the
  // bitmap.
  const auto* own = array.null_count != 0 && array.n_buffers > 0
                        ? static_cast<const std::uint8_t*>(array.buffers[0])
                        : nullptr;
  if (own == nullptr && slice.parent_validity == nullptr) return {};
  std::vector<BitWord> words(word_count(static_cast<std::size_t>(slice.length)));
  std::uint64_t valid = 0;
  for (std::size_t w = 0; w < words.size(); ++w) {
    const std::int64_t first = static_cast<std::int64_t>(w * kWordBits);
    const int count = static_cast<int>(std::min<std::int64_t>(64, slice.length - first));
    // Keeps only the bits of rows in the slice, so that the count of valid rows is exact: with 70
    // rows the second word has count 6 and mask 63. A full word is handled apart because shifting
    // a 64-bit value by 64 is undefined.
    BitWord word = count == 64 ? ~BitWord{0} : (BitWord{1} << count) - 1;
    // The two bitmaps are read at their own offsets, as the child and its parent may start at
    // different positions. A row stays valid only if both say so.
    if (own != nullptr) word &= read_bitmap_word(own, slice.offset + first, count);
    if (slice.parent_validity != nullptr) {
      word &= read_bitmap_word(slice.parent_validity, slice.parent_offset + first, count);
    }
    words[w] = word;
    valid += static_cast<std::uint64_t>(std::popcount(word));
  }
  const std::uint64_t nulls = static_cast<std::uint64_t>(slice.length) - valid;
  // A bitmap without nulls is dropped, so is_null answers from the null pointer alone.
  if (nulls == 0) return {};
  return {std::make_shared<const std::vector<BitWord>>(std::move(words)), nulls};
}

TextBlock block_over(const std::shared_ptr<const void>& owner, const char* bytes,
                     std::int64_t size) {
  // The aliasing constructor shares the count of `owner` while pointing at `bytes`, so each block
  // keeps the whole imported array alive and frees nothing on its own.
  return {std::shared_ptr<const char>(owner, bytes), size};
}

// Views over a utf8 or large_utf8 data buffer. A block starts where the next value would
// lie past a view's largest offset from the block's start.
template <class Offset>
TextColumn adopt_offsets(const ArraySlice& slice, const std::shared_ptr<const void>& owner,
                         const std::string& name, Validity validity) {
  const std::int64_t rows = slice.length;
  if (slice.array->n_buffers < 3) missing_buffers(name);
  if (rows > 0 && slice.array->buffers[1] == nullptr) missing_buffers(name);
  // Row r spans offsets[r] to offsets[r + 1], so the buffer must hold one entry more than the
  // slice has rows.
  const Offset* offsets = buffer<Offset>(slice, 1) + slice.offset;
  const char* data = buffer<char>(slice, 2);
  StorageVector<TextView> views(static_cast<std::size_t>(rows));
  std::vector<std::pair<std::int64_t, std::int64_t>> ranges;  // [start, end) of each block
  for (std::int64_t row = 0; row < rows; ++row) {
    if (row % kRowsBetweenChecks == 0) throw_if_cancelled();
    // Null rows are skipped before their offsets are read, so odd offsets under a null raise no
    // error.
    if (validity.is_null(row)) continue;
    const auto start = static_cast<std::int64_t>(offsets[row]);
    const auto end = static_cast<std::int64_t>(offsets[row + 1]);
    // A null data buffer is accepted as long as the values are empty.
    if (start < 0 || end < start || (end > start && data == nullptr)) {
      malformed(name, row, "offset pair");
    }
    const std::string_view text(data + start, static_cast<std::size_t>(end - start));
    check_text(text, name, row);
    // Short text is copied into the view itself and neither opens nor extends a block. A column of
    // short values alone therefore ends up with no blocks and does not hold on to the imported
    // array.
    if (text.size() <= static_cast<std::size_t>(TextView::kMaxInline)) {
      views[static_cast<std::size_t>(row)] = TextView::inline_text(text);
      continue;
    }
    // A value this long would not fit even in a block of its own, so it is refused before blocks
    // are considered.
    if (end - start > kMaxBlockSize) {
      throw std::length_error("Column '" + name + "': the text in row " + std::to_string(row) +
                              " is longer than a cell can hold (2 GiB)");
    }
    // A view stores its offset from the block's start as a non-negative 32-bit number. A new block
    // is therefore opened when the value would end too far from the start, or when it begins
    // before it, which can happen after a skipped null row. In a block that starts at 100, a value
    // at 130 gets offset 30.
    if (ranges.empty() || start < ranges.back().first ||
        end - ranges.back().first > kMaxBlockSize) {
      ranges.emplace_back(start, end);
    }
    // The maximum is kept because a later value may end before an earlier one; the block must
    // cover both.
    ranges.back().second = std::max(ranges.back().second, end);
    views[static_cast<std::size_t>(row)] =
        TextView::in_block(text, static_cast<std::int32_t>(ranges.size() - 1),
                           static_cast<std::int32_t>(start - ranges.back().first));
  }
  std::vector<TextBlock> blocks;
  blocks.reserve(ranges.size());
  for (const auto& [start, end] : ranges)
    blocks.push_back(block_over(owner, data + start, end - start));
  return TextColumn(rows == 0 ? nullptr : share_vector(std::move(views)),
                    static_cast<std::uint64_t>(rows), std::move(blocks), std::move(validity.words),
                    validity.null_count);
}

// Tests a view's bounds without reading its text. A negative length is refused first, and the sum
// is done in 64 bits so that a large offset plus length cannot wrap around.
bool inside(const TextView& view, const std::vector<TextBlock>& blocks) {
  if (view.length < 0) return false;
  if (view.is_inline()) return true;
  const std::int32_t block = view.block();
  const std::int32_t offset = view.offset();
  return block >= 0 && static_cast<std::size_t>(block) < blocks.size() && offset >= 0 &&
         static_cast<std::int64_t>(offset) + view.length <= blocks[block].size;
}

// A utf8_view array's views, used in place when every one of them (null rows too) is inside
// its block and the buffer is aligned for them; otherwise copied, null rows made empty.
TextColumn adopt_views(const ArraySlice& slice, const std::shared_ptr<const void>& owner,
                       const std::string& name, Validity validity) {
  const ArrowArray& array = *slice.array;
  if (array.n_buffers < 3) missing_buffers(name);
  // The buffers are validity, views, the data blocks and last their sizes: with 5 buffers there
  // are 2 blocks, at indices 2 and 3, and the sizes are at index 4.
  const auto variadic = static_cast<std::size_t>(array.n_buffers - 3);
  const auto* sizes = static_cast<const std::int64_t*>(array.buffers[array.n_buffers - 1]);
  if (variadic > 0 && sizes == nullptr) missing_buffers(name);
  std::vector<TextBlock> blocks;
  blocks.reserve(variadic);
  for (std::size_t k = 0; k < variadic; ++k) {
    if (sizes[k] < 0 || (sizes[k] > 0 && array.buffers[2 + k] == nullptr)) {
      missing_buffers(name);
    }
    blocks.push_back(block_over(owner, static_cast<const char*>(array.buffers[2 + k]), sizes[k]));
  }
  const std::int64_t rows = slice.length;
  if (rows > 0 && array.buffers[1] == nullptr) missing_buffers(name);
  // A view takes 16 bytes, so the slice's offset is scaled by hand on the char pointer.
  const char* raw = rows == 0 ? nullptr : buffer<char>(slice, 1) + slice.offset * 16;
  // For zero rows `raw` is null, which counts as aligned, so nothing is copied.
  const bool aligned = reinterpret_cast<std::uintptr_t>(raw) % alignof(TextView) == 0;
  StorageVector<TextView> copied;
  if (!aligned) {
    copied.resize(static_cast<std::size_t>(rows));
    if (rows > 0) std::memcpy(copied.data(), raw, static_cast<std::size_t>(rows) * 16);
  }
  const TextView* views = aligned ? reinterpret_cast<const TextView*>(raw) : copied.data();
  bool null_outside = false;
  for (std::int64_t row = 0; row < rows; ++row) {
    if (row % kRowsBetweenChecks == 0) throw_if_cancelled();
    const TextView& view = views[row];
    const bool in_bounds = inside(view, blocks);
    if (validity.is_null(row)) {
      // A bad view under a null is no error, but it must not reach the column, so it forces a copy
      // below.
      null_outside = null_outside || !in_bounds;
      continue;
    }
    if (!in_bounds) malformed(name, row, "view");
    const std::string_view text =
        view.is_inline() ? std::string_view(view.body.data(), static_cast<std::size_t>(view.length))
                         : std::string_view(blocks[view.block()].bytes.get() + view.offset(),
                                            static_cast<std::size_t>(view.length));
    // A long view repeats the first four bytes of its text. They are compared only after the
    // bounds check, since this reads the block.
    if (!view.is_inline() && std::memcmp(text.data(), view.body.data(), 4) != 0) {
      throw std::runtime_error("Column '" + name + "': the Arrow view of row " +
                               std::to_string(row) + " has a prefix that differs from its text");
    }
    check_text(text, name, row);
  }
  // A buffer already copied for alignment is reused; `views` then points into it. Otherwise the
  // producer's memory is left as it is and the edit is made in a copy.
  if (null_outside && copied.empty()) copied.assign(views, views + rows);
  for (std::int64_t row = 0; null_outside && row < rows; ++row) {
    if (validity.is_null(row)) copied[static_cast<std::size_t>(row)] = TextView();
  }
  // Either the column owns its copied views, or it points at the producer's and shares `owner`.
  // The second case matters when all text is inline, as there may be no block to keep the array
  // alive.
  std::shared_ptr<const TextView> kept =
      !copied.empty() ? share_vector(std::move(copied))
                      : std::shared_ptr<const TextView>(owner, rows == 0 ? nullptr : views);
  return TextColumn(rows == 0 ? nullptr : std::move(kept), static_cast<std::uint64_t>(rows),
                    std::move(blocks), std::move(validity.words), validity.null_count);
}

}  // namespace

// adopt_text sends whatever is not UTF8 or LARGE_UTF8 to adopt_views, so a kind added here needs
// its own case there unless it has the view layout.
bool is_adopted_text(ArrowKind kind) {
  return kind == ArrowKind::UTF8 || kind == ArrowKind::LARGE_UTF8 || kind == ArrowKind::UTF8_VIEW;
}

TextColumn adopt_text(const ArrowType& type, const ArraySlice& slice,
                      const std::shared_ptr<const void>& owner, const std::string& name) {
  Validity validity = validity_of(slice);
  switch (type.kind) {
    case ArrowKind::UTF8:
      return adopt_offsets<std::int32_t>(slice, owner, name, std::move(validity));
    case ArrowKind::LARGE_UTF8:
      return adopt_offsets<std::int64_t>(slice, owner, name, std::move(validity));
    default:
      return adopt_views(slice, owner, name, std::move(validity));
  }
}

// A single piece is returned as it is, sharing its storage. No pieces at all give an empty column
// without views or blocks.
TextColumn concat_text(const std::vector<TextColumn>& pieces) {
  if (pieces.size() == 1) return pieces.front();
  std::uint64_t rows = 0;
  std::uint64_t nulls = 0;
  for (const TextColumn& piece : pieces) {
    rows += piece.size();
    nulls += piece.null_count();
  }
  StorageVector<TextView> views;
  views.reserve(rows);
  std::vector<TextBlock> blocks;
  // All bits start as null and valid rows are set one by one. Without nulls in any piece the
  // bitmap stays empty and the column gets none.
  std::vector<BitWord> bits(nulls > 0 ? word_count(rows) : 0, 0);
  std::uint64_t at = 0;
  for (const TextColumn& piece : pieces) {
    // The number of blocks already joined is the shift for this piece: after a first piece with 2
    // blocks, block 1 of the second piece becomes block 3. It must be taken before this piece's
    // blocks are appended.
    const auto moved = static_cast<std::int32_t>(blocks.size());
    // `row` restarts with each piece while `at` runs on through the result; the validity bit is
    // set at `at`.
    for (std::uint64_t row = 0; row < piece.size(); ++row, ++at) {
      if (row % kRowsBetweenChecks == 0) throw_if_cancelled();
      const TextView& view = piece.views()[row];
      views.push_back(view.is_inline() ? view : view.in_other_block(view.block() + moved));
      if (nulls > 0 && !piece.is_null(row)) set_bit(bits, at);
    }
    // Block indices are 32-bit in a view, so the joined count is capped before the blocks are
    // added.
    if (blocks.size() + piece.blocks().size() > static_cast<std::size_t>(kMaxBlockSize)) {
      throw std::length_error("Too many Arrow chunks to join into one text column");
    }
    blocks.insert(blocks.end(), piece.blocks().begin(), piece.blocks().end());
  }
  std::shared_ptr<const std::vector<BitWord>> words;
  if (nulls > 0) words = std::make_shared<const std::vector<BitWord>>(std::move(bits));
  return TextColumn(rows == 0 ? nullptr : share_vector(std::move(views)), rows, std::move(blocks),
                    std::move(words), nulls);
}

}  // namespace pelto
