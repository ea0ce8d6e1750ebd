// Lifetime of view registrations held by Python Column objects.
#include "bindings/column_handle.h"

namespace pelto::bindings {

ColumnHandle::~ColumnHandle() {
  if (holds_view_) column().remove_storage_view();
}

void ColumnHandle::hold_storage_view() {
  if (holds_view_) return;
  column().add_storage_view();
  holds_view_ = true;
}

}  // namespace pelto::bindings
