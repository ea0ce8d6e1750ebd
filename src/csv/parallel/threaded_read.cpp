// Reading one file in parts on several threads.
#include "csv/parallel/threaded_read.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "core/bit_words.h"
#include "core/cancellation.h"
#include "core/column_concat.h"
#include "core/fresh_storage.h"
#include "csv/parallel/byte_range_read.h"
#include "csv/read/column_selection.h"
#include "csv/read/csv_reader.h"
#include "csv/read/frame_read.h"
#include "csv/read/text_stores.h"
#include "csv/record_boundaries.h"
#include "io/file_buffer.h"
#include "table/text_join.h"

namespace pelto {

namespace {

// Calls job(i) for every i below `count` on up to `threads` threads, the calling one included.
// After a failure no new job starts; the first failure is thrown once all threads stopped.
void run_jobs(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& job) {
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_lock;
  const auto work = [&] {
    for (std::size_t i = next++; i < count; i = next++) {
      try {
        job(i);
      } catch (...) {
        const std::lock_guard lock(failure_lock);
        if (!failure) failure = std::current_exception();
        next = count;
        return;
      }
    }
  };
  {
    std::vector<std::jthread> helpers;
    for (std::size_t t = 1; t < std::min(threads, count); ++t)
      helpers.emplace_back(carrying_stop(work));
    work();
  }  // joined here
  if (failure) std::rethrow_exception(failure);
}

// What tells one version of a file from another between the first look and the last.
struct FileStamp {
  dev_t device;
  ino_t inode;
  off_t size;
  timespec modified;

  bool operator==(const FileStamp& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
  }
};

// The stamp of a regular file; nothing for anything else (pipes, devices) or a failed stat.
std::optional<FileStamp> regular_file_stamp(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

// Where the data bytes are cut: exactly at record starts (one pass over the quotes before each
// cut), or at a guess.
enum class Cuts { GUESSED, EXACT };

std::vector<PartitionRange> data_ranges(const FileBuffer& file, const FileHead& head,
                                        std::size_t parts, Cuts how, const SpecialBytes& special) {
  const std::uint64_t data_bytes = head.size - head.data_start;
  const std::uint64_t blocksize = std::max<std::uint64_t>(1, (data_bytes + parts - 1) / parts);
  std::vector<std::uint64_t> bounds{head.data_start};
  for (const std::uint64_t cut :
       how == Cuts::EXACT ? record_starts_near(file, head.data_start, blocksize, special)
                          : line_starts_near(file, head.data_start, blocksize, special.dialect()))
    bounds.push_back(cut);
  bounds.push_back(head.size);
  std::vector<PartitionRange> ranges;
  for (std::size_t i = 0; i + 1 < bounds.size(); ++i) ranges.push_back({bounds[i], bounds[i + 1]});
  return ranges;
}

// Whether every row of the column is null.
bool all_null(const Column& column) {
  const BitReader nulls(column.null_mask());
  for (std::size_t w = 0; w < word_count(nulls.size()); ++w) {
    const std::size_t bits = std::min(kWordBits, nulls.size() - w * kWordBits);
    const BitWord full = bits == kWordBits ? ~BitWord{0} : (BitWord{1} << bits) - 1;
    if (nulls.word(w) != full) return false;
  }
  return true;
}

// The type a piece read with its own types gives a column: a text column without a value held
// only empty fields, which fold as no type at all.
DType piece_type(const Column& column) {
  return column.dtype() == DType::STRING && all_null(column) ? DType::NULL_TYPE : column.dtype();
}

// A column of `rows` nulls of `type`, each slot holding the placeholder a read stores.
Column null_column(const std::string& name, DType type, std::uint64_t rows) {
  ColumnData data = empty_storage(type);
  std::visit(
      [rows](auto& values) {
        if constexpr (!std::is_same_v<std::decay_t<decltype(values)>, NoValue>) values.resize(rows);
      },
      data);
  return Column(name, type, std::move(data), NullMask(rows, true));
}

constexpr std::uint64_t kSampleRows = 2000;

// The first records as a plain read gives them, every column: their names are the read's (from
// the header, or col_0... from the first record's width), and their types, which the whole
// file's can only be above: a column with text in them is text in the whole file, as text is
// the top of the type lattice.
struct FirstRecords {
  std::vector<std::string> names;
  std::vector<DType> types;  // per field position; NULL_TYPE where only nulls
};

FirstRecords first_records(const std::string& path, const CsvConfig& config,
                           const ReadRules& rules) {
  // Every option of the read but its column selection, and the first records only.
  CsvConfig sample;
  sample.delimiter = config.delimiter;
  sample.has_header = config.has_header;
  sample.encoding = config.encoding;
  sample.trim_headers = config.trim_headers;
  sample.nrows = kSampleRows;
  const Frame first = read_frame(path, sample, rules);
  FirstRecords records{first.column_names(), {}};
  for (const Column& column : first.columns()) records.types.push_back(piece_type(column));
  return records;
}

// Whether a column of this type in the first records gets storage that every range's read
// fills in place: text (where its storage is one slot per row), which stays text, and numbers,
// which stay numbers of that type in most files (bools are packed bits, which threads cannot
// write a row at a time).
bool fills_shared_storage(DType first_type, bool text_in_slots) {
  return (first_type == DType::STRING && text_in_slots) || first_type == DType::INT64 ||
         first_type == DType::FLOAT64;
}

// Storage for the columns that every range's read fills in place, each its own rows: one
// vector per column, laid out from the ranges' record counts. Joining pieces would move every
// value into fresh storage a second time, which costs what the threads save.
class SharedColumns {
 public:
  SharedColumns(const std::vector<std::optional<CountedRange>>& ranges,
                const std::vector<DType>& first_types, std::size_t threads, bool text_in_slots)
      : values_(first_types.size()), of_range_(ranges.size()) {
    std::uint64_t total = 0;
    for (const auto& range : ranges) total += range->rows;
    // Every column's memory is reserved before any is filled: reserving maps memory, which
    // waits for another thread's filling of pages to end, so the two would take turns.
    for (std::size_t c = 0; c < first_types.size(); ++c)
      if (fills_shared_storage(first_types[c], text_in_slots))
        values_[c] = reserved(first_types[c], total);
    // Text first: its slots are four times the size of a number's, and the large jobs taken
    // first leave no thread filling one alone at the end.
    std::vector<std::size_t> order;
    for (std::size_t c = 0; c < first_types.size(); ++c)
      if (shared(c)) order.push_back(c);
    std::stable_partition(order.begin(), order.end(),
                          [&](std::size_t c) { return first_types[c] == DType::STRING; });
    run_jobs(order.size(), threads, [&](std::size_t k) { fill_slots(*values_[order[k]], total); });
    std::uint64_t first_row = 0;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      of_range_[i].resize(first_types.size());
      for (std::size_t c = 0; c < first_types.size(); ++c)
        if (shared(c)) of_range_[i][c] = SharedStorage{&*values_[c], first_row, ranges[i]->rows};
      first_row += ranges[i]->rows;
    }
  }
  SharedColumns(const SharedColumns&) = delete;
  SharedColumns& operator=(const SharedColumns&) = delete;

  // What range `i`'s read writes where.
  const std::vector<SharedStorage>& of_range(std::size_t i) const { return of_range_[i]; }
  bool shared(std::size_t c) const { return values_[c].has_value(); }
  // The column's type across the file is not its storage's: the ranges keep their own.
  void drop(std::size_t c) {
    values_[c].reset();
    for (auto& targets : of_range_) targets[c] = SharedStorage{};
  }
  ColumnData take(std::size_t c) { return std::move(*values_[c]); }

 private:
  static ColumnData reserved(DType type, std::uint64_t rows) {
    ColumnData data = empty_storage(type);
    with_slots(data, [rows](auto& values) { values.reserve(rows); });
    return data;
  }

  // `rows` slots of the type's placeholder, the pages mapped in one call.
  static void fill_slots(ColumnData& data, std::uint64_t rows) {
    with_slots(data, [rows](auto& values) {
      prepare_fresh_storage(values.data(), rows * sizeof(values[0]));
      values.resize(rows);
    });
  }

  // Calls `action` with the storage's vector, for the storage kinds shared storage takes.
  template <class Action>
  static void with_slots(ColumnData& data, const Action& action) {
    std::visit(
        [&action](auto& values) {
          using Values = std::decay_t<decltype(values)>;
          if constexpr (!std::is_same_v<Values, NoValue> && !std::is_same_v<Values, BoolVector>)
            action(values);
        },
        data);
  }

  std::vector<std::optional<ColumnData>> values_;
  std::vector<std::vector<SharedStorage>> of_range_;
};

// The type a piece gives a column: a piece whose values stayed in shared storage holds them in
// the first records' type, which the storage was laid out in (or only nulls, which fold as no
// type at all).
DType own_type(const Column& column, DType first_type) {
  if (column.dtype() != DType::NULL_TYPE) return piece_type(column);
  return all_null(column) ? DType::NULL_TYPE : first_type;
}
DType own_type(const TableColumn& column, DType first_type) {
  if (const auto* text = std::get_if<TextColumn>(&column.storage))
    return text->null_count() == text->size() ? DType::NULL_TYPE : DType::STRING;
  return own_type(std::get<Column>(column.storage), first_type);
}

// The storage type of a piece's column.
DType storage_type(const Column& column) {
  return column.dtype();
}
DType storage_type(const TableColumn& column) {
  if (std::holds_alternative<TextColumn>(column.storage)) return DType::STRING;
  return std::get<Column>(column.storage).dtype();
}

// The module's Frame: text in one string per row, which ranges write into shared storage.
struct FrameRead {
  using Output = Column;
  using Result = Frame;
  static constexpr bool kTextInSlots = true;

  static std::vector<Column> read_range(const CountedRange& range, const CsvConfig& config,
                                        const ColumnSelection& selection,
                                        const std::vector<DType>* types,
                                        const std::vector<SharedStorage>& shared,
                                        const ReadRules& rules, const RaggedCheck& ragged) {
    Frame piece = types == nullptr
                      ? read_partition_own_types(range, config, selection.names,
                                                 selection.positions, shared, rules, ragged)
                      : read_partition(range, config, selection.names, selection.positions, *types,
                                       shared, rules, ragged);
    std::vector<Column> columns;
    columns.reserve(piece.num_cols());
    for (std::size_t c = 0; c < piece.num_cols(); ++c)
      columns.push_back(std::move(piece.mutable_column(c)));
    return columns;
  }
  static Column null_of(const std::string& name, DType type, std::uint64_t rows) {
    return null_column(name, type, rows);
  }
  // Values in shared storage are already in place: only their null masks join.
  static Column join(const std::string& name, DType type, std::vector<Column>& pieces,
                     std::optional<ColumnData> shared_values) {
    return shared_values ? column_over_joined_values(name, type, std::move(*shared_values), pieces)
                         : concatenate_columns(name, type, pieces);
  }
  static Frame result(std::vector<Column> columns, std::uint64_t) {
    return Frame(std::move(columns));
  }
  static Frame read_whole(const std::string& path, const CsvConfig& config, const ReadRules& rules,
                          WideRecords* wide) {
    return read_frame(path, config, rules, wide);
  }
};

// The package's table: text in blocks each range writes for itself, joined by their views.
struct TableRead {
  using Output = TableColumn;
  using Result = TableData;
  static constexpr bool kTextInSlots = false;

  static std::vector<TableColumn> read_range(const CountedRange& range, const CsvConfig& config,
                                             const ColumnSelection& selection,
                                             const std::vector<DType>* types,
                                             const std::vector<SharedStorage>& shared,
                                             const ReadRules& rules, const RaggedCheck& ragged) {
    return read_table_partition(range, config, selection.names, selection.positions, types, shared,
                                rules, ragged);
  }
  static TableColumn null_of(const std::string& name, DType type, std::uint64_t rows) {
    if (type == DType::STRING) return {name, LogicalType::STRING, null_text_column(rows)};
    return BlockTexts::values_column(null_column(name, type, rows));
  }
  // The text of a column's pieces (see joined).
  static std::vector<TextColumn> texts_of(std::vector<TableColumn>& pieces) {
    std::vector<TextColumn> texts;
    texts.reserve(pieces.size());
    for (TableColumn& piece : pieces)
      texts.push_back(std::get<TextColumn>(std::move(piece.storage)));
    return texts;
  }
  // A column of values (text columns are joined apart, by TextJoin).
  static TableColumn join(const std::string& name, DType type, std::vector<TableColumn>& pieces,
                          std::optional<ColumnData> shared_values) {
    std::vector<Column> values;
    values.reserve(pieces.size());
    for (TableColumn& piece : pieces) values.push_back(std::get<Column>(std::move(piece.storage)));
    return BlockTexts::values_column(FrameRead::join(name, type, values, std::move(shared_values)));
  }
  static TableData result(std::vector<TableColumn> columns, std::uint64_t rows) {
    return TableData(std::move(columns), rows);
  }
  static TableData read_whole(const std::string& path, const CsvConfig& config,
                              const ReadRules& rules, WideRecords* wide) {
    return read_table(path, config, rules, wide);
  }
};

// The pieces joined column by column, the columns on up to `threads` threads: each joins while
// its pieces are still held, so a thread adds at most one column's storage to the peak. Text
// columns of views are copied piece by piece first, on every thread: a file of a few text
// columns would otherwise join them on as few threads.
template <class Read>
typename Read::Result joined(std::vector<std::vector<typename Read::Output>>& pieces,
                             const ColumnSelection& selection, const std::vector<DType>& types,
                             SharedColumns& shared, std::size_t threads, std::uint64_t rows) {
  using Output = typename Read::Output;
  const auto pieces_of = [&pieces](std::size_t c) {
    std::vector<Output> column_pieces;
    column_pieces.reserve(pieces.size());
    for (auto& piece : pieces) column_pieces.push_back(std::move(piece[c]));
    return column_pieces;
  };
  std::vector<std::optional<TextJoin>> text_joins(selection.names.size());
  if constexpr (!Read::kTextInSlots) {
    std::vector<std::pair<std::size_t, std::size_t>> copies;  // (column, piece)
    for (std::size_t c = 0; c < text_joins.size(); ++c) {
      if (types[c] != DType::STRING || shared.shared(c)) continue;
      std::vector<Output> column_pieces = pieces_of(c);
      text_joins[c].emplace(Read::texts_of(column_pieces));
      for (std::size_t i = 0; i < text_joins[c]->piece_count(); ++i) copies.emplace_back(c, i);
    }
    run_jobs(copies.size(), threads,
             [&](std::size_t k) { text_joins[copies[k].first]->copy_piece(copies[k].second); });
  }
  std::vector<std::optional<Output>> columns(selection.names.size());
  run_jobs(columns.size(), threads, [&](std::size_t c) {
    if constexpr (!Read::kTextInSlots) {
      if (text_joins[c]) {
        columns[c].emplace(
            Output{selection.names[c], LogicalType::STRING, text_joins[c]->finish()});
        return;
      }
    }
    std::vector<Output> column_pieces = pieces_of(c);
    columns[c].emplace(Read::join(selection.names[c], types[c], column_pieces,
                                  shared.shared(c) ? std::optional(shared.take(c)) : std::nullopt));
  });
  std::vector<Output> result;
  result.reserve(columns.size());
  for (auto& column : columns) result.push_back(std::move(*column));
  return Read::result(std::move(result), rows);
}

// Every range is counted, then read at once with its own types, which are then folded. A piece
// that typed a column otherwise than the fold (integers where other ranges hold floats) is read
// again with the folded types; a column of only nulls takes the folded type as it is. Columns of
// text or numbers in the first records go straight to shared storage, which a number column
// leaves when the fold gives it another type. So most files take one walk over each range.
template <class Read>
std::optional<typename Read::Result> read_then_fold(const FileBuffer& file, const CsvConfig& config,
                                                    const FirstRecords& first,
                                                    const std::vector<PartitionRange>& ranges,
                                                    std::size_t threads, const ReadRules& rules,
                                                    WideRecords* wide) {
  const ColumnSelection selection = select_columns(first.names, config.usecols);
  if (selection.missing || selection.names.empty()) return std::nullopt;
  const std::size_t width = selection.names.size();
  std::vector<DType> first_types(width);
  for (std::size_t c = 0; c < width; ++c) first_types[c] = first.types[selection.positions[c]];
  const SpecialBytes special = rules.special(config.delimiter);
  std::vector<std::optional<CountedRange>> counted(ranges.size());
  run_jobs(ranges.size(), threads, [&](std::size_t i) {
    counted[i].emplace(count_range(file, ranges[i], special, rules.check_utf8));
  });
  SharedColumns shared(counted, first_types, threads, Read::kTextInSlots);

  // Each range notes its own wide records; a range read again notes them again.
  std::vector<WideRecords> wide_of_range(ranges.size());
  const auto ragged = [&](std::size_t i) {
    return wide == nullptr ? RaggedCheck{} : RaggedCheck{&wide_of_range[i], first.names.size()};
  };
  std::vector<std::vector<typename Read::Output>> pieces(ranges.size());
  run_jobs(ranges.size(), threads, [&](std::size_t i) {
    pieces[i] = Read::read_range(*counted[i], config, selection, nullptr, shared.of_range(i), rules,
                                 ragged(i));
  });

  // Each piece's own types, each null mask scanned once.
  std::vector<std::vector<DType>> own(pieces.size(), std::vector<DType>(width));
  std::vector<DType> folded(width, DType::NULL_TYPE);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    for (std::size_t c = 0; c < width; ++c) {
      own[i][c] = own_type(pieces[i][c], first_types[c]);
      folded[c] = CsvReader::promote_type(folded[c], own[i][c]);
    }
  }
  std::vector<DType> types(width);
  for (std::size_t c = 0; c < width; ++c) {
    if (first_types[c] == DType::STRING) folded[c] = DType::STRING;
    types[c] = settled_type(folded[c]);
    if (shared.shared(c) && types[c] != first_types[c]) shared.drop(c);
  }

  std::vector<std::size_t> again;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    auto& piece = pieces[i];
    bool fits = true;
    for (std::size_t c = 0; c < width && fits; ++c)
      fits = own[i][c] == folded[c] || own[i][c] == DType::NULL_TYPE;
    if (!fits) {
      again.push_back(i);
      continue;
    }
    for (std::size_t c = 0; c < width; ++c) {
      if (!shared.shared(c) && storage_type(piece[c]) != types[c])
        piece[c] = Read::null_of(selection.names[c], types[c], counted[i]->rows);
    }
  }
  run_jobs(again.size(), threads, [&](std::size_t k) {
    const std::size_t i = again[k];
    wide_of_range[i].clear();
    pieces[i] = Read::read_range(*counted[i], config, selection, &types, shared.of_range(i), rules,
                                 ragged(i));
  });
  std::uint64_t rows = 0;
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    if (wide != nullptr) {
      for (const WideRecord& record : wide_of_range[i])
        wide->push_back({rows + record.row, record.fields, record.columns});
    }
    rows += counted[i]->rows;
  }
  return joined<Read>(pieces, selection, types, shared, threads, rows);
}

template <class Read>
std::optional<typename Read::Result> try_read_parts(const std::string& path,
                                                    const CsvConfig& config, std::size_t parts,
                                                    std::size_t threads, const ReadRules& rules,
                                                    WideRecords* wide) {
  // One open file serves every range: its reads are positioned, so the threads share it.
  FileBuffer file(path);
  const FileHead head = read_file_head(file, config, rules);
  if (config.has_header && !head.has_header_record) return std::nullopt;
  const FirstRecords first = first_records(path, config, rules);
  const auto read = [&](Cuts how) -> std::optional<typename Read::Result> {
    const std::vector<PartitionRange> ranges =
        data_ranges(file, head, parts, how, rules.special(config.delimiter));
    if (ranges.size() < 2) return std::nullopt;
    if (wide != nullptr) wide->clear();
    return read_then_fold<Read>(file, config, first, ranges, threads, rules, wide);
  };
  // Guessed cuts spare a pass over the file; a quoted line end at a cut (or any other fault)
  // sends the read to exact cuts.
  try {
    return read(Cuts::GUESSED);
  } catch (const std::exception&) {
    return read(Cuts::EXACT);
  }
}

template <class Read>
typename Read::Result read_parts(const std::string& path, const CsvConfig& config,
                                 std::size_t parts, std::size_t threads, const ReadRules& rules,
                                 WideRecords* wide) {
  const auto before = regular_file_stamp(path);
  if (parts < 2 || threads == 0 || config.nrows || !before)
    return Read::read_whole(path, config, rules, wide);
  try {
    auto read = try_read_parts<Read>(path, config, parts, threads, rules, wide);
    if (read && regular_file_stamp(path) == before) return std::move(*read);
  } catch (const std::exception&) {
    // The plain read below meets the same fault and reports it as the reader does.
  }
  if (wide != nullptr) wide->clear();
  return Read::read_whole(path, config, rules, wide);
}

}  // namespace

std::optional<Frame> try_read_in_parts(const std::string& path, const CsvConfig& config,
                                       std::size_t parts, std::size_t threads,
                                       const ReadRules& rules, WideRecords* wide) {
  return try_read_parts<FrameRead>(path, config, parts, threads, rules, wide);
}

std::optional<TableData> try_read_table_in_parts(const std::string& path, const CsvConfig& config,
                                                 std::size_t parts, std::size_t threads,
                                                 const ReadRules& rules, WideRecords* wide) {
  return try_read_parts<TableRead>(path, config, parts, threads, rules, wide);
}

Frame read_in_parts(const std::string& path, const CsvConfig& config, std::size_t parts,
                    std::size_t threads, const ReadRules& rules, WideRecords* wide) {
  return read_parts<FrameRead>(path, config, parts, threads, rules, wide);
}

TableData read_table_in_parts(const std::string& path, const CsvConfig& config, std::size_t parts,
                              std::size_t threads, const ReadRules& rules, WideRecords* wide) {
  return read_parts<TableRead>(path, config, parts, threads, rules, wide);
}

}  // namespace pelto
