// TableData for Python: conversion from and to frames, row selection, and the Arrow
// PyCapsule protocol (text as string_view in place; large_string through a wrapper for
// pandas). Every loop runs without the interpreter lock (a TableData never changes), and Ctrl-C
// stops an import or a large export.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/typing.h>

#include <algorithm>
#include <memory>

#include "interop/table_export.h"
#include "interop/table_import.h"
#include "pelto_native/arrow_capsules.h"
#include "pelto_native/kernel_support.h"
#include "pelto_native/registration.h"

namespace py = pybind11;

namespace pelto::native {

namespace {

using BoolMask = py::array_t<bool, py::array::c_style | py::array::forcecast>;
using RowArray = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>;

// A table's export with text as large_string, for consumers that cannot take views.
struct LargeStringTable {
  // Held by value, so the wrapper stays usable after the Python TableData it was made from is
  // gone.
  TableData table;
};

// The unique_ptr owns the struct until capsule_of takes it over, so an export that throws leaks no
// struct. The struct is filled before it is wrapped, so Python never sees an empty one.
py::capsule schema_capsule(const TableData& table, TextLayout text) {
  auto schema = std::make_unique<ArrowSchema>();
  export_table_schema(table, text, schema.get());
  return capsule_of(std::move(schema), kSchemaCapsule);
}

// Runs an export without the lock. Text as string_view goes out in place, numbers too, and
// null masks turn into bitmaps a word of rows at a time: such an export takes microseconds at
// any size, less than starting the thread that watches for Ctrl-C, so only the large_string
// export, which copies every text, is watched.
template <class Work>
void export_unlocked(const TableData& table, TextLayout text, const Work& work) {
  // This branch must match the layout that copies. A new layout that does work per text belongs
  // here too, or its export could not be stopped by Ctrl-C.
  if (text == TextLayout::LARGE_STRING) {
    unlocked_on(table, work);
    return;
  }
  // The work must not touch Python objects from here on. If it throws, the destructor takes the
  // lock back before the exception reaches pybind11, which needs it to raise the Python error.
  const py::gil_scoped_release unlocked;
  work();
}

// Only the export itself runs unlocked; export_unlocked has returned, and the lock is held again,
// when capsule_of creates the Python object.
py::capsule stream_capsule(const TableData& table, TextLayout text) {
  auto stream = std::make_unique<ArrowArrayStream>();
  export_unlocked(table, text, [&] { export_table_stream(table, text, stream.get()); });
  return capsule_of(std::move(stream), kStreamCapsule);
}

py::typing::Tuple<py::capsule, py::capsule> array_capsules(const TableData& table,
                                                           TextLayout text) {
  // Schema and array are exported with the same text layout, since a consumer reads the array's
  // buffers by what the schema says. If the array export throws, the finished schema capsule is
  // dropped as an ordinary Python object.
  py::capsule schema = schema_capsule(table, text);
  auto array = std::make_unique<ArrowArray>();
  export_unlocked(table, text, [&] { export_table_array(table, text, array.get()); });
  return py::make_tuple(std::move(schema), capsule_of(std::move(array), kArrayCapsule));
}

// requested_schema is a request the protocol lets a producer decline; the table's own
// schema is what it gets.
template <class Owner>
void define_arrow_protocol(py::class_<Owner>& cls, TextLayout text,
                           const TableData& (*table_of)(const Owner&)) {
  // One body serves both classes: table_of reaches the TableData inside the owner, and text fixes
  // the layout for all three methods. Both are captured by value, because the lambdas live as long
  // as the Python class, long after this function returns.
  cls.def(
         "__arrow_c_schema__",
         [table_of, text](const Owner& owner) { return schema_capsule(table_of(owner), text); },
         "An 'arrow_schema' capsule: the columns as a struct schema.")
      .def(
          "__arrow_c_stream__",
          [table_of, text](const Owner& owner, const py::object&) {
            return stream_capsule(table_of(owner), text);
          },
          py::arg("requested_schema") = py::none(),
          "An 'arrow_array_stream' capsule of one batch holding the whole table.")
      .def(
          "__arrow_c_array__",
          [table_of, text](const Owner& owner, const py::object&) {
            return array_capsules(table_of(owner), text);
          },
          py::arg("requested_schema") = py::none(),
          "A pair of 'arrow_schema' and 'arrow_array' capsules: the table as a struct array.");
}

TableData from_frame(const Frame& frame, const KindList& logical) {
  // The kinds are worked out against the frame before the unlocked work starts; the work borrows
  // them by reference and builds the table from the snapshot it is given.
  const ColumnKinds kinds = column_kinds(frame, logical);
  return unlocked_on(
      frame, [&kinds](const Frame& snapshot) { return TableData::from_frame(snapshot, kinds); });
}

TableData from_arrow(const py::object& data, bool as_text) {
  // An object offering both methods is read through its stream; the array method is a fallback for
  // producers without one.
  if (py::hasattr(data, "__arrow_c_stream__")) {
    // The capsule must stay in a local variable: stream below refers to memory that the capsule
    // owns, and the import reads it until unlocked_for returns.
    const py::capsule capsule = data.attr("__arrow_c_stream__")();
    ArrowArrayStream& stream = capsule_contents<ArrowArrayStream>(capsule, kStreamCapsule);
    // rows_told(data) is an argument, so it is evaluated while the lock is still held and may use
    // the Python object; the lambda touches no Python object.
    return unlocked_for(rows_told(data), [&] { return import_table_stream(stream, as_text); });
  }
  if (py::hasattr(data, "__arrow_c_array__")) {
    // The tuple keeps both capsules alive while schema and array refer to their contents.
    const py::tuple capsules = data.attr("__arrow_c_array__")();
    if (capsules.size() != 2) throw py::type_error("__arrow_c_array__ must return two capsules");
    const ArrowSchema& schema =
        capsule_contents<ArrowSchema>(capsules[0].cast<py::capsule>(), kSchemaCapsule);
    ArrowArray& array =
        capsule_contents<ArrowArray>(capsules[1].cast<py::capsule>(), kArrayCapsule);
    // Arrow's length is signed. The clamp keeps a negative one from turning into a huge count: -1
    // cast directly would be 18446744073709551615.
    return unlocked_for(static_cast<std::uint64_t>(std::max<std::int64_t>(array.length, 0)), [&] {
      // The order is fixed: the importer learns the column types from the schema, then takes the
      // batch, then gives up the finished table.
      TableImporter importer(schema, as_text);
      importer.append(array);  // taken over: the capsule is left with nothing to release
      return importer.finish();
    });
  }
  // Neither protocol method was found; the message names the type of the object that was passed.
  throw py::type_error(
      "from_arrow expects an object with __arrow_c_stream__ or "
      "__arrow_c_array__ (a pyarrow, polars or DuckDB table), not " +
      std::string(py::str(py::type::of(data).attr("__name__"))));
}

// An array of `values` whose elements are of one of `kinds` (NumPy kind letters); an empty
// list passes whatever NumPy makes of it. Floats are not read as positions, nor integers as
// truth values.
py::array array_of_kind(const py::object& values, const char* kinds, const char* refusal) {
  // ensure gives an empty handle instead of throwing when NumPy can make no array of the values.
  // Any pending NumPy error is cleared, so the caller sees the one TypeError with the refusal
  // text.
  py::array raw = py::array::ensure(values);
  if (!raw) PyErr_Clear();
  // With kinds "iu" an int32 or uint8 array passes, while [1.5] (kind f) and [True] (kind b) are
  // refused. The size test is there for [], which NumPy makes a float64 array and which would
  // otherwise fail the kind test.
  if (!raw ||
      (raw.size() != 0 && std::string(kinds).find(raw.dtype().kind()) == std::string::npos)) {
    throw py::type_error(refusal);
  }
  return raw;
}

// The kind check must come before RowArray::ensure: that type has forcecast, which would silently
// cut 1.9 down to 1.
RowArray row_array(const py::object& values) {
  const py::array raw = array_of_kind(values, "iu", "rows must be a list or array of integers");
  // A bare number becomes an array of no dimensions and is refused here too.
  if (raw.ndim() != 1) throw py::value_error("rows must be one-dimensional");
  // uint64 positions past the int64 range wrap to negative ones, refused below as such.
  return RowArray::ensure(raw);
}

// As in row_array, the kind is checked before the conversion, since forcecast would turn the
// integers [0, 2] into [false, true]. What remains for ensure is to make the elements contiguous,
// and to turn an empty float array into an empty bool one.
BoolMask bool_mask(const py::object& values) {
  const py::array raw = array_of_kind(values, "b", "filter mask must be a list or array of bools");
  if (raw.ndim() != 1) throw py::value_error("filter mask must be one-dimensional");
  return BoolMask::ensure(raw);
}

TableData take(const TableData& table, const py::object& values) {
  const RowArray rows = row_array(values);
  // The positions are copied out while the lock is held, so the unlocked part below reads no NumPy
  // memory.
  std::vector<std::uint64_t> positions(static_cast<std::size_t>(rows.size()));
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const std::int64_t row = rows.data()[i];
    // Negative rows do not count from the end as in a Python list: -1 raises IndexError. Letting
    // it through would make it a huge unsigned position in the cast below.
    if (row < 0) {
      throw py::index_error("Row " + std::to_string(row) + " is out of range for a table of " +
                            std::to_string(table.num_rows()) + " rows");
    }
    positions[i] = static_cast<std::uint64_t>(row);
  }
  // Declared after rows, so it is destroyed first: the lock is back before the array's reference
  // is dropped, which needs it.
  const py::gil_scoped_release unlocked;
  return table.take(positions);
}

TableData filter(const TableData& table, const py::object& values) {
  // mask owns the array that keep points into, so it has to outlive the filtering. It also has to
  // be declared before the lock is released, because its destructor changes a Python reference
  // count.
  const BoolMask mask = bool_mask(values);
  const std::span<const bool> keep(mask.data(), static_cast<std::size_t>(mask.size()));
  const py::gil_scoped_release unlocked;
  return table.filter(keep);
}

// Names go through name_to_python because pybind11's own conversion of a std::string raises for
// bytes that are not UTF-8, and one such name would make the whole property fail.
py::typing::List<py::str> column_names(const TableData& table) {
  py::typing::List<py::str> names;
  for (const TableColumn& column : table.columns()) names.append(name_to_python(column.name));
  return names;
}

// Plain strings are enough here, unlike for column names: pybind11 turns the vector into a list of
// str.
std::vector<std::string> logical_types(const TableData& table) {
  std::vector<std::string> types;
  for (const TableColumn& column : table.columns()) types.push_back(logical_type_name(column.type));
  return types;
}

// The accessor for the class that is its own table. It returns a reference, as wrapped_table does,
// so an export copies no TableData; the reference lasts as long as the owner.
const TableData& table_itself(const TableData& table) {
  return table;
}
const TableData& wrapped_table(const LargeStringTable& wrapper) {
  return wrapper.table;
}

}  // namespace

void register_table_data(py::module_& module) {
  // Registered before TableData because to_arrow_large_string returns this type: pybind11 writes a
  // method's signature when it is defined, and a type not yet registered would appear under its
  // C++ name.
  py::class_<LargeStringTable> large(
      module, "LargeStringTable",
      "A TableData exported with its text as large_string (offsets and one data buffer, a "
      "copy), for consumers that cannot take string_view, such as pandas.");
  define_arrow_protocol(large, TextLayout::LARGE_STRING, &wrapped_table);

  py::class_<TableData> table(
      module, "TableData",
      "An immutable table: column names, each column's logical type, and storage shared "
      "between tables; text as 16-byte views over shared blocks.");
  table
      .def_static("from_frame", &from_frame, py::arg("frame"), py::arg("logical") = KindList(),
                  "A table of the frame's columns; an int64 column gets its position's kind in "
                  "logical ('date', 'timestamp', 'timestamp[UTC]' or None, one per column). "
                  "Text must be valid UTF-8.")
      .def_static("from_arrow", &from_arrow, py::arg("data"), py::arg("as_text") = false,
                  "A table from an object with __arrow_c_stream__ or __arrow_c_array__; text "
                  "is adopted without copying its bytes, dates and timestamps keep their "
                  "types.")
      .def(
          "to_frame",
          [](const TableData& self) {
            // The lock is released for the conversion alone; it is held again when pybind11 wraps
            // the returned frame.
            const py::gil_scoped_release unlocked;
            return self.to_frame();
          },
          "The table as a frame; date and timestamp columns come out as int64.")
      .def_property_readonly(
          "shape",
          [](const TableData& self) { return py::make_tuple(self.num_rows(), self.num_cols()); })
      .def_property_readonly("column_names", &column_names)
      .def_property_readonly("logical_types", &logical_types,
                             "Each column's type name, in column order.")
      .def("__len__", &TableData::num_rows)
      .def("memory_usage", &TableData::memory_usage,
           "Bytes of the storage the table references, shared storage included.")
      .def("take", &take, py::arg("rows"),
           "The listed rows, in list order (repeats allowed); IndexError for a row past the "
           "end.")
      .def("filter", &filter, py::arg("mask"),
           "The rows whose mask entry is true; the mask holds one bool per row.")
      .def(
          "head",
          [](const TableData& self, std::uint64_t rows) {
            // rows is unsigned, so head(-1) is a TypeError rather than all rows but the last.
            const py::gil_scoped_release unlocked;
            return self.head(rows);
          },
          py::arg("n") = 5, "The first n rows (all of them when there are fewer).")
      .def(
          "slice",
          [](const TableData& self, std::uint64_t start, std::uint64_t stop) {
            // Like take_range for frames: negative bounds are refused by pybind11's conversion and
            // do not count from the end.
            const py::gil_scoped_release unlocked;
            return self.slice(start, stop);
          },
          py::arg("start"), py::arg("stop"), "Rows [start, stop), both clamped to the row count.")
      .def(
          "to_arrow_large_string", [](const TableData& self) { return LargeStringTable{self}; },
          "The table for Arrow consumers that take large_string but not string_view (pandas): "
          "an object with the Arrow PyCapsule methods.");
  // The same three protocol methods as on LargeStringTable, here with text as views, so a consumer
  // picks the layout by the object it is handed.
  define_arrow_protocol(table, TextLayout::STRING_VIEW, &table_itself);
  // Each of these adds methods to the class object created above, so they must run after it
  // exists.
  define_table_text(table);
  define_table_rows(table);
  define_table_values(table);
  define_table_replace(table);
  define_table_conditions(table);
}

}  // namespace pelto::native
