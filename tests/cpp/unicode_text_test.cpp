// Unicode case, strip and normalization, patterns and replacement templates, and the text
// kernels over a frame's string columns.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "clean/text_columns.h"
#include "clean_test_support.h"
#include "text/short_code_point_case.h"
#include "text/text_pattern.h"
#include "text/text_replacement.h"
#include "text/text_strip.h"
#include "text/unicode_case.h"
#include "text/unicode_normalization.h"

namespace pelto {
namespace {

using namespace clean_test;

std::string with_case(TextCase text_case, std::string_view text) {
  // A converter that overwrote the output instead of appending would lose or shift this five-byte
  // prefix, and the substr below would then return the wrong text.
  std::string out = "kept|";  // results are appended
  CaseConverter(text_case).append(text, out);
  return out.substr(5);
}

TEST(UnicodeCaseTest, FullMappingsFinalSigmaAndWords) {
  struct Case {
    TextCase text_case;
    const char* text;
    const char* expected;
  };
  // The rows cover mappings that change the length (ß to SS), the sigma that takes another form at
  // a word's end, and the title rules: an apostrophe stays inside a word, a hyphen or full stop
  // starts a new one, and the letters after the digit in "1st" stay small.
  const Case cases[] = {
      {TextCase::UPPER, "straße", "STRASSE"},
      {TextCase::UPPER, "café ﬁx", "CAFÉ FIX"},
      {TextCase::LOWER, "ÉMILIE DU CHÂTELET", "émilie du châtelet"},
      {TextCase::LOWER, "ΟΔΟΣ ΣΑΣ", "οδος σας"},
      {TextCase::LOWER, "İ", "i̇"},
      {TextCase::LOWER, "ABC-xyz 123", "abc-xyz 123"},
      {TextCase::FOLD, "Straße", "strasse"},
      {TextCase::TITLE, "ÉCOLE normale", "École Normale"},
      {TextCase::TITLE, "they're mary-jane", "They're Mary-Jane"},
      {TextCase::TITLE, "ǆungla ΟΔΟΣ 1st", "ǅungla Οδος 1st"},
      {TextCase::TITLE, "o'NEIL x.y", "O'neil X.Y"},
      {TextCase::TITLE, "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(with_case(c.text_case, c.text), c.expected) << c.text;
  EXPECT_THROW(text_case_named("shout"), std::invalid_argument);
}

// `count` texts of pieces drawn at random, each of up to `longest` bytes.
template <std::size_t N>
std::vector<std::string> random_texts(const char* (&pieces)[N], std::size_t longest, int count,
                                      std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i) {
    std::string text;
    // The wanted size is drawn from 0 to longest inclusive, so empty texts and texts of the full
    // length can both occur.
    const std::size_t wanted = random() % (longest + 1);
    for (;;) {
      const std::string piece = pieces[random() % N];
      // Stopping before a piece that does not fit keeps code points whole. With 3 bytes wanted and
      // "é" (2 bytes) written, a 3-byte "李" ends the text at 2 bytes.
      if (text.size() + piece.size() > wanted) break;
      text += piece;
    }
    texts.push_back(text);
  }
  return texts;
}

// Texts of up to 64 bytes from pieces that take every branch: ASCII, Latin, Greek with the
// capital sigma, Cyrillic, CJK, caseless scripts and marks, cases of another length (ŉ, İ, ﬁ)
// and four-byte code points.
std::vector<std::string> short_case_texts() {
  const char* pieces[] = {"a", "Z",  "q",  "-", " ", "7", "é", "É", "ß", "ÿ",  "µ",
                          "Ā", "ı",  "İ",  "ŉ", "Σ", "ς", "ό", "Ф", "ё", "李", "ﬁ",
                          "ẞ", "Ǆ",  "😀",  "Ω", "×", "÷", "À", "Þ", "þ", "ˆ",  "\u0301",
                          "ש", "한", "ア", "Ж", "я", "Ё", "Ά", "ΐ", "ǅ", "ſ",  "ß"};
  // The seed is fixed, so each call returns the same 4000 texts and each text case is tried on the
  // same input.
  return random_texts(pieces, kShortCaseText, 4000, 20270104);
}

std::string written(ShortTextCase result, const char* to) {
  // A null end means the writer declined the text and left it to the full converter. The marker
  // lets two declined results compare equal, and a declined one differ from a written one.
  return result.end == nullptr ? "<icu>" : std::string(to, static_cast<const char*>(result.end));
}

// Texts placed so their last byte ends a readable page: a read past a text faults.
class AtPageEnd {
 public:
  AtPageEnd() : page_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
    // Two neighbouring pages are mapped in one call, so the second is certain to follow the first
    // directly.
    pages_ = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // A constructor that throws does not run the destructor, so the failed mapping is never passed
    // to munmap.
    if (pages_ == MAP_FAILED) throw std::runtime_error("mmap failed");
    // The second page loses all access, which turns a read of even one byte past the text into a
    // fault instead of a silent success.
    mprotect(static_cast<char*>(pages_) + page_, page_, PROT_NONE);
  }
  ~AtPageEnd() { munmap(pages_, 2 * page_); }
  std::string_view place(const std::string& text) {
    // With 4096-byte pages a 10-byte text starts at offset 4086 and ends at 4095. The text must
    // not be longer than a page, and each call overwrites the bytes behind the view returned
    // before.
    char* at = static_cast<char*>(pages_) + page_ - text.size();
    std::memcpy(at, text.data(), text.size());
    return {at, text.size()};
  }

 private:
  std::size_t page_;
  void* pages_;
};

// The vector version against the portable one and both against the converter.
TEST(UnicodeCaseTest, ShortTextVersionsAgree) {
  AtPageEnd page_end;
  for (const TextCase text_case : {TextCase::LOWER, TextCase::UPPER, TextCase::FOLD}) {
    const ShortTextCaseWriter portable_case(text_case, ShortTextCaseWriter::Version::PORTABLE);
    // The vector writer is built on any processor, but its write is called only after the
    // has_avx512 check below.
    const ShortTextCaseWriter vector_case(text_case, ShortTextCaseWriter::Version::AVX512);
    for (const std::string& text : short_case_texts()) {
      const std::string_view source = page_end.place(text);
      // Case changes can lengthen a text, so the buffer is larger than the source: ΐ takes 2
      // bytes, while its full capital form is three code points of 2 bytes each.
      char portable[4 * kShortCaseText + 8];
      const ShortTextCase expected = portable_case.write(source, portable);
      // A declined text has no output to hold against the converter. It still goes on to the
      // vector version, which must decline it as well.
      if (expected.end != nullptr) {
        EXPECT_EQ(written(expected, portable), with_case(text_case, text)) << text;
        // The changed flag has to be exact in both directions, as a caller may use it to keep the
        // original text.
        EXPECT_EQ(expected.changed, written(expected, portable) != text) << text;
      }
      if (!ShortTextCaseWriter::has_avx512()) continue;
      char vector[4 * kShortCaseText + 8];
      const ShortTextCase found = vector_case.write(source, vector);
      EXPECT_EQ(written(found, vector), written(expected, portable)) << text;
      EXPECT_EQ(found.changed, expected.changed) << text;
    }
  }
}

// The chosen strip (one register for a short text) against the byte loops, over every white
// space and its near misses (U+200B, U+2030, U+1681, ¡) at both ends and between.
TEST(TextStripTest, VersionsAgree) {
  // Near misses can share all but their last byte with a white space: U+200A is E2 80 8A and
  // U+200B is E2 80 8B, so a test of the leading bytes alone would cut too much.
  const char* pieces[] = {" ",      "\t",     "\x1f",   "\u0085", "\u00a0", "\u1680",
                          "\u2000", "\u200a", "\u2028", "\u2029", "\u202f", "\u205f",
                          "\u3000", "\u200b", "\u2030", "\u1681", "¡",      "ς",
                          "a",      "龍",     "\u3001", "😀"};
  const TextStrip chosen;
  const TextStrip portable(TextStrip::Version::PORTABLE);
  AtPageEnd page_end;
  // Lengths of up to 70 bytes take in texts that fit one 64-byte register and some that do not.
  for (const std::string& text : random_texts(pieces, 70, 20000, 20270105)) {
    const std::string_view source = page_end.place(text);
    const std::string_view cut = chosen.stripped(source);
    const std::string_view expected = portable.stripped(source);
    // Sizes alone would not show a cut at the wrong end, as " a" and "a " are equally long.
    // Comparing the start also fixes where an empty result points when the whole text is white
    // space.
    EXPECT_EQ(cut.data(), expected.data()) << text;
    EXPECT_EQ(cut.size(), expected.size()) << text;
  }
}

TEST(TextStripTest, PythonSpaceAndChosenCharacters) {
  const TextStrip space;
  EXPECT_EQ(space.stripped("\u00a0 \t$5\u2028\u3000\n"), "$5");
  EXPECT_EQ(space.stripped("\u200b x"), "\u200b x");  // zero-width space is not white space
  EXPECT_EQ(space.stripped(" \u00a0 "), "");
  // Texts past 12 bytes, cut eight bytes at a time: the cut found in the first and last
  // words, or the byte loop where those words end in white space or a code point past ASCII.
  const std::string word = "Mäkelä, Eeva";
  for (const auto& [text, kept] : std::vector<std::pair<std::string, std::string>>{
           {"\t " + word + "  ", word},
           {std::string(9, ' ') + word + std::string(10, '\t'), word},
           {"  \u00a0" + word + "\u3000 ", word},
           {"\u00e4" + word + "\u00e4", "\u00e4" + word + "\u00e4"},
           {"\x1c\x1f" + word + "\v\f\r", word},
           {std::string(20, ' '), ""},
           {"\u200b" + word + "\u200b", "\u200b" + word + "\u200b"}}) {
    EXPECT_EQ(space.stripped(text), kept) << text;
  }
  // Given characters form a set and are cut in any order: "*é" goes from the front and "*é" from
  // the back, until 't' and 'e' stop the cut.
  const TextStrip chosen("é*");
  EXPECT_EQ(chosen.stripped("*éte*é"), "te");
  // This is a plain e followed by the combining acute U+0301. It looks like é but neither code
  // point is in the set, so nothing is cut.
  EXPECT_EQ(chosen.stripped("e\xcc\x81"), "e\xcc\x81");  // code points, not bytes
  // The characters to strip must be valid UTF-8 themselves, and this is checked when the strip is
  // made.
  EXPECT_THROW(TextStrip("\xff"), std::invalid_argument);
}

TEST(UnicodeNormalizationTest, FormsAsUnicodedata) {
  std::string out;
  UnicodeNormalization("NFD").append("é", out);
  EXPECT_EQ(out, "e\xcc\x81");
  // append adds to what the string holds, so it is emptied between the forms.
  out.clear();
  UnicodeNormalization("NFC").append("e\xcc\x81", out);
  EXPECT_EQ(out, "é");
  out.clear();
  // The compatibility form also replaces the ligature by two letters and the raised digit by a
  // plain 2, which NFC would leave alone.
  UnicodeNormalization("NFKC").append("ﬁ²", out);
  EXPECT_EQ(out, "fi2");
  EXPECT_TRUE(UnicodeNormalization("NFC").is_normalized("plain"));
  // Form names are matched with their case, so the lower-case spelling is rejected.
  EXPECT_THROW(UnicodeNormalization("nfc"), std::invalid_argument);
}

std::string replaced(const std::string& pattern, const std::string& replacement,
                     std::string_view text) {
  const TextPattern compiled = TextPattern::regex(pattern);
  // The template is built against the compiled pattern, since its group names and numbers are
  // checked there.
  const TextReplacement with = TextReplacement::python_template(replacement, compiled);
  std::string out;
  MatchGroups groups;
  // Gaps are the stretches of text outside the matches. Copying them and writing the template for
  // each match, in order, rebuilds the whole text with the matches replaced.
  for_each_match(
      compiled, text, kEveryMatch, groups, [&](std::string_view gap) { out.append(gap); },
      [&](const MatchGroups& match) { with.append(match, out); });
  return out;
}

TEST(TextPatternTest, PythonSyntaxAndReplacement) {
  // Matches are the empty ones before a and b, the x, the empty one right after it before d, and
  // the empty one at the end, hence two dashes in a row between b and d.
  EXPECT_EQ(replaced("x*", "-", "abxd"), "-a-b--d-");  // empty matches as Python 3.7+
  EXPECT_EQ(replaced("(\\w+), (\\w+)", "\\2 \\1", "Châtelet, Émilie"), "Émilie Châtelet");
  // \d also takes the Arabic digit ٣, and the named group and group 0 hold the same text here, so
  // each number is written twice.
  EXPECT_EQ(replaced("(?P<d>\\d+)", "<\\g<d>\\g<0>>", "a٣b12"), "a<٣٣>b<1212>");
  EXPECT_EQ(replaced("\\s+", " ", "a\u00a0\u2003 b"), "a b");
  EXPECT_EQ(replaced("[\\w]", ".", "é1_-"), "...-");
  // A group that took no part in the match is written as nothing, and \n in the template becomes a
  // line end.
  EXPECT_EQ(replaced("a(b)?", "[\\1]\\n", "a"), "[]\n");
  EXPECT_EQ(replaced("\\u00e9", "e", "café"), "cafe");
}

TEST(TextPatternTest, ErrorsNamePatternAndPosition) {
  const auto message = [](const std::string& pattern) {
    try {
      TextPattern::regex(pattern);
    } catch (const PatternError& error) {
      return std::string(error.what());
    }
    // A pattern that compiles gives a text without the wanted words, so the find below returns
    // npos and the expectation fails.
    return std::string("no error");
  };
  // Positions count from 0: '(', 'a' and ')' take 0 to 2, so the backslash is at 3.
  EXPECT_NE(message("(a)\\1").find("backreference \\1 at position 3"), std::string::npos);
  EXPECT_NE(message("a(?=b)").find("lookahead (?= at position 1"), std::string::npos);
  EXPECT_NE(message("a++").find("possessive repeat at position 2"), std::string::npos);
  EXPECT_NE(message("a(b").find("pattern 'a(b'"), std::string::npos);
  // What the engine has beyond Python's re, and Python's \N{name}, which it reads otherwise.
  EXPECT_NE(message("(a)(?1)").find("subroutine call at position 3"), std::string::npos);
  EXPECT_NE(message("(?P<n>a)\\k<n>").find("backreference \\k at position 8"), std::string::npos);
  EXPECT_NE(message("a(*SKIP)").find("backtracking verb (* at position 1"), std::string::npos);
  EXPECT_NE(message("\\N{EM DASH}").find("named character \\N at position 0"), std::string::npos);
  // The engine's position in the translation is given in the pattern as written.
  EXPECT_NE(message("\\d\\w{2,1}").find("quantifier at position 8"), std::string::npos);
  // The pattern has two groups, the second named n. So \3 and the name m refer to nothing and \q
  // is no known escape, while \g<n>, \2 and an escaped hyphen are accepted.
  const TextPattern two = TextPattern::regex("(a)(?P<n>b)");
  EXPECT_THROW(TextReplacement::python_template("\\3", two), PatternError);
  EXPECT_THROW(TextReplacement::python_template("\\g<m>", two), PatternError);
  EXPECT_THROW(TextReplacement::python_template("\\q", two), PatternError);
  EXPECT_NO_THROW(TextReplacement::python_template("\\g<n>\\2\\-", two));
}

TEST(TextColumnsTest, KernelsOverStringColumns) {
  const Frame frame(
      {make_column("name", DType::STRING, {text("Du Châtelet, Émilie"), NoValue{}, text("Curie")}),
       make_column("n", DType::INT64, {int64(1), int64(2), int64(3)})});
  // The number of labels sets the number of parts, so a single label keeps the delimiter and the
  // text after it.
  const auto whole = split_text(frame, "name", ", ", {"all"}, false);  // one part: no cut
  EXPECT_TRUE(cells_are(whole[0], {text("Du Châtelet, Émilie"), NoValue{}, text("Curie")}));
  const auto parts = split_text(frame, "name", ", ", {"last", "first"}, false);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_TRUE(cells_are(parts[0], {text("Du Châtelet"), NoValue{}, text("Curie")}));
  // "Curie" has no delimiter, so its second part is null and not an empty text. The null row is
  // null in both parts.
  EXPECT_TRUE(cells_are(parts[1], {text("Émilie"), NoValue{}, NoValue{}}));
  const auto groups = extract_text(frame, "name", "(?P<initial>\\w)\\w*, (\\w)", {});
  EXPECT_EQ(groups[0].name(), "initial");
  // An unnamed group is named after the column and its group number, counted from 1 with named
  // groups included.
  EXPECT_EQ(groups[1].name(), "name_2");
  EXPECT_TRUE(cells_are(groups[1], {text("É"), NoValue{}, NoValue{}}));
  // Without a column list the string columns are taken and the INT64 column does not raise an
  // error, whereas naming that column below does.
  const Frame upper = change_text_case(frame, std::nullopt, TextCase::UPPER);
  EXPECT_TRUE(cells_are(upper.column(0), {text("DU CHÂTELET, ÉMILIE"), NoValue{}, text("CURIE")}));
  // No cell contains "zz", so the result holds the very same StringVector as the input, which the
  // addresses below compare.
  const Frame same = replace_text(frame, {"name"}, "zz", "y", false);
  EXPECT_EQ(&std::get<StringVector>(same.column(0).data()),
            &std::get<StringVector>(frame.column(0).data()));
  EXPECT_THROW(change_text_case(frame, std::vector<std::string>{"n"}, TextCase::LOWER),
               std::invalid_argument);
  // Extraction makes one column per group, so a pattern without groups is an error.
  EXPECT_THROW(extract_text(frame, "name", "\\w+", {}), std::invalid_argument);
}

TEST(TextColumnsTest, InvalidUtf8NamesColumnAndRow) {
  // The byte E9 opens a three-byte sequence that never follows, so row 1 is not valid UTF-8 while
  // row 0 is.
  const Frame frame({make_column("city", DType::STRING, {text("ok"), text("caf\xe9")})});
  try {
    strip_text(frame, std::nullopt, std::nullopt);
    FAIL() << "no error";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "column 'city', row 1: text is not valid UTF-8");
  }
  EXPECT_THROW(split_text(frame, "city", "a", {"x"}, false), std::invalid_argument);
}

}  // namespace
}  // namespace pelto
