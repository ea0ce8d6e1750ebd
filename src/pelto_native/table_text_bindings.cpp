// TableData's text methods: the package's text kernels over its own text columns, run without
// the interpreter lock (a TableData never changes); each returns a new table sharing what it
// did not change.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "pelto_native/kernel_support.h"
#include "pelto_native/registration.h"
#include "table/table_text.h"

namespace py = pybind11;

namespace pelto::native {

namespace {

using Names = std::vector<std::string>;

// The four case methods all end here, differing only in text_case. The lambda may borrow its
// arguments, because unlocked_on returns the finished table.
TableData change_case(const TableData& table, const TextColumns& columns, TextCase text_case) {
  return unlocked_on(table, [&] { return change_text_case(table, columns, text_case); });
}

// One method per case, as the Table has.
void define_case(py::class_<TableData>& cls, const char* name, TextCase text_case,
                 const char* doc) {
  // text_case is captured by value: the method lives as long as the Python class, while
  // define_case returns at once. With columns left out, None reaches the kernel and stands for
  // every text column.
  cls.def(
      name,
      [text_case](const TableData& self, const TextColumns& columns) {
        return change_case(self, columns, text_case);
      },
      py::arg("columns") = py::none(), doc);
}

}  // namespace

void define_table_text(py::class_<TableData>& cls) {
  define_case(cls, "lower", TextCase::LOWER,
              "Text as Python's str.lower() gives it (columns None: every text column).");
  define_case(cls, "upper", TextCase::UPPER, "Text as Python's str.upper() gives it.");
  define_case(cls, "title", TextCase::TITLE,
              "Each word's first character in title case, the rest in lower case; a word is a "
              "run of letters, digits and apostrophes.");
  // Kept apart from lower because the results differ: lower leaves "ß" as it is, casefold makes it
  // "ss", which suits comparisons that ignore case.
  define_case(cls, "casefold", TextCase::FOLD, "Text as Python's str.casefold() gives it.");
  // chars stays optional down to the kernel, since None asks for white space while a given string
  // lists code points. It is a set and not a prefix or suffix: with chars "xy", "xyabyx" becomes
  // "ab".
  cls.def(
         "strip",
         [](const TableData& self, const TextColumns& columns,
            const std::optional<std::string>& chars) {
           return unlocked_on(self, [&] { return strip_text(self, columns, chars); });
         },
         py::arg("columns") = py::none(), py::arg("chars") = py::none(),
         "Text without Python's white space at both ends, or without the code points of chars.")
      .def(
          "normalize_unicode",
          [](const TableData& self, const TextColumns& columns, const std::string& form) {
            // The form travels as the caller's string and is not checked in this binding, so a new
            // form needs no change here.
            return unlocked_on(self, [&] { return normalize_text(self, columns, form); });
          },
          py::arg("columns") = py::none(), py::arg("form") = "NFC",
          "Text in Unicode normalization form NFC, NFD, NFKC or NFKD.")
      .def(
          "replace_text",
          [](const TableData& self, const Names& columns, const std::string& pattern,
             const std::string& replacement, bool regex) {
            // The flag changes the meaning of both strings. Without it "a.c" matches just those
            // three characters; with it the dot matches other characters too, and pattern
            // (\d+)-(\d+) with replacement \2-\1 turns "10-20" into "20-10".
            return unlocked_on(
                self, [&] { return replace_text(self, columns, pattern, replacement, regex); });
          },
          py::arg("columns"), py::arg("pattern"), py::arg("replacement"), py::arg("regex") = false,
          "Every occurrence of pattern replaced: a literal text, or with regex a pattern in "
          "Python's re syntax whose replacement may use \\1 and \\g<name>.")
      .def(
          "extract",
          [](const TableData& self, const std::string& column, const std::string& pattern,
             const std::optional<Names>& into) {
            // A missing into becomes an empty list, so None and [] mean the same to the kernel:
            // names come from the pattern. For column "code" and the pattern (\d+)-(\d+), whose
            // groups have no names, the new columns are code_1 and code_2.
            return unlocked_on(
                self, [&] { return extract_text(self, column, pattern, into.value_or(Names())); });
          },
          py::arg("column"), py::arg("pattern"), py::arg("into") = py::none(),
          "New text columns after column: the groups of each text's first match (nulls where "
          "none), named by into, else by the groups' names, else <column>_1, ...")
      .def(
          "split",
          [](const TableData& self, const std::string& column, const std::string& separator,
             const Names& into, bool regex, bool drop) {
            // The length of into sets the number of cuts. With two names and separator "-",
            // "a-b-c" is cut once into "a" and "b-c", the rest staying whole in the last column,
            // while "a" gives "a" and a null.
            return unlocked_on(
                self, [&] { return split_text(self, column, separator, into, regex, drop); });
          },
          py::arg("column"), py::arg("separator"), py::arg("into"), py::arg("regex") = false,
          py::arg("drop") = false,
          "New text columns named into after column: each text's parts, cut at most "
          "len(into) - 1 times; missing parts are nulls. With drop, they replace column.");
}

}  // namespace pelto::native
