#pragma once

#include "data/datasets/qd_field.h"
#include "foundation/core/value.h"
#include "foundation/core/value_cells.h"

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

// The rows of a dataset, kept compact: each column's cells side by side, in one vector, each cell
// already in its field's type, so that a filter or a sort reading a few fields reads only their
// memory. Row numbers are positions; deleting a row moves the later ones up.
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

    int RowCount() const { return rows_; }
    const foundation::Value& Cell(int row, int field) const { return cells_[Offset(row, field)]; }
    foundation::ValueCells Row(int row) const
    {
        return {cells_.data() + static_cast<std::size_t>(row), fields_.size(), capacity_};
    }
    foundation::ValueColumns Columns() const { return {cells_.data(), fields_.size(), capacity_}; }
    // The cells are taken in field order and converted to the fields' types.
    int AppendRow(std::vector<foundation::Value>&& cells);
    void ReplaceRow(int row, std::vector<foundation::Value>&& cells);
    void DeleteRow(int row);
    void TruncateRows(int count);
    void Clear();
    void Reserve(int rows);
    // Counts every change of fields or rows, so that what is built from the rows knows when it
    // is out of date.
    std::uint64_t Changes() const { return changes_; }

private:
    std::size_t Offset(int row, int field) const
    {
        return static_cast<std::size_t>(field) * capacity_ + static_cast<std::size_t>(row);
    }
    void Convert(std::vector<foundation::Value>& cells) const;
    // Room for `capacity` rows in each column, the rows kept.
    void Relayout(std::size_t capacity);

    std::vector<TQDFieldDef> fields_;
    std::vector<TQDFieldMarks> marks_; // one per field
    // column after column, each `capacity_` cells long; the cells after the rows are Unassigned
    std::vector<foundation::Value> cells_;
    std::size_t capacity_ = 0;
    int rows_ = 0;
    std::uint64_t changes_ = 0;
};

} // namespace ardela::data
