// A generated file of many columns, for the reads that stage their writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace pelto {

// Records of 150 columns, the fields of each column of one kind: numbers with empty fields,
// ints that meet a float, a text or "-0" at places inside and at the edges of runs of 64 rows,
// "+5" spellings, bools and quoted texts; some records are short. Several megabytes, so the
// file is read in more than one run.
inline std::string many_columns(std::size_t rows) {
  std::mt19937_64 random(11);
  constexpr std::size_t kColumns = 150;
  std::string text;
  for (std::size_t column = 0; column < kColumns; ++column)
    text.append(column ? "," : "").append("c").append(std::to_string(column));
  text += "\n";
  for (std::size_t row = 0; row < rows; ++row) {
    const std::size_t width = row % 41 == 7 ? 80 : kColumns;
    for (std::size_t column = 0; column < width; ++column) {
      if (column) text += ',';
      const std::uint64_t draw = random();
      const std::size_t change_row = 60 + column % 9 * 3;  // 60..84: around the run at 64
      const bool changes = row == change_row || row == change_row + 70;
      if (draw % 13 == 0 && column % 10 != 9 && !changes) continue;  // an empty field
      switch (column % 10) {
        case 0:
        case 1:
          text += std::to_string(static_cast<std::int64_t>(draw % 2000001) - 1000000);
          break;
        case 2:
          text += std::to_string(draw % 100000) + "." + std::to_string(draw % 97);
          break;
        case 3:
          text += row == change_row ? "2.75" : std::to_string(draw % 1000);
          break;
        case 4:
          text += row == change_row ? "NA" : std::to_string(draw % 1000);
          break;
        case 5:
          text += row == change_row        ? "-0"
                  : row == change_row + 70 ? "0.5"
                                           : std::to_string(draw % 9);
          break;
        case 6:
          text += row % 100 == 99 ? "+5" : std::to_string(draw % 50);
          break;
        case 7:
          text += draw % 2 ? "true" : "FALSE";
          break;
        case 8:
          text += draw % 3 ? "\"a,\"\"b\"\"\"" : "word" + std::to_string(draw % 100);
          break;
        default:
          text += row == rows - 1 ? "1e5" : std::to_string(draw % 100);
      }
    }
    text += row % 3 ? "\n" : "\r\n";
  }
  return text;
}

}  // namespace pelto
