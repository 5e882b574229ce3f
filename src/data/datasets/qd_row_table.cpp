#include "data/datasets/qd_row_table.h"

#include "data/datasets/qd_field_fit.h"
#include "data/errors/qd_exceptions.h"
#include "foundation/text/text_case.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>

namespace ardela::data {

using foundation::Value;

int TQDRowTable::FindField(std::string_view name) const
{
    // Names are mostly written as declared: that match first, it costs no case folding.
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i].Name == name) {
            return static_cast<int>(i);
        }
    }
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (foundation::SameText(fields_[i].Name, name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void TQDRowTable::AddField(TQDFieldDef def)
{
    ++changes_;
    if (capacity_ < static_cast<std::size_t>(rows_)) {
        Relayout(static_cast<std::size_t>(rows_)); // rows of a table without fields
    }
    fields_.push_back(std::move(def));
    marks_.emplace_back();
    cells_.resize(fields_.size() * capacity_);
    const std::size_t first = (fields_.size() - 1) * capacity_;
    for (int r = 0; r < rows_; ++r) {
        cells_[first + static_cast<std::size_t>(r)] = Value::Null();
    }
}

void TQDRowTable::TruncateFields(int count)
{
    ++changes_;
    if (count >= FieldCount()) {
        return;
    }
    fields_.resize(static_cast<std::size_t>(count));
    marks_.resize(static_cast<std::size_t>(count));
    cells_.resize(fields_.size() * capacity_);
}

void TQDRowTable::Convert(std::vector<Value>& cells) const
{
    if (cells.size() != fields_.size()) {
        throw EUtil_DB_CommunException("Nombre de valeurs incorrect pour la ligne (" +
                                       std::to_string(cells.size()) + " au lieu de " +
                                       std::to_string(fields_.size()) + ")");
    }
    for (std::size_t i = 0; i < cells.size(); ++i) {
        FitFieldValue(fields_[i].DataType, cells[i]);
    }
}

namespace {

// The cells of a large table are all written soon, so they are mapped in one call rather than
// by one page fault per page (much of a million-row load). A kernel without the call takes the
// faults.
void MapCells(const std::vector<Value>& cells)
{
    constexpr std::size_t kLarge = std::size_t{32} << 20;
    const std::size_t bytes = cells.capacity() * sizeof(Value);
    if (!cells.empty() || bytes < kLarge) {
        return;
    }
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = (reinterpret_cast<std::uintptr_t>(cells.data()) + page - 1) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(cells.data()) + bytes;
    if (end > start) {
        static_cast<void>(madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE));
    }
}

// Into a cell after the rows, which holds nothing to assign over.
void Place(Value& slot, Value&& value) noexcept
{
    std::destroy_at(&slot);
    std::construct_at(&slot, std::move(value));
}

} // namespace

void TQDRowTable::Relayout(std::size_t capacity)
{
    std::vector<Value> cells;
    cells.reserve(fields_.size() * capacity);
    MapCells(cells);
    cells.resize(fields_.size() * capacity);
    for (std::size_t f = 0; f < fields_.size(); ++f) {
        for (std::size_t r = 0; r < static_cast<std::size_t>(rows_); ++r) {
            Place(cells[f * capacity + r], std::move(cells_[f * capacity_ + r]));
        }
    }
    cells_ = std::move(cells);
    capacity_ = capacity;
}

void TQDRowTable::Reserve(int rows)
{
    if (rows > 0 && static_cast<std::size_t>(rows) > capacity_) {
        Relayout(static_cast<std::size_t>(rows));
    }
}

int TQDRowTable::AppendRow(std::vector<Value>&& cells)
{
    ++changes_;
    Convert(cells);
    const int row = rows_;
    if (static_cast<std::size_t>(row) == capacity_ && !fields_.empty()) {
        Relayout(std::max<std::size_t>(16, capacity_ * 2));
    }
    for (std::size_t f = 0; f < cells.size(); ++f) {
        Place(cells_[Offset(row, static_cast<int>(f))], std::move(cells[f]));
    }
    ++rows_;
    return row;
}

void TQDRowTable::ReplaceRow(int row, std::vector<Value>&& cells)
{
    ++changes_;
    Convert(cells);
    for (std::size_t f = 0; f < cells.size(); ++f) {
        cells_[Offset(row, static_cast<int>(f))] = std::move(cells[f]);
    }
}

void TQDRowTable::DeleteRow(int row)
{
    ++changes_;
    for (std::size_t f = 0; f < fields_.size(); ++f) {
        const auto column = cells_.begin() + static_cast<std::ptrdiff_t>(f * capacity_);
        std::move(column + row + 1, column + rows_, column + row);
        column[rows_ - 1] = Value();
    }
    --rows_;
}

void TQDRowTable::TruncateRows(int count)
{
    ++changes_;
    for (int r = count; r < rows_; ++r) {
        for (std::size_t f = 0; f < fields_.size(); ++f) {
            cells_[Offset(r, static_cast<int>(f))] = Value();
        }
    }
    rows_ = std::min(rows_, count);
}

void TQDRowTable::Clear()
{
    ++changes_;
    cells_.clear();
    capacity_ = 0;
    rows_ = 0;
}

} // namespace ardela::data
