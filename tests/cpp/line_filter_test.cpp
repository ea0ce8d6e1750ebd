// Preamble lines and comment lines left out of the text a read splits.
#include "csv/read/line_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelto {
namespace {

std::string kept(const std::string& text, std::uint64_t skip_rows, std::optional<char> comment) {
  std::string out;
  for (const ByteRange& range : kept_ranges(text, skip_rows, comment))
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

TEST(LineFilter, TextWithoutCutsIsOneRange) {
  const std::string text = "a,b\n\"#x\",2\n";
  EXPECT_EQ(kept_ranges(text, 0, '#'), (std::vector<ByteRange>{{0, text.size()}}));
  EXPECT_TRUE(kept_ranges("#only", 0, '#').empty());
  // An empty decoded input has no storage: nothing is kept and nothing is read.
  EXPECT_TRUE(kept_ranges(std::string_view{}, 2, '#').empty());
}

}  // namespace
}  // namespace pelto
