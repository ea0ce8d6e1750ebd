// Column names made unique for files whose header has gaps or repeats (index columns written
// without a name, trailing delimiters, repeated labels).
#pragma once

#include <string>
#include <vector>

namespace pelto {

// Left to right: an empty name becomes column_<position> (from 1), and a name given before
// becomes <name>_<k> with the smallest k >= 2 that is neither one of the original names nor
// given already. The result holds no empty name and no name twice.
std::vector<std::string> repaired_names(std::vector<std::string> names);

}  // namespace pelto
