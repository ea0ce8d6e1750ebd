// Python's re syntax carried to PCRE2's, the constructs left out refused by name, and the
// search itself.
#include "text/text_pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <new>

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
    "patterns keep to what runs in linear time, which rules out backreferences, lookaround and "
    "possessive repeats";

// Python's \b (or \B): a word character on exactly one side (or on neither or both), with
// Python's \w, in one-character lookaround: the engine's own \w differs between its versions.
// Python 3.11's \B never matches in an empty text.
std::string word_boundary(bool boundary) {
  std::string word(1, '[');
  word.append(kWordMembers);
  word += ']';
  const auto look = [&](std::string_view kind) {
    std::string part(kind);
    part.append(word);
    part += ')';
    return part;
  };
  std::string out = boundary ? "(?:" : "(?!\\A\\z)(?:";
  out.append(look("(?<=")).append(look(boundary ? "(?!" : "(?=")).append("|");
  out.append(look("(?<!")).append(look(boundary ? "(?=" : "(?!")).append(")");
  return out;
}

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

class SyntaxTranslation {
 public:
  explicit SyntaxTranslation(std::string_view pattern) : pattern_(pattern) {}

  // The position in the pattern as written of each byte of the translation, and one past.
  const std::vector<std::size_t>& source_positions() const { return source_; }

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
      } else if ((c == '*' || c == '+' || c == '?' || c == '}') && at(1) == '+') {
        refuse(pattern_, i_ + 1, "a possessive repeat");
      } else if (c == '{' && at(1) == ',' && is_digit(at(2))) {
        emit("{0", 2);  // Python reads {,n} as {0,n}
      } else {
        copy(1);
      }
    }
    source_.push_back(pattern_.size());
    return out_;
  }

 private:
  char at(std::size_t ahead) const {
    return i_ + ahead < pattern_.size() ? pattern_[i_ + ahead] : '\0';
  }
  void copy(std::size_t count) { emit(pattern_.substr(i_, count), count); }
  // Writes `text` for the next `consumed` bytes of the pattern.
  void emit(std::string_view text, std::size_t consumed) {
    out_.append(text);
    source_.insert(source_.end(), text.size(), i_);
    i_ += consumed;
  }

  void open_class() {
    copy(1);
    if (at(0) == '^') copy(1);
    class_body_ = i_ + (at(0) == ']' ? 1 : 0);  // a ']' first is a member
    in_class_ = true;
  }

  void open_group() {
    if (at(1) == '*') refuse(pattern_, i_, "a backtracking verb (*");
    if (at(1) == '?') group_extension();
    copy(1);
  }

  // What follows "(?": the constructs the engine has beyond Python's, and those that
  // backtrack without bound, are refused by name.
  void group_extension() {
    const char kind = at(2);
    if (kind == '=' || kind == '!') refuse(pattern_, i_, std::string("a lookahead (?") + kind);
    if (kind == '<' && (at(3) == '=' || at(3) == '!')) {
      refuse(pattern_, i_, std::string("a lookbehind (?<") + at(3));
    }
    if (kind == 'P' && at(3) == '=') refuse(pattern_, i_, "a backreference (?P=");
    if (kind == '>') refuse(pattern_, i_, "an atomic group (?>");
    if (kind == '(') refuse(pattern_, i_, "a conditional group (?(");
    if ((kind == 'P' && at(3) == '>') || kind == '&' || kind == 'R' || is_digit(kind) ||
        ((kind == '+' || kind == '-') && is_digit(at(3)))) {
      refuse(pattern_, i_, "a subroutine call", "Python's re has no such construct");
    }
  }
  void class_or_members(std::string_view members, bool negated, char letter) {
    if (in_class_) {
      if (negated) {
        refuse(pattern_, i_, std::string("\\") + letter + " inside a character class");
      }
      emit(members, 2);
    } else {
      std::string members_class(negated ? "[^" : "[");
      members_class.append(members);
      members_class += ']';
      emit(members_class, 2);
    }
  }

  void escape() {
    const char next = at(1);
    switch (next) {
      case 'd':
        emit(kDigitMembers, 2);
        return;
      case 'D':
        emit("\\P{Nd}", 2);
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
        emit("\\z", 2);  // the engine's \\Z, like $, also matches before a final newline
        return;
      case 'v':
        emit("\\x0b", 2);  // the engine's \\v is a class of vertical space
        return;
      case 'N':
        refuse(pattern_, i_, "a named character \\N", "write the character or \\u");
      case 'g':
      case 'k':
        refuse(pattern_, i_, std::string("a backreference \\") + next);
      case 'b':
      case 'B':
        if (in_class_) {
          if (next == 'B') refuse(pattern_, i_, "\\B inside a character class");
          emit("\\x08", 2);  // backspace, as in Python
          return;
        }
        emit(word_boundary(next == 'b'), 2);
        return;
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
    std::string code_point("\\x{");
    code_point.append(pattern_.substr(i_ + 2, digits));
    code_point += '}';
    emit(code_point, 2 + digits);
  }

  std::string_view pattern_;
  std::string out_;
  std::vector<std::size_t> source_;
  std::size_t i_ = 0;
  bool in_class_ = false;
  std::size_t class_body_ = 0;
};

// Options that make the engine read the pattern as Python does: code points, Unicode
// classes, and (?m)^ matching after a final newline too.
constexpr std::uint32_t kCompileOptions =
    PCRE2_UTF | PCRE2_UCP | PCRE2_ALT_CIRCUMFLEX | PCRE2_NEVER_BACKSLASH_C;

// The engine backtracks; a search stops after this many steps (about 20 ms), so a pattern
// with nested repeats fails with an error instead of stalling a job.
constexpr std::uint32_t kMatchLimit = 10'000'000;
// Patterns that repeat groups over long texts need more than the default 32 KiB of stack.
constexpr std::size_t kJitStackStart = 32 << 10;
constexpr std::size_t kJitStackMax = 8 << 20;

std::string engine_message(int code) {
  PCRE2_UCHAR buffer[256];
  const int length = pcre2_get_error_message(code, buffer, sizeof buffer);
  return length < 0
             ? "error " + std::to_string(code)
             : std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

struct CodeFree {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct CompileContextFree {
  void operator()(pcre2_compile_context* context) const { pcre2_compile_context_free(context); }
};

}  // namespace

struct TextPattern::CompiledRegex {
  std::unique_ptr<pcre2_code, CodeFree> code;
  bool jitted = false;
};

// A search's state, made once per call: the match data and the stack and limit of the JIT.
struct SearchScratch {
  explicit SearchScratch(const pcre2_code* code)
      : owner(code),
        data(pcre2_match_data_create_from_pattern(code, nullptr)),
        context(pcre2_match_context_create(nullptr)),
        stack(pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr)) {
    if (data == nullptr || context == nullptr || stack == nullptr) throw std::bad_alloc();
    pcre2_set_match_limit(context, kMatchLimit);
    pcre2_jit_stack_assign(context, nullptr, stack);
  }
  SearchScratch(const SearchScratch&) = delete;
  SearchScratch& operator=(const SearchScratch&) = delete;
  ~SearchScratch() {
    pcre2_jit_stack_free(stack);
    pcre2_match_context_free(context);
    pcre2_match_data_free(data);
  }

  const pcre2_code* owner;
  pcre2_match_data* data;
  pcre2_match_context* context;
  pcre2_jit_stack* stack;
};

MatchGroups::MatchGroups() = default;
MatchGroups::MatchGroups(MatchGroups&&) noexcept = default;
MatchGroups& MatchGroups::operator=(MatchGroups&&) noexcept = default;
MatchGroups::~MatchGroups() = default;

namespace {

std::vector<std::string> names_of_groups(const pcre2_code* code) {
  std::uint32_t groups = 0;
  std::uint32_t named = 0;
  std::uint32_t entry_size = 0;
  PCRE2_SPTR table = nullptr;
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
  pcre2_pattern_info(code, PCRE2_INFO_NAMECOUNT, &named);
  pcre2_pattern_info(code, PCRE2_INFO_NAMEENTRYSIZE, &entry_size);
  pcre2_pattern_info(code, PCRE2_INFO_NAMETABLE, &table);
  std::vector<std::string> names(groups + 1);
  for (std::uint32_t n = 0; n < named; ++n) {
    // Each entry: the group's number in two bytes, then its name, zero-terminated.
    const PCRE2_SPTR entry = table + n * entry_size;
    const std::size_t number = (static_cast<std::size_t>(entry[0]) << 8) | entry[1];
    names[number] = reinterpret_cast<const char*>(entry + 2);
  }
  return names;
}

}  // namespace

TextPattern::TextPattern() = default;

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
  const std::unique_ptr<pcre2_compile_context, CompileContextFree> context(
      pcre2_compile_context_create(nullptr));
  if (!context) throw std::bad_alloc();
  pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.data()), translated.size(),
                    kCompileOptions, &error, &offset, context.get());
  if (code == nullptr) {
    const auto& source = translation.source_positions();
    const std::size_t position = source[std::min(offset, source.size() - 1)];
    throw PatternError("invalid pattern " + quoted(text) + ": " + engine_message(error) +
                       " at position " + std::to_string(position));
  }
  pattern.regex_ = std::make_unique<CompiledRegex>();
  pattern.regex_->code.reset(code);
  // Without the JIT (a platform it does not support) the interpreter gives the same results.
  pattern.regex_->jitted = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
  pattern.group_names_ = names_of_groups(code);
  return pattern;
}

TextPattern::TextPattern(TextPattern&&) noexcept = default;
TextPattern& TextPattern::operator=(TextPattern&&) noexcept = default;
TextPattern::~TextPattern() = default;

int TextPattern::group_count() const {
  return static_cast<int>(group_names_.size()) - 1;
}

std::vector<std::string> TextPattern::group_names() const {
  return group_names_;
}

int TextPattern::group_number(std::string_view name) const {
  if (name.empty()) return -1;
  const auto at = std::find(group_names_.begin(), group_names_.end(), name);
  return at == group_names_.end() ? -1 : static_cast<int>(at - group_names_.begin());
}

bool TextPattern::find(std::string_view text, std::size_t from, MatchGroups& groups) const {
  if (!regex_) {
    groups.groups_.resize(1);
    const std::size_t at = text.find(pattern_, from);
    if (at == std::string_view::npos) return false;
    groups.groups_[0] = text.substr(at, pattern_.size());
    return true;
  }
  return find_regex(text, from, groups);
}

bool TextPattern::find_regex(std::string_view text, std::size_t from, MatchGroups& groups) const {
  const pcre2_code* code = regex_->code.get();
  if (!groups.scratch_ || groups.scratch_->owner != code) {
    groups.scratch_ = std::make_unique<SearchScratch>(code);
  }
  SearchScratch& scratch = *groups.scratch_;
  const auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
  const int result = regex_->jitted
                         ? pcre2_jit_match(code, subject, text.size(), from, PCRE2_NO_UTF_CHECK,
                                           scratch.data, scratch.context)
                         : pcre2_match(code, subject, text.size(), from, PCRE2_NO_UTF_CHECK,
                                       scratch.data, scratch.context);
  if (result == PCRE2_ERROR_NOMATCH) return false;
  if (result == PCRE2_ERROR_MATCHLIMIT || result == PCRE2_ERROR_JIT_STACKLIMIT) {
    throw PatternError("pattern " + quoted(pattern_) + " backtracks too much on a text of " +
                       std::to_string(text.size()) +
                       " bytes: nested repeats such as (a+)+ try every way to split a text");
  }
  if (result < 0) {
    throw PatternError("pattern " + quoted(pattern_) + ": " + engine_message(result));
  }
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(scratch.data);
  groups.groups_.resize(group_names_.size());
  for (std::size_t g = 0; g < groups.groups_.size(); ++g) {
    const PCRE2_SIZE begin = ovector[2 * g];
    groups.groups_[g] =
        begin == PCRE2_UNSET ? std::string_view() : text.substr(begin, ovector[2 * g + 1] - begin);
  }
  return true;
}

}  // namespace pelto
