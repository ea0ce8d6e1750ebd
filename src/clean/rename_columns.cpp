// rename_columns: columns sharing their storage, under the mapped names.
#include "clean/rename_columns.h"

namespace pelto {

Frame rename_columns(const Frame& frame, const ColumnMapping& mapping) {
  std::vector<Column> columns;
  columns.reserve(frame.num_cols());
  for (const auto& column : frame.columns()) {
    Column renamed = column.clone();  // O(1): storage and mask are shared
    if (const auto found = mapping.find(column.name()); found != mapping.end()) {
      renamed.set_name(found->second);
    }
    columns.push_back(std::move(renamed));
  }
  return Frame(std::move(columns));
}

}  // namespace pelto
