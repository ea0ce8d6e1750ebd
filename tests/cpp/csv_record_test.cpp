// Record and field splitting, header names.
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "csv/csv_config.h"
#include "csv/field_text.h"
#include "csv/header.h"
#include "csv/read/csv_reader.h"
#include "csv/record_count.h"
#include "csv/record_walker.h"

namespace pelto {
namespace {

using Fields = std::vector<std::string>;

// Every setting but the delimiter keeps its CsvConfig default, so the cases below differ in that
// alone.
CsvReader reader_with_delimiter(char delimiter) {
  CsvConfig config;
  config.delimiter = delimiter;
  return CsvReader(config);
}

// Quotes switch quoting on and off anywhere in a field and are dropped; a doubled quote yields one
// quote only inside a quoted part, so "\"a\"\"b\"" gives a"b but "a\"\"b" gives ab. Bare carriage
// returns vanish outside quotes and stay inside them. A quote given as the delimiter still quotes
// and splits nothing, while '\r' as the delimiter does split. The last case passes its length,
// since a plain literal would end at the zero byte.
TEST(ParseLineTest, Cases) {
  const struct {
    std::string record;
    char delimiter;
    Fields fields;
  } cases[] = {
      {"a,b,", ',', {"a", "b", ""}},
      {"", ',', {""}},
      {"\"a\"\"b\",c", ',', {"a\"b", "c"}},
      {"\"x\"y,z", ',', {"xy", "z"}},
      {"\"\",x", ',', {"", "x"}},
      {"ab\"c,d\"e", ',', {"abc,de"}},
      {"a\"\"b", ',', {"ab"}},
      {"a,\"b\nc\",d", ',', {"a", "b\nc", "d"}},
      {"a\nb", ',', {"a\nb"}},  // a record is already cut: its bytes are all text
      {"a\rb,c\r", ',', {"ab", "c"}},
      {"\"x\r\ny\"", ',', {"x\r\ny"}},
      {" a , b ", ',', {" a ", " b "}},
      {"\"open,x", ',', {"open,x"}},
      {"\"a\"", ',', {"a"}},
      {"a\"b\"c", '"', {"abc"}},
      {"a\rb", '\r', {"a", "b"}},
      {"a;b,c", ';', {"a", "b,c"}},
      {std::string("a\0b", 3), '\0', {"a", "b"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reader_with_delimiter(c.delimiter).parse_line(c.record), c.fields)
        << "record: " << c.record;
  }
}

// The fields the walker finds in one record, as texts.
Fields walked_fields(const std::string& record, char delimiter, RecordEnd& end) {
  Fields fields;
  // One scratch string serves the whole record: emplace_back makes an owned string of each text
  // before the next field can reuse scratch.
  std::string scratch;
  const SpecialBytes special(delimiter);
  end = walk_record(record, 0, special, [&](std::size_t index, const RawField& field) {
    // Indexes have to run from 0 without gaps, so each equals the number of fields collected so
    // far.
    EXPECT_EQ(index, fields.size());
    fields.emplace_back(field_text(field, scratch));
  });
  return fields;
}

TEST(RecordWalkerTest, RecordEnds) {
  RecordEnd end{};
  EXPECT_EQ(walked_fields("a,b\nc", ',', end), (Fields{"a", "b"}));
  EXPECT_TRUE(end.terminated && !end.blank && end.next == 4);
  // The newline between the quotes is text. The record's own end is the "\r\n" at offsets 7 and 8,
  // so next is 9, the offset of d.
  EXPECT_EQ(walked_fields("a,\"b\nc\"\r\nd", ',', end), (Fields{"a", "b\nc"}));
  EXPECT_EQ(end.next, 9u);
  EXPECT_EQ(walked_fields("a\r\r\nz", ',', end), (Fields{"a"}));
  EXPECT_EQ(end.next, 4u);
  EXPECT_EQ(walked_fields("a,b", ',', end), (Fields{"a", "b"}));
  EXPECT_TRUE(!end.terminated && end.next == 3);
  walked_fields("a,\"b\nc", ',', end);
  EXPECT_TRUE(end.open_quote);
  // A blank line reports no fields, yet next still moves past all its bytes; a lone "\r" at the
  // end of the text counts as blank too.
  for (const std::string blank : {"\n", "\r\n", "\r\r\n", "\r"}) {
    EXPECT_TRUE(walked_fields(blank, ',', end).empty());
    EXPECT_TRUE(end.blank);
    EXPECT_EQ(end.next, blank.size());
  }
  EXPECT_EQ(walked_fields("\"\"\r\n", ',', end), (Fields{""}));  // a quoted empty field is data
  EXPECT_FALSE(end.blank);
  EXPECT_EQ(walked_fields(" \r\n", ',', end), (Fields{" "}));
}

// Over random records the walker and the plain splitter agree, whatever the delimiter.
TEST(RecordWalkerTest, AgreesWithPlainSplitting) {
  std::mt19937 random(7);
  // The quote stands twice to make quoted parts more frequent.
  const std::string alphabet = "ab,;\"\"\r\n \t1";
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 12);
    for (int i = 0; i < length; ++i) text.push_back(alphabet[random() % alphabet.size()]);
    const char delimiter = ",;\"\r\n"[random() % 5];
    RecordEnd end{};
    const Fields fields = walked_fields(text, delimiter, end);
    // Blank records have no walked fields to compare, and an open quote leaves the record without
    // a proper end.
    if (text.empty() || end.open_quote || end.blank) continue;
    // For a terminated record next includes the newline: "a,b\n1" has next 4, so 3 bytes go to
    // split_record. A carriage return before the newline stays in that text.
    const std::size_t record_size = end.terminated ? end.next - 1 : end.next;
    EXPECT_EQ(fields, split_record(text.substr(0, record_size), delimiter))
        << "text: " << text << " delimiter: " << int{delimiter};
  }
}

// The block counter, in its fastest and its portable walk, agrees with walking record by
// record, across block boundaries and with quotes, blank lines and carriage returns anywhere;
// all fail on an open quote at the end.
TEST(RecordCountTest, AgreesWithTheRecordWalk) {
  std::mt19937 random(11);
  const std::string alphabet = "a,\"\r\n\n";
  // count_records takes no delimiter. The walk gets the quote, which keeps its quoting role even
  // as the delimiter, as ParseLineTest shows.
  const SpecialBytes special('"');
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 200);
    for (int i = 0; i < length; ++i) text.push_back(alphabet[random() % alphabet.size()]);
    // Counting may start in mid-record. The check for empty text avoids a remainder by zero.
    const std::size_t start = text.empty() ? 0 : random() % text.size();
    std::uint64_t walked = 0;
    bool open_quote = false;
    for (std::size_t pos = start; pos < text.size() && !open_quote;) {
      const RecordEnd end = find_record_end(text, pos, special);
      open_quote = end.open_quote;
      // From 0, "a\n\r\na" walks to 2, 4 and 5; the middle record is blank, so walked ends at 2.
      if (!end.blank && !open_quote) ++walked;
      pos = end.next;
    }
    if (open_quote) {
      EXPECT_THROW(count_records(text, start), std::runtime_error) << text;
    } else {
      EXPECT_EQ(count_records(text, start), walked) << "text: " << text << " start: " << start;
    }
    RecordCounter portable(RecordCounter::Walk::PORTABLE);
    if (start < text.size()) portable.add(text.data() + start, text.size() - start);
    // The error is due from finish, not add, because later bytes could still close the quote.
    if (open_quote) {
      EXPECT_THROW(portable.finish(), std::runtime_error) << text;
    } else {
      EXPECT_EQ(portable.finish(), walked) << "text: " << text << " start: " << start;
    }
  }
}

TEST(HeaderTest, TrimWhitespace) {
  const struct {
    std::string text, trimmed;
  } cases[] = {{" id ", "id"}, {"\t\n\v\f\r x \r", "x"}, {"   ", ""}, {"a b", "a b"}, {"", ""}};
  for (const auto& c : cases) {
    // The trim works in place, so it needs a copy of the const case.
    std::string text = c.text;
    trim_whitespace(text);
    EXPECT_EQ(text, c.trimmed);
  }
}

TEST(HeaderTest, ValidationMessages) {
  const auto message_of = [](const Fields& names) -> std::string {
    try {
      validate_header(names);
      return "";
    } catch (const std::runtime_error& error) {
      return error.what();
    }
  };
  EXPECT_EQ(message_of({"a", "A"}), "");
  EXPECT_EQ(message_of({"a", "", "b"}), "CSV header contains an empty column name");
  EXPECT_EQ(message_of({"a", "b", "a"}), "Duplicate column name: a");
  // The first fault in column order decides the message: here the second a comes before the empty
  // name, in the next case the empty name comes first.
  EXPECT_EQ(message_of({"a", "a", ""}), "Duplicate column name: a");
  EXPECT_EQ(message_of({"", "a", "a"}), "CSV header contains an empty column name");
  EXPECT_EQ(message_of({}), "");
  EXPECT_EQ(header_names(" id , name ", ',', true), (Fields{"id", "name"}));
  EXPECT_EQ(header_names(" id , name ", ',', false), (Fields{" id ", " name "}));
  // Duplicates are judged after trimming: " a" and "a " differ as written but both become a.
  EXPECT_THROW(header_names(" a,a ", ',', true), std::runtime_error);
}

}  // namespace
}  // namespace pelto
