#pragma once

#include "foundation/core/value.h"

#include <cstddef>
#include <span>
#include <vector>

namespace ardela::foundation {

// The cells of one row, read in place: side by side in a span, or one per column where a table
// keeps each column's cells together (the cell of field i lies `stride` cells after that of i-1).
class ValueCells {
public:
    ValueCells(const Value* first, std::size_t count, std::size_t stride)
        : first_(first), count_(count), stride_(stride)
    {}
    ValueCells(std::span<const Value> cells) : ValueCells(cells.data(), cells.size(), 1) {}
    ValueCells(const std::vector<Value>& cells) : ValueCells(std::span<const Value>(cells)) {}

    std::size_t size() const { return count_; }
    const Value& operator[](std::size_t i) const { return first_[i * stride_]; }
    std::vector<Value> ToVector() const
    {
        std::vector<Value> values;
        values.reserve(count_);
        for (std::size_t i = 0; i < count_; ++i) {
            values.push_back((*this)[i]);
        }
        return values;
    }

private:
    const Value* first_;
    std::size_t count_;
    std::size_t stride_;
};

// The cells of a table kept column after column: the cell of field f in row r lies at
// first[f * stride + r], so that a column reads as one run of cells.
class ValueColumns {
public:
    ValueColumns(const Value* first, std::size_t fields, std::size_t stride)
        : first_(first), fields_(fields), stride_(stride)
    {}

    const Value* Column(std::size_t field) const { return first_ + field * stride_; }
    ValueCells Row(std::size_t row) const { return {first_ + row, fields_, stride_}; }

private:
    const Value* first_;
    std::size_t fields_;
    std::size_t stride_;
};

} // namespace ardela::foundation
