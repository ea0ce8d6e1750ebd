// The reader's bool words and the package's strict ones.
#include "text/bool_text.h"

#include "clean/named_columns.h"
#include "text/ascii_text.h"

namespace pelto {

bool is_true_text(std::string_view text) {
  return is_true_text(text, CLibraryLower{});
}

bool is_bool_text(std::string_view text) {
  return is_bool_text(text, CLibraryLower{});
}

std::optional<bool> strict_bool(std::string_view text) {
  text = trim_ascii_space(text);
  if (equals_ignoring_ascii_case(text, kTrueText)) return true;
  if (equals_ignoring_ascii_case(text, kFalseText)) return false;
  return std::nullopt;
}

}  // namespace pelto
