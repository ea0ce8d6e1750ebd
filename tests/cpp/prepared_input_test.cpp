// Input rewritten before a read: decoded, preamble and comments left out, in a memory file.
#include "csv/read/prepared_input.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "io/input_error.h"
#include "temp_directory_test.h"

namespace pelto {
namespace {

// Feeds PreparedInput small files and checks the file its path() names, read back as raw bytes by
// contents(). Input that needs no change must come back under its own path; otherwise the
// rewritten bytes are compared. Errors have to leave the constructor, so those tests build the
// object inside a try block. Temporaries are read within one full expression, which keeps the
// object alive while its file is read.
std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class PreparedInputTest : public TempDirectoryTest {};

// The skipped row and the comment line vanish, and the 0xE9 that stays becomes C3 A9. Both '#' of
// the last record sit in a quoted field that spans two lines, so neither starts a comment, not
// even the one right after the line break.
TEST_F(PreparedInputTest, DecodesAndLeavesLinesOut) {
  ReadOptions options;
  options.encoding = {TextEncoding::LATIN1, true, false};
  options.skip_rows = 1;
  options.comment = '#';
  const std::string path = write("Report\xE9\nnom,ville\n#\xE9t\xE9\nRen\xE9,\"#x\n#y\"\n");
  const PreparedInput input(path, options);
  EXPECT_TRUE(input.rewritten());
  EXPECT_EQ(contents(input.path()), "nom,ville\nRen\xC3\xA9,\"#x\n#y\"\n");
}

// A comment character alone forces no copy, because the only '#' here is inside quotes. Skipping a
// row does change the text, so the path then leads to the second line only.
TEST_F(PreparedInputTest, ReadsInPlaceWhenNothingChanges) {
  const std::string path = write("a,b\n1,\"#2\"\n");
  ReadOptions comments;
  comments.comment = '#';
  EXPECT_EQ(PreparedInput(path, comments).path(), path);
  EXPECT_EQ(PreparedInput(path, ReadOptions{}).path(), path);
  comments.skip_rows = 1;
  const PreparedInput skipped(path, comments);
  EXPECT_EQ(contents(skipped.path()), "1,\"#2\"\n");
}

TEST_F(PreparedInputTest, EmptyInputDecodesToAnEmptyFile) {
  ReadOptions options;
  options.encoding = {TextEncoding::CP1252, true, false};
  options.comment = '#';
  const PreparedInput input(write(""), options);
  EXPECT_EQ(contents(input.path()), "");
}

TEST_F(PreparedInputTest, Errors) {
  ReadOptions utf16;
  utf16.encoding = {TextEncoding::UTF16LE, true, false};
  // The explicit length keeps the embedded zero bytes; five bytes leave half a UTF-16 unit at the
  // end.
  const std::string odd = write(std::string("a\0,\0b", 5));
  EXPECT_THROW(PreparedInput(odd, utf16), std::runtime_error);
  try {
    PreparedInput(directory_ / "missing.csv", utf16);
    FAIL();
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot open file: " + (directory_ / "missing.csv").string());
  }
}

TEST_F(PreparedInputTest, InvalidUtf8NamesLineAndColumn) {
  const std::string text = "name,city\nAnna,Oslo\nRen\xE9,Paris\n";
  for (const bool comments : {false, true}) {  // checked in place, and while copied
    ReadOptions options;
    if (comments) options.comment = '#';
    try {
      PreparedInput(write(text), options);
      FAIL();
    } catch (const InputError& error) {
      // Lines and columns both count from 1, header included: R, e, n, then 0xE9 at column 4.
      EXPECT_EQ(error.line, 3u);
      EXPECT_TRUE(std::string(error.what()).starts_with("invalid UTF-8 byte 0xE9 at column 4"))
          << error.what();
    }
  }
  ReadOptions replace;
  replace.replace_invalid = true;
  EXPECT_EQ(contents(PreparedInput(write(text), replace).path()),
            "name,city\nAnna,Oslo\nRen\xEF\xBF\xBD,Paris\n");
}

TEST_F(PreparedInputTest, LargeFilesAreCheckedInSlicesOnThreads) {
  const std::string line = "caf\xC3\xA9,\xE2\x82\xAC,\xF0\x9F\x98\x80\n";  // 16 bytes
  const std::size_t lines = (std::size_t{20} << 20) / line.size();
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) text += line;
  const std::string path = write(text);
  EXPECT_EQ(PreparedInput(path, ReadOptions{}, 3).path(), path);  // valid: read in place
  for (const std::size_t bad_line : {std::size_t{7}, lines / 2 + 1, lines - 1}) {
    std::string broken = text;
    broken[(bad_line - 1) * line.size() + 4] = '\xFF';  // the second byte of the e-acute
    try {
      PreparedInput(write(broken), ReadOptions{}, 3);
      FAIL();
    } catch (const InputError& error) {
      EXPECT_EQ(error.line, bad_line);
      EXPECT_TRUE(std::string(error.what()).starts_with("invalid UTF-8 byte 0xC3 at column 4"))
          << error.what();
    }
  }
}

TEST_F(PreparedInputTest, ByteOrderMarks) {
  // The literal is split after \xFE because the hex escape would otherwise take the 'a' as a
  // further digit.
  const std::string utf16 = std::string("\xFF\xFE" "a\0,\0b\0\n\0", 10);
  const PreparedInput marked(write(utf16), ReadOptions{});
  EXPECT_EQ(marked.encoding(), TextEncoding::UTF16LE);
  EXPECT_EQ(contents(marked.path()), "a,b\n");
  ReadOptions latin1;
  latin1.encoding = {TextEncoding::LATIN1, true, false};
  EXPECT_THROW(PreparedInput(write(utf16), latin1), InputError);
  ReadOptions automatic;
  automatic.encoding.automatic = true;
  // A lone 0xE9 before a line break is not valid UTF-8, so detection settles on CP1252, while C3
  // A9 is valid and gives UTF8.
  EXPECT_EQ(PreparedInput(write("a\n\xE9\n"), automatic).encoding(), TextEncoding::CP1252);
  EXPECT_EQ(PreparedInput(write("a\n\xC3\xA9\n"), automatic).encoding(), TextEncoding::UTF8);
}

TEST_F(PreparedInputTest, CompressedInputIsReadAsItsText) {
  // gzip -c of "a,b\n1,2\n", two members one after the other.
  const std::string member(
      "\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03\x4B\xD4\x49\xE2\x32\xD4\x31\xE2\x02"
      "\x00\x7B\x07\x97\x0A\x08\x00\x00\x00",
      28);
  EXPECT_EQ(contents(PreparedInput(write(member + member), ReadOptions{}).path()),
            "a,b\n1,2\na,b\n1,2\n");
  try {
    // Cutting the last 8 of 28 bytes removes the gzip trailer, which holds the checksum and
    // length.
    PreparedInput(write(member.substr(0, 20)), ReadOptions{});
    FAIL();
  } catch (const InputError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Corrupt gzip input: the input ends inside a compressed stream");
    EXPECT_FALSE(error.line.has_value());
  }
}

}  // namespace
}  // namespace pelto
