// Runs of a regular file read in place: they cover the data exactly, and a file cut short by
// someone else while it is walked is reported as changed, never read as zeros or a crash.
#include "csv/read/file_chunks.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "csv/csv_errors.h"
#include "temp_directory_test.h"

namespace pelto {
namespace {

class FileChunksTest : public TempDirectoryTest {
 protected:
  // Several runs of records; the size is not a multiple of the page size.
  static std::string records() {
    std::string text = "id,name\n";
    for (int i = 0; text.size() < (std::size_t{5} << 20); ++i) {
      text += std::to_string(i) + ",\"name " + std::to_string(i) + "\"\n";
    }
    return text + "last,x\n";
  }
};

TEST_F(FileChunksTest, RunsCoverTheDataAfterTheStartExactly) {
  const std::string text = records();
  const FileBuffer file(write(text));
  FileChunks chunks(file, 8);
  EXPECT_EQ(chunks.count_records(),
            static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n') - 1));
  const SpecialBytes special(',');
  for (int pass = 0; pass < 2; ++pass) {
    std::string seen;
    int runs = 0;
    chunks.walk(special, [&](const DataRegion& region) {
      seen.append(region.data);
      ++runs;
    });
    EXPECT_GT(runs, 4);
    EXPECT_EQ(seen, text.substr(8));
  }
}

// One part of a file, as a parted read takes it: the records up to a record start far into it,
// and a part the file no longer reaches is a changed file.
TEST_F(FileChunksTest, APartCoversItsBytesOnly) {
  const std::string text = records();
  const FileBuffer file(write(text));
  const std::size_t end = text.find('\n', text.size() / 2) + 1;
  FileChunks part(file, 8, end);
  EXPECT_EQ(part.count_records(),
            static_cast<std::uint64_t>(std::count(text.begin() + 8, text.begin() + end, '\n')));
  std::string seen;
  part.walk(SpecialBytes(','), [&](const DataRegion& region) { seen.append(region.data); });
  EXPECT_EQ(seen, text.substr(8, end - 8));

  FileChunks beyond(file, end, text.size() + 10);
  EXPECT_THROW(
      {
        try {
          beyond.count_records();
        } catch (const std::runtime_error& error) {
          EXPECT_STREQ(error.what(), kFileChanged);
          throw;
        }
      },
      std::runtime_error);
}

// The file is cut while the first run is in hand: far back (its later pages fault) or by a few
// bytes (the tail of its last page reads as zeros, with no fault at all). Whatever the walk
// makes of the zeros, even an error of its own, the walk reports the change.
TEST_F(FileChunksTest, AFileCutWhileWalkedIsReportedAsChanged) {
  const std::string text = records();
  ASSERT_GT(text.size() % static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)), 5u);
  const SpecialBytes special(',');
  for (const std::size_t kept : {text.size() / 3, text.size() - 5}) {
    for (const bool walker_fails : {false, true}) {
      const auto path = write(text);
      const FileBuffer file(path);
      FileChunks chunks(file, 0);
      chunks.count_records();
      int runs = 0;
      try {
        chunks.walk(special, [&](const DataRegion& region) {
          if (runs++ == 0) {
            ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kept)), 0);
          }
          // Every byte is looked at, as the reader's walks do.
          if (std::count(region.data.begin(), region.data.end(), '\0') != 0 && walker_fails) {
            throw std::runtime_error("not a record");
          }
        });
        ADD_FAILURE() << "no error, cut at " << kept;
      } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), kFileChanged) << kept << walker_fails;
      }
    }
  }
}

}  // namespace
}  // namespace pelto
