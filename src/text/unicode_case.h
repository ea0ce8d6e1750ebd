// Case of Unicode text as Python's str methods give it: full mappings (straße upper-cases to
// STRASSE), the final sigma, case folding for matching. The Unicode data is ICU's.
#pragma once

#include <memory>
#include <string>
#include <string_view>

struct UCaseMap;

namespace pelto {

enum class TextCase { LOWER, UPPER, TITLE, FOLD };

inline constexpr const char* kTextCaseInvalid =
    "case must be 'lower', 'upper', 'title' or 'casefold'";

// "lower", "upper", "title" or "casefold"; std::invalid_argument kTextCaseInvalid otherwise.
TextCase text_case_named(std::string_view name);

// Changes the case of valid UTF-8 text. Title case: a word is a run of letters, marks, digits
// and apostrophes; its first character takes its title case and the rest of it, like every
// character outside words, its lower case. ASCII text takes a byte path with the same result.
// One converter per thread: ICU's title casing keeps state in it.
class CaseConverter {
 public:
  explicit CaseConverter(TextCase text_case);
  ~CaseConverter();
  CaseConverter(CaseConverter&&) noexcept;
  CaseConverter& operator=(CaseConverter&&) noexcept;

  void append(std::string_view text, std::string& out) const;
  TextCase text_case() const { return case_; }
  // 'A' or 'a': the first of the ASCII letters this case changes in ASCII text, which then
  // changes byte by byte; 0 for title case, whose change depends on the letter's place.
  unsigned char ascii_first_letter() const;

 private:
  void append_unicode(std::string_view text, std::string& out) const;
  void append_title(std::string_view text, std::string& out) const;
  void append_ascii_title(std::string_view text, std::string& out) const;

  TextCase case_;
  struct CaseMapClose {
    void operator()(UCaseMap* map) const;
  };
  std::unique_ptr<UCaseMap, CaseMapClose> map_;
};

}  // namespace pelto
