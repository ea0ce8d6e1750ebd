// The package's dialects (a quote opens a quoted field only at its start, or anywhere; LF, CR LF
// and a lone CR end records) on every path: the field walk, the block counter, the threaded
// read; rows wider than the header and the lines that errors name.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "clean_test_support.h"
#include "csv/csv_errors.h"
#include "csv/field_text.h"
#include "csv/parallel/threaded_read.h"
#include "csv/read/frame_read.h"
#include "csv/read/options_read.h"
#include "csv/record_count.h"
#include "csv/record_walker.h"
#include "temp_directory_test.h"

namespace pelto {
namespace {

using clean_test::frames_equal;
using Fields = std::vector<std::string>;

// The fields of the record at the start of `text` and where the next one starts.
Fields first_record(const std::string& text, Dialect dialect, std::size_t& next) {
  Fields fields;
  std::string scratch;
  const RecordEnd end = walk_record(
      text, 0, SpecialBytes(',', dialect),
      [&](std::size_t, const RawField& field) { fields.emplace_back(field_text(field, scratch)); });
  next = end.next;
  return fields;
}

TEST(DialectTest, FieldsAndRecordEnds) {
  const struct {
    Dialect dialect;
    std::string text;
    Fields fields;
    std::size_t next;
  } cases[] = {
      {Dialect::FIELD_START, "5\" screen,10", {"5\" screen", "10"}, 12},
      {Dialect::FIELD_START, "1,5\" and 6\" screens,10\n", {"1", "5\" and 6\" screens", "10"}, 23},
      {Dialect::FIELD_START, "\"ab\"cd,e", {"abcd", "e"}, 8},  // as pandas keeps the tail
      {Dialect::FIELD_START, "\"ab\"c\"d,e", {"abc\"d", "e"}, 9},
      {Dialect::FIELD_START, "\"a\"\"b\",c", {"a\"b", "c"}, 8},
      {Dialect::FIELD_START, "a\"\"b", {"a\"\"b"}, 4},
      {Dialect::FIELD_START, "x,\"y\nz\",w\n", {"x", "y\nz", "w"}, 10},
      {Dialect::FIELD_START, "x,\"y\rz\"\r", {"x", "y\rz"}, 8},
      {Dialect::FIELD_START, "a\rb", {"a"}, 2},
      {Dialect::FIELD_START, "a,b\r\nc", {"a", "b"}, 5},
      {Dialect::QUOTES_ANYWHERE, "a\"b,c\"d,e", {"ab,cd", "e"}, 9},
      {Dialect::QUOTES_ANYWHERE, "a\rb", {"a"}, 2},
      {Dialect::MODULE, "a\rb", {"ab"}, 3},
  };
  for (const auto& c : cases) {
    std::size_t next = 0;
    EXPECT_EQ(first_record(c.text, c.dialect, next), c.fields) << c.text;
    EXPECT_EQ(next, c.next) << c.text;
  }
  for (const std::string blank : {"\n", "\r\n", "\r"}) {
    const RecordEnd end = find_record_end(blank + "a", 0, SpecialBytes(',', Dialect::FIELD_START));
    EXPECT_TRUE(end.blank && end.terminated && end.next == blank.size());
  }
  EXPECT_EQ(split_record("\"a,b\",c\"d", SpecialBytes(',', Dialect::FIELD_START)),
            (Fields{"a,b", "c\"d"}));
}

// The block counter agrees with the record walk in both package dialects, in its fastest and
// its portable walk, across block boundaries; an open quote at the end names the field where
// the quoted section opened.
TEST(DialectTest, CounterAgreesWithTheRecordWalk) {
  std::mt19937 random(29);
  const std::string alphabet = "a,,\"\r\n\n";
  for (const Dialect dialect : {Dialect::FIELD_START, Dialect::QUOTES_ANYWHERE}) {
    const SpecialBytes special(',', dialect);
    for (int round = 0; round < 20000; ++round) {
      std::string text;
      const int length = static_cast<int>(random() % 300);
      for (int i = 0; i < length; ++i) text.push_back(alphabet[random() % alphabet.size()]);
      std::uint64_t walked = 0;
      std::optional<std::size_t> open_at;
      for (std::size_t pos = 0; pos < text.size() && !open_at;) {
        const RecordEnd end = find_record_end(text, pos, special);
        if (end.open_quote) open_at = end.open_at;
        if (!end.blank && !end.open_quote) ++walked;
        pos = end.next;
      }
      for (const auto walk : {RecordCounter::Walk::FASTEST, RecordCounter::Walk::PORTABLE}) {
        RecordCounter counter(special, walk);
        counter.add(text.data(), text.size());
        if (!open_at) {
          EXPECT_EQ(counter.finish(), walked) << text;
          continue;
        }
        try {
          counter.finish();
          ADD_FAILURE() << "no open quote found in " << text;
        } catch (const CsvInputError& error) {
          // Only a quote at a field start opens a section: the field starts there.
          if (dialect == Dialect::FIELD_START) {
            EXPECT_EQ(error.offset(), *open_at) << text;
          }
        }
      }
    }
  }
}

class DialectReadTest : public TempDirectoryTest {
 protected:
  // The threaded read, cut in several ways, gives the one-thread read's frame and wide rows.
  void expect_parts_agree(const std::string& path, const ReadRules& rules) {
    WideRecords wide_whole;
    const Frame whole = read_frame(path, CsvConfig{}, rules, &wide_whole);
    for (const std::size_t parts : {2, 3, 5, 8}) {
      WideRecords wide;
      const auto parted = try_read_in_parts(path, CsvConfig{}, parts, 2, rules, &wide);
      ASSERT_TRUE(parted.has_value()) << parts;
      EXPECT_TRUE(frames_equal(*parted, whole)) << parts;
      EXPECT_EQ(wide, wide_whole) << parts;
    }
  }
};

ReadRules rules_of(Dialect dialect, RaggedRows ragged = RaggedRows::TRUNCATE) {
  ReadRules rules;
  rules.dialect = dialect;
  rules.ragged_rows = ragged;
  return rules;
}

TEST_F(DialectReadTest, ThreadedReadHonoursQuotesAndLineEnds) {
  // Quotes mid-field everywhere, quoted line ends that a guessed cut at a line start would
  // take for record ends (the line after one starts like a quoted field), and wide rows.
  std::string text = "id,desc,n\n";
  for (int i = 0; i < 4000; ++i) {
    text += std::to_string(i);
    switch (i % 5) {
      case 0:
        text += ",5\" screen,1\n";
        break;
      case 1:
        text += ",\"two\n\",\"lines\",2\n";
        break;
      case 2:
        text += ",\"a\"\"b\"c,3\n";
        break;
      case 3:
        text += ",x\"\ny\",4,extra,more\n";
        break;  // literal quotes; a wide row
      default:
        text += ",plain,5\r\n";
        break;
    }
  }
  const std::string path = write(text);
  const Frame frame = read_frame(path, CsvConfig{}, rules_of(Dialect::FIELD_START));
  EXPECT_EQ(frame.num_rows(), 4800u);
  EXPECT_EQ(std::get<StringVector>(frame.column("desc").data())[0], "5\" screen");
  EXPECT_EQ(std::get<StringVector>(frame.column("desc").data())[1], "two\n");
  EXPECT_EQ(std::get<StringVector>(frame.column("desc").data())[2], "a\"bc");
  expect_parts_agree(path, rules_of(Dialect::FIELD_START));
  expect_parts_agree(path, rules_of(Dialect::QUOTES_ANYWHERE));
}

TEST_F(DialectReadTest, CarriageReturnOnlyFilesReadInParts) {
  std::string text = "id,name\r";
  for (int i = 0; i < 5000; ++i) text += std::to_string(i) + ",\"n\r" + std::to_string(i) + "\"\r";
  const std::string path = write(text);
  const Frame frame = read_frame(path, CsvConfig{}, rules_of(Dialect::FIELD_START));
  ASSERT_EQ(frame.num_rows(), 5000u);
  EXPECT_EQ(std::get<StringVector>(frame.column("name").data())[7], "n\r7");
  expect_parts_agree(path, rules_of(Dialect::FIELD_START));
}

std::optional<std::uint64_t> line_of_failure(const std::function<void()>& read,
                                             std::string& message) {
  try {
    read();
  } catch (const InputError& error) {
    message = error.what();
    return error.line;
  }
  ADD_FAILURE() << "no InputError";
  return std::nullopt;
}

TEST_F(DialectReadTest, ErrorsNameThePhysicalLine) {
  ReadOptions options;
  options.dialect = Dialect::FIELD_START;
  options.ragged_rows = RaggedRows::ERROR;
  std::string message;
  const auto read = [&](const std::string& text, const ReadOptions& with) {
    const std::string path = write(text);
    return line_of_failure([&] { read_with_options(path, CsvConfig{}, with, 1, 1); }, message);
  };
  // Lines count LF, CR LF and a lone CR, inside quoted fields too.
  EXPECT_EQ(read("a,b,c\n1,2,3\r\n4,5\r6,7,8,9\n", options), 4u);
  EXPECT_EQ(message, "4 fields, the header has 3");
  EXPECT_EQ(read("a,b\n\"x\ny\",1\n1,2,3\n", options), 4u);
  EXPECT_EQ(read("a,b\n1,2\n3,\"open\n4,5\n", options), 3u);
  EXPECT_EQ(message, kUnterminatedQuote);
  EXPECT_EQ(read("a,b,a\n1,2,3\n", options), 1u);
  EXPECT_EQ(message, "Duplicate column name: a");
  ReadOptions skipping = options;
  skipping.skip_rows = 2;
  EXPECT_EQ(read("title\r\n\r\na,b\n1,2,3\n", skipping), 4u);
  skipping.skip_rows = 4;
  EXPECT_EQ(read("title\na,b\n1,2\n", skipping), std::nullopt);
  EXPECT_EQ(message, "skip_rows=4 leaves nothing to read: the file has 3 lines");
}

TEST_F(DialectReadTest, WideRowsTruncatedOrSkippedAreReported) {
  std::string text = "a,b\n";
  for (int i = 0; i < 3000; ++i) text += i % 700 == 3 ? "1,2,3\n" : std::to_string(i) + ",x\n";
  const std::string path = write(text);
  ReadOptions options;
  options.dialect = Dialect::FIELD_START;
  options.ragged_rows = RaggedRows::TRUNCATE;
  const OptionsFrame truncated = read_with_options(path, CsvConfig{}, options, 4, 2);
  EXPECT_EQ(truncated.frame.num_rows(), 3000u);
  EXPECT_EQ(truncated.ragged.rows, 5u);
  EXPECT_EQ(truncated.ragged.first_lines, (std::vector<std::uint64_t>{5, 705, 1405, 2105, 2805}));
  options.ragged_rows = RaggedRows::SKIP;
  for (const std::size_t parts : {1, 4}) {
    const OptionsFrame skipped = read_with_options(path, CsvConfig{}, options, parts, 2);
    EXPECT_EQ(skipped.frame.num_rows(), 2995u);
    EXPECT_EQ(skipped.frame.column("a").dtype(), DType::INT64);
    EXPECT_EQ(skipped.ragged.first_lines, truncated.ragged.first_lines);
  }
  expect_parts_agree(path, rules_of(Dialect::FIELD_START, RaggedRows::SKIP));
}

}  // namespace
}  // namespace pelto
