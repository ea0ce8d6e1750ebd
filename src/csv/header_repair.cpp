// Header name repair.
#include "csv/header_repair.h"

#include <string_view>
#include <unordered_set>

namespace pelto {

std::vector<std::string> repaired_names(std::vector<std::string> names) {
  // Taken before names change below, so a new name avoids later columns too: a, a, a_2 becomes a,
  // a_3, a_2.
  const std::unordered_set<std::string> original(names.begin(), names.end());
  std::unordered_set<std::string> given;
  given.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string& name = names[i];
    // Filling comes before the repeat test because the position name may be taken: column_2
    // followed by an empty name gives column_2_2.
    if (name.empty()) name = "column_" + std::to_string(i + 1);
    if (given.contains(name)) {
      std::string candidate;
      for (std::size_t k = 2;; ++k) {
        candidate = name + "_" + std::to_string(k);
        if (!original.contains(candidate) && !given.contains(candidate)) break;
      }
      name = std::move(candidate);
    }
    given.insert(name);
  }
  return names;
}

}  // namespace pelto
