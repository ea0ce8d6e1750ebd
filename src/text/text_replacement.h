// What a match is replaced by: a literal text, or a template in Python's re.sub syntax
// (\1, \g<2>, \g<name>, and the escapes \n \t \\ ...), read once per call.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/text_pattern.h"

namespace pelto {

class TextReplacement {
 public:
  static TextReplacement literal(std::string_view text);
  // PatternError for a bad escape or a group the pattern does not have.
  static TextReplacement python_template(std::string_view text, const TextPattern& pattern);

  // Appends the replacement of one match; a group that took no part adds nothing.
  void append(const MatchGroups& groups, std::string& out) const {
    for (const Piece& piece : pieces_) {
      if (piece.group < 0) {
        out.append(piece.text);
      } else {
        out.append(groups[static_cast<std::size_t>(piece.group)]);
      }
    }
  }

 private:
  struct Piece {
    std::string text;
    int group = -1;  // -1: the text
  };
  std::vector<Piece> pieces_;
};

}  // namespace pelto
