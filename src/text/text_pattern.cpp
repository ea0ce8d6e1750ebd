// Python's re syntax carried to RE2's, the constructs RE2 lacks refused by name, and the
// search itself.
#include "text/text_pattern.h"

#include <re2/re2.h>

#include <cctype>
#include <map>

namespace pelto {

namespace {

// Python's \s: bidirectional class WS, B or S, or category Zs (with Zl and Zp, which the
// separators U+2028 and U+2029 fill).
constexpr std::string_view kSpaceMembers = "\\t-\\r\\x1c-\\x1f\\x85\\p{Z}";
constexpr std::string_view kWordMembers = "\\p{L}\\p{N}_";
constexpr std::string_view kDigitMembers = "\\p{Nd}";

// Built by appending: GCC 12 warns wrongly about "literal" + std::string temporaries.
std::string quoted(std::string_view pattern) {
  std::string text(1, '\'');
  text.append(pattern);
  text += '\'';
  return text;
}

[[noreturn]] void refuse(std::string_view pattern, std::size_t position, const std::string& what) {
  throw PatternError("pattern " + quoted(pattern) + ": " + what + " at position " +
                     std::to_string(position) +
                     " is not supported (patterns match in linear time, which rules out "
                     "backreferences, lookaround and possessive repeats)");
}

bool is_hex(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

class SyntaxTranslation {
 public:
  explicit SyntaxTranslation(std::string_view pattern) : pattern_(pattern) {}

  std::string run() {
    while (i_ < pattern_.size()) {
      const char c = pattern_[i_];
      if (c == '\\') {
        escape();
      } else if (in_class_) {
        if (c == ']' && i_ > class_body_) in_class_ = false;
        copy(1);
      } else if (c == '[') {
        open_class();
      } else if (c == '(' && at(1) == '?') {
        group_extension();
      } else if ((c == '*' || c == '+' || c == '?' || c == '}') && at(1) == '+') {
        refuse(pattern_, i_ + 1, "a possessive repeat");
      } else if (c == '{' && at(1) == ',' && std::isdigit(static_cast<unsigned char>(at(2)))) {
        out_ += "{0";  // Python reads {,n} as {0,n}
        ++i_;
      } else {
        copy(1);
      }
    }
    return out_;
  }

 private:
  char at(std::size_t ahead) const {
    return i_ + ahead < pattern_.size() ? pattern_[i_ + ahead] : '\0';
  }
  void copy(std::size_t count) {
    out_.append(pattern_.substr(i_, count));
    i_ += count;
  }

  void open_class() {
    copy(1);
    if (at(0) == '^') copy(1);
    class_body_ = i_ + (at(0) == ']' ? 1 : 0);  // a ']' first is a member
    in_class_ = true;
  }

  void group_extension() {
    const char kind = at(2);
    if (kind == '=' || kind == '!') refuse(pattern_, i_, std::string("a lookahead (?") + kind);
    if (kind == '<' && (at(3) == '=' || at(3) == '!')) {
      refuse(pattern_, i_, std::string("a lookbehind (?<") + at(3));
    }
    if (kind == 'P' && at(3) == '=') refuse(pattern_, i_, "a backreference (?P=");
    if (kind == '>') refuse(pattern_, i_, "an atomic group (?>");
    if (kind == '(') refuse(pattern_, i_, "a conditional group (?(");
    copy(2);
  }

  void class_or_members(std::string_view members, bool negated, char letter) {
    if (in_class_) {
      if (negated) {
        refuse(pattern_, i_, std::string("\\") + letter + " inside a character class");
      }
      out_.append(members);
    } else {
      out_ += negated ? "[^" : "[";
      out_.append(members);
      out_ += "]";
    }
    i_ += 2;
  }

  void escape() {
    const char next = at(1);
    switch (next) {
      case 'd':
        out_.append(kDigitMembers);
        i_ += 2;
        return;
      case 'D':
        out_ += "\\P{Nd}";
        i_ += 2;
        return;
      case 'w':
      case 'W':
        class_or_members(kWordMembers, next == 'W', next);
        return;
      case 's':
      case 'S':
        class_or_members(kSpaceMembers, next == 'S', next);
        return;
      case 'Z':
        out_ += "\\z";
        i_ += 2;
        return;
      case 'b':
      case 'B':
        if (in_class_ && next == 'b') {
          out_ += "\\x08";  // backspace, as in Python
          i_ += 2;
          return;
        }
        refuse(pattern_, i_, std::string("a word boundary \\") + next);
      case 'u':
      case 'U':
        unicode_escape(next == 'u' ? 4 : 8);
        return;
      default:
        if (next >= '1' && next <= '9' && !in_class_) {
          refuse(pattern_, i_, std::string("a backreference \\") + next);
        }
        copy(next == '\0' ? 1 : 2);
    }
  }

  void unicode_escape(std::size_t digits) {
    for (std::size_t k = 0; k < digits; ++k) {
      if (!is_hex(at(2 + k))) {
        throw PatternError("pattern " + quoted(pattern_) + ": incomplete escape \\" + at(1) +
                           " at position " + std::to_string(i_));
      }
    }
    out_ += "\\x{";
    out_.append(pattern_.substr(i_ + 2, digits));
    out_ += "}";
    i_ += 2 + digits;
  }

  std::string_view pattern_;
  std::string out_;
  std::size_t i_ = 0;
  bool in_class_ = false;
  std::size_t class_body_ = 0;
};

RE2::Options engine_options() {
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingUTF8);
  options.set_log_errors(false);
  options.set_max_mem(64 << 20);  // Unicode classes make large automata
  return options;
}

}  // namespace

TextPattern TextPattern::literal(std::string_view text) {
  TextPattern pattern;
  pattern.pattern_ = std::string(text);
  return pattern;
}

TextPattern TextPattern::regex(std::string_view text) {
  TextPattern pattern;
  pattern.pattern_ = std::string(text);
  const std::string translated = SyntaxTranslation(text).run();
  pattern.regex_ = std::make_unique<RE2>(re2::StringPiece(translated.data(), translated.size()),
                                         engine_options());
  const RE2& regex = *pattern.regex_;
  if (!regex.ok()) {
    // The engine names the offending part; it is found in the pattern as written, since the
    // translation only widens escapes.
    const std::string& part = regex.error_arg();
    const std::size_t position = part.empty() ? std::string_view::npos : text.find(part);
    std::string message = "invalid pattern " + quoted(text) + ": " + regex.error();
    if (position != std::string_view::npos) message += " at position " + std::to_string(position);
    throw PatternError(message);
  }
  return pattern;
}

TextPattern::TextPattern(TextPattern&&) noexcept = default;
TextPattern& TextPattern::operator=(TextPattern&&) noexcept = default;
TextPattern::~TextPattern() = default;

int TextPattern::group_count() const {
  return regex_ ? regex_->NumberOfCapturingGroups() : 0;
}

std::vector<std::string> TextPattern::group_names() const {
  std::vector<std::string> names(static_cast<std::size_t>(group_count()) + 1);
  if (regex_) {
    for (const auto& [number, name] : regex_->CapturingGroupNames()) {
      names[static_cast<std::size_t>(number)] = name;
    }
  }
  return names;
}

int TextPattern::group_number(std::string_view name) const {
  if (!regex_) return -1;
  const auto& numbers = regex_->NamedCapturingGroups();
  const auto found = numbers.find(std::string(name));
  return found == numbers.end() ? -1 : found->second;
}

bool TextPattern::find(std::string_view text, std::size_t from, MatchGroups& groups) const {
  const auto count = static_cast<std::size_t>(group_count()) + 1;
  groups.resize(count);
  if (!regex_) {
    const std::size_t at = text.find(pattern_, from);
    if (at == std::string_view::npos) return false;
    groups[0] = text.substr(at, pattern_.size());
    return true;
  }
  // Most patterns have few groups: their pieces stay on the stack.
  constexpr std::size_t kStackGroups = 16;
  re2::StringPiece stack_pieces[kStackGroups];
  std::vector<re2::StringPiece> heap_pieces(count > kStackGroups ? count : 0);
  re2::StringPiece* pieces = count > kStackGroups ? heap_pieces.data() : stack_pieces;
  if (!regex_->Match(re2::StringPiece(text.data(), text.size()), from, text.size(), RE2::UNANCHORED,
                     pieces, static_cast<int>(count))) {
    return false;
  }
  for (std::size_t g = 0; g < count; ++g) {
    groups[g] = pieces[g].data() == nullptr ? std::string_view()
                                            : std::string_view(pieces[g].data(), pieces[g].size());
  }
  return true;
}

}  // namespace pelto
