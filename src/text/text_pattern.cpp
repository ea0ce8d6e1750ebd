// Python's re syntax carried to RE2's, the constructs RE2 lacks refused by name, and the
// search itself.
#include "text/text_pattern.h"

#include <re2/re2.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "text/digits.h"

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

constexpr std::string_view kLinearTime =
    "patterns match in linear time, which rules out backreferences, lookaround and possessive "
    "repeats";

[[noreturn]] void refuse(std::string_view pattern, std::size_t position, const std::string& what,
                         std::string_view why = kLinearTime) {
  std::string message = "pattern " + quoted(pattern) + ": " + what + " at position " +
                        std::to_string(position) + " is not supported (";
  message.append(why);
  message += ")";
  throw PatternError(message);
}

bool is_hex(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Python's $ (without the m flag) also matches just before a final newline; RE2 has no
// lookahead to say so. It becomes "(?:(\n)\z|\z)": the hidden group takes the final newline,
// and the search moves every position at the text's end back before it. This is exact only
// when nothing after the $ can take text, so a $ followed by more pattern is refused.
constexpr std::string_view kFlagLetters = "aiLmsux-";
constexpr std::string_view kTextEnd = "(?:(\\n)\\z|\\z)";

class SyntaxTranslation {
 public:
  explicit SyntaxTranslation(std::string_view pattern) : pattern_(pattern) {}

  const std::vector<int>& hidden_groups() const { return hidden_groups_; }
  int engine_groups() const { return groups_; }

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
      } else if (c == '(') {
        open_group();
      } else if (c == ')') {
        close_group();
      } else if (c == '$' && !multiline_) {
        text_end();
      } else if ((c == '*' || c == '+' || c == '?' || c == '}') && at(1) == '+') {
        refuse(pattern_, i_ + 1, "a possessive repeat");
      } else if (c == '{' && at(1) == ',' && is_digit(at(2))) {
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

  void open_group() {
    scoped_multiline_.push_back(multiline_);
    if (at(1) == '?') return group_extension();
    ++groups_;
    copy(1);
  }

  void close_group() {
    if (!scoped_multiline_.empty()) {
      multiline_ = scoped_multiline_.back();
      scoped_multiline_.pop_back();
    }
    copy(1);
  }

  void text_end() {
    if (!only_group_ends_follow(i_ + 1)) {
      refuse(pattern_, i_, "'$' followed by more pattern",
             "$ also matches before a final newline, and what follows it there would need "
             "lookahead");
    }
    out_.append(kTextEnd);
    hidden_groups_.push_back(++groups_);
    ++i_;
  }

  // Whether everything the pattern can match after `from` on this branch is empty: group
  // ends without repeats, other $s and other branches.
  bool only_group_ends_follow(std::size_t from) const {
    for (std::size_t k = from; k < pattern_.size(); ++k) {
      const char c = pattern_[k];
      if (c == '$') continue;
      if (c == '|') {
        k = end_of_group(k);
        if (k == pattern_.size()) return true;
      } else if (c != ')') {
        return false;
      }
      const char next = k + 1 < pattern_.size() ? pattern_[k + 1] : '\0';
      if (next == '*' || next == '+' || next == '?' || next == '{') return false;
    }
    return true;
  }

  // The position of the ')' closing the group that holds `from` (the size at top level).
  std::size_t end_of_group(std::size_t from) const {
    int depth = 0;
    bool in_class = false;
    std::size_t body = 0;
    for (std::size_t k = from; k < pattern_.size(); ++k) {
      const char c = pattern_[k];
      if (c == '\\') {
        ++k;
      } else if (in_class) {
        in_class = !(c == ']' && k > body);
      } else if (c == '[') {
        body = k + 1 + (k + 1 < pattern_.size() && pattern_[k + 1] == '^');
        if (body < pattern_.size() && pattern_[body] == ']') ++body;
        in_class = true;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')' && depth-- == 0) {
        return k;
      }
    }
    return pattern_.size();
  }

  // Inline flags: with "m", $ is the engine's own line end, which is Python's too. Returns
  // whether a global flag group was copied whole.
  bool inline_flags() {
    std::size_t k = i_ + 2;
    bool on = true;
    bool multiline = multiline_;
    for (; k < pattern_.size() && kFlagLetters.find(pattern_[k]) != std::string_view::npos; ++k) {
      if (pattern_[k] == '-') on = false;
      if (pattern_[k] == 'm') multiline = on;
    }
    if (k < pattern_.size() && pattern_[k] == ':') multiline_ = multiline;
    if (k >= pattern_.size() || pattern_[k] != ')') return false;
    // A global flag group holds for the rest of the pattern and opens no group.
    scoped_multiline_.pop_back();
    multiline_ = multiline;
    copy(k + 1 - i_);
    return true;
  }

  void group_extension() {
    const char kind = at(2);
    if (kind == 'P' && at(3) == '<') ++groups_;
    if (kind == '<' && at(3) != '=' && at(3) != '!') ++groups_;
    if (kind != '\0' && kFlagLetters.find(kind) != std::string_view::npos && inline_flags()) {
      return;
    }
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
  bool multiline_ = false;
  std::vector<bool> scoped_multiline_;  // the m flag outside each open group
  int groups_ = 0;                      // the engine's capturing groups so far
  std::vector<int> hidden_groups_;      // the engine's numbers of the $ groups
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
  SyntaxTranslation translation(text);
  const std::string translated = translation.run();
  pattern.text_end_groups_ = translation.hidden_groups();
  for (int g = 1; g <= translation.engine_groups(); ++g) {
    if (std::find(pattern.text_end_groups_.begin(), pattern.text_end_groups_.end(), g) ==
        pattern.text_end_groups_.end()) {
      pattern.engine_group_.push_back(g);
    }
  }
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
  return static_cast<int>(engine_group_.size()) - 1;
}

std::vector<std::string> TextPattern::group_names() const {
  std::vector<std::string> names(engine_group_.size());
  if (regex_) {
    for (const auto& [engine_number, name] : regex_->CapturingGroupNames()) {
      const int number = group_number(name);
      if (number > 0) names[static_cast<std::size_t>(number)] = name;
    }
  }
  return names;
}

int TextPattern::group_number(std::string_view name) const {
  if (!regex_) return -1;
  const auto& numbers = regex_->NamedCapturingGroups();
  const auto found = numbers.find(std::string(name));
  if (found == numbers.end()) return -1;
  const auto at = std::find(engine_group_.begin(), engine_group_.end(), found->second);
  return at == engine_group_.end() ? -1 : static_cast<int>(at - engine_group_.begin());
}

bool TextPattern::find(std::string_view text, std::size_t from, MatchGroups& groups) const {
  groups.resize(engine_group_.size());
  if (!regex_) {
    const std::size_t at = text.find(pattern_, from);
    if (at == std::string_view::npos) return false;
    groups[0] = text.substr(at, pattern_.size());
    return true;
  }
  return find_regex(text, from, groups);
}

bool TextPattern::find_regex(std::string_view text, std::size_t from, MatchGroups& groups) const {
  const std::size_t count = static_cast<std::size_t>(regex_->NumberOfCapturingGroups()) + 1;
  constexpr std::size_t kStackGroups = 16;
  re2::StringPiece stack_pieces[kStackGroups];
  std::vector<re2::StringPiece> heap_pieces(count > kStackGroups ? count : 0);
  re2::StringPiece* pieces = count > kStackGroups ? heap_pieces.data() : stack_pieces;
  if (!regex_->Match(re2::StringPiece(text.data(), text.size()), from, text.size(), RE2::UNANCHORED,
                     pieces, static_cast<int>(count))) {
    return false;
  }
  // A $ that took the final newline matched just before it, as Python's does: every
  // position at the text's end moves back by one.
  const bool before_final_newline = std::any_of(text_end_groups_.begin(), text_end_groups_.end(),
                                                [&](int g) { return pieces[g].data() != nullptr; });
  const char* const end = text.data() + text.size();
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const re2::StringPiece& piece = pieces[engine_group_[g]];
    if (piece.data() == nullptr) {
      groups[g] = std::string_view();
      continue;
    }
    const char* begin = piece.data();
    std::size_t size = piece.size();
    if (before_final_newline) {
      if (begin == end) --begin;
      if (begin + size > end - 1) size = static_cast<std::size_t>(end - 1 - begin);
    }
    groups[g] = std::string_view(begin, size);
  }
  return true;
}

}  // namespace pelto
