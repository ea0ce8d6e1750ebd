// strip_whitespace and normalize_case.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "clean/text_rewrite.h"
#include "clean_test_support.h"

namespace pelto {
namespace {

using namespace clean_test;

// Runs strip_whitespace and normalize_case over text columns and compares the results with fixed
// expectations and with simple byte-by-byte models. Most tests wrap cells in a one-column frame,
// apply a transform and read the cells back. Others cover which columns a subset touches, which
// error wins when two apply, what null slots hold, and columns whose tag and storage disagree.
Frame one_text_column(std::initializer_list<CellValue> cells) {
  return Frame({make_column("s", DType::STRING, cells)});
}

// Each value through the transform, with nulls kept.
std::vector<CellValue> rewritten(const std::function<Frame(const Frame&)>& transform,
                                 std::initializer_list<CellValue> cells) {
  return cells_of(transform(one_text_column(cells)).column(0));
}

// Vertical tab and form feed stay, although std::isspace would count them as space. Only the ends
// are stripped, so the tab inside "x\ty" survives, and text made up of strippable bytes becomes
// empty but not null.
TEST(StripWhitespaceTest, StripsOnlySpaceTabLineFeedAndCarriageReturn) {
  const auto strip = [](const Frame& frame) { return strip_whitespace(frame, std::nullopt); };
  EXPECT_EQ(rewritten(strip, {text("  a b  "), text(" \t\r\n "), text("\vx\f"), text(""), NoValue{},
                              text("\r\nx\ty\n")}),
            (std::vector<CellValue>{text("a b"), text(""), text("\vx\f"), text(""), NoValue{},
                                    text("x\ty")}));
}

// Only ASCII letters change case. The two-byte UTF-8 letters in the third cell come out byte for
// byte the same in both modes.
TEST(NormalizeCaseTest, LowerUpperAndTitle) {
  const auto with_case = [](const char* mode) {
    return [mode](const Frame& frame) { return normalize_case(frame, std::nullopt, mode); };
  };
  const std::initializer_list<CellValue> cells{text("MiXed 1-a.b/c_d"), NoValue{},
                                               text("\xC3\x89t\xC3\xA9 X")};
  EXPECT_EQ(
      rewritten(with_case("lower"), cells),
      (std::vector<CellValue>{text("mixed 1-a.b/c_d"), NoValue{}, text("\xC3\x89t\xC3\xA9 x")}));
  EXPECT_EQ(
      rewritten(with_case("upper"), cells),
      (std::vector<CellValue>{text("MIXED 1-A.B/C_D"), NoValue{}, text("\xC3\x89T\xC3\xA9 X")}));
  // Title case raises a letter at the start of the text or after a space, hyphen, underscore, dot,
  // slash, vertical tab or form feed, and lowers the others. An apostrophe, a digit or a non-ASCII
  // byte does not start a word: "o'neil" gives "O'neil" and "3RD" gives "3rd". The literal is
  // split before "COLE" because C is a hex digit and would otherwise be read as part of the
  // escape.
  EXPECT_EQ(
      rewritten(with_case("title"), {text("mary-jane o'neil"), text("snake_case.file/path"),
                                     text("McDONALD"), text("3RD place"), text("  lead\vtab\fform"),
                                     text("\xC3\xA9"
                                          "COLE"),
                                     text("")}),
      (std::vector<CellValue>{text("Mary-Jane O'neil"), text("Snake_Case.File/Path"),
                              text("Mcdonald"), text("3rd Place"), text("  Lead\vTab\fForm"),
                              text("\xC3\xA9"
                                   "cole"),
                              text("")}));
}

// Values of every length up to 40 bytes, of bytes near the letters and the strip set, against
// the byte-by-byte rules.
TEST(TextRewriteTest, LongValuesMatchTheByteRules) {
  // The characters @ and [ sit just outside A to Z, and ` and { just outside a to z, so a range
  // test that is off by one changes a byte it should keep.
  static constexpr char kBytes[] = "aAzZ@[`{ \t\n\r\v\f-_./0\xC1\xDA\xE1\xFA\x80\xFF\x00";
  // sizeof also counts the literal's terminator; subtracting 1 drops that one and keeps the
  // explicit NUL. Passing the length matters, since a plain conversion from char* would stop at
  // the NUL.
  const std::string alphabet(kBytes, sizeof kBytes - 1);  // the NUL byte included
  std::vector<CellValue> cells;
  unsigned seed = 1;
  for (std::size_t length = 0; length <= 40; ++length) {
    // 41 lengths with 8 values each give 328 cells, and the long padded value added after the loop
    // makes 329.
    for (int copy = 0; copy < 8; ++copy) {
      std::string value;
      for (std::size_t i = 0; i < length; ++i) {
        // The fixed start value makes each run test the same texts. Unsigned arithmetic wraps
        // without undefined behaviour, and the shift takes the upper bits because the low bits of
        // such a generator repeat quickly.
        seed = seed * 1103515245u + 12345u;
        value += alphabet[(seed >> 16) % alphabet.size()];
      }
      cells.push_back(value);
    }
  }
  // Long runs on both sides of a single byte: 12 spaces before and 17 tabs after, which must strip
  // down to "x".
  cells.push_back(std::string(12, ' ') + "x" + std::string(17, '\t'));
  Column column("s", DType::STRING);
  for (const auto& cell : cells) column.push_back(cell);
  const Frame frame({column});
  const auto lower = cells_of(normalize_case(frame, std::nullopt, "lower").column(0));
  const auto upper = cells_of(normalize_case(frame, std::nullopt, "upper").column(0));
  const auto stripped = cells_of(strip_whitespace(frame, std::nullopt).column(0));
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const auto& value = std::get<std::string>(cells[i]);
    std::string expected_lower = value;
    std::string expected_upper = value;
    // The cast to unsigned char is required, since passing a negative char to std::tolower is
    // undefined. In the default "C" locale only ASCII letters are changed.
    for (char& c : expected_lower)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : expected_upper)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Both searches give npos when the value is empty or wholly strippable, and the expected text
    // is then empty. Otherwise the bounds are inclusive: for "\t a " first and last are both 2, so
    // the length is 2 - 2 + 1 = 1.
    const auto first = value.find_first_not_of(std::string(" \t\n\r"));
    const auto last = value.find_last_not_of(std::string(" \t\n\r"));
    const std::string expected_strip =
        first == std::string::npos ? "" : value.substr(first, last - first + 1);
    EXPECT_EQ(std::get<std::string>(lower[i]), expected_lower) << i;
    EXPECT_EQ(std::get<std::string>(upper[i]), expected_upper) << i;
    EXPECT_EQ(std::get<std::string>(stripped[i]), expected_strip) << i;
  }
}

TEST(NormalizeCaseTest, CaseModeIsExactAndCheckedAfterTheSubset) {
  const Frame frame = one_text_column({text("a")});
  for (const char* mode : {"Lower", "TITLE", "", "capitalize"}) {
    EXPECT_EQ(message_of<std::invalid_argument>([&] { normalize_case(frame, std::nullopt, mode); }),
              kCaseInvalid);
  }
  // Both the column name and the mode are wrong here. The error is about the column, so the subset
  // is resolved before the mode is checked.
  EXPECT_EQ(message_of<std::out_of_range>(
                [&] { normalize_case(frame, std::vector<std::string>{"x"}, "bad"); }),
            "Column not found: x");
}

TEST(TextRewriteTest, OnlySelectedStringColumnsChange) {
  const Frame input(
      {make_column("s", DType::STRING, {text(" A ")}),
       make_column("t", DType::STRING, {text(" B ")}), make_column("i", DType::INT64, {int64(1)}),
       make_column("f", DType::FLOAT64, {NoValue{}}), make_column("b", DType::BOOL, {true}),
       make_column("z", DType::NULL_TYPE, {int64(1)})});
  // "s" is left out although it holds strippable text, and the four columns that are not STRING
  // are listed on purpose: naming them is no error and leaves them as they are.
  const std::vector<std::string> subset{"t", "i", "f", "b", "z"};
  const Frame stripped = strip_whitespace(input, subset);
  const Frame upper = normalize_case(input, subset, "lower");
  EXPECT_TRUE(cells_are(stripped.column(0), {text(" A ")}));
  EXPECT_TRUE(cells_are(stripped.column(1), {text("B")}));
  EXPECT_TRUE(cells_are(upper.column(1), {text(" b ")}));
  for (std::uint64_t i = 2; i < input.num_cols(); ++i) {
    EXPECT_EQ(stripped.column(i).null_mask(), input.column(i).null_mask());
    EXPECT_EQ(stripped.column(i).data(), input.column(i).data());
    EXPECT_EQ(upper.column(i).data(), input.column(i).data());
  }
  EXPECT_TRUE(frames_equal(strip_whitespace(input, std::vector<std::string>{}), input));
  EXPECT_TRUE(frames_equal(normalize_case(input, std::vector<std::string>{}, "upper"), input));
}

TEST(TextRewriteTest, NullSlotsHoldTheEmptyPlaceholder) {
  // Row 0 is null over the stored text " stale ". The rewritten column holds an empty string in
  // that slot, not a stripped "stale", and the mask is unchanged.
  const Frame input(
      {Column("s", DType::STRING, StringVector{" stale ", " x "}, NullMask{true, false})});
  const Frame result = strip_whitespace(input, std::nullopt);
  EXPECT_EQ(std::get<StringVector>(result.column(0).data()), (StringVector{"", "x"}));
  EXPECT_EQ(result.column(0).null_mask(), (NullMask{true, false}));
}

TEST(TextRewriteTest, InconsistentColumns) {
  // The only row is null, so the integer storage is not read as text and the call succeeds. The
  // next column has a value in the same position, and reading it throws.
  Column tagged = make_column("s", DType::INT64, {NoValue{}});
  tagged.set_dtype(DType::STRING);  // integer storage under a STRING tag
  EXPECT_TRUE(cells_are(strip_whitespace(Frame({tagged}), std::nullopt).column(0), {NoValue{}}));
  Column with_value = make_column("s", DType::INT64, {int64(1)});
  with_value.set_dtype(DType::STRING);
  EXPECT_THROW(strip_whitespace(Frame({with_value}), std::nullopt), std::logic_error);
  // Copies of other columns run the type test as well.
  EXPECT_THROW(normalize_case(Frame({Column("x", static_cast<DType>(7))}), std::nullopt, "lower"),
               std::logic_error);
}

}  // namespace
}  // namespace pelto
