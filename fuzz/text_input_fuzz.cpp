// Input rewriting on arbitrary bytes: decoding in pieces agrees with decoding at once, its
// output is valid UTF-8, and the lines left out leave ordered ranges inside the text.
//
// Input: four option bytes, then the file's bytes.
//   0  the encoding (modulo the six)
//   1  the piece size of the second decode, from 1
//   2  skip_rows (low two bits)
//   3  the comment byte, 0 for none
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "csv/read/line_filter.h"
#include "fuzz_support.h"
#include "io/text_decoding.h"

namespace {

using namespace pelto;
using fuzz::check;

struct Decoded {
  std::string text;
  std::string error;
};

Decoded decoded(TextEncoding encoding, std::string_view input, std::size_t piece) {
  Decoded result;
  TextDecoder decoder(encoding);
  std::vector<char> out(TextDecoder::max_output(piece));
  try {
    for (std::size_t at = 0; at < input.size(); at += piece) {
      const std::string_view part = input.substr(at, piece);
      result.text.append(out.data(), decoder.decode(part, out.data()));
    }
    result.text.append(out.data(), decoder.finish(out.data()));
  } catch (const std::runtime_error& error) {
    result.error = error.what();
  }
  return result;
}

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates.
bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t length = b < 0x80         ? 1
                         : (b >> 5) == 6  ? 2
                         : (b >> 4) == 14 ? 3
                         : (b >> 3) == 30 ? 4
                                          : 0;
    if (length == 0 || i + length > text.size()) return false;
    std::uint32_t code = length == 1 ? b : b & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c >> 6) != 2) return false;
      code = code << 6 | (c & 0x3F);
    }
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const auto encoding = static_cast<TextEncoding>(data[0] % 6);
  const std::size_t piece = data[1] + 1u;
  const std::string_view input(reinterpret_cast<const char*>(data) + 4, size - 4);

  const Decoded whole = decoded(encoding, input, input.size() + 1);
  const Decoded pieces = decoded(encoding, input, piece);
  check(whole.error == pieces.error, "decoding in pieces fails otherwise");
  if (!whole.error.empty()) return 0;  // the text decoded before an error is never used
  check(whole.text == pieces.text, "decoding in pieces differs");
  if (encoding != TextEncoding::UTF8) check(valid_utf8(whole.text), "decoded text is not UTF-8");

  const std::uint64_t skip_rows = data[2] & 3;
  const std::optional<char> comment =
      data[3] == 0 ? std::nullopt : std::optional<char>(static_cast<char>(data[3]));
  std::size_t previous_end = 0;
  // Both quote rules of the package's reader.
  const SpecialBytes records(
      ',', size > 4 && (data[4] & 1) ? Dialect::FIELD_START : Dialect::QUOTES_ANYWHERE);
  for (const ByteRange& range : kept_ranges(whole.text, skip_rows, comment, records)) {
    check(range.begin < range.end && range.end <= whole.text.size(), "range out of bounds");
    check(range.begin >= previous_end, "ranges out of order");
    previous_end = range.end;
  }
  return 0;
}
