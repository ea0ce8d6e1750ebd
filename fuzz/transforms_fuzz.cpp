// The seven transforms on frames built from fuzz input, against the plain cell-by-cell path:
// the same frame or the same error, and the input unchanged.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>

#include "clean/row_keys.h"
#include "clean/transforms.h"
#include "fuzz_support.h"
#include "plain_clean.h"

namespace {

using namespace pelto;
using fuzz::check;

// Builds one frame and one transform call from the fuzz bytes, makes the call on both the tested
// function and its plain:: counterpart, and compares the two outcomes. The any_ helpers draw from
// one shared FuzzedDataProvider, so the order of their calls decides what each byte means. run
// turns a frame or one of two exception kinds into an Outcome, and the expect_ helpers compare
// frames down to the stored placeholders. With three names for up to four columns, a four-column
// frame has at least one repeated name.
const char* const kNames[] = {"a", "b", "c"};
const DType kTypes[] = {DType::STRING, DType::INT64, DType::FLOAT64, DType::BOOL, DType::NULL_TYPE};
// Edge cases for trimming, casing and parsing. 9223372036854775808 is one past the int64 maximum,
// while its negative is exactly the minimum. In the sixth entry the last character is written \x62
// because a plain hex-digit letter after \x1f would be read as part of that escape.
const char* const kTexts[] = {"",
                              " ",
                              "a",
                              " a ",
                              "\x1f",
                              "a\x1f\x62",
                              "\t\n\r x \r\n",
                              "\vx\f",
                              "McDONALD o'neil",
                              "snake_case.file/path",
                              "3RD place",
                              "\xc3\x89",
                              "12abc",
                              " 7",
                              "3.9",
                              "TRUE",
                              "1",
                              "0",
                              "false",
                              "1e999",
                              "1e-310",
                              "inf",
                              "-Infinity",
                              "NaN",
                              "0x1A",
                              "-0x1.8p1",
                              "9223372036854775808",
                              "-9223372036854775808",
                              "0.9999999",
                              "+.5e1",
                              "-nan"};
// 9.223372036854775807e18 rounds to 2^63 as a double, one past the int64 maximum, while
// -9.223372036854775808e18 is exactly the minimum and still fits. The values close to 1 and the
// signed zeros and NaNs separate exact comparison from approximate.
const double kDoubles[] = {0.0,
                           -0.0,
                           NAN,
                           -NAN,
                           1.0,
                           1.0000001,
                           1e-7,
                           2.9,
                           -2.9,
                           0.9999996,
                           INFINITY,
                           -INFINITY,
                           1e20,
                           9.223372036854775807e18,
                           -9.223372036854775808e18,
                           5e-324,
                           0.1};
const std::int64_t kInts[] = {0,
                              1,
                              -1,
                              2,
                              42,
                              std::numeric_limits<std::int64_t>::max(),
                              std::numeric_limits<std::int64_t>::min()};

std::string any_text(FuzzedDataProvider& input) {
  if (input.ConsumeBool()) return input.PickValueInArray(kTexts);
  return input.ConsumeRandomLengthString(8);
}

// The value matches the column type asked for. A FLOAT64 can also be built from 64 raw bits, which
// reaches NaN payloads and subnormals that a drawn range would hardly hit.
CellValue any_value(FuzzedDataProvider& input, DType type) {
  switch (type) {
    case DType::STRING:
      return any_text(input);
    case DType::INT64:
      return input.ConsumeBool() ? input.PickValueInArray(kInts)
                                 : input.ConsumeIntegral<std::int64_t>();
    case DType::FLOAT64: {
      if (input.ConsumeBool()) return input.PickValueInArray(kDoubles);
      const auto bits = input.ConsumeIntegral<std::uint64_t>();
      double value = 0;
      std::memcpy(&value, &bits, sizeof value);
      return value;
    }
    case DType::BOOL:
      return input.ConsumeBool();
    default:
      return std::int64_t{5};  // pushed into a NULL_TYPE column: a non-null mask entry only
  }
}

// Up to four columns, each from a small pool of values so rows repeat; now and then one a
// row shorter or longer than the others.
Frame any_frame(FuzzedDataProvider& input) {
  const std::size_t rows = input.ConsumeBool() ? input.ConsumeIntegralInRange(0, 10)
                                               : input.ConsumeIntegralInRange(0, 140);
  std::vector<Column> columns;
  const std::size_t count = input.ConsumeIntegralInRange(0, 4);
  for (std::size_t c = 0; c < count; ++c) {
    const DType type = input.PickValueInArray(kTypes);
    // The pool starts with a null, and one to four values follow. The coin toss below may remove
    // the null, giving a column without nulls; at least one value remains, so pool.size() - 1
    // cannot wrap around.
    std::vector<CellValue> pool{NoValue{}};
    const std::size_t pool_size = input.ConsumeIntegralInRange(1, 4);
    for (std::size_t i = 0; i < pool_size; ++i) pool.push_back(any_value(input, type));
    if (input.ConsumeBool()) pool.erase(pool.begin());
    const int skew = input.ConsumeIntegralInRange(0, 9);
    // Two of the ten skew values make the column uneven: with 5 rows, 8 gives length 6 and 9 gives
    // length 4. With no rows, 9 leaves the length at 0 instead of wrapping below it.
    const std::size_t length = skew == 8 ? rows + 1 : (skew == 9 && rows > 0 ? rows - 1 : rows);
    Column column(input.PickValueInArray(kNames), type);
    for (std::size_t r = 0; r < length; ++r) {
      column.push_back(pool[input.ConsumeIntegralInRange<std::size_t>(0, pool.size() - 1)]);
    }
    columns.push_back(std::move(column));
  }
  return Frame(std::move(columns));
}

// Gives no subset at all, or a list of up to three names. The list may be empty or repeat a name,
// and "missing" is never a column of the frame.
Subset any_subset(FuzzedDataProvider& input) {
  if (input.ConsumeBool()) return std::nullopt;
  std::vector<std::string> names;
  const std::size_t count = input.ConsumeIntegralInRange(0, 3);
  for (std::size_t i = 0; i < count; ++i) {
    names.push_back(input.ConsumeIntegralInRange(0, 12) == 0 ? "missing"
                                                             : input.PickValueInArray(kNames));
  }
  return names;
}

// A key drawn twice keeps its last value, so the mapping may hold fewer entries than count. One
// key in four is "missing", which no frame has.
ColumnMapping any_mapping(FuzzedDataProvider& input, std::initializer_list<const char*> values) {
  ColumnMapping mapping;
  const std::size_t count = input.ConsumeIntegralInRange(0, 4);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string key =
        input.ConsumeIntegralInRange(0, 3) == 0 ? "missing" : input.PickValueInArray(kNames);
    const auto value_index = input.ConsumeIntegralInRange<std::size_t>(0, values.size() - 1);
    mapping[key] = values.begin()[value_index];
  }
  return mapping;
}

// The sizes are compared before the loop indexes both columns by want's rows. The loop covers what
// a reader of cells sees; the part after it covers the raw storage.
void expect_same_column(const Column& got, const Column& want) {
  check(got.name() == want.name(), "name", want.name());
  check(got.dtype() == want.dtype(), "type of", want.name());
  check(got.size() == want.size(), "length of", want.name());
  got.assert_type_consistency();
  for (std::uint64_t r = 0; r < want.size(); ++r) {
    check(got.is_null(r) == want.is_null(r), "null mask of", want.name());
    if (!fuzz::same_cell(got.at(r), want.at(r))) {
      fuzz::fail("cell of " + want.name() + " row " + std::to_string(r),
                 fuzz::describe(got.at(r)) + " vs " + fuzz::describe(want.at(r)));
    }
  }
  // Numbers are exported as views of the storage: null rows hold the same placeholders too.
  if (want.dtype() == DType::INT64) {
    check(std::get<Int64Vector>(got.data()) == std::get<Int64Vector>(want.data()),
          "int64 storage of", want.name());
  } else if (want.dtype() == DType::FLOAT64) {
    const auto& a = std::get<Float64Vector>(got.data());
    const auto& b = std::get<Float64Vector>(want.data());
    check(a.size() == b.size(), "float64 storage length of", want.name());
    for (std::size_t i = 0; i < a.size(); ++i) {
      // Goes through bits_of because == on doubles would report a NaN as different from itself and
      // would accept -0.0 for 0.0.
      check(fuzz::bits_of(a[i]) == fuzz::bits_of(b[i]), "float64 storage of", want.name());
    }
  }
}

void expect_same_frame(const Frame& got, const Frame& want) {
  check(got.num_cols() == want.num_cols(), "column count");
  for (std::uint64_t c = 0; c < want.num_cols(); ++c) {
    expect_same_column(got.column(c), want.column(c));
  }
  check(got.column_names() == want.column_names(), "names");
  for (const auto& name : want.column_names()) {
    // With repeated names, this requires both frames to resolve a name to the same column.
    check(got.column_index(name) == want.column_index(name), "name index", name);
  }
}

// The result, or the error's kind and message.
struct Outcome {
  std::optional<Frame> frame;
  std::string error;
};

// Catches just these two kinds; another exception escapes and ends the fuzz run. The kind is put
// before the message, so equal messages of different kinds still differ, and error is empty
// exactly when frame is set.
template <class Call>
Outcome run(Call call) {
  try {
    return {call(), {}};
  } catch (const std::out_of_range& error) {
    return {std::nullopt, std::string("out_of_range: ") + error.what()};
  } catch (const std::invalid_argument& error) {
    return {std::nullopt, std::string("invalid_argument: ") + error.what()};
  }
}

// The row keys (pelto on Dask) keep the same rows as drop_duplicates, and distinct groups have
// distinct keys.
void expect_row_keys_agree(const Frame& frame, const Subset& subset, const std::string& keep,
                           const Frame& want) {
  const DistinctRows distinct = distinct_rows(frame, subset, keep == "last");
  std::vector<std::uint64_t> kept;
  for (std::size_t group = 0; group < distinct.rows.size(); ++group) {
    // For rows a, b, a the group counts are 2 and 1: "none" keeps only row 1, while "first" and
    // "last" keep one row from each group.
    if (keep != "none" || distinct.counts[group] == 1)
      kept.push_back(static_cast<std::uint64_t>(distinct.rows[group]));
  }
  // Groups need not be in row order. For a, b, a with "last", the kept rows are 1 and 2, and they
  // must be taken in that order to match the frame.
  std::sort(kept.begin(), kept.end());
  expect_same_frame(plain::take_rows(frame, kept), want);
  std::set<std::string_view> keys;
  for (std::size_t i = 0; i + 1 < distinct.offsets.size(); ++i) {
    // Key i is the bytes from offsets[i] up to offsets[i + 1]: offsets 0, 3, 5 give one key of
    // three bytes and one of two. The views point into distinct.data, so distinct must outlive the
    // set.
    const auto begin = static_cast<std::size_t>(distinct.offsets[i]);
    keys.insert(std::string_view(distinct.data)
                    .substr(begin, static_cast<std::size_t>(distinct.offsets[i + 1]) - begin));
  }
  // The set merges equal keys, so a smaller count than the number of groups means two groups share
  // one.
  check(keys.size() == distinct.rows.size(), "distinct keys", "a key shared by two groups");
}

}  // namespace

// The frame is drawn first, then the transform, then its arguments. Arguments are drawn once,
// before either call, so both sides get the same ones.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const Frame frame = any_frame(input);
  const Frame before = frame.clone();
  Outcome got;
  Outcome want;
  switch (input.ConsumeIntegralInRange(0, 6)) {
    case 0: {
      const Subset subset = any_subset(input);
      got = run([&] { return drop_nulls(frame, subset); });
      want = run([&] { return plain::drop_nulls(frame, subset); });
      break;
    }
    case 1: {
      // The value's type is drawn apart from the frame's column types, so fills of a mismatched
      // type occur too.
      const CellValue value = any_value(input, input.PickValueInArray(kTypes));
      const CellValue fill = input.ConsumeIntegralInRange(0, 5) == 0 ? CellValue{} : value;
      const Subset subset = any_subset(input);
      got = run([&] { return fill_nulls(frame, fill, subset); });
      want = run([&] { return plain::fill_nulls(frame, fill, subset); });
      break;
    }
    case 2: {
      const Subset subset = any_subset(input);
      const char* const keeps[] = {"first", "last", "none", "First"};
      const std::string keep = input.PickValueInArray(keeps);
      got = run([&] { return drop_duplicates(frame, subset, keep); });
      want = run([&] { return plain::drop_duplicates(frame, subset, keep); });
      // An error leaves want.frame empty, so there would be nothing to compare the keys with.
      if (want.frame && frame.num_rows() > 0)
        expect_row_keys_agree(frame, subset, keep, *want.frame);
      break;
    }
    case 3: {
      const Subset subset = any_subset(input);
      got = run([&] { return strip_whitespace(frame, subset); });
      want = run([&] { return plain::strip_whitespace(frame, subset); });
      break;
    }
    case 4: {
      const Subset subset = any_subset(input);
      const char* const cases[] = {"lower", "upper", "title", "Title"};
      const std::string mode = input.PickValueInArray(cases);
      got = run([&] { return normalize_case(frame, subset, mode); });
      want = run([&] { return plain::normalize_case(frame, subset, mode); });
      break;
    }
    case 5: {
      // Targets include names the frame may already use, so a rename can make two columns share a
      // name.
      const ColumnMapping mapping = any_mapping(input, {"a", "b", "c", "x", ""});
      got = run([&] { return rename_columns(frame, mapping); });
      want = run([&] { return plain::rename_columns(frame, mapping); });
      break;
    }
    default: {
      const ColumnMapping mapping =
          any_mapping(input, {"string", "int64", "float64", "bool", "null", "Int64"});
      got = run([&] { return cast_types(frame, mapping); });
      want = run([&] { return plain::cast_types(frame, mapping); });
      break;
    }
  }
  // Errors come first: once they are equal, a frame in want means got has one too, which the
  // dereference on the next line relies on.
  check(got.error == want.error, want.error, got.error);
  if (want.frame) expect_same_frame(*got.frame, *want.frame);
  // Runs after failed calls as well, so a transform that throws midway must also leave its input
  // as it was.
  expect_same_frame(frame, before);
  return 0;
}
