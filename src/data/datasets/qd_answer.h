#pragma once

#include "data/datasets/qd_field.h"
#include "foundation/core/value.h"

#include <string>
#include <vector>

namespace ardela::data {

// The answer of a query, read from the ORM's JSON result table (not expanded): column names,
// the type each column's values show, and the rows. Numbers are integers or floating numbers,
// texts are texts, blobs (U+FFF0 and Base64) bytes, null is Null.
struct TQDAnswer {
    std::vector<TQDFieldDef> Columns;
    std::vector<std::vector<foundation::Value>> Rows;
};
// Raises EQDConnection on a text that is not a result table.
TQDAnswer ReadAnswer(const std::string& json);

// The first table after FROM in a SELECT text; empty when there is none.
std::string TableNameOfSQL(const std::string& sql);
// The tables after every FROM and JOIN, in the order of the text, each once.
std::vector<std::string> TableNamesOfSQL(const std::string& sql);

} // namespace ardela::data
