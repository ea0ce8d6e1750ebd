// The case of the code points of up to three UTF-8 bytes (U+0000 to U+FFFF: Latin, Greek,
// Cyrillic, CJK, the letters with two accents of Vietnamese...), read once from ICU into
// tables, so a text of them changes case by lookups instead of a call into ICU per text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/unicode_case.h"

namespace pelto {

// Appends valid UTF-8 `text` in lower or upper case or case-folded (not title case) and
// returns true; returns false, with `out` as it was, for a text holding a code point of four
// bytes, one whose case takes more than seven bytes, or one whose case depends on its
// neighbours (capital sigma in lower case).
bool append_short_code_point_case(TextCase text_case, std::string_view text, std::string& out);

// The same written to `to`, which has room for 4 * text.size() bytes: returns the end of what
// it wrote, or null (with `to` overwritten) for a text that ICU must take.
char* write_short_code_point_case(TextCase text_case, std::string_view text, char* to);

// Texts up to this long take write_short_text_case.
inline constexpr std::size_t kShortCaseText = 64;

// Where a short text's case ends, and whether it differs from the text; a null end for a text
// that ICU must take (see append_short_code_point_case).
struct ShortTextCase {
  char* end;
  bool changed;
};

class CodePointCaseTable;

// The case of valid UTF-8 texts of up to kShortCaseText bytes, written to `to`, which has room
// for max(4 * text.size(), 8) bytes, in one pass that also tells a change: with AVX-512 the
// whole text is one register. The case's tables and the version are chosen once, for a column.
class ShortTextCaseWriter {
 public:
  // CHOSEN is AVX-512 where the CPU has it (has_avx512()), else the byte loop; the two give
  // the same results.
  enum class Version { CHOSEN, PORTABLE, AVX512 };
  static bool has_avx512();

  explicit ShortTextCaseWriter(TextCase text_case, Version version = Version::CHOSEN);
  ShortTextCase write(std::string_view text, char* to) const {
    return write_(*table_, first_letter_, text, to);
  }

 private:
  using Write = ShortTextCase (*)(CodePointCaseTable&, unsigned char, std::string_view, char*);
  CodePointCaseTable* table_;
  unsigned char first_letter_;
  Write write_;
};

}  // namespace pelto
