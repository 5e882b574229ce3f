#pragma once

#include "data/datasets/qd_custom_dataset.h"
#include "foundation/core/value.h"

#include <string>
#include <vector>

// The summaries of the grid (footer and group footers) and its grouping: values computed over
// record indexes of a dataset, so that they follow the view's filter and order.
namespace ardela::ui {

enum class TGridSummaryKind { skSum, skCount, skMin, skMax, skAverage };

struct TGridSummaryItem {
    std::string FieldName;
    TGridSummaryKind Kind = TGridSummaryKind::skSum;
};

// Over the non-null values of the field: amounts sum exactly, integers as integers; Count counts
// them; Min and Max follow the field's comparison; Null when nothing is summed. A field that does
// not add up (a text) raises for Sum and Average.
foundation::Value ComputeSummary(const data::TQDCustomDataSet& dataSet, const std::vector<int>& records,
                                 const TGridSummaryItem& item);

// One group: the rows sharing the value of a grouping field (sub-groups by the next field),
// groups in the order of their values, rows in the view's order, with the group's summaries.
struct TGridGroup {
    std::string FieldName;
    foundation::Value Key;
    std::vector<int> Records;
    std::vector<foundation::Value> Summaries; // one per summary item
    std::vector<TGridGroup> Children;
};

// How rows group on a date field: by their date, or by its month ("mm/yyyy") or its year.
enum class TGridDateGrouping { Day, Month, Year };

std::vector<TGridGroup> BuildGroups(const data::TQDCustomDataSet& dataSet, const std::vector<int>& records,
                                    const std::vector<std::string>& groupFields,
                                    const std::vector<TGridSummaryItem>& summaries,
                                    TGridDateGrouping dates = TGridDateGrouping::Day);

} // namespace ardela::ui
