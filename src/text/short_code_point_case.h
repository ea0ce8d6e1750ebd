// The case of ASCII and of the code points of two UTF-8 bytes (U+0080 to U+07FF: Latin,
// Greek, Cyrillic, Armenian, Hebrew, Arabic...), read once from ICU into a table, so a text of
// them changes case by lookups instead of a call into ICU per text.
#pragma once

#include <string>
#include <string_view>

#include "text/unicode_case.h"

namespace pelto {

// Appends valid UTF-8 `text` in lower or upper case or case-folded (not title case) and
// returns true; returns false, with `out` as it was, for a text holding a code point of more
// than two bytes or one whose case depends on its neighbours (capital sigma in lower case).
bool append_short_code_point_case(TextCase text_case, std::string_view text, std::string& out);

}  // namespace pelto
