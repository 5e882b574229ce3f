#pragma once

#include "data/datasets/qd_field.h"
#include "foundation/core/value.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ardela::data {

// What an editing screen marks on a field: whether it must be filled, and its caption.
struct TQDFieldMarks {
    bool Required = false;
    std::string DisplayLabel;
};

// The rows of a dataset, kept compact: one vector of cells, row after row, each cell already in
// its field's type. Row numbers are positions; deleting a row moves the later ones up.
class TQDRowTable {
public:
    const std::vector<TQDFieldDef>& Fields() const { return fields_; }
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    // ASCII case ignored; -1 when there is no such field.
    int FindField(std::string_view name) const;
    // Adds a field; every row gets Null in it.
    void AddField(TQDFieldDef def);
    // Drops the fields from `count` on, with their cells.
    void TruncateFields(int count);
    const TQDFieldMarks& Marks(int field) const { return marks_.at(static_cast<std::size_t>(field)); }
    TQDFieldMarks& Marks(int field) { return marks_.at(static_cast<std::size_t>(field)); }

    int RowCount() const
    {
        return fields_.empty() ? rows_ : static_cast<int>(cells_.size() / fields_.size());
    }
    const foundation::Value& Cell(int row, int field) const { return cells_[Offset(row) + field]; }
    std::span<const foundation::Value> Row(int row) const
    {
        return {cells_.data() + Offset(row), fields_.size()};
    }
    // The cells are taken in field order and converted to the fields' types.
    int AppendRow(std::vector<foundation::Value>&& cells);
    void ReplaceRow(int row, std::vector<foundation::Value>&& cells);
    void DeleteRow(int row);
    void TruncateRows(int count);
    void Clear();
    void Reserve(int rows) { cells_.reserve(static_cast<std::size_t>(rows) * fields_.size()); }
    // Counts every change of fields or rows, so that what is built from the rows knows when it
    // is out of date.
    std::uint64_t Changes() const { return changes_; }

private:
    std::size_t Offset(int row) const { return static_cast<std::size_t>(row) * fields_.size(); }
    void Convert(std::vector<foundation::Value>& cells) const;

    std::vector<TQDFieldDef> fields_;
    std::vector<TQDFieldMarks> marks_; // one per field
    std::vector<foundation::Value> cells_;
    int rows_ = 0; // rows of a table without fields
    std::uint64_t changes_ = 0;
};

} // namespace ardela::data
