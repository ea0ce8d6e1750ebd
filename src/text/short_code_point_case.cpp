// The tables hold, for each code point from U+0080 to U+FFFF, the UTF-8 of its full case
// mapping in ICU's root locale (the one Python's str methods follow), or a mark that the text
// must go to ICU whole. They are read from ICU a page of 1024 code points at a time, the first
// time a text holds one of the page's code points, so a column of Latin names reads two pages.
#include "text/short_code_point_case.h"

#include <unicode/ucasemap.h>
#include <unicode/utf8.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

#include "clean/byte_words.h"
#include "core/cpu_features.h"
#include "text/ascii_text.h"
#include "text/icu_output.h"

namespace pelto {

// The tables' parts, named for the table class that the writer of the header points to.
namespace case_tables {

constexpr char32_t kLast = 0xFFFF;
constexpr std::size_t kPageBits = 10;
constexpr std::size_t kPages = (kLast + 1) >> kPageBits;
constexpr std::uint8_t kToIcu = 0xFF;
constexpr char32_t kCapitalSigma = 0x3A3;  // final or not, by what follows it

struct Mapping {
  std::uint8_t length = kToIcu;
  char bytes[7] = {};
};

using Page = std::array<Mapping, std::size_t{1} << kPageBits>;

struct CaseMapClose {
  void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

}  // namespace case_tables

using namespace case_tables;

class CodePointCaseTable {
 public:
  // The two-byte code points (Latin, Greek, Cyrillic...), the most looked up, are read at
  // once into one flat table.
  explicit CodePointCaseTable(TextCase text_case) : case_(text_case) {
    for (char32_t c = 0x80; c < two_bytes_.size(); ++c) two_bytes_[c] = at(c);
  }

  const Mapping& two_byte(char32_t c) const { return two_bytes_[c]; }

  const Mapping& at(char32_t c) {
    const std::size_t page = c >> kPageBits;
    const Page* mappings = published_[page].load(std::memory_order_acquire);
    if (mappings == nullptr) [[unlikely]]
      mappings = read_once(page);
    return (*mappings)[c & ((1u << kPageBits) - 1)];
  }

 private:
  std::unique_ptr<Page> read_page(std::size_t page) const {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UCaseMap, CaseMapClose> map(
        ucasemap_open("", U_FOLD_CASE_DEFAULT, &status));
    throw_if_icu_failed(status, "case mapping");
    const auto call = case_ == TextCase::LOWER   ? ucasemap_utf8ToLower
                      : case_ == TextCase::UPPER ? ucasemap_utf8ToUpper
                                                 : ucasemap_utf8FoldCase;
    auto mappings = std::make_unique<Page>();
    for (std::size_t i = 0; i < mappings->size(); ++i) {
      const auto c = static_cast<char32_t>((page << kPageBits) + i);
      const bool surrogate = c >= 0xD800 && c <= 0xDFFF;  // never in valid UTF-8
      if (c < 0x80 || surrogate || (case_ == TextCase::LOWER && c == kCapitalSigma)) continue;
      char source[3];
      int32_t length = 0;
      U8_APPEND_UNSAFE(source, length, static_cast<UChar32>(c));
      Mapping& mapping = (*mappings)[i];
      status = U_ZERO_ERROR;
      const int32_t written =
          call(map.get(), mapping.bytes, sizeof mapping.bytes, source, length, &status);
      if (U_SUCCESS(status) && written <= static_cast<int32_t>(sizeof mapping.bytes)) {
        mapping.length = static_cast<std::uint8_t>(written);
      }
    }
    return mappings;
  }

  // One reader at a time; a page once published is never written again. Out of line, so the
  // loops that look code points up keep their state in registers.
  [[gnu::noinline, gnu::cold]] const Page* read_once(std::size_t page) {
    const std::lock_guard<std::mutex> lock(reading_);
    if (pages_[page] == nullptr) {
      pages_[page] = read_page(page);
      published_[page].store(pages_[page].get(), std::memory_order_release);
    }
    return pages_[page].get();
  }

  TextCase case_;
  std::array<Mapping, 0x800> two_bytes_;
  std::mutex reading_;
  std::array<std::unique_ptr<Page>, kPages> pages_;
  std::array<std::atomic<const Page*>, kPages> published_{};
};

namespace {

CodePointCaseTable& table_for(TextCase text_case) {
  static CodePointCaseTable lower(TextCase::LOWER);
  static CodePointCaseTable upper(TextCase::UPPER);
  static CodePointCaseTable fold(TextCase::FOLD);
  return text_case == TextCase::UPPER ? upper : text_case == TextCase::FOLD ? fold : lower;
}

// Writes the case of `text` to `to`, which has room for 4 * text.size() bytes (a code point
// of two or three bytes maps to at most seven, and an ASCII run of eight bytes is written as
// one word), and returns the end; null for a text ICU must take.
char* write_case(CodePointCaseTable& table, unsigned char first_letter, std::string_view text,
                 char* to) {
  using namespace byte_words;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    if (i + 8 <= text.size()) {
      // The ASCII bytes before the next code point, up to eight, in one word; bytes stored
      // past them are overwritten by what follows.
      const std::uint64_t word = load(text.data() + i, 8);
      const std::uint64_t high = word & kHighs;
      const std::size_t run = high == 0 ? 8 : first_marked(high);
      if (run > 0) {
        store(to, ascii_case_word(word, first_letter));
        to += run;
        i += run;
        continue;
      }
    }
    const unsigned char byte = bytes[i];
    if (byte < 0x80) {
      const bool letter = byte >= first_letter && byte < first_letter + 26;
      *to++ = static_cast<char>(letter ? byte ^ 0x20 : byte);
      ++i;
      continue;
    }
    if (byte >= 0xF0) return nullptr;  // four bytes
    const bool two = byte < 0xE0;
    const char32_t c = two ? (char32_t{byte} & 0x1F) << 6 | (char32_t{bytes[i + 1]} & 0x3F)
                           : (char32_t{byte} & 0x0F) << 12 | (char32_t{bytes[i + 1]} & 0x3F) << 6 |
                                 (char32_t{bytes[i + 2]} & 0x3F);
    const Mapping& mapping = two ? table.two_byte(c) : table.at(c);
    if (mapping.length == kToIcu) return nullptr;
    std::memcpy(to, mapping.bytes, sizeof mapping.bytes);  // the room holds all seven
    to += mapping.length;
    i += two ? 2 : 3;
  }
  return to;
}

unsigned char first_letter_of(TextCase text_case) {
  return text_case == TextCase::UPPER ? 'a' : 'A';
}

// Texts up to this long are written on the stack and appended at their size: a string
// built for each cell then gets one allocation of the size it needs.
constexpr std::size_t kStackText = 64;

char32_t two_byte_code_point(const unsigned char* bytes) {
  return (char32_t{bytes[0]} & 0x1F) << 6 | (char32_t{bytes[1]} & 0x3F);
}
char32_t three_byte_code_point(const unsigned char* bytes) {
  return (char32_t{bytes[0]} & 0x0F) << 12 | (char32_t{bytes[1]} & 0x3F) << 6 |
         (char32_t{bytes[2]} & 0x3F);
}

ShortTextCase written_case(CodePointCaseTable& table, unsigned char first_letter,
                           std::string_view text, char* to) {
  char* end = write_case(table, first_letter, text, to);
  const bool changed =
      end != nullptr && std::string_view(to, static_cast<std::size_t>(end - to)) != text;
  return {end, changed};
}

#if defined(__x86_64__)
// The ASCII letters change in the register; each code point past ASCII is looked up and its
// case, of the same length, stored over its bytes in order (a store of four bytes, whose
// tail the next code point or the ASCII bytes, stored last, overwrite). A case of another
// length shifts what follows: that text takes the byte loop.
__attribute__((target("avx512f,avx512bw,bmi,bmi2"))) ShortTextCase write_avx512_case(
    CodePointCaseTable& table, unsigned char first_letter, std::string_view text, char* to) {
  const __mmask64 in_text = _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(text.size()));
  const __m512i bytes = _mm512_maskz_loadu_epi8(in_text, text.data());
  const __mmask64 letters = _mm512_cmplt_epu8_mask(
      _mm512_sub_epi8(bytes, _mm512_set1_epi8(static_cast<char>(first_letter))),
      _mm512_set1_epi8(26));
  const __m512i converted =
      _mm512_xor_si512(bytes, _mm512_maskz_mov_epi8(letters, _mm512_set1_epi8(0x20)));
  const __mmask64 ascii = in_text & ~_mm512_movepi8_mask(bytes);
  __mmask64 leads = _mm512_cmpge_epu8_mask(bytes, _mm512_set1_epi8(static_cast<char>(0xC0)));
  const auto* source = reinterpret_cast<const unsigned char*>(text.data());
  std::uint32_t differs = letters != 0;
  bool same_lengths = true;
  while (leads != 0) {
    const auto at = static_cast<std::size_t>(_tzcnt_u64(leads));
    leads = _blsr_u64(leads);
    const unsigned char lead = source[at];
    if (lead >= 0xF0) return {nullptr, false};  // four bytes
    const bool two = lead < 0xE0;
    const Mapping& mapping = two ? table.two_byte(two_byte_code_point(source + at))
                                 : table.at(three_byte_code_point(source + at));
    if (mapping.length == kToIcu) return {nullptr, false};
    same_lengths = same_lengths && mapping.length == (two ? 2 : 3);
    const std::uint32_t from = two ? source[at] | source[at + 1] << 8
                                   : source[at] | source[at + 1] << 8 | source[at + 2] << 16;
    std::uint32_t into;
    std::memcpy(&into, mapping.bytes, 4);
    differs |= (from ^ into) & (two ? 0xFFFFu : 0xFFFFFFu);
    std::memcpy(to + at, &into, 4);  // a case of two or three bytes, else all is written again
  }
  if (!same_lengths) [[unlikely]]
    return written_case(table, first_letter, text, to);
  _mm512_mask_storeu_epi8(to, ascii, converted);
  return {to + text.size(), differs != 0};
}
#endif

}  // namespace

bool ShortTextCaseWriter::has_avx512() {
#if defined(__x86_64__)
  return cpu_has_avx512_bytes();
#else
  return false;
#endif
}

ShortTextCaseWriter::ShortTextCaseWriter(TextCase text_case, Version version)
    : table_(&table_for(text_case)),
      first_letter_(first_letter_of(text_case)),
      write_(written_case) {
#if defined(__x86_64__)
  if (version == Version::AVX512 || (version == Version::CHOSEN && has_avx512())) {
    write_ = write_avx512_case;
  }
#else
  (void)version;
#endif
}

char* write_short_code_point_case(TextCase text_case, std::string_view text, char* to) {
  return write_case(table_for(text_case), first_letter_of(text_case), text, to);
}

bool append_short_code_point_case(TextCase text_case, std::string_view text, std::string& out) {
  CodePointCaseTable& table = table_for(text_case);
  const unsigned char first_letter = first_letter_of(text_case);
  if (text.size() <= kStackText) {
    char buffer[4 * kStackText];
    const char* end = write_case(table, first_letter, text, buffer);
    if (end == nullptr) return false;
    out.append(buffer, static_cast<std::size_t>(end - buffer));
    return true;
  }
  const std::size_t start = out.size();
  out.resize(start + 4 * text.size());
  const char* end = write_case(table, first_letter, text, out.data() + start);
  out.resize(end == nullptr ? start : static_cast<std::size_t>(end - out.data()));
  return end != nullptr;
}

}  // namespace pelto
