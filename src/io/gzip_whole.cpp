// Whole-buffer inflating with libdeflate.
#include "io/gzip_whole.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

namespace pelto {

namespace {

// Deflate gives at most 1032 bytes of text for one compressed byte.
constexpr std::uint64_t kMaxRatio = 1032;
constexpr std::uint64_t kLeastGuess = std::uint64_t{1} << 16;

using Inflater = std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)>;

// A member's trailer ends with its text size modulo 2^32; that of the last member ends the input.
std::uint64_t last_member_size(std::string_view compressed) {
  if (compressed.size() < 4) return 0;
  const auto* end = reinterpret_cast<const unsigned char*>(compressed.data() + compressed.size());
  return std::uint64_t{end[-4]} | std::uint64_t{end[-3]} << 8 | std::uint64_t{end[-2]} << 16 |
         std::uint64_t{end[-1]} << 24;
}

enum class Member { DONE, TOO_SMALL, FAULT };

// Inflates the member at the start of `input` into `capacity` bytes at the end of `out`; on
// DONE, `used` is the compressed bytes it took.
Member inflate_member(libdeflate_decompressor* inflater, std::string_view input,
                      std::uint64_t capacity, MemoryFile& out, std::size_t& used) {
  Member outcome = Member::FAULT;
  out.fill_end(static_cast<std::size_t>(capacity), [&](char* data, std::size_t room) {
    std::size_t written = 0;
    const libdeflate_result result = libdeflate_gzip_decompress_ex(
        inflater, input.data(), input.size(), data, room, &used, &written);
    outcome = result == LIBDEFLATE_SUCCESS                ? Member::DONE
              : result == LIBDEFLATE_INSUFFICIENT_SPACE ? Member::TOO_SMALL
                                                        : Member::FAULT;
    return outcome == Member::DONE ? written : 0;
  });
  return outcome;
}

}  // namespace

bool inflate_gzip_whole(std::string_view compressed, MemoryFile& out) {
  const Inflater inflater(libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
  if (!inflater) throw std::bad_alloc();
  while (!compressed.empty()) {
    // The last member's size is exact for the one member of most files (under 4 GiB of text);
    // another member's is a guess, doubled until the text fits.
    const std::uint64_t most = compressed.size() * kMaxRatio + kLeastGuess;
    std::uint64_t capacity = last_member_size(compressed);
    std::size_t used = 0;
    for (Member member = Member::TOO_SMALL; member != Member::DONE;) {
      member = inflate_member(inflater.get(), compressed, capacity, out, used);
      if (member == Member::FAULT) return false;
      if (member == Member::TOO_SMALL) {
        if (capacity >= most) return false;
        capacity = std::min(most, std::max({capacity * 2, compressed.size() * 4, kLeastGuess}));
      }
    }
    compressed.remove_prefix(used);
  }
  return true;
}

}  // namespace pelto
