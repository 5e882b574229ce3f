/*
 * Holds a dataset's fields and their rows, and converts incoming cells to the field types before
 * storing them. A row comes in through AppendRow or ReplaceRow, which both pass it through Convert
 * first, so a row of the wrong width is refused before any stored cell is touched. The methods
 * that alter fields or rows advance changes_ on entry, even when the call then alters nothing or
 * throws. Fields and marks grow and shrink together, so one index serves both.
 */
#include "data/datasets/qd_row_table.h"

#include "data/datasets/qd_field_fit.h"
#include "data/errors/qd_exceptions.h"
#include "foundation/text/text_case.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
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
    // Runs only when no name matched exactly, so an exact match wins over an earlier one that
    // differs in case. With fields "Code" and "CODE", asking for "CODE" gives 1 and asking for
    // "code" gives 0.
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
    const int rows = RowCount();
    // Must be read before the push_back below, which changes fields_.size().
    const std::size_t oldWidth = fields_.size();
    fields_.push_back(std::move(def));
    marks_.emplace_back();
    std::vector<Value> cells;
    cells.reserve(static_cast<std::size_t>(rows) * fields_.size());
    for (int r = 0; r < rows; ++r) {
        auto first = cells_.begin() + static_cast<std::ptrdiff_t>(r * oldWidth);
        cells.insert(cells.end(), std::make_move_iterator(first),
                     std::make_move_iterator(first + static_cast<std::ptrdiff_t>(oldWidth)));
        cells.push_back(Value::Null());
    }
    cells_ = std::move(cells);
    rows_ = 0;
}

void TQDRowTable::TruncateFields(int count)
{
    ++changes_;
    // changes_ has moved already, so a call that drops nothing still shows as a change.
    if (count >= FieldCount()) {
        return;
    }
    const int rows = RowCount();
    std::vector<Value> cells;
    cells.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(count));
    for (int r = 0; r < rows; ++r) {
        auto first = cells_.begin() + static_cast<std::ptrdiff_t>(Offset(r));
        cells.insert(cells.end(), std::make_move_iterator(first), std::make_move_iterator(first + count));
    }
    fields_.resize(static_cast<std::size_t>(count));
    marks_.resize(static_cast<std::size_t>(count));
    cells_ = std::move(cells);
    rows_ = fields_.empty() ? rows : 0;
}

void TQDRowTable::Convert(std::vector<Value>& cells) const
{
    // Checked before the loop, which pairs cells and field types by position and changes the
    // caller's cells in place.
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

// The first row into a table reserved for many: the cells of a large load are all written soon,
// so they are mapped in one call rather than by one page fault per page (much of a million-row
// load). A kernel without the call takes the faults.
void MapReservedCells(const std::vector<Value>& cells)
{
    // 32 << 20 is 33,554,432 bytes; the room reserved is compared, not the cells in use.
    constexpr std::size_t kLarge = std::size_t{32} << 20;
    const std::size_t bytes = cells.capacity() * sizeof(Value);
    if (!cells.empty() || bytes < kLarge) {
        return;
    }
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    // madvise needs a page-aligned start, so the address is rounded up: with 4096-byte pages, 5000
    // becomes 8192. The part before it is left to ordinary page faults.
    const auto start = (reinterpret_cast<std::uintptr_t>(cells.data()) + page - 1) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(cells.data()) + bytes;
    if (end > start) {
        static_cast<void>(madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE));
    }
}

} // namespace

int TQDRowTable::AppendRow(std::vector<Value>&& cells)
{
    ++changes_;
    Convert(cells);
    MapReservedCells(cells_);
    const int row = RowCount();
    // Without fields the insert below adds nothing, so such a row exists only in this count.
    if (fields_.empty()) {
        ++rows_;
    }
    cells_.insert(cells_.end(), std::make_move_iterator(cells.begin()), std::make_move_iterator(cells.end()));
    return row;
}

void TQDRowTable::ReplaceRow(int row, std::vector<Value>&& cells)
{
    ++changes_;
    // Comes before the move, so a wrong number of values throws with the old row intact.
    Convert(cells);
    std::move(cells.begin(), cells.end(), cells_.begin() + static_cast<std::ptrdiff_t>(Offset(row)));
}

void TQDRowTable::DeleteRow(int row)
{
    ++changes_;
    if (fields_.empty()) {
        --rows_;
        return;
    }
    auto first = cells_.begin() + static_cast<std::ptrdiff_t>(Offset(row));
    cells_.erase(first, first + static_cast<std::ptrdiff_t>(fields_.size()));
}

void TQDRowTable::TruncateRows(int count)
{
    ++changes_;
    if (fields_.empty()) {
        rows_ = std::min(rows_, count);
    } else if (count < RowCount()) {
        cells_.resize(Offset(count));
    }
}

void TQDRowTable::Clear()
{
    ++changes_;
    // Fields and marks stay, and the vector keeps its memory for the next fill.
    cells_.clear();
    rows_ = 0;
}

} // namespace ardela::data
