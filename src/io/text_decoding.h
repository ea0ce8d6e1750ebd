// Text of a named encoding turned into UTF-8, piece by piece, for readers that split records in
// UTF-8 only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pelto {

enum class TextEncoding { UTF8, LATIN1, CP1252, UTF16, UTF16LE, UTF16BE };

// The names users may give, as an error shows them.
inline constexpr const char* kSupportedEncodings =
    "utf-8, latin-1 (iso-8859-1), cp1252 (windows-1252), utf-16, utf-16-le, utf-16-be";

// The encoding of a name; case and '_' for '-' do not matter. Throws std::invalid_argument
// "Unknown encoding: <name> (supported: ...)" for any other name.
TextEncoding encoding_named(std::string_view name);

// The name an encoding is reported by (what encoding="auto" chose).
const char* encoding_name(TextEncoding encoding);

// How the encoding of an input is found: a byte-order mark decides whatever the rest says, unless
// it contradicts an encoding the user gave; then the given encoding; else, when `automatic`,
// UTF-8 if the head is valid UTF-8 and cp1252 if not; else UTF-8.
struct EncodingChoice {
  TextEncoding encoding = TextEncoding::UTF8;
  bool given = false;
  bool automatic = false;
};

// The head of an input this long decides encoding="auto".
inline constexpr std::size_t kEncodingHeadBytes = std::size_t{64} << 10;

// The encoding of the input that starts with `head`. A mark settles UTF-16 to its byte order.
// Throws InputError when a mark contradicts the given encoding.
TextEncoding settled_encoding(std::string_view head, const EncodingChoice& choice);

// Whether input in `encoding` must be decoded before it is read as UTF-8.
inline bool needs_decoding(TextEncoding encoding) {
  return encoding != TextEncoding::UTF8;
}

// Turns consecutive pieces of one input into UTF-8. A piece may end inside a character: the
// rest of it is kept for the next piece. UTF-16 without an order of its own ("utf-16") takes
// it from a byte-order mark, which must be there; the explicit orders drop a leading mark.
// A fault of UTF-16 input, found after `written` bytes of the piece's output.
class Utf16Error : public std::runtime_error {
 public:
  Utf16Error(const std::string& what, std::size_t written)
      : std::runtime_error(what), written(written) {}
  std::size_t written;
};

class TextDecoder {
 public:
  // With `replace_invalid`, each unit of UTF-16 that is no character (a lone surrogate, a byte
  // left over at the end) becomes U+FFFD, as Python's "replace" error handler does.
  explicit TextDecoder(TextEncoding encoding, bool replace_invalid = false)
      : encoding_(encoding), replace_invalid_(replace_invalid) {}

  // The most bytes decode() writes for a piece of `size` bytes.
  static std::size_t max_output(std::size_t size) { return 3 * size + 4; }

  // Decodes `piece` into `out` (room for max_output(piece.size()) bytes); returns the bytes
  // written. Throws Utf16Error naming the input's byte offset for a lone surrogate or a
  // UTF-16 input without its byte-order mark.
  std::size_t decode(std::string_view piece, char* out);

  // After the last piece: writes what is left to `out` (room for max_output(0) bytes) and
  // returns its size. Throws Utf16Error for a character left half written (an odd UTF-16 byte
  // count, a high surrogate at the end) unless it is replaced.
  std::size_t finish(char* out);

 private:
  std::size_t decode_utf16(std::string_view piece, char* out);

  TextEncoding encoding_;
  bool replace_invalid_;
  std::uint64_t offset_ = 0;  // input bytes seen before the current piece
  bool big_endian_ = false;
  bool order_known_ = false;          // the byte-order mark was looked at
  int carried_byte_ = -1;             // first byte of a unit split between pieces
  std::uint32_t high_surrogate_ = 0;  // waiting for its low half
  std::uint64_t high_offset_ = 0;     // where that high half started
};

}  // namespace pelto
