// Column values to Python, one typed loop per storage type.
#include "bindings/column_values.h"

#include "bindings/value_conversion.h"
#include "core/cancellation.h"
#include "core/overloaded.h"

namespace py = pybind11;

namespace pelto::bindings {

namespace {

// Fills a list of n entries: None where the mask says null, else make(i).
template <class Make>
py::list list_of(std::size_t n, const NullMask& mask, const std::function<void()>& between_blocks,
                 Make make) {
  // The list starts with n empty slots, and each is filled exactly once below. If a conversion or
  // the callback throws, unwinding drops the partly filled list, whose empty slots Python's list
  // deallocation tolerates.
  py::list result(static_cast<py::ssize_t>(n));
  for_each_block(
      n,
      [&](std::uint64_t begin, std::uint64_t end) {
        // The default argument is an empty std::function, and calling that would throw
        // std::bad_function_call.
        if (between_blocks) between_blocks();
        for (std::size_t i = begin; i < end; ++i) {
          // make runs only for rows that are not null, so the placeholder value stored under a
          // null is never converted.
          py::object item = mask[i] ? py::object(py::none()) : py::object(make(i));
          // PyList_SET_ITEM takes over a reference without adding one, so release() gives up the
          // item's own; otherwise its destructor would drop the reference the list now relies on.
          PyList_SET_ITEM(result.ptr(), static_cast<Py_ssize_t>(i), item.release().ptr());
        }
      },
      kRowsBetweenChecks);
  return result;
}

}  // namespace

py::list column_values(const Column& column, const std::function<void()>& between_blocks) {
  const NullMask& mask = column.null_mask();
  const ColumnData& data = column.data();
  // The storage type is chosen once per column, outside the row loop.
  return std::visit(Overloaded{
                        [&](const NoValue&) {
                          // NoValue holds no rows, so the mask supplies the length: a mask of 3
                          // rows gives three Nones, whatever its bits say.
                          return list_of(mask.size(), mask, between_blocks,
                                         [](std::size_t) { return py::none(); });
                        },
                        [&](const StringVector& values) {
                          return list_of(values.size(), mask, between_blocks,
                                         [&](std::size_t i) { return text_to_python(values[i]); });
                        },
                        [&](const Int64Vector& values) {
                          return list_of(values.size(), mask, between_blocks,
                                         [&](std::size_t i) { return py::int_(values[i]); });
                        },
                        [&](const Float64Vector& values) {
                          return list_of(values.size(), mask, between_blocks,
                                         [&](std::size_t i) { return py::float_(values[i]); });
                        },
                        [&](const BoolVector& values) {
                          return list_of(values.size(), mask, between_blocks, [&](std::size_t i) {
                            // The cast hands py::bool_ a plain bool even where element access
                            // yields a proxy object.
                            return py::bool_(static_cast<bool>(values[i]));
                          });
                        },
                    },
                    data);
}

}  // namespace pelto::bindings
