// Preamble lines and comment lines left out of the text a read splits.
#include "csv/read/line_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelto {
namespace {

const SpecialBytes kFieldStart(',', Dialect::FIELD_START);

std::string kept(const std::string& text, std::uint64_t skip_rows, std::optional<char> comment,
                 const SpecialBytes& records = kFieldStart) {
  std::string out;
  for (const ByteRange& range : kept_ranges(text, skip_rows, comment, records))
    out += text.substr(range.begin, range.end - range.begin);
  return out;
}

struct Case {
  std::string text;
  std::uint64_t skip_rows;
  std::optional<char> comment;
  std::string kept;
};

TEST(LineFilter, PreambleAndCommentLines) {
  const std::vector<Case> cases = {
      {"a,b\n1,2\n", 0, std::nullopt, "a,b\n1,2\n"},
      // The preamble is cut at line feeds whatever quotes it holds.
      {"report \"x\n2024\na,b\n1,2", 2, std::nullopt, "a,b\n1,2"},
      {"one\ntwo", 5, std::nullopt, ""},
      // A byte-order mark goes with skipped lines and stays otherwise.
      {"\xEF\xBB\xBFtitle\na\n", 1, std::nullopt, "a\n"},
      {"\xEF\xBB\xBF#c\na\n", 0, '#',
       "\xEF\xBB\xBF"
       "a\n"},
      // Comment lines where records start, whatever quotes they hold, CR LF and all.
      {"#x \"y\r\na,b\r\n#z\r\n1,2\r\n#end", 0, '#', "a,b\r\n1,2\r\n"},
      // Inside a quoted field a line that starts with the character is text.
      {"a,b\n\"x\n#y\",1\n#c\n2,3\n", 0, '#', "a,b\n\"x\n#y\",1\n2,3\n"},
      // Only the first byte of a line counts; blank lines stay for the reader.
      {"a\n #x\n\n#\n1\n", 0, '#', "a\n #x\n\n1\n"},
      // A doubled quote closes and reopens: the record still ends at the line end.
      {"a\n\"x\"\"y\"\n#c\n", 0, '#', "a\n\"x\"\"y\"\n"},
      {"skip\n#c\na\n", 1, '#', "a\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(kept(c.text, c.skip_rows, c.comment), c.kept) << c.text;
}

TEST(LineFilter, CommentLinesFollowTheRecordsQuoteRule) {
  // A quote inside unquoted text is a literal with quotes at field starts only, and opens a
  // section with quotes anywhere.
  const std::string inch = "a,b\n5\" x,1\n#c\n2,3\n";
  EXPECT_EQ(kept(inch, 0, '#'), "a,b\n5\" x,1\n2,3\n");
  EXPECT_EQ(kept(inch, 0, '#', SpecialBytes(',', Dialect::QUOTES_ANYWHERE)), inch);
  // Lone carriage returns end records, and a quoted field holds them as text.
  EXPECT_EQ(kept("a\r#c\r\"x\r#y\"\r", 0, '#'), "a\r\"x\r#y\"\r");
  // After a delimiter a quote opens a field: the comment character inside it is text.
  EXPECT_EQ(kept("a,b\n1,\"x\n#y\"\n#z\n", 0, '#'), "a,b\n1,\"x\n#y\"\n");
}

TEST(LineFilter, LeftOutLinesMapKeptOffsetsToTheTextsLines) {
  const std::string text = "title\r\nmore\n#c\na\n\"x\n#q\"\n#c1\n#c2\rb\n";
  const std::vector<ByteRange> ranges = kept_ranges(text, 2, '#', kFieldStart);
  const LeftOutLines left_out(text, ranges);
  // Kept: lines 4 to 6 of the text (9 bytes), then line 9.
  EXPECT_EQ(left_out.before(0), 3u);
  EXPECT_EQ(left_out.before(8), 3u);
  EXPECT_EQ(left_out.before(9), 5u);
  EXPECT_EQ(LeftOutLines().before(7), 0u);
}

TEST(LineFilter, TextWithoutCutsIsOneRange) {
  const std::string text = "a,b\n\"#x\",2\n";
  EXPECT_EQ(kept_ranges(text, 0, '#', kFieldStart), (std::vector<ByteRange>{{0, text.size()}}));
  EXPECT_TRUE(kept_ranges("#only", 0, '#', kFieldStart).empty());
  // An empty decoded input has no storage: nothing is kept and nothing is read.
  EXPECT_TRUE(kept_ranges(std::string_view{}, 2, '#', kFieldStart).empty());
}

}  // namespace
}  // namespace pelto
