// Options for messy files that need no reader: header repair, the delimiter choice, null
// markers and the checks of options.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "csv/delimiter_sniffing.h"
#include "csv/header_repair.h"
#include "csv/read/null_markers.h"
#include "csv/read_options.h"

namespace pelto {
namespace {

using Names = std::vector<std::string>;

// Checks the settings for messy input on plain strings, without reading a file: unique header
// names, the guessed delimiter, null marker lookup and the refusal of bad options. The first tests
// run tables of input and expected result. The option test catches the exception text through a
// small helper, then builds one valid set and checks it against several delimiters, since that
// check comes after the options are made.
TEST(HeaderRepair, EmptyAndRepeatedNamesBecomeUnique) {
  const std::vector<std::pair<Names, Names>> cases = {
      {{"", "a", "b"}, {"column_1", "a", "b"}},
      {{"a", "b", ""}, {"a", "b", "column_3"}},
      {{"a", "a", "a"}, {"a", "a_2", "a_3"}},
      // a_2 is an original name, so the repeat takes a_3; the original keeps its name.
      {{"a", "a", "a_2"}, {"a", "a_3", "a_2"}},
      {{"column_2", ""}, {"column_2", "column_2_2"}},
      {{"", ""}, {"column_1", "column_2"}},
      {{}, {}},
  };
  // An empty name takes its position counted from one, so the third column becomes column_3. If
  // that name is taken, a number is added: in the pair starting with column_2, the second column
  // would get the same name and becomes column_2_2.
  for (const auto& [names, repaired] : cases) EXPECT_EQ(repaired_names(names), repaired);
}

// A delimiter must split the records alike. In the second case semicolons give three fields in
// each record, while commas give 1, 2 and 2, so the decimal commas do not win. The flag tells
// whether the text is complete; when it is false, the last record may be cut.
TEST(DelimiterSniffing, MostConsistentSplitWins) {
  const std::vector<std::pair<std::string, char>> cases = {
      {"a,b,c\n1,2,3\n", ','},
      {"a;b;c\n1,5;2;3\n4;5,5;6\n", ';'},
      {"a\tb\n1\t2\n", '\t'},
      {"a|b\n\"x|y\n\"|2\n", '|'},  // a quoted line end is no record end
      {"a,b;c\n1,2;3\n", ','},      // a tie goes to the comma
      {"a\n1\n", ','},              // nothing splits
      {"a;b\r\n\r\n1;2\r\n", ';'},  // blank records do not count
  };
  for (const auto& [text, delimiter] : cases) {
    EXPECT_EQ(sniff_delimiter(text, true), delimiter) << text;
  }
  // The cut last record of a head is not looked at.
  EXPECT_EQ(sniff_delimiter("a;b\n1;2\n3;4\n5,6,7,8,9", false), ';');
}

// "NA " and "NAN" begin with a marker but are longer, and "n/b" differs from "n/a" in its last
// character alone. Long markers follow the same rule: 100 characters match, 101 do not.
TEST(NullMarkers, MatchWholeTextsOnly) {
  const NullMarkers markers({"NA", "n/a", "", "-"});
  for (const std::string text : {"NA", "n/a", "-"}) EXPECT_TRUE(markers.matches(text)) << text;
  for (const std::string text : {"", "N", "NA ", "na", "NAN", "--", "n/b"})
    EXPECT_FALSE(markers.matches(text)) << text;
  EXPECT_TRUE(NullMarkers({""}).empty());
  const std::string long_marker(100, 'x');
  EXPECT_TRUE(NullMarkers({long_marker}).matches(long_marker));
  EXPECT_FALSE(NullMarkers({long_marker}).matches(std::string(101, 'x')));
}

// Returns the message of a refusal, or an empty text when the options are accepted. Other
// exception types pass through and fail the test.
std::string option_error(const std::function<void()>& make) {
  try {
    make();
  } catch (const std::invalid_argument& error) {
    return error.what();
  }
  return "";
}

TEST(ReadOptions, BadInputIsRefused) {
  const auto make = [](std::optional<std::string_view> comment, std::int64_t skip,
                       std::string_view naming) {
    // Captures by copy because the inner call runs after the parameters of make are gone.
    return [=] { make_read_options({}, std::nullopt, comment, skip, naming, false); };
  };
  EXPECT_EQ(option_error(make("##", 0, "strict")),
            "comment must be one ASCII character, not \"##\"");
  EXPECT_EQ(option_error(make("", 0, "strict")), "comment must be one ASCII character, not \"\"");
  EXPECT_EQ(option_error(make(std::nullopt, -1, "strict")), "skip_rows must not be negative");
  EXPECT_EQ(option_error(make(std::nullopt, 0, "fix")),
            "header_names must be \"strict\" or \"repair\", not \"fix\"");
  // The unknown encoding must be refused, but the wording is left open.
  EXPECT_NE(option_error([] { make_read_options({}, "ebcdic", {}, 0, "strict", false); }), "");

  // ";" is accepted as a null value here because the delimiter is not known yet. The clash shows
  // only in check_against_delimiter: a comma passes, ";" hits the null value and "#" the comment
  // character.
  const ReadOptions options = make_read_options({"NA", ";"}, "latin-1", "#", 2, "repair", true);
  EXPECT_EQ(options.encoding.encoding, TextEncoding::LATIN1);
  EXPECT_EQ(options.comment, '#');
  EXPECT_EQ(options.skip_rows, 2u);
  EXPECT_EQ(options.header_names, HeaderNaming::REPAIR);
  EXPECT_TRUE(options.rewrites_input());
  EXPECT_FALSE(ReadOptions{}.rewrites_input());
  EXPECT_EQ(option_error([&] { check_against_delimiter(options, ','); }), "");
  EXPECT_EQ(option_error([&] { check_against_delimiter(options, ';'); }),
            "the null value ; is the delimiter");
  EXPECT_EQ(option_error([&] { check_against_delimiter(options, '#'); }),
            "the comment character # is the delimiter");
}

}  // namespace
}  // namespace pelto
