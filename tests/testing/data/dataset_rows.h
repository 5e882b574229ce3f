#pragma once

#include "data/datasets/qd_custom_dataset.h"

#include <string>
#include <vector>

// Filling and reading datasets in tests.
namespace ardela::data::testing {

inline void AddRow(TQDCustomDataSet& dataSet, const std::vector<foundation::Value>& values)
{
    dataSet.Append();
    for (std::size_t i = 0; i < values.size(); ++i) {
        dataSet.SetCell(static_cast<int>(i), values[i]);
    }
    dataSet.Post();
}

// The texts of a field over the visible rows.
inline std::vector<std::string> Column(TQDCustomDataSet& dataSet, const std::string& field)
{
    std::vector<std::string> values;
    const int f = dataSet.FieldIndex(field);
    for (int r = 0; r < dataSet.RecordCount(); ++r) {
        values.push_back(dataSet.CellAt(r, f).ToText());
    }
    return values;
}

// The IDs of the visible rows (-1 for a null one).
inline std::vector<std::int64_t> Ids(TQDCustomDataSet& dataSet)
{
    std::vector<std::int64_t> ids;
    const int id = dataSet.FieldIndex("ID");
    for (int r = 0; r < dataSet.RecordCount(); ++r) {
        ids.push_back(dataSet.CellAt(r, id).ToInt64Or(-1));
    }
    return ids;
}

} // namespace ardela::data::testing
