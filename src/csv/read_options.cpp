// Checking reading options.
#include "csv/read_options.h"

#include <stdexcept>

namespace pelto {

namespace {

// Turns the option values users pass as text into a ReadOptions, refusing bad ones with
// std::invalid_argument. The small name lookups map one word each to an enum value, and
// make_read_options runs them along with its own checks. The delimiter isn't among its inputs, so
// check_against_delimiter compares the comment character and null markers with it separately, once
// it is known.
HeaderNaming header_naming_named(std::string_view name) {
  if (name == "strict") return HeaderNaming::STRICT;
  if (name == "repair") return HeaderNaming::REPAIR;
  throw std::invalid_argument("header_names must be \"strict\" or \"repair\", not \"" +
                              std::string(name) + "\"");
}

// The package's reader ends records at a lone carriage return too, whichever quote rule.
Dialect dialect_named(std::string_view name) {
  if (name == "field-start") return Dialect::FIELD_START;
  if (name == "anywhere") return Dialect::QUOTES_ANYWHERE;
  throw std::invalid_argument("quotes must be \"field-start\" or \"anywhere\", not \"" +
                              std::string(name) + "\"");
}

RaggedRows ragged_rows_named(std::string_view name) {
  if (name == "error") return RaggedRows::ERROR;
  if (name == "truncate") return RaggedRows::TRUNCATE;
  if (name == "skip") return RaggedRows::SKIP;
  throw std::invalid_argument("ragged_rows must be \"error\", \"truncate\" or \"skip\", not \"" +
                              std::string(name) + "\"");
}

// Spells a tab as \t so that it can be seen in an error message.
std::string shown(char c) {
  return c == '\t' ? "\\t" : std::string(1, c);
}

}  // namespace

ReadOptions make_read_options(std::vector<std::string> null_values,
                              std::optional<std::string_view> encoding,
                              std::optional<std::string_view> comment, std::int64_t skip_rows,
                              std::string_view header_names, bool auto_delimiter,
                              std::string_view quotes, std::string_view ragged_rows,
                              std::string_view encoding_errors) {
  ReadOptions options;
  options.null_values = std::move(null_values);
  // An absent encoding is unequal to "auto" and also fails the next test, so the default choice
  // stays.
  if (encoding == "auto") {
    options.encoding.automatic = true;
  } else if (encoding) {
    options.encoding = {encoding_named(*encoding), true, false};
  }
  // The option is kept as a bool, so without this check a misspelled "replace" would quietly act
  // as "strict".
  if (encoding_errors != "strict" && encoding_errors != "replace")
    throw std::invalid_argument("encoding_errors must be \"strict\" or \"replace\", not \"" +
                                std::string(encoding_errors) + "\"");
  options.replace_invalid = encoding_errors == "replace";
  if (comment) {
    // One byte: the reader splits bytes, and a wider character could not start a line alone.
    if (comment->size() != 1 || static_cast<unsigned char>(comment->front()) >= 0x80)
      throw std::invalid_argument("comment must be one ASCII character, not \"" +
                                  std::string(*comment) + "\"");
    options.comment = comment->front();
  }
  // Must come before the cast to unsigned, which would turn -1 into 18446744073709551615 lines to
  // skip.
  if (skip_rows < 0) throw std::invalid_argument("skip_rows must not be negative");
  options.skip_rows = static_cast<std::uint64_t>(skip_rows);
  options.header_names = header_naming_named(header_names);
  options.auto_delimiter = auto_delimiter;
  options.dialect = dialect_named(quotes);
  options.ragged_rows = ragged_rows_named(ragged_rows);
  return options;
}

void check_against_delimiter(const ReadOptions& options, char delimiter) {
  // An empty optional never equals a char, so a read without a comment character passes.
  if (options.comment == delimiter)
    throw std::invalid_argument("the comment character " + shown(delimiter) + " is the delimiter");
  for (const std::string& marker : options.null_values) {
    // The view has length 1 because a lone char has no terminator. Only a marker that is exactly
    // the delimiter is refused: with a comma, "," fails while "" and "a,b" pass.
    if (marker == std::string_view(&delimiter, 1))
      throw std::invalid_argument("the null value " + shown(delimiter) + " is the delimiter");
  }
}

}  // namespace pelto
