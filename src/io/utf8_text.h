// UTF-8 checked while it is read: the first invalid sequence of a text cut into pieces, and the
// repair that puts U+FFFD for each maximal invalid subpart, as Python's "replace" does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pelto {

// Thrown for the first invalid sequence; `offset` counts the input's bytes before it.
class InvalidUtf8 : public std::runtime_error {
 public:
  InvalidUtf8(std::uint64_t offset, unsigned char byte)
      : std::runtime_error("invalid UTF-8"), offset(offset), byte(byte) {}
  std::uint64_t offset;
  unsigned char byte;
};

// Whether `text` is valid UTF-8, a sequence cut short by its end included (a head read from a
// longer input).
bool valid_utf8_head(std::string_view text);

// Offset of the first invalid sequence in `text`, or text.size() when there is none; a sequence
// cut short by the end is invalid.
std::size_t first_invalid_utf8(std::string_view text);

// Consecutive pieces of one input; a sequence split between pieces is carried to the next.
class Utf8Pieces {
 public:
  // The most bytes repair() writes for a piece of `size` bytes.
  static std::size_t max_output(std::size_t size) { return 3 * (size + kMaxCarried); }

  // Throws InvalidUtf8 at the first invalid sequence.
  void check(std::string_view piece);
  // Copies `piece` to `out` with each maximal invalid subpart as U+FFFD; returns bytes written.
  std::size_t repair(std::string_view piece, char* out);
  // After the last piece: a sequence left cut short is invalid (check throws; repair writes one
  // U+FFFD to `out` and returns its size).
  void finish_check() const;
  std::size_t finish_repair(char* out);

 private:
  static constexpr std::size_t kMaxCarried = 3;
  enum class Joined { WAITING, VALID, INVALID };
  // Completes the carried sequence from the front of `piece`, which loses the bytes taken:
  // VALID puts the whole sequence in `sequence`; WAITING when the piece ended first.
  Joined join_carried(std::string_view& piece, std::string& sequence);

  std::uint64_t offset_ = 0;  // input bytes before the current piece
  std::string carried_;       // a sequence cut by the end of the last piece
};

}  // namespace pelto
