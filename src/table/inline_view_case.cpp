// Inline views through the ASCII case change: two words a view, or four views a register.
#include "table/inline_view_case.h"

#include "core/cpu_features.h"
#include "text/ascii_text.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pelto {

ViewCaseBatch convert_inline_views_portable(const TextView* views, std::size_t count,
                                            unsigned char first_letter, TextView* out) {
  // Gathers every changed bit, so whether anything changed is tested once at the end, not per
  // view.
  std::uint64_t differs = 0;
  std::size_t i = 0;
  for (; i < count; ++i) {
    const TextView& view = views[i];
    // Tested before the body is read, as only an inline view holds its text in those twelve bytes.
    if (view.length < 0 || !view.is_inline()) break;
    const TwelveBytes words = load_twelve(view.body.data());
    // One test of both words covers all twelve bytes, including any past the text's length.
    if (((words.low | words.high) & byte_words::kHighs) != 0) break;
    const TwelveBytes result = {ascii_case_word(words.low, first_letter),
                                ascii_case_word(words.high, first_letter)};
    differs |= (result.low ^ words.low) | (result.high ^ words.high);
    out[i].length = view.length;
    store_twelve(out[i].body.data(), result);
  }
  return {i, differs != 0};
}

#if defined(__x86_64__)
// Each view's 16 bytes are its length (the first four) and 12 bytes of text.
__attribute__((target("avx512f,avx512bw"))) ViewCaseBatch convert_inline_views_avx512(
    const TextView* views, std::size_t count, unsigned char first_letter, TextView* out) {
  // One bit per 32-bit lane: lanes 0, 4, 8 and 12 hold the four lengths.
  constexpr __mmask16 kLengths = 0x1111;
  // One bit per byte: each FFF0 skips a view's four length bytes and selects its twelve text
  // bytes.
  constexpr __mmask64 kTexts = 0xFFF0FFF0FFF0FFF0ULL;
  __mmask64 letters_seen = 0;
  std::size_t done = 0;
  for (; done + 4 <= count; done += 4) {
    const __m512i four = _mm512_loadu_si512(views + done);
    // A negative length compares above 12 too: not a text of this kind.
    const __mmask16 long_texts =
        _mm512_mask_cmpgt_epu32_mask(kLengths, four, _mm512_set1_epi32(TextView::kMaxInline));
    const __mmask64 past_ascii = _mm512_movepi8_mask(four) & kTexts;
    // Leaves before storing any of the four. If view 6 is too long, done stays 4, the portable
    // loop converts views 4 and 5, and the result is 6.
    if (long_texts != 0 || past_ascii != 0) break;
    // An unsigned range test: from 'A' (65), 'C' gives 2 and passes, while '@' wraps to 255 and
    // fails.
    const __mmask64 letters =
        _mm512_cmplt_epu8_mask(
            _mm512_sub_epi8(four, _mm512_set1_epi8(static_cast<char>(first_letter))),
            _mm512_set1_epi8(26)) &
        kTexts;
    letters_seen |= letters;
    // Flipping 0x20 changes a letter's case, 'C' 0x43 to 'c' 0x63; other bytes, lengths included,
    // are copied unchanged.
    _mm512_storeu_si512(
        out + done, _mm512_xor_si512(four, _mm512_maskz_mov_epi8(letters, _mm512_set1_epi8(0x20))));
  }
  const ViewCaseBatch rest =
      convert_inline_views_portable(views + done, count - done, first_letter, out + done);
  return {done + rest.converted, letters_seen != 0 || rest.changed};
}
#else
ViewCaseBatch convert_inline_views_avx512(const TextView* views, std::size_t count,
                                          unsigned char first_letter, TextView* out) {
  return convert_inline_views_portable(views, count, first_letter, out);
}
#endif

ViewCaseBatch convert_inline_views(const TextView* views, std::size_t count,
                                   unsigned char first_letter, TextView* out) {
  // Chosen on the first call and kept for the process.
  static const auto chosen =
      cpu_has_avx512_bytes() ? convert_inline_views_avx512 : convert_inline_views_portable;
  return chosen(views, count, first_letter, out);
}

}  // namespace pelto
