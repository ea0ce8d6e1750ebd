// Reads with the options of messy files, through every path of the reader: null markers in the
// number fast path, the text path and the late re-parse; header repair; the delimiter choice.
#include "csv/read/options_read.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "clean_test_support.h"
#include "csv/parallel/threaded_read.h"
#include "csv/read/csv_reader.h"
#include "csv/read/frame_read.h"
#include "temp_directory_test.h"

namespace pelto {
namespace {

using clean_test::frames_equal;

class OptionsReadTest : public TempDirectoryTest {};

ReadOptions markers(std::vector<std::string> null_values) {
  ReadOptions options;
  options.null_values = std::move(null_values);
  return options;
}

TEST_F(OptionsReadTest, MarkersAreNullsInEveryColumnType) {
  // -999 stands where the number fast path takes fields apart; "NA" quoted and bare; a column
  // whose type changes late is parsed again, where the markers hold as well.
  const std::string path =
      write("i,f,b,late,s\n1,-999,true,1,x\n-999,2.5,\"NA\",NA,NA\nNA,-1,false,y,\"NA\"\n");
  const Frame frame = read_with_options(path, CsvConfig{}, markers({"NA", "-999"}), 1, 1).frame;
  EXPECT_EQ(frame.column("i").dtype(), DType::INT64);
  EXPECT_EQ(frame.column("i").null_mask(), (NullMask{false, true, true}));
  EXPECT_EQ(frame.column("f").dtype(), DType::FLOAT64);
  EXPECT_EQ(frame.column("f").null_mask(), (NullMask{true, false, false}));
  EXPECT_EQ(frame.column("b").dtype(), DType::BOOL);
  EXPECT_EQ(frame.column("b").null_mask(), (NullMask{false, true, false}));
  EXPECT_EQ(frame.column("late").dtype(), DType::STRING);
  EXPECT_EQ(std::get<StringVector>(frame.column("late").data())[0], "1");
  EXPECT_EQ(frame.column("late").null_mask(), (NullMask{false, true, false}));
  EXPECT_EQ(frame.column("s").null_mask(), (NullMask{false, true, true}));
  // Without markers the read is the module's, NA and all.
  EXPECT_TRUE(frames_equal(read_with_options(path, CsvConfig{}, ReadOptions{}, 1, 1).frame,
                           CsvReader(CsvConfig{}).read(path)));
}

TEST_F(OptionsReadTest, ThreadedReadWithMarkersIsTheOneThreadRead) {
  std::string text = "id,amount,flag\n";
  for (int i = 0; i < 3000; ++i) {
    text += std::to_string(i) + "," + (i % 7 == 0 ? "NA" : std::to_string(i % 13)) + "," +
            (i % 5 == 0 ? "NA" : "true") + "\n";
  }
  text += "3000,NA,x\n";  // text late in the last part
  const std::string path = write(text);
  const ReadRules rules = ReadRules::of(markers({"NA"}));
  const Frame whole = read_frame(path, CsvConfig{}, rules);
  EXPECT_EQ(whole.column("amount").dtype(), DType::INT64);
  for (const std::size_t parts : {2, 5}) {
    const auto parted = try_read_in_parts(path, CsvConfig{}, parts, 2, rules);
    ASSERT_TRUE(parted.has_value());
    EXPECT_TRUE(frames_equal(*parted, whole)) << parts;
  }
}

TEST_F(OptionsReadTest, RepairedNamesAndTheChosenDelimiter) {
  const std::string path = write("\xEF\xBB\xBF;x;x\n1;2;3\n");
  ReadOptions options;
  options.header_names = HeaderNaming::REPAIR;
  options.auto_delimiter = true;
  const OptionsSchema schema = scan_with_options(path, CsvConfig{}, options);
  EXPECT_EQ(schema.delimiter, ';');
  EXPECT_EQ(schema.columns, (std::vector<std::pair<std::string, std::string>>{
                                {"column_1", "int64"}, {"x", "int64"}, {"x_2", "int64"}}));
  EXPECT_EQ(read_with_options(path, CsvConfig{}, options, 1, 1).frame.column_names(),
            (std::vector<std::string>{"column_1", "x", "x_2"}));
  // A comment character that turns out to be the chosen delimiter is refused.
  options.comment = ';';
  EXPECT_THROW(read_with_options(path, CsvConfig{}, options, 1, 1), std::invalid_argument);
}

}  // namespace
}  // namespace pelto
