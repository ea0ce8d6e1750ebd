// The Table's text operations: Unicode case, strip and normalization, pattern replacement,
// extraction and splitting, run without the interpreter lock.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "clean/text_columns.h"
#include "pelto_native/kernel_support.h"
#include "pelto_native/registration.h"

namespace py = pybind11;

namespace pelto::native {

namespace {

// Binds the text kernels, each run over a snapshot of the frame through unlocked_on. pybind11 has
// already copied the patterns, names and separators into C++ strings when a binding starts, so the
// kernels touch no Python object while the lock is released. Case change, strip, normalization and
// replacement give back a frame made from the given one; extraction and splitting give a frame of
// the new columns alone, which the caller has to join to the old ones.
Frame change_case(const Frame& frame, const TextColumns& columns, const std::string& name) {
  // The name is resolved once, before the snapshot work starts, so the kernel gets an enum value
  // and compares no strings.
  const TextCase text_case = text_case_named(name);
  return unlocked_on(frame,
                     [&](const Frame& f) { return change_text_case(f, columns, text_case); });
}

}  // namespace

void register_text(py::module_& module) {
  module.def("change_case", &change_case, py::arg("frame"), py::arg("columns"), py::arg("case"),
             "Text as Python's str.lower, upper or casefold give it, or in title case (a word's "
             "first character title-cased, the rest lower); columns None is every text column.");
  module.def(
      "strip_text",
      [](const Frame& frame, const TextColumns& columns, const std::optional<std::string>& chars) {
        // None for chars arrives as an absent optional and an empty string as a present one, so
        // the kernel can tell the default white space from an empty set.
        return unlocked_on(frame, [&](const Frame& f) { return strip_text(f, columns, chars); });
      },
      py::arg("frame"), py::arg("columns"), py::arg("chars"),
      "Text without Python's white space at both ends, or without the code points of chars.");
  module.def(
      "normalize_unicode",
      [](const Frame& frame, const TextColumns& columns, const std::string& form) {
        // Unlike the case name, the form is passed on as text and left to the kernel to read.
        return unlocked_on(frame, [&](const Frame& f) { return normalize_text(f, columns, form); });
      },
      py::arg("frame"), py::arg("columns"), py::arg("form"),
      "Text in Unicode normalization form NFC, NFD, NFKC or NFKD.");
  // Columns are a plain list here, so None is refused in argument conversion and does not stand
  // for every text column as it does in the bindings above.
  module.def(
      "replace_text",
      [](const Frame& frame, const std::vector<std::string>& columns, const std::string& pattern,
         const std::string& replacement, bool regex) {
        return unlocked_on(frame, [&](const Frame& f) {
          return replace_text(f, columns, pattern, replacement, regex);
        });
      },
      py::arg("frame"), py::arg("columns"), py::arg("pattern"), py::arg("replacement"),
      py::arg("regex"),
      "Every occurrence of pattern replaced: a literal text, or with regex a pattern in "
      "Python's re syntax whose replacement may use \\1 and \\g<name>.");
  module.def(
      "extract_text",
      [](const Frame& frame, const std::string& column, const std::string& pattern,
         const std::vector<std::string>& into) {
        // The Frame is built from the new columns inside the lambda, so that step runs without the
        // lock as well.
        return unlocked_on(
            frame, [&](const Frame& f) { return Frame(extract_text(f, column, pattern, into)); });
      },
      py::arg("frame"), py::arg("column"), py::arg("pattern"), py::arg("into"),
      "A frame of new text columns: the groups of each text's first match (nulls where none).");
  module.def(
      "split_text",
      [](const Frame& frame, const std::string& column, const std::string& separator,
         const std::vector<std::string>& into, bool regex) {
        // The length of into sets the limit: three names allow two cuts, so a text with three
        // separators keeps one of them inside a part.
        return unlocked_on(frame, [&](const Frame& f) {
          return Frame(split_text(f, column, separator, into, regex));
        });
      },
      py::arg("frame"), py::arg("column"), py::arg("separator"), py::arg("into"), py::arg("regex"),
      "A frame of new text columns: each text's parts, cut at most len(into) - 1 times.");
}

}  // namespace pelto::native
