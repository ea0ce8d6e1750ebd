// Each node gives Values: typed values per row (or one value for every row, for a literal)
// and a byte mask of nulls. Columns are read in place; only bool columns, which are stored
// bit-packed, are widened to bytes once.
#include "clean/expression_eval.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <unordered_set>

#include "clean/column_reading.h"
#include "clean/condition_rows.h"
#include "clean/filter_rows.h"
#include "clean/named_columns.h"
#include "core/bit_words.h"
#include "core/dtype.h"
#include "core/fresh_storage.h"
#include "core/overloaded.h"
#include "kernels/any_text_cells.h"
#include "kernels/text_kernels.h"
#include "text/text_pattern.h"

namespace pelto {

namespace {

using Bytes = std::vector<std::uint8_t>;

// The pointers say where values are read from: a column's storage, or this object's own vectors.
// Moving the object keeps them valid, since a moved vector keeps its buffer, but a plain copy
// would still point at the source's buffers, which is why as_float points its copy again. A scalar
// holds one value and at most one null byte, both at index 0, so code must not index it by row.
// The literal text has no pointer, because a short string can sit inside the object and move with
// it.
struct Values {
  DType type = DType::NULL_TYPE;  // NULL_TYPE: null in every row
  bool scalar = false;            // one value for every row
  Int64Vector ints;               // owned values of the type, unless a column lends them
  Float64Vector floats;
  Bytes bools;
  std::string text;
  const std::int64_t* int_data = nullptr;
  const double* float_data = nullptr;
  const std::uint8_t* bool_data = nullptr;
  AnyTextCells cells;  // a text column's cells
  // Values under a set byte are still read and computed by several kernels, so what they hold
  // means nothing until storage_of writes placeholders.
  Bytes nulls;         // 1 marks a null; empty when no row is null
  std::string column;  // the column read, for messages

  // For a scalar the caller passes 0; a row number would run past its single byte.
  bool null_at(std::size_t row) const { return !nulls.empty() && nulls[row] != 0; }
};

// Bool is left out, so comparing a bool with an int64 throws and arithmetic on bools is rejected.
bool is_number(DType type) {
  return type == DType::INT64 || type == DType::FLOAT64;
}

template <class T>
struct ArrayReader {
  const T* data;
  T operator[](std::size_t row) const { return data[row]; }
};

template <class T>
struct ScalarReader {
  T value;
  T operator[](std::size_t) const { return value; }
};

// visit(reader) with the reader that suits the values: a loop over a literal then holds it
// in a register rather than reading it per row.
template <class T, class Visit>
void read(const Values& values, const T* data, const Visit& visit) {
  // The value is fetched before the loop starts, even for zero rows, so a scalar must have a
  // filled slot; all_null fills one for this reason.
  if (values.scalar) {
    visit(ScalarReader<T>{*data});
  } else {
    visit(ArrayReader<T>{data});
  }
}

// Converts at the moment of reading, so an int64 beyond 2^53 may round: 9007199254740993 reads as
// 9007199254740992.0.
template <class From>
struct FloatArrayReader {
  const From* data;
  double operator[](std::size_t row) const { return static_cast<double>(data[row]); }
};

// visit(reader) reading a number operand as float64: an int64 column is converted as it is
// read, not copied into a float column first.
template <class Visit>
void read_as_float(const Values& values, const Visit& visit) {
  // Precondition: the type is INT64 or FLOAT64. Anything that is not FLOAT64 is read through
  // int_data, so arithmetic deals with null operands before it gets here.
  if (values.type == DType::FLOAT64) {
    read(values, values.float_data, visit);
  } else if (values.scalar) {
    visit(ScalarReader<double>{static_cast<double>(values.int_data[0])});
  } else {
    visit(FloatArrayReader<std::int64_t>{values.int_data});
  }
}

Values all_null(DType type);

// Leaves the value pointers unset for a non-null literal; evaluate calls point_at_owned on the
// result before a kernel sees it.
Values from_literal(const CellValue& literal) {
  if (std::holds_alternative<NoValue>(literal)) return all_null(DType::NULL_TYPE);
  Values result;
  result.scalar = true;
  // The NoValue case returned above; its empty handler is here because std::visit needs one for
  // each alternative.
  std::visit(Overloaded{
                 [](const NoValue&) {},
                 [&result](const std::string& text) {
                   result.type = DType::STRING;
                   result.text = text;
                 },
                 [&result](std::int64_t number) {
                   result.type = DType::INT64;
                   result.ints = {number};
                 },
                 [&result](double number) {
                   result.type = DType::FLOAT64;
                   result.floats = {number};
                 },
                 [&result](bool flag) {
                   result.type = DType::BOOL;
                   result.bools = {static_cast<std::uint8_t>(flag)};
                 },
             },
             literal);
  return result;
}

// Pointers to owned storage are set last: Values move between nodes.
void point_at_owned(Values& values) {
  // An empty vector leaves its pointer alone, so a pointer lent by a column survives this call.
  // That lets as_float use it on a copy without knowing who owns the values.
  if (!values.ints.empty()) values.int_data = values.ints.data();
  if (!values.floats.empty()) values.float_data = values.floats.data();
  if (!values.bools.empty()) values.bool_data = values.bools.data();
}

// A null of `type` for every row; its value slot holds the type's placeholder, so kernels
// may read it like any literal.
Values all_null(DType type) {
  // The three numeric slots are filled whatever the type, and the result is scalar, so it needs no
  // row count and fits operands of any length.
  Values result;
  result.type = type;
  result.scalar = true;
  result.nulls = {1};
  result.ints = {0};
  result.floats = {0.0};
  result.bools = {0};
  point_at_owned(result);
  return result;
}

// Returns an empty vector when no bit is set. Kernels take an empty mask as "no nulls" and skip
// the per-row test.
Bytes mask_bytes(const NullMask& mask) {
  const BitReader bits(mask);
  if (!bits.any()) return {};
  Bytes bytes(mask.size(), 0);
  for_each_set_bit(bits, [&bytes](std::size_t row) { bytes[row] = 1; });
  return bytes;
}

Bytes text_null_bytes(const TextColumn& text) {
  if (text.null_count() == 0) return {};
  Bytes bytes(text.size(), 0);
  for (std::size_t row = 0; row < text.size(); ++row) bytes[row] = text.is_null(row);
  return bytes;
}

// The result may point into the column's storage or into stand_in, so both must outlive it. The
// name is kept so that text_test can say which column held bad text.
Values from_column(const AnyColumn& source, const std::string& name, ColumnData& stand_in) {
  Values result;
  result.column = name;
  if (source.text != nullptr) {
    result.type = DType::STRING;
    result.nulls = text_null_bytes(*source.text);
    result.cells = TextColumnCells(*source.text);
    return result;
  }
  const Column& column = *source.values;
  result.type = column.dtype();
  result.nulls = mask_bytes(column.null_mask());
  // A column of the null type becomes a scalar null, the same form a null literal takes, so
  // kernels have one case to handle instead of two.
  if (result.type == DType::NULL_TYPE) return all_null(DType::NULL_TYPE);
  const ColumnData& data = storage_of_value_rows(column, stand_in);
  switch (result.type) {
    case DType::STRING:
      result.cells = StringVectorCells(std::get<StringVector>(data), column.null_mask());
      break;
    case DType::INT64:
      result.int_data = std::get<Int64Vector>(data).data();
      break;
    case DType::FLOAT64:
      result.float_data = std::get<Float64Vector>(data).data();
      break;
    // Bool columns land here. The bytes are 0 or 1 exactly, which the bitwise kernels in logic and
    // negate and the table lookup in is_in rely on.
    default: {
      const BitReader bits(std::get<BoolVector>(data));
      result.bools.assign(column.size(), 0);
      for_each_set_bit(bits, [&result](std::size_t row) { result.bools[row] = 1; });
      result.bool_data = result.bools.data();
    }
  }
  return result;
}

// A literal's text in every row.
struct LiteralText {
  std::string_view text;
  std::string_view operator()(std::size_t) const { return text; }
};

// The view it returns points into the column's cells and is used within the loop, not stored in a
// result.
template <TextCells Cells>
struct CellText {
  Cells cells;  // a copy: a few pointers, read from a register in the loop
  std::string_view operator()(std::size_t row) const { return cells.text(row); }
};

// visit(text_of) with a reader of each row's text, typed for the operand's storage so a loop
// over it makes no choice per row.
template <class Visit>
void read_text(const Values& values, const Visit& visit) {
  if (values.scalar) return visit(LiteralText{values.text});
  with_text_cells(values.cells, [&visit](const auto& cells) {
    visit(CellText<std::decay_t<decltype(cells)>>{cells});
  });
}

// The nulls of a row-wise result of two operands.
Bytes either_null(const Values& left, const Values& right, std::size_t rows) {
  // Called after the test for null scalars below, so a scalar reaching it has no null and adds
  // nothing to the mask.
  const auto spread = [](const Values& values) {
    return values.scalar || values.nulls.empty() ? Bytes{} : values.nulls;
  };
  // A null literal beside a column makes the whole result null, and the mask must have one byte
  // per row because the result is not scalar.
  if ((left.scalar && left.null_at(0)) || (right.scalar && right.null_at(0))) {
    return Bytes(rows, 1);
  }
  // When one side has no nulls the other side's mask is the answer. With both present they are
  // combined: {0,1,0} and {1,0,0} give {1,1,0}.
  if (left.nulls.empty() || left.scalar) return spread(right);
  if (right.nulls.empty() || right.scalar) return spread(left);
  Bytes nulls(rows);
  for (std::size_t row = 0; row < rows; ++row) nulls[row] = left.nulls[row] | right.nulls[row];
  return nulls;
}

// Brings a number operand to float64 for a mixed comparison. A scalar stays scalar and converts
// one value, whatever the row count.
Values as_float(const Values& values, std::size_t rows) {
  if (values.type == DType::FLOAT64) {
    Values copy;
    copy.type = DType::FLOAT64;
    copy.scalar = values.scalar;
    copy.float_data = values.float_data;
    copy.floats = values.floats;
    copy.nulls = values.nulls;
    // If the source owned its floats, the copied pointer still refers to the source's buffer; this
    // moves it to the copy's own. A pointer lent by a column is kept, as floats is then empty.
    point_at_owned(copy);
    return copy;
  }
  Values result;
  result.type = DType::FLOAT64;
  result.scalar = values.scalar;
  result.nulls = values.nulls;
  const std::size_t count = values.scalar ? 1 : rows;
  result.floats.resize(count);
  for (std::size_t row = 0; row < count; ++row) {
    result.floats[row] = static_cast<double>(values.int_data[row]);
  }
  point_at_owned(result);
  return result;
}

[[noreturn]] void throw_types(const char* what, const Values& left, const Values& right) {
  throw std::invalid_argument(std::string("cannot ") + what + " " + dtype_name(left.type) +
                              " with " + dtype_name(right.type));
}

// The nested reads build a separate loop for each pairing of column and literal. Null rows are
// compared too; their bytes are hidden by the mask that compare sets.
template <class T, class Compare>
Bytes compare_rows(const Values& left, const T* left_data, const Values& right, const T* right_data,
                   std::size_t rows, const Compare& compare) {
  Bytes result(rows);
  read(left, left_data, [&](const auto& a) {
    read(right, right_data, [&](const auto& b) {
      for (std::size_t row = 0; row < rows; ++row) result[row] = compare(a[row], b[row]);
    });
  });
  return result;
}

// Ordering is by bytes, as std::string_view compares them, so "Z" sorts before "a" and no locale
// plays a part.
template <class Compare>
Bytes compare_texts(const Values& left, const Values& right, std::size_t rows,
                    const Compare& compare) {
  Bytes result(rows);
  read_text(left, [&](const auto& a) {
    read_text(right, [&](const auto& b) {
      for (std::size_t row = 0; row < rows; ++row) result[row] = compare(a(row), b(row));
    });
  });
  return result;
}

// Switches on the left type alone, so both operands must already have the same type; compare sees
// to that. With unequal types the right operand's pointer for that type would be null.
template <template <class> class Op>
Bytes compare_with(const Values& left, const Values& right, std::size_t rows) {
  switch (left.type) {
    case DType::STRING:
      return compare_texts(left, right, rows, Op<std::string_view>{});
    case DType::INT64:
      return compare_rows(left, left.int_data, right, right.int_data, rows, Op<std::int64_t>{});
    case DType::FLOAT64:
      return compare_rows(left, left.float_data, right, right.float_data, rows, Op<double>{});
    default:
      return compare_rows(left, left.bool_data, right, right.bool_data, rows, Op<std::uint8_t>{});
  }
}

Values compare(const std::string& symbol, Values left, Values right, std::size_t rows) {
  // This comes before the type check, so comparing text or a bool with a null literal gives nulls
  // rather than an error.
  if (left.type == DType::NULL_TYPE || right.type == DType::NULL_TYPE) {
    return all_null(DType::BOOL);
  }
  // Differing types can pass only as int64 beside float64, and both sides then go through float64.
  // Two int64 operands skip this and compare exactly, even beyond 2^53.
  if (left.type != right.type) {
    if (!is_number(left.type) || !is_number(right.type)) throw_types("compare", left, right);
    left = as_float(left, rows);
    right = as_float(right, rows);
  }
  Values result;
  result.type = DType::BOOL;
  result.nulls = either_null(left, right, rows);
  // The float64 comparisons follow IEEE rules: NaN == NaN is false and NaN != NaN is true, and
  // neither is null.
  if (symbol == "==") {
    result.bools = compare_with<std::equal_to>(left, right, rows);
  } else if (symbol == "!=") {
    result.bools = compare_with<std::not_equal_to>(left, right, rows);
  } else if (symbol == "<") {
    result.bools = compare_with<std::less>(left, right, rows);
  } else if (symbol == "<=") {
    result.bools = compare_with<std::less_equal>(left, right, rows);
  } else if (symbol == ">") {
    result.bools = compare_with<std::greater>(left, right, rows);
  } else if (symbol == ">=") {
    result.bools = compare_with<std::greater_equal>(left, right, rows);
  } else {
    throw std::invalid_argument("unknown comparison " + symbol);
  }
  point_at_owned(result);
  return result;
}

[[noreturn]] void throw_overflow(std::size_t row, std::int64_t a, const std::string& symbol,
                                 std::int64_t b) {
  throw std::overflow_error("row " + std::to_string(row) + ": " + int64_text(a) + " " + symbol +
                            " " + int64_text(b) + " is beyond int64");
}

// The symbol must be "+", "-" or "*", since the last branch takes whatever is left as
// multiplication; arithmetic has rejected unknown symbols and sent "/" elsewhere.
Values integer_arithmetic(const std::string& symbol, const Values& left, const Values& right,
                          std::size_t rows, Bytes nulls) {
  Values result;
  result.type = DType::INT64;
  result.ints = fresh_vector<std::int64_t>(rows, HugePages::ALWAYS);
  std::int64_t* out = result.ints.data();
  const auto loop = [&](const auto& a, const auto& b, const auto& op) {
    for (std::size_t row = 0; row < rows; ++row) {
      // The operation runs first so that every slot of the output is written, null rows included.
      // An overflow counts only where the row is not null, since the value under a null has no
      // meaning. Rows go in ascending order, so the error names the first overflowing row, for
      // example 9223372036854775807 + 1.
      if (op(a[row], b[row], &out[row]) && (nulls.empty() || nulls[row] == 0)) {
        throw_overflow(row, a[row], symbol, b[row]);
      }
    }
  };
  read(left, left.int_data, [&](const auto& a) {
    read(right, right.int_data, [&](const auto& b) {
      // The operator is chosen once, outside the row loop, and passed as a lambda type so that the
      // loop can be compiled for it with no test of the symbol per row.
      if (symbol == "+") {
        loop(a, b, [](std::int64_t x, std::int64_t y, std::int64_t* r) {
          return __builtin_add_overflow(x, y, r);
        });
      } else if (symbol == "-") {
        loop(a, b, [](std::int64_t x, std::int64_t y, std::int64_t* r) {
          return __builtin_sub_overflow(x, y, r);
        });
      } else {
        loop(a, b, [](std::int64_t x, std::int64_t y, std::int64_t* r) {
          return __builtin_mul_overflow(x, y, r);
        });
      }
    });
  });
  result.nulls = std::move(nulls);
  point_at_owned(result);
  return result;
}

// Checks run in a fixed order: symbol, operand types, null literals, then values. So text beside a
// null literal still throws, unlike in compare.
Values arithmetic(const std::string& symbol, Values left, Values right, std::size_t rows) {
  const bool known = symbol == "+" || symbol == "-" || symbol == "*" || symbol == "/";
  if (!known) throw std::invalid_argument("unknown operator " + symbol);
  const auto operand = [](const Values& v) {
    return is_number(v.type) || v.type == DType::NULL_TYPE;
  };
  if (!operand(left) || !operand(right))
    throw_types(("apply " + symbol + " to").c_str(), left, right);
  // A null literal does not count as a float, so int64 + null is a null of type INT64. Division is
  // float64 for integers as well: 7 / 2 gives 3.5.
  const bool integers =
      left.type != DType::FLOAT64 && right.type != DType::FLOAT64 && symbol != "/";
  if (left.type == DType::NULL_TYPE || right.type == DType::NULL_TYPE) {
    return all_null(integers ? DType::INT64 : DType::FLOAT64);
  }
  Bytes nulls = either_null(left, right, rows);
  if (integers) return integer_arithmetic(symbol, left, right, rows, std::move(nulls));
  Values result;
  result.type = DType::FLOAT64;
  result.floats = fresh_vector<double>(rows, HugePages::ALWAYS);
  double* out = result.floats.data();
  // Float arithmetic does not throw on extreme values: under IEEE rules 1 / 0 gives infinity and 0
  // / 0 gives NaN, and neither becomes null.
  read_as_float(left, [&](const auto& a) {
    read_as_float(right, [&](const auto& b) {
      switch (symbol[0]) {
        case '+':
          for (std::size_t row = 0; row < rows; ++row) out[row] = a[row] + b[row];
          break;
        case '-':
          for (std::size_t row = 0; row < rows; ++row) out[row] = a[row] - b[row];
          break;
        case '*':
          for (std::size_t row = 0; row < rows; ++row) out[row] = a[row] * b[row];
          break;
        default:
          for (std::size_t row = 0; row < rows; ++row) out[row] = a[row] / b[row];
      }
    });
  });
  result.nulls = std::move(nulls);
  point_at_owned(result);
  return result;
}

// A bool operand as one byte per row (a literal spread over every row).
Values spread_bool(Values values, std::size_t rows, const char* what) {
  // An untyped null is taken as a bool null, so "null and x" works instead of failing the type
  // test.
  if (values.type == DType::NULL_TYPE) {
    values = all_null(DType::BOOL);
  } else if (values.type != DType::BOOL) {
    throw std::invalid_argument(std::string(what) + " takes bool operands, not " +
                                dtype_name(values.type));
  }
  // Past this line the value is a literal. After spreading, callers can index bool_data by row and
  // find a mask that is either empty or one byte per row.
  if (!values.scalar) return values;
  Values spread;
  spread.type = DType::BOOL;
  const bool null = !values.nulls.empty() && values.nulls[0] != 0;
  spread.bools.assign(rows, null ? 0 : values.bool_data[0]);
  if (null) spread.nulls.assign(rows, 1);
  point_at_owned(spread);
  return spread;
}

// Three-valued and/or: a false (and) or true (or) operand decides the row even beside a null.
Values logic(bool is_and, Values left, Values right, std::size_t rows) {
  const char* what = is_and ? "and" : "or";
  left = spread_bool(std::move(left), rows, what);
  right = spread_bool(std::move(right), rows, what);
  Values result;
  result.type = DType::BOOL;
  result.bools.resize(rows);
  const std::uint8_t* a = left.bool_data;
  const std::uint8_t* b = right.bool_data;
  // With no nulls on either side, plain bitwise operations suffice because the bytes are 0 or 1.
  if (left.nulls.empty() && right.nulls.empty()) {
    for (std::size_t row = 0; row < rows; ++row) {
      result.bools[row] = is_and ? (a[row] & b[row]) : (a[row] | b[row]);
    }
  } else {
    result.nulls.resize(rows);
    for (std::size_t row = 0; row < rows; ++row) {
      const bool a_null = left.null_at(row);
      const bool b_null = right.null_at(row);
      // The byte under a null may be anything, so the value is forced to false there and the null
      // flag decides.
      const bool a_value = !a_null && a[row] != 0;
      const bool b_value = !b_null && b[row] != 0;
      // For "and", one known false settles the row; for "or", one known true does. So null and
      // false is false, null and true is null, null or true is true, and null or false is null.
      const bool decided =
          is_and ? ((!a_null && !a_value) || (!b_null && !b_value)) : (a_value || b_value);
      const bool null = (a_null || b_null) && !decided;
      result.nulls[row] = null;
      // Undecided rows get 0, so no stray true remains under a null.
      result.bools[row] = !null && (is_and ? (a_value && b_value) : (a_value || b_value));
    }
  }
  point_at_owned(result);
  return result;
}

Values negate(Values operand, std::size_t rows) {
  operand = spread_bool(std::move(operand), rows, "not");
  Values result;
  result.type = DType::BOOL;
  result.bools.resize(rows);
  // Flipping the lowest bit swaps 0 and 1, so it needs bytes of exactly those values. Null rows
  // are flipped as well, but the mask carried over below keeps them null.
  for (std::size_t row = 0; row < rows; ++row) result.bools[row] = operand.bool_data[row] ^ 1;
  result.nulls = std::move(operand.nulls);
  point_at_owned(result);
  return result;
}

// The result has no mask: a null operand gives a definite true or false. Operands of all types are
// accepted, as only the null flags are read.
Values null_test(const Values& operand, bool want_null, std::size_t rows) {
  Values result;
  result.type = DType::BOOL;
  const bool all = operand.type == DType::NULL_TYPE;
  result.bools.resize(rows);
  for (std::size_t row = 0; row < rows; ++row) {
    // A scalar's one flag at index 0 answers for all rows; reading it at the row's own index would
    // go out of bounds.
    const bool null =
        all || (!operand.scalar && operand.null_at(row)) || (operand.scalar && operand.null_at(0));
    result.bools[row] = null == want_null;
  }
  point_at_owned(result);
  return result;
}

// A bool per row from a test of each row, nulls staying null; a literal is tested once.
template <class Test>
Values each_row(const Values& operand, std::size_t rows, const Test& test) {
  Values result;
  result.type = DType::BOOL;
  if (operand.scalar) {
    // The literal is tested as row 0, even when there are no rows, so an error thrown by the test
    // names row 0.
    const bool value = operand.null_at(0) ? false : test(std::size_t{0});
    result.bools.assign(rows, value);
    if (operand.null_at(0)) result.nulls.assign(rows, 1);
  } else {
    result.bools.resize(rows);
    for (std::size_t row = 0; row < rows; ++row) {
      // The short circuit matters: the test is not called for null rows, so text under a null is
      // not checked for UTF-8.
      result.bools[row] = !operand.null_at(row) && test(row);
    }
    result.nulls = operand.nulls;
  }
  point_at_owned(result);
  return result;
}

// List values of another type are skipped, except that integers widen for a float64 operand. So 3
// in the list matches a 3.0 cell, while 3.0 in the list does not match an int64 cell of 3. A null
// in the list is skipped too and matches nothing, and a NaN cell is not found even if the list has
// a NaN.
template <class T, class Key>
Values membership(const Values& operand, const std::vector<CellValue>& values, std::size_t rows,
                  const T* data, const Key& key) {
  std::unordered_set<T> wanted;
  for (const CellValue& value : values) {
    if (const auto* found = std::get_if<T>(&value)) {
      wanted.insert(*found);
    } else if (const auto* number = std::get_if<std::int64_t>(&value)) {
      if constexpr (std::is_same_v<T, double>) wanted.insert(static_cast<double>(*number));
    }
  }
  return each_row(operand, rows, [&](std::size_t row) { return wanted.contains(key(data[row])); });
}

Values is_in(const Values& operand, const std::vector<CellValue>& values, std::size_t rows) {
  const auto same = [](auto value) { return value; };
  switch (operand.type) {
    case DType::NULL_TYPE:
      return all_null(DType::BOOL);
    case DType::STRING: {
      // The set holds views into the list's strings rather than copies, so the list must stay
      // unchanged until the rows are tested.
      std::unordered_set<std::string_view> wanted;
      for (const CellValue& value : values) {
        if (const auto* text = std::get_if<std::string>(&value)) wanted.insert(*text);
      }
      Values result;
      read_text(operand, [&](const auto& text_of) {
        result =
            each_row(operand, rows, [&](std::size_t row) { return wanted.contains(text_of(row)); });
      });
      return result;
    }
    case DType::INT64:
      return membership<std::int64_t>(operand, values, rows, operand.int_data, same);
    case DType::FLOAT64:
      return membership<double>(operand, values, rows, operand.float_data, same);
    default: {
      // A two-entry table indexed by the cell's byte: a list of just true sets wanted[1], and
      // cells of 1 match.
      bool wanted[2] = {false, false};
      for (const CellValue& value : values) {
        if (const auto* flag = std::get_if<bool>(&value)) wanted[*flag] = true;
      }
      return each_row(operand, rows,
                      [&](std::size_t row) { return wanted[operand.bool_data[row]]; });
    }
  }
}

// A text test of every row; invalid UTF-8 fails at its row, named by the column read.
template <class Test>
Values text_test(const Values& operand, std::size_t rows, const char* what, const Test& test) {
  // An untyped null passes before the type test, so a text test of a null literal gives null
  // instead of a type error.
  if (operand.type == DType::NULL_TYPE) return all_null(DType::BOOL);
  if (operand.type != DType::STRING) {
    throw std::invalid_argument(std::string(what) + " takes text, not " + dtype_name(operand.type));
  }
  try {
    Values result;
    read_text(operand, [&](const auto& text_of) {
      result = each_row(operand, rows,
                        [&](std::size_t row) { return test(checked_utf8(text_of(row), row)); });
    });
    return result;
  } catch (const InvalidUtf8Row& error) {
    // A literal has no column name, nor does text computed without a column, so the original error
    // goes on unchanged.
    if (operand.column.empty()) throw;
    throw std::invalid_argument(cell_place(operand.column, error.row()) +
                                "text is not valid UTF-8");
  }
}

Values code_point_lengths(const Values& operand, std::size_t rows) {
  // Run for its checks: it throws on an operand that is not text and on invalid UTF-8, which the
  // counting below would otherwise take without complaint.
  Values counted = text_test(operand, rows, "length", [](std::string_view) { return true; });
  Values result;
  result.type = DType::INT64;
  result.scalar = operand.scalar;
  if (operand.type == DType::NULL_TYPE) return all_null(DType::INT64);
  const std::size_t count = operand.scalar ? 1 : rows;
  result.ints.resize(count);
  read_text(operand, [&](const auto& text_of) {
    for (std::size_t row = 0; row < count; ++row) {
      const std::string_view text = text_of(row);
      // Counts the bytes that do not have the form 10xxxxxx, since UTF-8 gives each code point one
      // such leading byte. For "aé", the bytes 61 C3 A9 count as 2.
      result.ints[row] = static_cast<std::int64_t>(
          std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
    }
  });
  result.nulls = operand.nulls;
  point_at_owned(result);
  return result;
}

// Declared ahead because child and evaluate call each other.
Values evaluate(const ExpressionColumns& columns, const ExpressionNode& node, std::size_t rows,
                std::vector<std::unique_ptr<ColumnData>>& stand_ins);

Values child(const ExpressionColumns& columns, const ExpressionNode& node, std::size_t index,
             std::size_t rows, std::vector<std::unique_ptr<ColumnData>>& stand_ins) {
  // Checks the index before use, so a malformed tree gives an error instead of a read past the
  // children. Operands beyond those a node uses are ignored.
  if (node.children.size() <= index) throw std::invalid_argument("expression lacks an operand");
  return evaluate(columns, node.children[index], rows, stand_ins);
}

// Walks the tree depth first: operands are evaluated to Values, then the node's kernel combines
// them. Column nodes lend pointers instead of copying, so stand_ins must live until the root's
// values have been stored.
Values evaluate(const ExpressionColumns& columns, const ExpressionNode& node, std::size_t rows,
                std::vector<std::unique_ptr<ColumnData>>& stand_ins) {
  const auto operand = [&](std::size_t i) { return child(columns, node, i, rows, stand_ins); };
  switch (node.op) {
    case ExpressionOp::COLUMN:
      stand_ins.push_back(std::make_unique<ColumnData>());
      return from_column(columns(node.name), node.name, *stand_ins.back());
    case ExpressionOp::LITERAL: {
      Values literal = from_literal(node.literal);
      point_at_owned(literal);
      return literal;
    }
    case ExpressionOp::COMPARE:
      return compare(node.symbol, operand(0), operand(1), rows);
    case ExpressionOp::ARITHMETIC:
      return arithmetic(node.symbol, operand(0), operand(1), rows);
    case ExpressionOp::AND:
    case ExpressionOp::OR:
      return logic(node.op == ExpressionOp::AND, operand(0), operand(1), rows);
    case ExpressionOp::NOT:
      return negate(operand(0), rows);
    case ExpressionOp::IS_NULL:
    case ExpressionOp::IS_NOT_NULL:
      return null_test(operand(0), node.op == ExpressionOp::IS_NULL, rows);
    case ExpressionOp::IS_IN:
      return is_in(operand(0), node.values, rows);
    case ExpressionOp::CONTAINS: {
      if (!node.regex) {
        return text_test(operand(0), rows, "contains",
                         [&](std::string_view text) { return text.find(node.text) != text.npos; });
      }
      // The pattern is built once per node, before the rows are walked, and the match groups are
      // reused from row to row; their contents are not read here.
      const TextPattern pattern = TextPattern::regex(node.text);
      MatchGroups groups;
      return text_test(operand(0), rows, "contains",
                       [&](std::string_view text) { return pattern.find(text, 0, groups); });
    }
    case ExpressionOp::STARTS_WITH:
      return text_test(operand(0), rows, "startswith",
                       [&](std::string_view text) { return text.starts_with(node.text); });
    case ExpressionOp::ENDS_WITH:
      return text_test(operand(0), rows, "endswith",
                       [&](std::string_view text) { return text.ends_with(node.text); });
    case ExpressionOp::LENGTH:
      return code_point_lengths(operand(0), rows);
  }
  // Reached only when op holds a value that none of the cases lists.
  throw std::invalid_argument("unknown expression");
}

// The result column needs one flag per row, so a scalar's single flag is spread here.
NullMask null_mask_of(const Values& values, std::size_t rows) {
  NullMask mask(rows, false);
  if (values.scalar) {
    if (values.null_at(0)) mask.assign(rows, true);
  } else if (!values.nulls.empty()) {
    for (std::size_t row = 0; row < rows; ++row) mask[row] = values.nulls[row] != 0;
  }
  return mask;
}

// Whether `owned` holds a value per row that the result may take over.
template <class T>
bool owns_rows(const Values& values, const std::vector<T>& owned, std::size_t rows) {
  // Lent values leave the owned vector empty, so its size differs from a non-zero row count and
  // the caller copies instead of taking a column's storage.
  return !values.scalar && owned.size() == rows;
}

// The owned values, moved out with the type's placeholder written into null rows.
template <class T>
std::vector<T> with_placeholders(Values& values, std::vector<T>& owned) {
  if (!values.nulls.empty()) {
    for (std::size_t row = 0; row < owned.size(); ++row) {
      // Kernels compute on null rows too, so without this a null sum would keep whatever number
      // the loop left there.
      if (values.nulls[row] != 0) owned[row] = T{};
    }
  }
  // The parameter is a reference, so without std::move the vector would be copied.
  return std::move(owned);
}

// Every row's value in the column's storage; a null row holds its type's placeholder.
ColumnData storage_of(Values& values, std::size_t rows) {
  // Maps a row to index 0 for a scalar, which is how a bare literal fills a whole column.
  const auto at = [&values](std::size_t row) { return values.scalar ? 0 : row; };
  const auto valued = [&](std::size_t row) { return !values.null_at(at(row)); };
  switch (values.type) {
    case DType::STRING: {
      StringVector texts(rows);
      read_text(values, [&](const auto& text_of) {
        for (std::size_t row = 0; row < rows; ++row) {
          if (valued(row)) texts[row] = text_of(row);
        }
      });
      return texts;
    }
    case DType::INT64:
      // Takes over a computed buffer without copying it, which leaves values without its integers;
      // the root's values are not read again after this.
      if (owns_rows(values, values.ints, rows)) return with_placeholders(values, values.ints);
      {
        Int64Vector ints(rows);
        for (std::size_t row = 0; row < rows; ++row)
          ints[row] = valued(row) ? values.int_data[at(row)] : 0;
        return ints;
      }
    case DType::FLOAT64:
      if (owns_rows(values, values.floats, rows)) return with_placeholders(values, values.floats);
      {
        Float64Vector floats(rows);
        for (std::size_t row = 0; row < rows; ++row) {
          floats[row] = valued(row) ? values.float_data[at(row)] : 0.0;
        }
        return floats;
      }
    case DType::BOOL: {
      BoolVector bools(rows);
      for (std::size_t row = 0; row < rows; ++row) {
        bools[row] = valued(row) && values.bool_data[at(row)] != 0;
      }
      return bools;
    }
    default:
      return NoValue{};
  }
}

}  // namespace

// The returned function holds a reference to the frame, so it must not be used after the frame is
// gone. Its text pointer is null, which sends from_column down the Column path.
ExpressionColumns frame_columns(const Frame& frame) {
  return [&frame](const std::string& name) {
    return AnyColumn{&frame.column(named_column_positions(frame, {name}).front()), nullptr};
  };
}

Column evaluate_expression(std::size_t rows, const ExpressionNode& node, const std::string& name,
                           const ExpressionColumns& columns) {
  // Declared before values, and so destroyed after it, because values may point into these until
  // storage_of has copied what it needs.
  std::vector<std::unique_ptr<ColumnData>> stand_ins;
  Values values = evaluate(columns, node, rows, stand_ins);
  NullMask mask = null_mask_of(values, rows);
  return Column(name, values.type, storage_of(values, rows), std::move(mask));
}

Column evaluate_expression(const Frame& frame, const ExpressionNode& node,
                           const std::string& name) {
  // A bare column reference is copied whole and renamed, with no widening to Values and back.
  if (node.op == ExpressionOp::COLUMN) {
    Column column = frame.column(named_column_positions(frame, {node.name}).front());
    column.set_name(name);
    return column;
  }
  return evaluate_expression(frame.num_rows(), node, name, frame_columns(frame));
}

Frame filter_by_condition(const Frame& frame, const ExpressionNode& condition) {
  return take_set_rows(frame, condition_true_rows(frame, condition));
}

}  // namespace pelto
