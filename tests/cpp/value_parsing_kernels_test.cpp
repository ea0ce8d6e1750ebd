// parse_numbers and parse_dates over columns, with format_temporal writing the values back.
#include <gtest/gtest.h>

#include "clean/date_parsing.h"
#include "clean/date_text.h"
#include "clean/named_columns.h"
#include "clean/number_parsing.h"
#include "clean/temporal_text.h"
#include "clean_test_support.h"

namespace pelto {
namespace {

using namespace clean_test;

// Gives nullopt when the reader refuses the text, so a test can check refusal and value through
// one helper. The default-constructed format reads a comma between groups and a point before
// decimals, as the cases below rely on.
std::optional<NumberValue> number_of(std::string_view text, NumberFormat format = {}) {
  NumberReader reader(std::move(format));
  NumberValue value;
  if (!reader.read(text, value)) return std::nullopt;
  return value;
}

TEST(NumberTextTest, FormsPeopleWrite) {
  // Symbols beyond ASCII are spelled as UTF-8 bytes: euro, pound and yen. The euro literal is
  // split before "3" because a hex escape takes in every hex digit after it, and \xAC3 would not
  // fit in a char.
  const std::pair<const char*, double> cases[] = {{"1,234.50", 1234.5},
                                                  {"$1,234.50", 1234.5},
                                                  {"-\xE2\x82\xAC"
                                                   "3",
                                                   -3.0},
                                                  {"(12.00)", -12.0},
                                                  {"12%", 0.12},
                                                  {"0.1%", 0.001},
                                                  {"1e5", 1e5},
                                                  {" 5 \xC2\xA3", 5.0},
                                                  {"$ -7", -7.0},
                                                  {"1,234,567", 1234567},
                                                  {".5", 0.5},
                                                  {"\xC2\xA5 1,000", 1000.0},
                                                  {"$(5.00)", -5.0},
                                                  {"1e308", 1e308}};
  for (const auto& [text, expected] : cases) {
    // The ASSERT ends the test before an empty optional could be dereferenced on the next line.
    // The comparison is exact, so "0.1%" must give the very double that the literal 0.001 gives.
    const auto number = number_of(text);
    ASSERT_TRUE(number) << text;
    EXPECT_EQ(number->value, expected) << text;
  }
  // Groups after the first must have exactly three digits and the first at most three, which rules
  // out "1,23", "1,2345" and "1234,567". Parentheses already mean negative, so a sign inside them
  // is refused, as is a second currency symbol. Overflow such as "1e400" is a failed read, not
  // infinity.
  for (const char* bad : {"12..5", "1,23",  "1234,567", "1,2345",   "(-5)",  "$$5",   "abc",
                          "5-",    "1e",    "--5",      ",5",       "NaN",   "inf",   "%",
                          "$",     "1e400", "-1e400",   "$(1e999)", "$$(5)", "($(5))"}) {
    EXPECT_FALSE(number_of(bad)) << bad;
  }
}

TEST(NumberTextTest, WholeOnlyForPlainDigitsThatFit) {
  EXPECT_TRUE(number_of("1,234")->is_whole);
  EXPECT_EQ(number_of("(1,234)")->whole, -1234);
  // These all read successfully, but is_whole depends on how the number is written as well as on
  // its value: a decimal point, exponent or percent sign clears it even when the result is
  // integral, as in "1.0". The last text is digits only but has twenty of them, beyond the int64
  // maximum of about 9.2e18.
  for (const char* text : {"1.0", "1e3", "5%", "99999999999999999999"}) {
    EXPECT_FALSE(number_of(text)->is_whole) << text;
  }
  // The first field separates groups and the second starts the decimals. Under this format "1.5"
  // fails because the point is followed by one digit instead of a group of three; it is not
  // quietly read as 1.5 or 15.
  const NumberFormat european{".", ","};
  EXPECT_EQ(number_of("1.234,5", european)->value, 1234.5);
  EXPECT_FALSE(number_of("1.5", european));
  // An empty group separator turns grouping off, so the comma in "1,234" is then a stray
  // character.
  EXPECT_EQ(number_of("1234.5", NumberFormat{"", "."})->value, 1234.5);
  EXPECT_FALSE(number_of("1,234", NumberFormat{"", "."}));
  // Equal separators would leave "1.234" ambiguous, so the check throws, and it does the same for
  // an empty decimal mark.
  EXPECT_THROW(check_number_format({".", "."}), std::invalid_argument);
  EXPECT_THROW(check_number_format({",", ""}), std::invalid_argument);
}

TEST(ParseNumbersTest, ColumnTypeFollowsEveryCell) {
  const Frame frame(
      {make_column("price", DType::STRING, {text("$1,200"), NoValue{}, text(" "), text("(3)")}),
       make_column("rate", DType::STRING, {text("1"), text("12%"), text("x"), text("2")}),
       make_column("n", DType::INT64, {int64(1), int64(2), int64(3), int64(4)})});
  // With true as the last argument, unreadable cells become missing and are counted per column;
  // with false the first one throws. Every readable price is whole, so that column becomes INT64,
  // while "12%" alone turns rate into doubles and its "1" into 1.0.
  const auto result = parse_numbers(frame, {"price", "rate"}, {}, true);
  EXPECT_EQ(result.frame.column(0).dtype(), DType::INT64);
  EXPECT_TRUE(cells_are(result.frame.column(0), {int64(1200), NoValue{}, NoValue{}, int64(-3)}));
  EXPECT_TRUE(cells_are(result.frame.column(1), {1.0, 0.12, NoValue{}, 2.0}));
  // Missing and blank cells are not failures, so price counts 0 although two of its results are
  // empty. Only "x" counts for rate.
  EXPECT_EQ(result.failures[0].second, 0u);
  EXPECT_EQ(result.failures[1].second, 1u);
  // Rows in messages count from 0: "x" is the third cell, reported as row 2.
  EXPECT_EQ(message_of<std::invalid_argument>([&] { parse_numbers(frame, {"rate"}, {}, false); }),
            "column 'rate', row 2: cannot parse 'x' as a number");
  EXPECT_EQ(message_of<std::invalid_argument>([&] { parse_numbers(frame, {"n"}, {}, false); }),
            "column 'n' is int64, not text");
  EXPECT_THROW(parse_numbers(frame, {"price", "nope"}, {}, false), UnknownColumn);
}

// A null format selects the ISO reader. Otherwise a DateFormat is built on each call, and an
// exception from its constructor passes through to the caller.
std::optional<Moment> moment_of(std::string_view text, const char* format = nullptr) {
  Moment moment;
  const bool read = format ? DateFormat(format).read(text, moment) : read_iso_moment(text, moment);
  if (!read) return std::nullopt;
  return moment;
}

constexpr std::int64_t kDay = kMicrosPerDay;

TEST(DateTextTest, IsoFormsAndCalendarRules) {
  // Moments count microseconds from 1970-01-01. 2023-01-01 is day 19358, so 15 January is 19358 +
  // 14 = 19372.
  EXPECT_EQ(moment_of("2023-01-15")->micros, 19372 * kDay);
  EXPECT_FALSE(moment_of("2023-01-15")->has_time);
  EXPECT_EQ(moment_of("2023-01-15T05:00")->micros, 19372 * kDay + 5 * 3600 * kMicrosPerSecond);
  // Times before the epoch are negative: half a second before midnight is -500000.
  EXPECT_EQ(moment_of("1969-12-31 23:59:59.5")->micros, -500000);
  // Offsets move the time to UTC, across midnight both ways.
  EXPECT_EQ(moment_of("2023-01-15T23:30:00-01:00")->micros,
            19373 * kDay + 30 * 60 * kMicrosPerSecond);
  // 00:30 at +01:00 is 23:30 UTC on the day before, hence 30 minutes less than day 19372.
  EXPECT_EQ(moment_of("2023-01-15T00:30+0100")->micros, 19372 * kDay - 30 * 60 * kMicrosPerSecond);
  EXPECT_TRUE(moment_of("2023-01-15T00:30Z")->has_offset);
  // Century years are leap only when divisible by 400, so 2000 and 1600 pass while 1900 and 2100
  // fail below.
  for (const char* leap : {"2000-02-29", "2024-02-29", "1600-02-29"})
    EXPECT_TRUE(moment_of(leap)) << leap;
  for (const char* bad :
       {"1900-02-29", "2100-02-29", "2023-02-30", "2023-13-01", "2023-1-15", "2023-01-15T24:00",
        "2023-01-15T", "0000-01-01", "2023-01-15 5:00", "2023-01-15T05:00+25:00", "2023/01/15"}) {
    EXPECT_FALSE(moment_of(bad)) << bad;
  }
}

TEST(DateTextTest, FormatCodesAsStrptimeReadsThem) {
  EXPECT_EQ(moment_of("15/01/2023", "%d/%m/%Y")->micros, 19372 * kDay);
  // Format codes accept single digits, which the ISO reader refuses. The two-digit year 23 means
  // 2023, while 69 on the next line means 1969.
  EXPECT_EQ(moment_of("5/1/23", "%d/%m/%y")->micros, 19362 * kDay);
  EXPECT_EQ(moment_of("1/1/69", "%d/%m/%y")->micros, -365 * kDay);
  EXPECT_EQ(moment_of("JAN 15 2023", "%b %d %Y")->micros, 19372 * kDay);
  // One space in the format matches a run of spaces in the text, and month names match in any
  // case.
  EXPECT_EQ(moment_of("january   15,2023", "%B %d,%Y")->micros, 19372 * kDay);
  // Fields absent from the format default to 1900-01-01, which is day -25567. 12 AM is hour 0,
  // giving 5 minutes; 12 PM stays 12, giving 12 * 60 + 5 = 725.
  EXPECT_EQ(moment_of("12:05 AM", "%I:%M %p")->micros, -25567 * kDay + 5 * 60 * kMicrosPerSecond);
  EXPECT_EQ(moment_of("12:05 pm", "%I:%M %p")->micros, -25567 * kDay + 725 * 60 * kMicrosPerSecond);
  // The digits of %f are a fraction, so "25" is 250000 microseconds, not 25. The +01:30 offset is
  // subtracted, taking 05:00 to 03:30 UTC.
  EXPECT_EQ(moment_of("2023-01-15 05:00:00.25 +0130", "%Y-%m-%d %H:%M:%S.%f %z")->micros,
            19372 * kDay + (5 * 3600 - 90 * 60) * kMicrosPerSecond + 250000);
  EXPECT_EQ(moment_of("100%", "100%%")->micros, -25567 * kDay);
  EXPECT_FALSE(moment_of("29/02/1900", "%d/%m/%Y"));
  EXPECT_FALSE(moment_of("15/01/2023x", "%d/%m/%Y"));
  EXPECT_FALSE(moment_of("Janu 15 2023", "%b %d %Y"));
  // An unsupported code or a trailing lone percent sign throws on construction, before any text is
  // read.
  EXPECT_THROW(DateFormat("%Y-%j"), std::invalid_argument);
  EXPECT_THROW(DateFormat("%Y%"), std::invalid_argument);
}

TEST(ParseDatesTest, KindsFromTheCells) {
  const Frame frame(
      {make_column("d", DType::STRING, {text("2023-01-15"), NoValue{}, text("")}),
       make_column("t", DType::STRING, {text("2023-01-15"), text("2023-01-15 05:00")}),
       make_column("u", DType::STRING, {text("2023-01-15T05:00Z"), text("2023-01-15T05:00")})});
  // The kind belongs to the whole column. Column d has only dates and stores day numbers, whereas
  // one cell with a time makes all of t a TIMESTAMP.
  const auto result = parse_dates(frame, {"d", "t"}, std::nullopt, false);
  EXPECT_TRUE(cells_are(result.converted.frame.column(0), {int64(19372), NoValue{}, NoValue{}}));
  EXPECT_EQ(result.kinds[0].second, TemporalKind::DATE);
  EXPECT_EQ(result.kinds[1].second, TemporalKind::TIMESTAMP);
  // A cell without an offset beside one with it: read at the assumed offset, here UTC.
  const auto utc = parse_dates(frame, {"u"}, std::nullopt, false, 0);
  EXPECT_EQ(utc.kinds[0].second, TemporalKind::TIMESTAMP_UTC);
  EXPECT_EQ(std::get<std::int64_t>(utc.converted.frame.column(2).at(0)),
            std::get<std::int64_t>(utc.converted.frame.column(2).at(1)));
  const Frame bad({make_column("when", DType::STRING,
                               {text("2023-01-01"), text("1/2/2023"), text("2023-02-30")})});
  EXPECT_EQ(
      message_of<std::invalid_argument>([&] { parse_dates(bad, {"when"}, std::nullopt, false); }),
      "column 'when', row 1: cannot parse '1/2/2023' as a date");
  // A cell may match any listed format: "1/2/2023" fails the first and reads as 1 February through
  // the second, day 19358 + 31 = 19389. 30 February fits neither and is the single failure.
  const auto tried =
      parse_dates(bad, {"when"}, std::vector<std::string>{"%Y-%m-%d", "%d/%m/%Y"}, true);
  EXPECT_TRUE(cells_are(tried.converted.frame.column(0), {int64(19358), int64(19389), NoValue{}}));
  EXPECT_EQ(tried.converted.failures[0].second, 1u);
  // An empty list is an error, unlike nullopt, which selects ISO reading.
  EXPECT_THROW(parse_dates(bad, {"when"}, std::vector<std::string>{}, true), std::invalid_argument);
}

TEST(ParseDatesTest, MixedOffsetsNeedAnAssumedZone) {
  const Frame mixed({make_column(
      "u", DType::STRING,
      {text("2023-01-15 05:00"), text("2023-01-15T07:00+02:00"), text("2023-01-16 05:00")})});
  // This throws even though bad cells are tolerated here, because each cell is readable by itself
  // and the conflict lies between them.
  EXPECT_EQ(
      message_of<std::invalid_argument>([&] { parse_dates(mixed, {"u"}, std::nullopt, true); }),
      "column 'u', row 1: '2023-01-15T07:00+02:00' has a UTC offset, unlike 2 other cells "
      "(say how to read the cells without one with assume_timezone, such as 'UTC' or "
      "'+02:00')");
  // The assumed offset is in minutes and applies only to cells without their own: row 0 becomes
  // 04:00 UTC, while row 1 keeps +02:00 and becomes 05:00 UTC.
  const auto assumed = parse_dates(mixed, {"u"}, std::nullopt, false, 60);
  EXPECT_EQ(assumed.kinds[0].second, TemporalKind::TIMESTAMP_UTC);
  const auto& micros = std::get<Int64Vector>(assumed.converted.frame.column(0).data());
  EXPECT_EQ(micros[0], micros[1] - kMicrosPerDay / 24);  // 05:00 at +01:00 is 04:00 UTC
  const Frame days({make_column("d", DType::STRING, {text("2023-01-15"), text("2023-01-16")})});
  // Date-only cells ignore the assumed offset; shifting them by -300 minutes could have changed
  // their kind or day.
  const auto dates = parse_dates(days, {"d"}, std::nullopt, false, -300);
  EXPECT_EQ(dates.kinds[0].second, TemporalKind::DATE);
  EXPECT_TRUE(cells_are(dates.converted.frame.column(0), {int64(19372), int64(19373)}));
}

TEST(FormatTemporalTest, IsoTextPerKind) {
  const Frame frame(
      {make_column("d", DType::INT64, {int64(19372), int64(-1), NoValue{}}),
       make_column("t", DType::INT64,
                   {int64(19372 * kDay + 5 * 3600 * kMicrosPerSecond), int64(-1), int64(0)})});
  // The same -1 means the day before the epoch in d and the microsecond before it in t, so
  // negative counts must round down to the earlier day. A zero fraction is left out of the text.
  const Frame texts = format_temporal(frame, {{"d", "date"}, {"t", "timestamp[UTC]"}});
  EXPECT_TRUE(cells_are(texts.column(0), {text("2023-01-15"), text("1969-12-31"), NoValue{}}));
  EXPECT_TRUE(
      cells_are(texts.column(1), {text("2023-01-15T05:00:00Z"), text("1969-12-31T23:59:59.999999Z"),
                                  text("1970-01-01T00:00:00Z")}));
  EXPECT_TRUE(cells_are(format_temporal(frame, {{"t", "timestamp"}}).column(1),
                        {text("2023-01-15T05:00:00"), text("1969-12-31T23:59:59.999999"),
                         text("1970-01-01T00:00:00")}));
  // The extremes of int64 lie far outside four-digit years; only the absence of an exception is
  // checked, not the text produced.
  const Frame extreme({make_column("x", DType::INT64, {int64(INT64_MIN), int64(INT64_MAX)})});
  EXPECT_NO_THROW(format_temporal(extreme, {{"x", "timestamp"}}));
  EXPECT_NO_THROW(format_temporal(extreme, {{"x", "date"}}));
  EXPECT_THROW(format_temporal(frame, {{"d", "day"}}), std::invalid_argument);
}

TEST(FormatTemporalTest, KindsByPositionKeepRepeatedNamesApart) {
  const Frame frame({make_column("d", DType::INT64, {int64(19372)}),
                     make_column("d", DType::STRING, {text("x")})});
  // Kinds are matched by position, since a name could not tell the two "d" columns apart. nullopt
  // leaves a column as it is.
  const Frame texts = format_temporal(frame, ColumnKinds{TemporalKind::DATE, std::nullopt});
  EXPECT_TRUE(cells_are(texts.column(0), {text("2023-01-15")}));
  // Comparing addresses shows that the untouched column shares its storage with the input instead
  // of holding an equal copy.
  EXPECT_EQ(&texts.column(1).data(), &frame.column(1).data());
  EXPECT_THROW(format_temporal(frame, ColumnKinds{std::nullopt, TemporalKind::DATE}),
               std::invalid_argument);
}

}  // namespace
}  // namespace pelto
