// The reader's range rule for doubles.
#include "text/c_library_numbers.h"

#include <cmath>

namespace pelto {

bool double_in_read_range(const CLibraryRead<double>& read) {
  return read.read_any() && !(read.out_of_range && std::isinf(read.value));
}

}  // namespace pelto
