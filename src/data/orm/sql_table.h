#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ardela::data {

// How the columns of a result are written out (the ORM's database column types).
enum class TSQLDBFieldType { ftUnknown, ftNull, ftInt64, ftDouble, ftCurrency, ftDate, ftUTF8, ftBlob };

// The rows of a query as the ORM's result table hands them: the column names, and for each
// cell the kind the store held it as with its number, its text or its bytes.
class TSQLTable {
public:
    struct Cell {
        bool null = true;
        // ftNull, ftInt64, ftDouble, ftUTF8 or ftBlob.
        TSQLDBFieldType type = TSQLDBFieldType::ftNull;
        std::string text;         // the bytes of a blob
        std::int64_t integer = 0; // ftInt64
        double real = 0;          // ftDouble

        // A number as the store's JSON writes it (a floating number keeps its point).
        std::string NumberText() const;
    };

    // Reads the not-expanded JSON result table ({"fieldCount":..,"values":[..],"rowCount":..});
    // raises EQDConnection on any other text.
    static TSQLTable FromJson(const std::string& json);

    std::size_t FieldCount() const { return names_.size(); }
    std::size_t RowCount() const { return FieldCount() == 0 ? 0 : (cells_.size() - first_) / FieldCount(); }
    const std::vector<std::string>& FieldNames() const { return names_; }
    // Case ignored; -1 when the result has no such column.
    int FieldIndex(const std::string& name) const;
    // Rows from 0.
    const Cell& Get(std::size_t row, std::size_t field) const
    {
        return cells_.at(first_ + row * FieldCount() + field);
    }
    // The kind of the column's first value: 64-bit integer, double, text or blob; unknown when
    // every cell is empty.
    TSQLDBFieldType FieldType(std::size_t field) const;

private:
    std::vector<std::string> names_;
    std::vector<Cell> cells_;
    std::size_t first_ = 0; // the cells before are those of the names, read into names_
    std::vector<TSQLDBFieldType> types_;
};

} // namespace ardela::data
