// Decoders with an ASCII fast path: sixteen input bytes are tested at once and copied as they
// are when none is above 0x7F, which is most of any real file. Measured against iconv in
// bench/text_decoding_bench.cpp.
#include "io/text_decoding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "io/byte_order_mark.h"
#include "io/input_error.h"
#include "io/utf8_text.h"

#ifdef __SSE2__
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

namespace pelto {

namespace {

std::string normalized(std::string_view name) {
  std::string key;
  for (const char c : name) {
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    key.push_back(lower == '_' ? '-' : lower);
  }
  return key;
}

// Code points of cp1252's bytes 0x80 to 0x9F. The five bytes the code page leaves undefined
// map to the control character of the same value, as browsers decode them.
constexpr std::array<std::uint16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Writes a code point below 0x10000 as UTF-8.
inline char* put_bmp(std::uint32_t code, char* out) {
  if (code < 0x80) {
    *out++ = static_cast<char>(code);
  } else if (code < 0x800) {
    *out++ = static_cast<char>(0xC0 | (code >> 6));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out++ = static_cast<char>(0xE0 | (code >> 12));
    *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

inline char* put_supplementary(std::uint32_t code, char* out) {
  *out++ = static_cast<char>(0xF0 | (code >> 18));
  *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
  *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  *out++ = static_cast<char>(0x80 | (code & 0x3F));
  return out;
}

// The UTF-8 form of every byte of a one-byte-per-character encoding, written as one
// four-byte store: `length` says how many of the bytes count.
struct Utf8Form {
  std::array<char, 4> bytes;
  std::uint32_t length;
};
using ByteTable = std::array<Utf8Form, 256>;

template <class CodeOf>
ByteTable byte_table(CodeOf code_of) {
  ByteTable table{};
  for (unsigned b = 0; b < 256; ++b) {
    Utf8Form& form = table[b];
    char* const end = put_bmp(code_of(static_cast<unsigned char>(b)), form.bytes.data());
    form.length = static_cast<std::uint32_t>(end - form.bytes.data());
  }
  return table;
}

const ByteTable& latin1_table() {
  static const ByteTable table = byte_table([](unsigned char b) { return std::uint32_t{b}; });
  return table;
}

const ByteTable& cp1252_table() {
  static const ByteTable table = byte_table([](unsigned char b) {
    return b >= 0x80 && b < 0xA0 ? std::uint32_t{kCp1252High[b - 0x80]} : std::uint32_t{b};
  });
  return table;
}

#ifdef __SSE2__
// Characters below U+0800 (the Latin, Greek, Cyrillic, Hebrew and Arabic letters) written
// eight at a time with SSSE3's byte shuffle: each unit becomes its one- or two-byte UTF-8 form
// in a 16-bit lane, and a shuffle chosen by which lanes take two bytes packs them together.
// The input moves on by a fixed step whatever the text holds, so no branch depends on where
// the accented letters are (the one-at-a-time path leaves its loop at each of them).
struct Utf8Shuffle {
  std::array<std::array<char, 16>, 256> order;  // byte positions to keep, in output order
  std::array<std::uint8_t, 256> length;
};

const Utf8Shuffle& utf8_shuffle() {
  static const Utf8Shuffle table = [] {
    Utf8Shuffle built{};
    for (unsigned lanes = 0; lanes < 256; ++lanes) {
      std::array<char, 16>& order = built.order[lanes];
      order.fill(static_cast<char>(0x80));  // a shuffle writes zero there
      unsigned at = 0;
      for (unsigned lane = 0; lane < 8; ++lane) {
        order[at++] = static_cast<char>(2 * lane);
        if ((lanes >> lane) & 1) order[at++] = static_cast<char>(2 * lane + 1);
      }
      built.length[lanes] = static_cast<std::uint8_t>(at);
    }
    return built;
  }();
  return table;
}

bool has_byte_shuffle() {
  static const bool supported = __builtin_cpu_supports("ssse3");
  return supported;
}

// Eight units, each below 0x800, as UTF-8 at `o` (sixteen bytes stored); returns the new end.
__attribute__((target("ssse3"))) inline char* put_narrow_units(__m128i units, char* o,
                                                               const Utf8Shuffle& shuffle) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(0xFF80)), zero);
  // Lead byte in the low half of the lane, continuation byte in the high half.
  const __m128i lead = _mm_or_si128(_mm_srli_epi16(units, 6), _mm_set1_epi16(0xC0));
  const __m128i continuation = _mm_slli_epi16(
      _mm_or_si128(_mm_and_si128(units, _mm_set1_epi16(0x3F)), _mm_set1_epi16(0x80)), 8);
  const __m128i forms = _mm_or_si128(_mm_and_si128(ascii, units),
                                     _mm_andnot_si128(ascii, _mm_or_si128(lead, continuation)));
  const unsigned two_byte_lanes =
      ~static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(ascii, ascii))) & 0xFF;
  const __m128i order =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(shuffle.order[two_byte_lanes].data()));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_shuffle_epi8(forms, order));
  return o + shuffle.length[two_byte_lanes];
}

struct BlockProgress {
  const unsigned char* in;
  char* out;
};

// UTF-16 blocks of eight units while every unit is below 0x800; stops before the first block
// that holds another unit (a surrogate among them) and before fewer than sixteen bytes.
__attribute__((target("ssse3"))) BlockProgress narrow_utf16_blocks(const unsigned char* p,
                                                                   const unsigned char* end,
                                                                   char* o, bool big_endian) {
  const Utf8Shuffle& shuffle = utf8_shuffle();
  const __m128i zero = _mm_setzero_si128();
  const __m128i wide_bits = _mm_set1_epi16(static_cast<short>(0xF800));
  while (end - p >= 16) {
    __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (big_endian) units = _mm_or_si128(_mm_slli_epi16(units, 8), _mm_srli_epi16(units, 8));
    const __m128i narrow = _mm_cmpeq_epi16(_mm_and_si128(units, wide_bits), zero);
    if (_mm_movemask_epi8(narrow) != 0xFFFF) break;
    o = put_narrow_units(units, o, shuffle);
    p += 16;
  }
  return {p, o};
}

// Bytes of a one-byte encoding, sixteen at a time, for Latin-1 (whose bytes are their code
// points) and for cp1252 while a block holds none of the bytes 0x80 to 0x9F, the only ones it
// maps elsewhere. Stops before such a block and before fewer than sixteen bytes.
__attribute__((target("ssse3"))) BlockProgress latin1_blocks(const unsigned char* p,
                                                             const unsigned char* end, char* o,
                                                             bool stop_at_c1_bytes) {
  const Utf8Shuffle& shuffle = utf8_shuffle();
  const __m128i zero = _mm_setzero_si128();
  const __m128i top_bits = _mm_set1_epi8(static_cast<char>(0xE0));
  const __m128i c1 = _mm_set1_epi8(static_cast<char>(0x80));
  while (end - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (stop_at_c1_bytes && _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(bytes, top_bits), c1)))
      break;
    o = put_narrow_units(_mm_unpacklo_epi8(bytes, zero), o, shuffle);
    o = put_narrow_units(_mm_unpackhi_epi8(bytes, zero), o, shuffle);
    p += 16;
  }
  return {p, o};
}
#endif

// One byte-per-character input. Sixteen bytes are stored at once and the output moves on by
// their ASCII prefix; the first other byte then goes out through the table, written whether or
// not the block had one and counted only if it had. Accented letters come every few dozen bytes
// in real text, so whether a block holds one is a coin toss that a branch would mispredict. The
// output has room for the stores: max_output allows three bytes per input byte.
std::size_t decode_single_bytes(std::string_view piece, char* const out, const ByteTable& table,
                                bool latin1) {
  const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
  const auto* const end = p + piece.size();
  char* o = out;
#ifdef __SSE2__
  const bool shuffle = has_byte_shuffle();
  while (end - p > 16) {  // a byte beyond the block is there to look up
    if (shuffle) {
      const BlockProgress done = latin1_blocks(p, end, o, !latin1);
      p = done.in;
      o = done.out;
      if (end - p <= 16) break;
    }
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), bytes);
    const unsigned high_bytes = static_cast<unsigned>(_mm_movemask_epi8(bytes));
    const unsigned ascii = static_cast<unsigned>(__builtin_ctz(high_bytes | 0x10000));
    p += ascii;
    o += ascii;
    const Utf8Form& form = table[*p];
    std::memcpy(o, form.bytes.data(), 4);
    const unsigned hit = ascii < 16 ? 1 : 0;
    o += form.length * hit;
    p += hit;
  }
#endif
  for (; p < end; ++p) {
    const Utf8Form& form = table[*p];
    std::memcpy(o, form.bytes.data(), 4);
    o += form.length;
  }
  return static_cast<std::size_t>(o - out);
}

Utf16Error utf16_error(const char* what, std::uint64_t offset, std::size_t written = 0) {
  return Utf16Error(
      std::string("Invalid UTF-16 input: ") + what + " at byte " + std::to_string(offset), written);
}

// U+FFFD, what a unit that is no character becomes.
char* put_replacement(char* out) {
  return put_bmp(0xFFFD, out);
}

}  // namespace

TextEncoding encoding_named(std::string_view name) {
  const std::string key = normalized(name);
  // ASCII is UTF-8 to a reader that keeps bytes as they are.
  if (key == "utf-8" || key == "utf8" || key == "ascii" || key == "us-ascii")
    return TextEncoding::UTF8;
  if (key == "latin-1" || key == "latin1" || key == "iso-8859-1") return TextEncoding::LATIN1;
  if (key == "cp1252" || key == "windows-1252") return TextEncoding::CP1252;
  if (key == "utf-16" || key == "utf16") return TextEncoding::UTF16;
  if (key == "utf-16-le" || key == "utf-16le") return TextEncoding::UTF16LE;
  if (key == "utf-16-be" || key == "utf-16be") return TextEncoding::UTF16BE;
  throw std::invalid_argument("Unknown encoding: " + std::string(name) +
                              " (supported: " + kSupportedEncodings + ")");
}

const char* encoding_name(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::UTF8:
      return "utf-8";
    case TextEncoding::LATIN1:
      return "latin-1";
    case TextEncoding::CP1252:
      return "cp1252";
    case TextEncoding::UTF16:
      return "utf-16";
    case TextEncoding::UTF16LE:
      return "utf-16-le";
    case TextEncoding::UTF16BE:
      return "utf-16-be";
  }
  return "utf-8";
}

TextEncoding settled_encoding(std::string_view head, const EncodingChoice& choice) {
  struct Mark {
    std::string_view bytes;
    TextEncoding settled;
    const char* shown;
  };
  static constexpr std::array<Mark, 3> kMarks = {
      Mark{kByteOrderMark, TextEncoding::UTF8, "UTF-8"},
      Mark{"\xFF\xFE", TextEncoding::UTF16LE, "UTF-16 LE"},
      Mark{"\xFE\xFF", TextEncoding::UTF16BE, "UTF-16 BE"}};
  for (const Mark& mark : kMarks) {
    if (!head.starts_with(mark.bytes)) continue;
    // "utf-16" takes its byte order from the mark.
    const bool either_order =
        choice.encoding == TextEncoding::UTF16 && mark.settled != TextEncoding::UTF8;
    const bool agrees = !choice.given || choice.encoding == mark.settled || either_order;
    if (!agrees)
      throw InputError(1, std::string("the file starts with a ") + mark.shown +
                              " byte-order mark, but encoding=\"" + encoding_name(choice.encoding) +
                              "\" was given (leave encoding out to follow the mark)");
    return mark.settled;
  }
  if (choice.given) return choice.encoding;
  if (choice.automatic && !valid_utf8_head(head.substr(0, kEncodingHeadBytes)))
    return TextEncoding::CP1252;
  return TextEncoding::UTF8;
}

std::size_t TextDecoder::decode(std::string_view piece, char* out) {
  std::size_t written = 0;
  switch (encoding_) {
    case TextEncoding::UTF8:
      std::memcpy(out, piece.data(), piece.size());
      written = piece.size();
      break;
    case TextEncoding::LATIN1:
      written = decode_single_bytes(piece, out, latin1_table(), true);
      break;
    case TextEncoding::CP1252:
      written = decode_single_bytes(piece, out, cp1252_table(), false);
      break;
    default:
      written = decode_utf16(piece, out);
      break;
  }
  offset_ += piece.size();
  return written;
}

std::size_t TextDecoder::decode_utf16(std::string_view piece, char* const out) {
  const auto* const begin = reinterpret_cast<const unsigned char*>(piece.data());
  const auto* p = begin;
  const auto* const end = p + piece.size();
  std::uint64_t at = offset_;  // input offset of the unit's first byte: offset_ + (p - begin)
  char* o = out;
  std::array<unsigned char, 2> pair{};

  const auto put_unit = [&](unsigned char first, unsigned char second, std::uint64_t unit_at) {
    if (!order_known_) {
      order_known_ = true;
      const bool little_mark = first == 0xFF && second == 0xFE;
      const bool big_mark = first == 0xFE && second == 0xFF;
      if (encoding_ == TextEncoding::UTF16) {
        if (!little_mark && !big_mark) throw utf16_error("no byte-order mark", unit_at);
        big_endian_ = big_mark;
        return;
      }
      big_endian_ = encoding_ == TextEncoding::UTF16BE;
      if (big_endian_ ? big_mark : little_mark) return;  // a leading mark is no text
    }
    const std::uint32_t unit =
        big_endian_ ? (std::uint32_t{first} << 8 | second) : (std::uint32_t{second} << 8 | first);
    const auto written = [&] { return static_cast<std::size_t>(o - out); };
    if (high_surrogate_ != 0) {
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        o = put_supplementary(0x10000 + ((high_surrogate_ - 0xD800) << 10) + (unit - 0xDC00), o);
        high_surrogate_ = 0;
        return;
      }
      if (!replace_invalid_) throw utf16_error("lone surrogate", high_offset_, written());
      o = put_replacement(o);  // the unit after it is read on its own
      high_surrogate_ = 0;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      high_surrogate_ = unit;
      high_offset_ = unit_at;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      if (!replace_invalid_) throw utf16_error("lone surrogate", unit_at, written());
      o = put_replacement(o);
    } else {
      o = put_bmp(unit, o);
    }
  };

  if (carried_byte_ >= 0 && p < end) {
    pair = {static_cast<unsigned char>(carried_byte_), *p++};
    carried_byte_ = -1;
    put_unit(pair[0], pair[1], at - 1);
    ++at;
  }
#ifdef __SSE2__
  const bool shuffle = has_byte_shuffle();
#endif
  while (end - p >= 2) {
#ifdef __SSE2__
    // Eight ASCII units at once: each is below 0x80, so packing keeps exactly its low byte.
    if (order_known_ && high_surrogate_ == 0) {
      const __m128i zero = _mm_setzero_si128();
      const __m128i high_bits = _mm_set1_epi16(static_cast<short>(0xFF80));
      if (shuffle) {
        const BlockProgress done = narrow_utf16_blocks(p, end, o, big_endian_);
        p = done.in;
        o = done.out;
        at = offset_ + static_cast<std::uint64_t>(p - begin);
      }
      // The packed block is stored whole; the output moves on by its ASCII prefix only.
      while (end - p >= 16) {
        __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (big_endian_) units = _mm_or_si128(_mm_slli_epi16(units, 8), _mm_srli_epi16(units, 8));
        const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(units, high_bits), zero);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(units, units));
        const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(ascii)) & 0xFFFF;
        const unsigned prefix_bytes = other == 0 ? 16 : static_cast<unsigned>(__builtin_ctz(other));
        p += prefix_bytes;
        at += prefix_bytes;
        o += prefix_bytes / 2;
        if (other != 0) break;  // the unit at p goes through put_unit
      }
      if (end - p < 2) break;
      // Most other units are whole characters of the Basic Multilingual Plane.
      const std::uint32_t unit =
          big_endian_ ? (std::uint32_t{p[0]} << 8 | p[1]) : (std::uint32_t{p[1]} << 8 | p[0]);
      if (unit < 0xD800 || unit > 0xDFFF) {
        o = put_bmp(unit, o);
        p += 2;
        at += 2;
        continue;
      }
    }
#endif
    put_unit(p[0], p[1], at);
    p += 2;
    at += 2;
  }
  if (p < end) carried_byte_ = *p;
  return static_cast<std::size_t>(o - out);
}

std::size_t TextDecoder::finish(char* const out) {
  char* o = out;
  if (high_surrogate_ != 0) {
    if (!replace_invalid_) throw utf16_error("lone surrogate", high_offset_);
    o = put_replacement(o);
    high_surrogate_ = 0;
  }
  if (carried_byte_ >= 0) {
    if (!replace_invalid_) {
      throw utf16_error("odd byte count, a character cut short", offset_ - 1,
                        static_cast<std::size_t>(o - out));
    }
    o = put_replacement(o);
    carried_byte_ = -1;
  }
  return static_cast<std::size_t>(o - out);
}

}  // namespace pelto
