// Inflating gzip in memory with ISA-L.
#include "io/gzip_whole.h"

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "core/cancellation.h"

namespace pelto {

namespace {

// Deflate gives at most 1032 bytes of text for one compressed byte.
constexpr std::uint64_t kMaxRatio = 1032;
constexpr std::uint64_t kLeastGuess = std::uint64_t{1} << 16;
// ISA-L counts its buffers in 32 bits: larger input is handed over in slices.
constexpr std::size_t kSlice = std::size_t{1} << 30;
// Text is written in steps of this size, a stop request polled before each: some milliseconds.
constexpr std::size_t kStep = std::size_t{8} << 20;

// A member's trailer ends with its text size modulo 2^32; that of the last member ends the input.
std::uint64_t last_member_size(std::string_view compressed) {
  if (compressed.size() < 4) return 0;
  const auto* end = reinterpret_cast<const unsigned char*>(compressed.data() + compressed.size());
  return std::uint64_t{end[-4]} | std::uint64_t{end[-3]} << 8 | std::uint64_t{end[-2]} << 16 |
         std::uint64_t{end[-1]} << 24;
}

// One inflating stream over the whole input, its members one after the other.
class GzipInflater {
 public:
  explicit GzipInflater(std::string_view compressed)
      : state_(std::make_unique<inflate_state>()), input_(compressed) {
    start_member();
    state_->avail_in = 0;
  }

  enum class Outcome { ROOM_FULL, DONE, FAULT };

  // Writes text to [data, data + room) until the room is full, the input is done or faulty;
  // `written` is the bytes it wrote. Throws Cancelled when the call is asked to stop.
  Outcome fill(char* data, std::size_t room, std::size_t& written) {
    written = 0;
    while (written < room) {
      throw_if_cancelled();
      feed();
      state_->next_out = reinterpret_cast<std::uint8_t*>(data + written);
      state_->avail_out = static_cast<std::uint32_t>(std::min(room - written, kStep));
      const std::uint32_t before = state_->avail_out;
      if (isal_inflate(state_.get()) != ISAL_DECOMP_OK) return Outcome::FAULT;
      written += before - state_->avail_out;
      const bool input_left = state_->avail_in > 0 || fed_ < input_.size();
      if (state_->block_state == ISAL_BLOCK_FINISH) {
        if (!input_left) return Outcome::DONE;
        next_member();
      } else if (!input_left && state_->avail_out > 0) {
        return Outcome::FAULT;  // the input ends inside a member
      }
    }
    return Outcome::ROOM_FULL;
  }

 private:
  void start_member() {
    isal_inflate_init(state_.get());
    state_->crc_flag = ISAL_GZIP;  // the header read, the CRC and length checked
  }
  void next_member() {
    std::uint8_t* const next = state_->next_in;
    const std::uint32_t left = state_->avail_in;
    start_member();
    state_->next_in = next;
    state_->avail_in = left;
  }
  void feed() {
    if (state_->avail_in > 0 || fed_ == input_.size()) return;
    const std::size_t slice = std::min(kSlice, input_.size() - fed_);
    state_->next_in = reinterpret_cast<std::uint8_t*>(const_cast<char*>(input_.data() + fed_));
    state_->avail_in = static_cast<std::uint32_t>(slice);
    fed_ += slice;
  }

  std::unique_ptr<inflate_state> state_;  // its history buffer makes it too large for a stack
  std::string_view input_;
  std::size_t fed_ = 0;
};

}  // namespace

bool inflate_gzip_whole(std::string_view compressed, MemoryFile& out) {
  GzipInflater inflater(compressed);
  // The last member's size is exact for the one member of most files (under 4 GiB of text);
  // the text of others grows the file in doubling steps.
  const std::uint64_t most = compressed.size() * kMaxRatio + kLeastGuess;
  std::uint64_t capacity = std::max(last_member_size(compressed), kLeastGuess);
  std::uint64_t total = 0;
  for (;;) {
    auto outcome = GzipInflater::Outcome::FAULT;
    out.fill_end(static_cast<std::size_t>(capacity), [&](char* data, std::size_t room) {
      std::size_t written = 0;
      outcome = inflater.fill(data, room, written);
      return written;
    });
    total += capacity;
    if (outcome != GzipInflater::Outcome::ROOM_FULL) return outcome == GzipInflater::Outcome::DONE;
    if (total >= most) return false;
    capacity = std::min(most - total, std::max({total, compressed.size() * 4, kLeastGuess}));
  }
}

}  // namespace pelto
