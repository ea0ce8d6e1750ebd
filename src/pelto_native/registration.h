// Registration entry points of the pelto package's native module, called by module.cpp.
#pragma once

#include <pybind11/pybind11.h>

#include "table/table_data.h"

namespace pelto::native {

void register_arrow(pybind11::module_& module);
// Cell and null counts for the report of the pelto command.
void register_cell_counts(pybind11::module_& module);
// write_csv, the descriptor writer used by the pelto command, and the output file.
void register_output(pybind11::module_& module);
// Partitioned CSV reads and row keys, for pelto.dask.
void register_partitions(pybind11::module_& module);
// The Table's column operations: row selection, value conversions, replacement, profiles.
void register_row_selection(pybind11::module_& module);
void register_cast(pybind11::module_& module);
void register_numbers(pybind11::module_& module);
void register_dates(pybind11::module_& module);
void register_replace(pybind11::module_& module);
// fill_nulls, drop_nulls and rename_columns.
void register_nulls(pybind11::module_& module);
// A column's values as a list.
void register_value_lists(pybind11::module_& module);
void register_profile(pybind11::module_& module);
// The header repair rule, for clean_names.
void register_names(pybind11::module_& module);
// Unicode case, strip and normalization; pattern replacement, extraction and splitting.
void register_text(pybind11::module_& module);
// Expressions, sort, value counts and concatenation.
void register_conditions(pybind11::module_& module);
// TableData, the package's own table, and its Arrow exchange.
void register_table_data(pybind11::module_& module);
// A TableData column's values as a Column or Python text.
void register_table_columns(pybind11::module_& module);
// TableData's text methods (case, strip, normalization, replace, extract, split).
void define_table_text(pybind11::class_<TableData>& cls);
// TableData's row operations (drop_duplicates).
void define_table_rows(pybind11::class_<TableData>& cls);
// TableData's filter_by_condition, evaluate_expression, sort_rows and value_counts.
void define_table_conditions(pybind11::class_<TableData>& table);
// TableData's column, null and value operations, and its replace_values.
void define_table_values(pybind11::class_<TableData>& table);
void define_table_replace(pybind11::class_<TableData>& table);
// ReadOptions, read_csv and scan_schema of pelto.read_csv and pelto.scan_schema.
void register_reading(pybind11::module_& module);

}  // namespace pelto::native
