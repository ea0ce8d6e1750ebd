// Text names of the column types.
#include "core/dtype.h"

namespace pelto {

std::string dtype_name(DType type) {
  switch (type) {
    case DType::STRING:
      return "string";
    case DType::INT64:
      return "int64";
    case DType::FLOAT64:
      return "float64";
    case DType::BOOL:
      return "bool";
    case DType::NULL_TYPE:
      return "null";
  }
  return "unknown";
}

}  // namespace pelto
