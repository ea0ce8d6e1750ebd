// The CSV writer: exact bytes, reading back through the reader, file safety and errors.
#include "csv/write/csv_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "clean_test_support.h"
#include "csv/read/csv_reader.h"
#include "temp_directory_test.h"

namespace pelto {
namespace {

using clean_test::cells_are;
using clean_test::frames_equal;
using clean_test::make_column;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Tests work inside directory_, which the base class supplies. written checks the writer alone by
// returning the raw bytes, round_trip sends the file back through CsvReader, and entries shows
// whether a stray file was left behind. written and round_trip share the default path, so a later
// call in the same test replaces the earlier file.
class CsvWriterTest : public TempDirectoryTest {
 protected:
  std::string path(const std::string& name = "out.csv") const {
    return (directory_ / name).string();
  }

  static std::string contents(const std::string& file) {
    // Binary mode keeps carriage returns and newlines as they were written. A file that cannot be
    // opened yields an empty string.
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  std::string written(const Frame& frame, const CsvWriteOptions& options = {}) {
    write_csv(frame, path(), options);
    return contents(path());
  }

  Frame round_trip(const Frame& frame, char delimiter = ',') {
    // The second option asks for the header line, which the reader needs to recover the column
    // names.
    write_csv(frame, path(), {delimiter, true});
    CsvConfig config;
    config.delimiter = delimiter;
    // Trimming would alter names that begin or end with whitespace, and the frames could then
    // differ though the writer was right.
    config.trim_headers = false;
    return CsvReader(config).read(path());
  }

  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(directory_),
                                                  std::filesystem::directory_iterator()));
  }
};

// Each column has one null, and the string column also has an empty string, so the output must
// tell the two apart.
Frame mixed_frame() {
  return Frame({make_column("s", DType::STRING, {"plain", "a,b", "say \"hi\"", NoValue{}, ""}),
                make_column("i", DType::INT64, {1, -2, NoValue{}, 0, 4}),
                make_column("f", DType::FLOAT64, {0.1, 1.0, -0.0, kNaN, NoValue{}}),
                make_column("b", DType::BOOL, {true, false, NoValue{}, true, false})});
}

TEST_F(CsvWriterTest, BytesFollowTheQuotingNullAndNumberRules) {
  // A null is an empty field while an empty string is written as a quoted pair. Whole floats keep
  // ".0", without which 1.0 would read back as an integer.
  EXPECT_EQ(written(mixed_frame()),
            "s,i,f,b\n"
            "plain,1,0.1,true\n"
            "\"a,b\",-2,1.0,false\n"
            "\"say \"\"hi\"\"\",,-0.0,\n"
            ",0,nan,true\n"
            "\"\",4,,false\n");
  // With ';' as the delimiter, "a,b" needs no quotes. The first row takes 17 bytes with its
  // newline and the compared part of the second takes 10, hence 27.
  EXPECT_EQ(written(mixed_frame(), {';', false}).substr(0, 27), "plain;1;0.1;true\na,b;-2;1.0");
}

TEST_F(CsvWriterTest, NumbersInFullAndShortest) {
  // The nulls only pad the integer column to the six rows of the float column, since columns of
  // unequal length are refused.
  const Frame frame(
      {make_column(
           "i", DType::INT64,
           {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
            NoValue{}, NoValue{}, NoValue{}, NoValue{}}),
       make_column("f", DType::FLOAT64,
                   {1e22, 5e-324, kInf, -kInf, 123456789.0, 1.7976931348623157e308})});
  EXPECT_EQ(written(frame),
            "i,f\n-9223372036854775808,1e+22\n9223372036854775807,5e-324\n,inf\n,-inf\n"
            ",123456789.0\n,1.7976931348623157e+308\n");
}

TEST_F(CsvWriterTest, ReadsBackToTheSameValuesAndTypes) {
  // "NA" must return as text, not as a null. The text column has no empty string, because that
  // reads back as null; this case and NaN have tests of their own.
  const Frame frame(
      {make_column("text", DType::STRING,
                   {"a,b", "q\"q", "cr\rlf\n", "crlf\r\n", "  padded  ", "NA", "\xC3\xA9t\xC3\xA9",
                    "\xEF\xBB\xBFmark", "x", NoValue{}}),
       make_column("int", DType::INT64,
                   {std::numeric_limits<std::int64_t>::min(),
                    std::numeric_limits<std::int64_t>::max(), 0, -1, NoValue{}, 7, 8, 9, 10, 11}),
       make_column("float", DType::FLOAT64,
                   {0.1, 1.0, -0.0, 5e-324, 1e300, kInf, -kInf, NoValue{}, 2.5, -1e-300}),
       make_column("bool", DType::BOOL,
                   {true, false, NoValue{}, true, true, false, false, true, true, false})});
  // Types included: a float column of whole numbers stays a float column.
  EXPECT_TRUE(frames_equal(round_trip(frame), frame));
}

TEST_F(CsvWriterTest, NaNReadsBackAsNaN) {
  const Frame back = round_trip(Frame({make_column("f", DType::FLOAT64, {kNaN, -kNaN})}));
  EXPECT_TRUE(std::isnan(std::get<double>(back.column(0).at(0))));
  EXPECT_TRUE(std::isnan(std::get<double>(back.column(0).at(1))));
}

TEST_F(CsvWriterTest, EmptyStringReadsBackAsNullAndOneColumnNullsKeepTheirRows) {
  const Frame back =
      round_trip(Frame({make_column("s", DType::STRING, {"a", "", NoValue{}, "b"})}));
  EXPECT_TRUE(cells_are(back.column(0), {"a", NoValue{}, NoValue{}, "b"}));
  // In a one-column file, a null written as nothing would leave a blank line, which the record
  // walk reports without fields. The row count is kept only if such nulls are written in another
  // way.
  const Frame ints = round_trip(Frame({make_column("i", DType::INT64, {NoValue{}, 1, NoValue{}})}));
  EXPECT_TRUE(cells_are(ints.column(0), {NoValue{}, 1, NoValue{}}));
}

TEST_F(CsvWriterTest, AnyDelimiterReadsBack) {
  // Delimiters that numbers and bools can hold get their fields quoted too.
  for (const char delimiter : {';', '\t', ' ', '.', '-', 'e', '1', 'a', '\xE9'}) {
    SCOPED_TRACE(std::string("delimiter ") + delimiter);
    // The string holds every delimiter tried except ';' and tab, and the numbers and bools hold
    // several of them, so unquoted fields would split in the wrong place.
    const Frame frame({make_column("s", DType::STRING, {"x e.1-a \xE9", "plain"}),
                       make_column("f", DType::FLOAT64, {-1.5e-10, 10.0}),
                       make_column("i", DType::INT64, {-11, 1}),
                       make_column("b", DType::BOOL, {false, true})});
    EXPECT_TRUE(frames_equal(round_trip(frame, delimiter), frame));
  }
}

TEST_F(CsvWriterTest, ShapesWithoutRowsOrColumns) {
  // Without columns not even a newline is written, whereas columns without rows still give a
  // header line.
  EXPECT_EQ(written(Frame()), "");
  EXPECT_EQ(written(Frame({Column("a", DType::INT64), Column("b", DType::NULL_TYPE)})), "a,b\n");
  // A NULL_TYPE column holds no values: every cell is an empty field.
  Column nulls("n", DType::NULL_TYPE);
  nulls.push_null();
  nulls.push_null();
  EXPECT_EQ(written(Frame({make_column("a", DType::INT64, {1, 2}), nulls})), "a,n\n1,\n2,\n");
  // Quoted, a name that starts with a byte-order mark keeps it.
  const Frame marked({make_column("\xEF\xBB\xBFid", DType::INT64, {1})});
  EXPECT_EQ(round_trip(marked).column_names(), marked.column_names());
}

TEST_F(CsvWriterTest, LargeFramesCrossTheBufferAndHugeFieldsFitWhole) {
  Column ints("i", DType::INT64);
  Column texts("s", DType::STRING);
  for (std::int64_t i = 0; i < 200000; ++i) {
    ints.push_back(i * 7919);
    // The one huge field is 3145728 quotes; each is doubled in the file, so it takes over 6 MiB.
    texts.push_back(i == 1000 ? std::string(3 << 20, '"') : "row " + std::to_string(i));
  }
  const Frame frame({ints, texts});
  EXPECT_TRUE(frames_equal(round_trip(frame), frame));
}

TEST_F(CsvWriterTest, RefusedArgumentsCreateNoFile) {
  for (const char delimiter : {'"', '\r', '\n'}) {
    EXPECT_THROW(write_csv(mixed_frame(), path(), {delimiter, true}), std::invalid_argument);
  }
  Column longer = make_column("b", DType::INT64, {1, 2});
  const Frame unequal({make_column("a", DType::INT64, {1}), longer});
  try {
    write_csv(unequal, path());
    FAIL() << "unequal columns written";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "Cannot write a frame whose columns differ in length");
  }
  Column forged = make_column("c", DType::INT64, {1});
  // The type is changed after the cell was built from an integer, so the declared type and the
  // stored value disagree.
  forged.set_dtype(DType::STRING);
  EXPECT_THROW(write_csv(Frame({forged}), path()), std::logic_error);
  // Refusals have to come before any file is created, temporary ones included.
  EXPECT_EQ(entries(), 0u);
}

TEST_F(CsvWriterTest, ReplacesTheTargetAndKeepsItsPermissions) {
  // The old text is longer than the new, so writing over it without truncating would leave a tail.
  std::ofstream(path()) << "old contents that are longer than the new ones\n";
  ASSERT_EQ(::chmod(path().c_str(), 0640), 0);
  EXPECT_EQ(written(Frame({make_column("a", DType::INT64, {1})})), "a\n1\n");
  struct stat info {};
  ASSERT_EQ(::stat(path().c_str(), &info), 0);
  // The mask drops the file-type bits that st_mode also carries.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(entries(), 1u);
  // Through a symbolic link the linked file is replaced, and the link stays.
  std::filesystem::create_symlink(path(), path("link.csv"));
  write_csv(Frame({make_column("b", DType::INT64, {2})}), path("link.csv"));
  EXPECT_TRUE(std::filesystem::is_symlink(path("link.csv")));
  EXPECT_EQ(contents(path()), "b\n2\n");
  // The temporary name stays within the file-name limit however long the target's name is.
  const std::string longest = path(std::string(255, 'x'));
  write_csv(Frame({make_column("c", DType::INT64, {3})}), longest);
  EXPECT_EQ(contents(longest), "c\n3\n");
}

// Returns the error code of a failed write, or a code of value 0 when nothing was thrown.
// Searching with rfind from position 0 makes it a prefix test, leaving the system's own wording
// after the path free.
std::error_code write_error(const Frame& frame, const std::string& target) {
  try {
    write_csv(frame, target);
  } catch (const std::system_error& error) {
    EXPECT_EQ(std::string(error.what()).rfind("Cannot write file: " + target + ": ", 0), 0u)
        << error.what();
    return error.code();
  }
  return {};
}

TEST_F(CsvWriterTest, FileErrorsNameThePathAndCarryTheErrno) {
  EXPECT_EQ(write_error(mixed_frame(), path("missing/out.csv")).value(), ENOENT);
  EXPECT_EQ(write_error(mixed_frame(), directory_.string()).value(), EISDIR);
  // A device is written directly, not replaced by a renamed file.
  EXPECT_EQ(write_error(mixed_frame(), "/dev/full").value(), ENOSPC);
  // /dev/full opens normally and fails each write with ENOSPC. It must still be a device
  // afterwards: renaming a finished file over it would have replaced it.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
  EXPECT_EQ(entries(), 0u);
}

TEST_F(CsvWriterTest, FullDiskLeavesTheOldFileInPlace) {
  const std::string mount_point = path("small");
  std::filesystem::create_directory(mount_point);
  // Mounting needs privileges that many test environments lack, so the test is skipped there
  // rather than failed.
  if (::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here";
  }
  const std::string target = mount_point + "/out.csv";
  std::ofstream(target) << "old\n";
  Column texts("s", DType::STRING);
  // Each row takes 28 bytes, about 2.8 MB in all, far beyond the 64k of the mount.
  for (int i = 0; i < 100000; ++i) texts.push_back("a value that fills the disk");
  const auto error = write_error(Frame({texts}), target);
  EXPECT_EQ(contents(target), "old\n");
  // The directory has to be counted before the unmount takes it away. The checks use EXPECT, which
  // does not return early, so the unmount is always reached.
  const auto left = std::distance(std::filesystem::directory_iterator(mount_point),
                                  std::filesystem::directory_iterator());
  ::umount(mount_point.c_str());
  EXPECT_EQ(error.value(), ENOSPC);
  // Only the old target may remain; a second entry would be an abandoned temporary file.
  EXPECT_EQ(left, 1);
}

TEST_F(CsvWriterTest, DescriptorOutputHasTheSameBytes) {
  const int fd = ::open(path("fd.csv").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  // The frame is a temporary that lives to the end of this full expression, so it outlasts the
  // write even if the plan merely refers to it.
  CsvWritePlan(mixed_frame(), {}).write_to_fd(fd, "<fd>");
  ::close(fd);
  // written goes to out.csv, so the file written through the descriptor is not disturbed before it
  // is compared.
  EXPECT_EQ(contents(path("fd.csv")), written(mixed_frame()));
}

}  // namespace
}  // namespace pelto
