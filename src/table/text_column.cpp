// Text column storage and its builder. Blocks are allocated without being cleared: pages the
// builder never writes are never touched.
#include "table/text_column.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "table/text_gather.h"

namespace pelto {

namespace {

OwnedBytes allocate_bytes(std::int64_t size, std::int64_t written) {
  const auto bytes = static_cast<std::size_t>(size);
  return OwnedBytes(static_cast<char*>(allocate_storage(bytes, static_cast<std::size_t>(written))),
                    StorageDeleter{bytes});
}

// Lets the memory of a block's unused tail go. Views address bytes by block and offset, so the
// bytes may move here; nothing outside the builder has seen them yet.
void trim(OwnedBytes& bytes, std::int64_t used) {
  if (used == 0) return;
  const ShrunkStorage shorter =
      shrink_storage(bytes.get(), bytes.get_deleter().bytes, static_cast<std::size_t>(used));
  if (shorter.storage == nullptr) return;  // the larger block is still correct
  bytes.release();
  bytes = OwnedBytes(static_cast<char*>(shorter.storage), StorageDeleter{shorter.bytes});
}

}  // namespace

TextColumn::TextColumn(std::shared_ptr<const TextView> views, std::uint64_t size,
                       std::vector<TextBlock> blocks,
                       std::shared_ptr<const std::vector<BitWord>> validity,
                       std::uint64_t null_count)
    : views_(std::move(views)),
      size_(size),
      blocks_(std::move(blocks)),
      validity_(null_count == 0 ? nullptr : std::move(validity)),
      null_count_(null_count) {}

std::uint64_t TextColumn::block_bytes() const {
  std::uint64_t total = 0;
  for (const TextBlock& block : blocks_) total += static_cast<std::uint64_t>(block.size);
  return total;
}

// Counts per view, not per distinct byte range: a 20-byte cell taken three times adds 60, so the
// total can exceed block_bytes().
std::uint64_t TextColumn::out_of_line_bytes() const {
  std::uint64_t total = 0;
  for (const TextView& view : views()) {
    if (!view.is_inline()) total += static_cast<std::uint64_t>(view.length);
  }
  return total;
}

std::uint64_t TextColumn::memory_usage() const {
  const std::uint64_t validity_bytes = validity_ == nullptr ? 0 : validity_->size() * 8;
  return size_ * sizeof(TextView) + block_bytes() + validity_bytes;
}

void TextColumnBuilder::reserve(std::uint64_t rows) {
  // Every reserved view is written: callers reserve the rows they append.
  StorageVector<TextView> views{StorageAllocator<TextView>(/*written=*/true)};
  views.reserve(rows);
  views.assign(views_.begin(), views_.end());
  views_ = std::move(views);
  validity_.reserve(word_count(rows));
}

void TextColumnBuilder::reserve_bytes(std::uint64_t bytes) {
  if (bytes == 0) return;
  const auto wanted = static_cast<std::int64_t>(std::min<std::uint64_t>(bytes, kMaxBlockSize));
  if (!blocks_.empty() && block_capacity_.back() - used_ >= wanted) return;
  start_block(wanted, /*written=*/wanted);  // all written
}

TextColumnBuilder::TextColumnBuilder(const TextColumn& source, bool same_nulls)
    : source_(&source), same_nulls_(same_nulls) {
  if (same_nulls) {
    source_validity_ = source.validity();
    source_null_count_ = source.null_count();
  }
}

void TextColumnBuilder::throw_too_long(std::size_t size) {
  throw std::length_error("A text of " + std::to_string(size) +
                          " bytes is longer than a cell can hold (2 GiB)");
}

void TextColumnBuilder::append_null() {
  if (same_nulls_) {
    views_.emplace_back();
    return;
  }
  if (static_cast<std::uint64_t>(validity_.size()) * kWordBits == views_.size()) {
    validity_.push_back(0);
  }
  views_.emplace_back();
  ++null_count_;
}

void TextColumnBuilder::append_room(std::size_t size) {
  const std::string_view text(blocks_.back().get() + used_, size);
  mark_valid();
  if (size <= static_cast<std::size_t>(TextView::kMaxInline)) {
    views_.emplace_back().write_inline(text);
    return;
  }
  views_.emplace_back().write_in_block(
      text, shared_blocks() + static_cast<std::int32_t>(blocks_.size() - 1),
      static_cast<std::int32_t>(used_));
  used_ += static_cast<std::int64_t>(size);
}

void TextColumnBuilder::append_source_part(std::uint64_t row, std::string_view part) {
  if (part.size() <= static_cast<std::size_t>(TextView::kMaxInline)) {
    mark_valid();
    views_.emplace_back().write_inline(part);
    return;
  }
  if (copies_source_) {
    append(part);
    return;
  }
  // A part longer than a view's inline bytes lies in an out-of-line cell: same block, later
  // offset.
  const TextView& view = source_->views()[row];
  const auto skipped = static_cast<std::int32_t>(part.data() - source_->text(row).data());
  mark_valid();
  views_.push_back(TextView::in_block(part, view.block(), view.offset() + skipped));
  source_bytes_kept_ += part.size();
}

void TextColumnBuilder::close_block() {
  if (blocks_.empty()) return;
  if (used_ == 0) {  // never written: dropped rather than kept empty
    blocks_.pop_back();
    block_capacity_.pop_back();
    return;
  }
  trim(blocks_.back(), used_);
  // Leaves the closed block no spare room and records the size finish() gives the column.
  block_capacity_.back() = used_;
}

void TextColumnBuilder::start_block(std::int64_t at_least, std::int64_t written) {
  close_block();
  const std::int64_t size = std::min(std::max(next_block_size_, at_least), kMaxBlockSize);
  blocks_.push_back(allocate_bytes(size, written));
  block_capacity_.push_back(size);
  next_block_size_ = std::min(next_block_size_ * 2, kLargestGrownBlock);
  used_ = 0;
}

// The compaction rule of row selection: a result keeping less than a quarter of large source
// blocks copies what it keeps rather than pin them all.
bool TextColumnBuilder::keeps_source() const {
  if (source_bytes_kept_ == 0) return false;
  const std::uint64_t referenced = source_->block_bytes();
  return referenced < kCompactionThreshold || source_bytes_kept_ * 4 >= referenced;
}

// Copies the bytes that views keep in the source's blocks into the builder's own and numbers
// the builder's blocks from 0.
void TextColumnBuilder::leave_source() {
  const std::int32_t shared = shared_blocks();
  for (TextView& view : views_) {
    if (view.is_inline() || view.block() >= shared) continue;
    const std::string_view text(
        source_->blocks()[static_cast<std::size_t>(view.block())].bytes.get() + view.offset(),
        static_cast<std::size_t>(view.length));
    std::memcpy(room_for(view.length), text.data(), text.size());
    view = TextView::in_block(text, shared + static_cast<std::int32_t>(blocks_.size() - 1),
                              static_cast<std::int32_t>(used_));
    used_ += view.length;
  }
  for (TextView& view : views_) {
    if (!view.is_inline()) view = view.in_other_block(view.block() - shared);
  }
  source_ = nullptr;
}

TextColumn TextColumnBuilder::finish() {
  const bool shares = source_ != nullptr && keeps_source();
  if (source_ != nullptr && !shares && shared_blocks() > 0) leave_source();
  close_block();
  std::vector<TextBlock> blocks;
  if (shares) blocks = source_->blocks();
  blocks.reserve(blocks.size() + blocks_.size());
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    // The block is freed on whichever thread drops it last.
    const StorageDeleter deleter = blocks_[i].get_deleter();
    blocks.push_back(
        {std::shared_ptr<const char>(blocks_[i].release(), deleter), block_capacity_[i]});
  }
  const std::uint64_t rows = views_.size();
  std::shared_ptr<const std::vector<BitWord>> validity;
  std::uint64_t nulls = null_count_;
  if (same_nulls_) {
    validity = source_validity_;
    nulls = source_null_count_;
  } else if (null_count_ != 0) {
    validity = std::make_shared<const std::vector<BitWord>>(std::move(validity_));
  }
  TextColumn column(rows == 0 ? nullptr : share_vector(std::move(views_)), rows, std::move(blocks),
                    std::move(validity), nulls);
  *this = TextColumnBuilder();
  return column;
}

}  // namespace pelto
