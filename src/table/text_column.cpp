// Text column storage and its builder. Blocks are malloc'd without being cleared: pages the
// builder never writes are never touched.
#include "table/text_column.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#include "core/fresh_storage.h"

namespace pelto {

namespace {

OwnedBytes allocate_bytes(std::int64_t size) {
  void* bytes = std::malloc(static_cast<std::size_t>(size));
  if (bytes == nullptr) throw std::bad_alloc();
  return OwnedBytes(static_cast<char*>(bytes));
}

// Gives a block back its unused tail. Views address bytes by block and offset, so the bytes
// may move here; nothing outside the builder has seen them yet.
void trim(OwnedBytes& bytes, std::int64_t used) {
  if (used == 0) return;
  void* shorter = std::realloc(bytes.get(), static_cast<std::size_t>(used));
  if (shorter == nullptr) return;  // the larger block is still correct
  bytes.release();
  bytes.reset(static_cast<char*>(shorter));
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
  views_.reserve(rows);
  prepare_fresh_storage(views_.data(), rows * sizeof(TextView));  // every view is written
  validity_.reserve(word_count(rows));
}

void TextColumnBuilder::reserve_bytes(std::uint64_t bytes) {
  if (bytes == 0) return;
  const auto wanted = static_cast<std::int64_t>(std::min<std::uint64_t>(bytes, kMaxBlockSize));
  if (!blocks_.empty() && block_capacity_.back() - used_ >= wanted) return;
  start_block(wanted);
}

void TextColumnBuilder::start_block_for(std::size_t bytes) {
  if (bytes > static_cast<std::size_t>(kMaxBlockSize)) {
    throw std::length_error("A text of " + std::to_string(bytes) +
                            " bytes is longer than a cell can hold (2 GiB)");
  }
  start_block(static_cast<std::int64_t>(bytes));
}

void TextColumnBuilder::append_null() {
  if (static_cast<std::uint64_t>(validity_.size()) * kWordBits == views_.size()) {
    validity_.push_back(0);
  }
  views_.emplace_back();
  ++null_count_;
}

void TextColumnBuilder::close_block() {
  if (blocks_.empty()) return;
  if (used_ == 0) {  // never written: dropped rather than kept empty
    blocks_.pop_back();
    block_capacity_.pop_back();
    return;
  }
  trim(blocks_.back(), used_);
  block_capacity_.back() = used_;
}

void TextColumnBuilder::start_block(std::int64_t at_least) {
  close_block();
  const std::int64_t size = std::min(std::max(next_block_size_, at_least), kMaxBlockSize);
  blocks_.push_back(allocate_bytes(size));
  block_capacity_.push_back(size);
  next_block_size_ = std::min(next_block_size_ * 2, kLargestGrownBlock);
  used_ = 0;
}

TextColumn TextColumnBuilder::finish() {
  close_block();
  std::vector<TextBlock> blocks;
  blocks.reserve(blocks_.size());
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    // A shared_ptr's deleter: std::free of the block, on whichever thread drops it last.
    blocks.push_back({std::shared_ptr<const char>(blocks_[i].release(), OwnedBytes::deleter_type()),
                      block_capacity_[i]});
  }
  const std::uint64_t rows = views_.size();
  auto validity = null_count_ == 0
                      ? nullptr
                      : std::make_shared<const std::vector<BitWord>>(std::move(validity_));
  TextColumn column(rows == 0 ? nullptr : share_vector(std::move(views_)), rows, std::move(blocks),
                    std::move(validity), null_count_);
  *this = TextColumnBuilder();
  return column;
}

}  // namespace pelto
