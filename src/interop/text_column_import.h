// Arrow text arrays adopted as TextColumns: views over the array's own buffers, no byte
// copied, the imported array kept alive by the blocks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "interop/arrow_type.h"
#include "interop/column_import.h"
#include "table/text_column.h"

namespace pelto {

// Whether a column of this type is adopted rather than copied: utf8, large_utf8, utf8_view.
bool is_adopted_text(ArrowKind kind);

// The rows of `slice` over the buffers `owner` keeps alive. Every non-null value is checked
// here, where text enters: std::invalid_argument for text that is not UTF-8, std::runtime_error
// for offsets or views that point outside their buffers; both name the column and the row.
TextColumn adopt_text(const ArrowType& type, const ArraySlice& slice,
                      const std::shared_ptr<const void>& owner, const std::string& name);

// The pieces one after the other: views copied with their block indices moved past the
// blocks of the pieces before, blocks shared.
TextColumn concat_text(const std::vector<TextColumn>& pieces);

}  // namespace pelto
