// Delimiter choice: field counts per record for every candidate, with the reader's quote rule
// (a line feed inside a quoted section does not end a record).
#include "csv/delimiter_sniffing.h"

#include <map>
#include <vector>

namespace pelto {

namespace {

// The field count of each of the first non-blank records under `delimiter`.
std::vector<std::size_t> field_counts(std::string_view head, bool whole, char delimiter) {
  std::vector<std::size_t> counts;
  std::size_t fields = 1;
  bool quoted = false;
  bool blank = true;
  for (const char c : head) {
    if (counts.size() == kSniffedRecords) return counts;
    if (c == '"') quoted = !quoted;  // a doubled quote flips twice: the reader's parity
    if (quoted) {
      blank = false;
      continue;
    }
    if (c == '\n') {
      if (!blank) counts.push_back(fields);
      fields = 1;
      blank = true;
    } else if (c != '\r') {
      blank = false;
      if (c == delimiter) ++fields;
    }
  }
  if (whole && !blank && !quoted && counts.size() < kSniffedRecords) counts.push_back(fields);
  return counts;
}

// How many records share the most common field count, when that count is above one.
std::size_t consistency(const std::vector<std::size_t>& counts) {
  std::map<std::size_t, std::size_t> records_of_count;
  for (const std::size_t count : counts) ++records_of_count[count];
  std::size_t best = 0;
  for (const auto& [count, records] : records_of_count) {
    if (count > 1 && records > best) best = records;
  }
  return best;
}

}  // namespace

char sniff_delimiter(std::string_view head, bool whole) {
  char chosen = kDelimiterCandidates.front();
  std::size_t chosen_score = 0;
  for (const char candidate : kDelimiterCandidates) {
    const std::size_t score = consistency(field_counts(head, whole, candidate));
    if (score > chosen_score) {  // strictly better: earlier candidates win ties
      chosen = candidate;
      chosen_score = score;
    }
  }
  return chosen;
}

}  // namespace pelto
