// Arrow schemas built from a list of fields: a struct schema whose children are the columns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interop/arrow_c_data.h"

namespace pelto {

struct ArrowField {
  std::string name;
  std::string format;  // an Arrow format string: "l", "g", "b", "u", "U", "n"
};

// Fills `out` with a struct schema ("+s") of nullable children, one per field. `out` owns
// copies of the strings and is freed by its release callback.
void export_struct_schema(const std::vector<ArrowField>& fields, ArrowSchema* out);

}  // namespace pelto
