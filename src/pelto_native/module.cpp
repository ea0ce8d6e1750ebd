// Entry of the pelto package's native module. Frames and columns are the classes that
// _pelto_cpp registers: importing it first makes them known here, so they cross between the
// two modules as the same Python types.
#include <pybind11/pybind11.h>

#include "bindings/error_translation.h"
#include "pelto_native/kernel_support.h"
#include "pelto_native/registration.h"

PYBIND11_MODULE(_native, module) {
  module.doc() = "Native helpers of the pelto package";
  pybind11::module_::import("_pelto_cpp");
  // Registered first, so the areas' own translators (tried before it) see errors first.
  pybind11::register_local_exception_translator(pelto::bindings::translate_core_error);
  pelto::native::register_arrow(module);
  pelto::native::register_table_data(module);
  pelto::native::register_table_columns(module);
  pelto::native::register_cell_counts(module);
  pelto::native::register_output(module);
  pelto::native::register_reading(module);  // before the partition reads that take its options
  pelto::native::register_partitions(module);
  pelto::native::register_unknown_column_error();
  pelto::native::register_row_selection(module);
  pelto::native::register_cast(module);
  pelto::native::register_numbers(module);
  pelto::native::register_dates(module);
  pelto::native::register_replace(module);
  pelto::native::register_nulls(module);
  pelto::native::register_value_lists(module);
  pelto::native::register_profile(module);
  pelto::native::register_names(module);
  pelto::native::register_text(module);
  pelto::native::register_conditions(module);
}
