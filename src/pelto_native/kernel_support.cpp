// Shared pieces of the column operation bindings.
#include "pelto_native/kernel_support.h"

#include "bindings/error_translation.h"
#include "clean/named_columns.h"

namespace py = pybind11;

namespace pelto::native {

namespace {

// Both column_kinds overloads come here and differ only in how name_of looks up a name. Matching
// is by position, so the result is either empty or has exactly one entry per column.
template <class NameOf>
ColumnKinds kinds_of_columns(std::uint64_t columns, const KindList& logical,
                             const NameOf& name_of) {
  // Tested before the length, so an empty list suits a frame of any width: for three columns, {}
  // gives {}, while two kinds raise ValueError.
  if (logical.empty()) return {};
  if (logical.size() != columns) {
    throw py::value_error("logical gives " + std::to_string(logical.size()) + " kinds for " +
                          std::to_string(columns) + " columns");
  }
  ColumnKinds kinds(logical.size());
  for (std::size_t i = 0; i < logical.size(); ++i) {
    // A None entry leaves its position without a kind, and its column name is not looked up.
    if (logical[i]) kinds[i] = required_temporal_kind(*logical[i], name_of(i));
  }
  return kinds;
}

}  // namespace

ColumnKinds column_kinds(const Frame& frame, const KindList& logical) {
  return kinds_of_columns(frame.num_cols(), logical,
                          [&frame](std::size_t i) { return frame.column(i).name(); });
}

ColumnKinds column_kinds(const TableData& table, const KindList& logical) {
  return kinds_of_columns(table.num_cols(), logical,
                          [&table](std::size_t i) { return table.column(i).name; });
}

KindList kind_list(const ColumnKinds& kinds) {
  KindList names(kinds.size());
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (kinds[i]) names[i] = temporal_kind_name(*kinds[i]);
  }
  return names;
}

std::vector<std::pair<std::string, std::string>> text_mapping(const py::dict& mapping,
                                                              const char* what) {
  std::vector<std::pair<std::string, std::string>> items;
  items.reserve(mapping.size());
  for (const auto& [key, value] : mapping) {
    // Checked before the cast because pybind11 would also turn bytes into a std::string.
    if (!py::isinstance<py::str>(key) || !py::isinstance<py::str>(value)) {
      throw py::type_error(std::string(what) + " must map str to str");
    }
    items.emplace_back(key.cast<std::string>(), value.cast<std::string>());
  }
  return items;
}

py::str name_to_python(const std::string& name) {
  // A byte that is not UTF-8, such as 0xFF, becomes the lone surrogate U+DCFF, so encoding with
  // the same error handler gives the original bytes back.
  PyObject* const text =
      PyUnicode_DecodeUTF8(name.data(), static_cast<Py_ssize_t>(name.size()), "surrogateescape");
  if (text == nullptr) throw py::error_already_set();
  // The decoder returned a new reference; stealing it hands over ownership without a second count.
  return py::reinterpret_steal<py::str>(text);
}

CountsDict counts_dict(const std::vector<std::pair<std::string, std::uint64_t>>& counts) {
  CountsDict result;
  // A repeated name keeps its first place but takes its last count: (a, 1), (b, 2), (a, 3) gives
  // {a: 3, b: 2}.
  for (const auto& [name, count] : counts) result[name_to_python(name)] = count;
  return result;
}

void register_unknown_column_error() {
  py::register_local_exception_translator([](std::exception_ptr error) {
    try {
      // Any other exception leaves this function again, and pybind11 offers it to the next
      // translator.
      if (error) std::rethrow_exception(error);
    } catch (const UnknownColumn& e) {
      try {
        PyErr_SetObject(PyExc_KeyError, name_to_python(e.name()).ptr());
      } catch (py::error_already_set& failed) {
        // Building the key can itself fail; that Python error is then raised in place of the
        // KeyError.
        failed.restore();
      }
    }
  });
}

std::optional<std::uint64_t> rows_told(const py::handle& producer) {
  // A table of pyarrow, polars or pandas has a len(); a stream of batches has none.
  const Py_ssize_t rows = PyObject_LengthHint(producer.ptr(), -1);
  // -1 stands both for an object without a length and for a length call that raised. Either way
  // the caller gets nullopt, which unlocked_for treats as work worth watching for Ctrl-C.
  if (rows < 0) {
    PyErr_Clear();  // a len() that fails tells nothing
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(rows);
}

}  // namespace pelto::native
