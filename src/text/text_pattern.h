// What replace, extract and split look for in a text: a literal text, or a regular
// expression in Python's re syntax run by PCRE2's JIT. Matches are visited as Python's
// re.sub and re.split visit them.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pelto {

// A pattern that does not compile, or uses what the engine lacks; the message names the
// pattern and the position.
class PatternError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

class TextPattern;
struct SearchScratch;

// The groups of the last match: group 0 is the whole match; a group that took no part in it
// has a null data(). One is kept per call, so the engine's match state is made only once.
class MatchGroups {
 public:
  MatchGroups();
  MatchGroups(MatchGroups&&) noexcept;
  MatchGroups& operator=(MatchGroups&&) noexcept;
  ~MatchGroups();

  std::string_view operator[](std::size_t group) const { return groups_[group]; }
  std::size_t size() const { return groups_.size(); }

 private:
  friend class TextPattern;
  std::vector<std::string_view> groups_;
  std::unique_ptr<SearchScratch> scratch_;  // the engine's, for one pattern
};

class TextPattern {
 public:
  static TextPattern literal(std::string_view text);
  // Python's syntax for the common constructs: \d \w \s and their negations match Unicode
  // digits, word characters and white space as in Python. Throws PatternError.
  static TextPattern regex(std::string_view pattern);

  TextPattern(TextPattern&&) noexcept;
  TextPattern& operator=(TextPattern&&) noexcept;
  ~TextPattern();

  const std::string& text() const { return pattern_; }
  int group_count() const;
  // The name of each group from 1 ("" where it has none); index 0 is unused.
  std::vector<std::string> group_names() const;
  // The group's number, or -1 when no group has this name.
  int group_number(std::string_view name) const;

  // The first match starting at or after `from`, with group_count() + 1 groups. The text
  // must be valid UTF-8 (every caller checks it once) and `from` a code point boundary.
  // Throws PatternError when a search backtracks past the engine's limit.
  bool find(std::string_view text, std::size_t from, MatchGroups& groups) const;

 private:
  struct CompiledRegex;

  TextPattern();

  bool find_regex(std::string_view text, std::size_t from, MatchGroups& groups) const;

  std::string pattern_;
  std::unique_ptr<CompiledRegex> regex_;  // null for a literal
  std::vector<std::string> group_names_{""};
};

// Length of the UTF-8 sequence led by `lead` (1 for ASCII and for a stray byte).
inline std::size_t code_point_length(char lead) {
  const auto byte = static_cast<unsigned char>(lead);
  return byte < 0xC0 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
}

inline constexpr std::size_t kEveryMatch = static_cast<std::size_t>(-1);

// Whether `groups` already hold the text's first match (pattern.find(text, 0, groups) was
// true), so for_each_match need not search for it again.
inline constexpr bool kFirstMatchFound = true;

// Calls on_gap(text between matches) and on_match(groups) in text order for up to
// `max_matches` matches (kEveryMatch: all), then on_gap(the rest). As in Python's re, an
// empty match is found next to a preceding match but never right after another empty match.
template <class OnGap, class OnMatch>
void for_each_match(const TextPattern& pattern, std::string_view text, std::size_t max_matches,
                    MatchGroups& groups, const OnGap& on_gap, const OnMatch& on_match,
                    bool first_found = false) {
  std::size_t copied = 0;  // end of what the callbacks have seen
  std::size_t from = 0;
  std::size_t matches = 0;
  bool after_empty = false;
  while (from <= text.size() && matches < max_matches) {
    const bool found =
        (first_found && matches == 0 && from == 0) || pattern.find(text, from, groups);
    if (!found) break;
    const std::size_t start = static_cast<std::size_t>(groups[0].data() - text.data());
    const std::size_t end = start + groups[0].size();
    if (after_empty && start == end && start == copied) {
      // Step over one code point; it stays in the next gap.
      if (from >= text.size()) break;
      from += code_point_length(text[from]);
      after_empty = false;
      continue;
    }
    on_gap(text.substr(copied, start - copied));
    on_match(groups);
    ++matches;
    copied = end;
    from = end;
    after_empty = start == end;
  }
  on_gap(text.substr(copied));
}

}  // namespace pelto
