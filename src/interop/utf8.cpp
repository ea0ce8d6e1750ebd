// Text crossing to Arrow is checked by the same rule as text read from a file.
#include "interop/utf8.h"

#include "io/utf8_text.h"

namespace pelto {

bool is_valid_utf8(std::string_view text) noexcept {
  return first_invalid_utf8(text) == text.size();
}

}  // namespace pelto
