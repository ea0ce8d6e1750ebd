// The package's text column: 16-byte views over byte blocks it shares by reference counting,
// in Arrow's string_view layout, so export hands the buffers over as they are.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "core/bit_words.h"
#include "table/table_storage.h"

namespace pelto {

// One cell: its length, then either up to 12 bytes inline (zero-padded) or a 4-byte prefix,
// the index of a data block and the offset of the bytes in it.
struct TextView {
  static constexpr std::int32_t kMaxInline = 12;

  std::int32_t length = 0;
  std::array<char, 12> body{};

  bool is_inline() const { return length <= kMaxInline; }
  // The bytes the view keeps in a block, without a branch (mixed lengths would mispredict one).
  std::uint64_t bytes_in_block() const {
    return (std::uint64_t{0} - static_cast<std::uint64_t>(!is_inline())) &
           static_cast<std::uint64_t>(length);
  }
  std::int32_t block() const { return read_int(4); }
  std::int32_t offset() const { return read_int(8); }

  static TextView inline_text(std::string_view text) {
    TextView view;
    view.write_inline(text);
    return view;
  }
  static TextView in_block(std::string_view text, std::int32_t block, std::int32_t offset) {
    TextView view;
    view.write_in_block(text, block, offset);
    return view;
  }
  // The same, written over a zeroed view where it lies: a view built on the stack and then
  // copied was read back before its piecewise stores had landed, a stall per cell.
  void write_inline(std::string_view text) {
    length = static_cast<std::int32_t>(text.size());
    if (!text.empty()) std::memcpy(body.data(), text.data(), text.size());
  }
  void write_in_block(std::string_view text, std::int32_t block, std::int32_t offset) {
    length = static_cast<std::int32_t>(text.size());
    std::memcpy(body.data(), text.data(), 4);
    std::memcpy(body.data() + 4, &block, 4);
    std::memcpy(body.data() + 8, &offset, 4);
  }
  // The same cell in block `block` at the same offset, for joining columns' block lists.
  TextView in_other_block(std::int32_t block) const {
    TextView view = *this;
    std::memcpy(view.body.data() + 4, &block, 4);
    return view;
  }

 private:
  std::int32_t read_int(std::size_t at) const {
    std::int32_t value;
    std::memcpy(&value, body.data() + at, 4);
    return value;
  }
};

static_assert(sizeof(TextView) == 16 && alignof(TextView) == 4);

// Whether two views' 16 bytes agree. A text of up to 12 bytes is its length and its inline
// bytes, zero-padded, so for such a view this is text equality, two word compares.
inline bool same_view_bytes(const TextView& a, const TextView& b) {
  std::uint64_t x[2];
  std::uint64_t y[2];
  std::memcpy(x, &a, sizeof(a));
  std::memcpy(y, &b, sizeof(b));
  return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
}

// A block of bytes that views point into. The owner keeps the bytes alive: a block the column
// wrote, or an imported Arrow array. Its deleter may run on any thread.
struct TextBlock {
  std::shared_ptr<const char> bytes;
  std::int64_t size = 0;
};

// A view's offset and a block's size are int32 in the layout.
inline constexpr std::int64_t kMaxBlockSize = 0x7FFFFFFF;

class TextColumn {
 public:
  TextColumn() = default;
  // Takes the parts as they are: every view must lie inside its block, and `validity` holds
  // one bit per row (set = valid, least significant bit first) or is null when no row is.
  TextColumn(std::shared_ptr<const TextView> views, std::uint64_t size,
             std::vector<TextBlock> blocks, std::shared_ptr<const std::vector<BitWord>> validity,
             std::uint64_t null_count);

  std::uint64_t size() const { return size_; }
  std::uint64_t null_count() const { return null_count_; }
  bool is_null(std::uint64_t row) const {
    return validity_ != nullptr && ((*validity_)[row / kWordBits] >> (row % kWordBits) & 1) == 0;
  }
  std::string_view text(std::uint64_t row) const {
    const TextView& view = views_.get()[row];
    if (view.is_inline()) return {view.body.data(), static_cast<std::size_t>(view.length)};
    return {blocks_[static_cast<std::size_t>(view.block())].bytes.get() + view.offset(),
            static_cast<std::size_t>(view.length)};
  }

  std::span<const TextView> views() const { return {views_.get(), size_}; }
  const std::shared_ptr<const TextView>& shared_views() const { return views_; }
  const std::vector<TextBlock>& blocks() const { return blocks_; }
  // Null when no row is null.
  const std::shared_ptr<const std::vector<BitWord>>& validity() const { return validity_; }

  // Bytes of the blocks this column references, whoever else shares them.
  std::uint64_t block_bytes() const;
  // Bytes held outside the views: what a copy of the column's non-inline cells would take.
  std::uint64_t out_of_line_bytes() const;
  std::uint64_t memory_usage() const;

 private:
  std::shared_ptr<const TextView> views_;
  std::uint64_t size_ = 0;
  std::vector<TextBlock> blocks_;
  std::shared_ptr<const std::vector<BitWord>> validity_;
  std::uint64_t null_count_ = 0;
};

using OwnedBytes = std::unique_ptr<char, StorageDeleter>;

// Appends cells; bytes go into blocks that never move once written (a full block is left as
// it is and a larger one started), so a column of millions of cells is a handful of blocks.
// A builder given a source column may also keep the source's cells, or parts of them, by
// view: no byte is copied, and the result shares the source's blocks (listed first) unless it
// keeps too little of them to be worth pinning, when the kept bytes are copied at finish().
class TextColumnBuilder {
 public:
  static constexpr std::int64_t kFirstBlockSize = 256 * 1024;
  static constexpr std::int64_t kLargestGrownBlock = 64 * 1024 * 1024;

  TextColumnBuilder() = default;
  // `source` must outlive the builder. With `same_nulls`, row i of the result is null exactly
  // where the source's row i is: the result shares the source's null mask instead of building
  // one, and append_null is only called at the source's nulls.
  explicit TextColumnBuilder(const TextColumn& source, bool same_nulls = false);

  void reserve(std::uint64_t rows);
  // Makes the next block hold at least `bytes` (capped to a block's largest size) when the
  // current one has less room: a caller that knows the total gets one block.
  void reserve_bytes(std::uint64_t bytes);

  // Throws std::length_error for a text longer than a view can describe. Inline: a read
  // appends every text cell of a file here, and the call was a seventh of its time.
  void append(std::string_view text) {
    if (text.size() <= static_cast<std::size_t>(TextView::kMaxInline)) {
      mark_valid();
      views_.emplace_back().write_inline(text);
      return;
    }
    if (text.size() > static_cast<std::size_t>(kMaxBlockSize)) throw_too_long(text.size());
    const auto length = static_cast<std::int64_t>(text.size());
    char* at = room_for(length);
    std::memcpy(at, text.data(), text.size());
    mark_valid();
    views_.emplace_back().write_in_block(
        text, shared_blocks() + static_cast<std::int32_t>(blocks_.size() - 1),
        static_cast<std::int32_t>(used_));
    used_ += length;
  }
  void append_null();
  // A text of `size` bytes that write(to) writes, inline when it fits, else into a block;
  // write may use max(size, 12) bytes (a view's inline room).
  template <class Write>
  void append_written(std::size_t size, const Write& write);
  // Room for `bytes` (at most kMaxBlockSize) in the current block, for a text of unknown size
  // to be written there and then appended by append_room; nothing is appended until then.
  char* room(std::int64_t bytes) { return room_for(bytes); }
  // The `size` bytes written at room() as the next text.
  void append_room(std::size_t size);
  // Copies the source's cells kept from here on rather than view them, for a result that
  // keeps too few of them to share the source's blocks: no pass at finish() then copies
  // them or renumbers the builder's own blocks. Called before any append.
  void copy_source_texts() { copies_source_ = true; }
  // The source's non-null cell `row` as it is.
  void append_source(std::uint64_t row) {
    const TextView& view = source_->views()[row];
    if (copies_source_ && !view.is_inline()) {
      append(source_->text(row));
      return;
    }
    mark_valid();
    views_.push_back(view);
    if (!view.is_inline()) source_bytes_kept_ += static_cast<std::uint64_t>(view.length);
  }
  // Views of texts of up to 12 bytes, inline, as the next rows: only for a builder that keeps
  // the source's nulls.
  void append_views(const TextView* views, std::size_t count) {
    views_.insert(views_.end(), views, views + count);
  }
  // `part`, a substring of the text of the source's non-null cell `row`.
  void append_source_part(std::uint64_t row, std::string_view part);

  std::uint64_t size() const { return views_.size(); }
  bool keeps_source_nulls() const { return same_nulls_; }
  TextColumn finish();

 private:
  [[noreturn]] static void throw_too_long(std::size_t size);
  void mark_valid();
  char* room_for(std::int64_t bytes) {
    if (blocks_.empty() || block_capacity_.back() - used_ < bytes) start_block(bytes);
    return blocks_.back().get() + used_;
  }
  // A block of at least `at_least` bytes, of which the first `written` are all written.
  void start_block(std::int64_t at_least, std::int64_t written = 0);
  void close_block();
  // Blocks of the source that this column's views come first, before its own.
  std::int32_t shared_blocks() const {
    return source_ == nullptr || copies_source_
               ? 0
               : static_cast<std::int32_t>(source_->blocks().size());
  }
  bool keeps_source() const;
  void leave_source();

  const TextColumn* source_ = nullptr;
  bool same_nulls_ = false;
  bool copies_source_ = false;
  // The source's null mask, for a result with the same nulls (source_ is let go at finish).
  std::shared_ptr<const std::vector<BitWord>> source_validity_;
  std::uint64_t source_null_count_ = 0;
  std::uint64_t source_bytes_kept_ = 0;  // out-of-line bytes of views into the source's blocks
  StorageVector<TextView> views_;
  std::vector<OwnedBytes> blocks_;
  std::vector<std::int64_t> block_capacity_;
  std::int64_t used_ = 0;  // bytes used in the last block
  std::int64_t next_block_size_ = kFirstBlockSize;
  std::vector<BitWord> validity_;
  std::uint64_t null_count_ = 0;
};

inline void TextColumnBuilder::mark_valid() {
  if (same_nulls_) return;
  if (static_cast<std::uint64_t>(validity_.size()) * kWordBits == views_.size()) {
    validity_.push_back(0);
  }
  validity_.back() |= BitWord{1} << (views_.size() % kWordBits);
}

template <class Write>
void TextColumnBuilder::append_written(std::size_t size, const Write& write) {
  if (size <= static_cast<std::size_t>(TextView::kMaxInline)) {
    mark_valid();
    TextView& view = views_.emplace_back();  // written where it lies (see write_inline)
    view.length = static_cast<std::int32_t>(size);
    write(view.body.data());
    return;
  }
  if (size > static_cast<std::size_t>(kMaxBlockSize)) throw_too_long(size);
  const auto length = static_cast<std::int64_t>(size);
  char* at = room_for(length);
  write(at);
  mark_valid();
  views_.push_back(TextView::in_block(
      {at, size}, shared_blocks() + static_cast<std::int32_t>(blocks_.size() - 1),
      static_cast<std::int32_t>(used_)));
  used_ += length;
}

// A view owning nothing of a vector it was handed: shared storage for a finished vector.
template <class T, class Allocator>
std::shared_ptr<const T> share_vector(std::vector<T, Allocator> values) {
  auto owner = std::make_shared<const std::vector<T, Allocator>>(std::move(values));
  return std::shared_ptr<const T>(owner, owner->data());
}

}  // namespace pelto
