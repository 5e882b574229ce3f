/*
 * Computes summary values over lists of record indexes and splits such lists into nested groups.
 * BuildGroups starts a recursion that sorts the records by one field, cuts the sorted list into
 * runs of equal keys, summarises each run with ComputeSummary and splits it again by the next
 * field. The dataset is only read, and the records to cover come from the caller.
 */
#include "ui/widgets/grid_summary.h"

#include "data/datasets/qd_field.h"
#include "foundation/core/date_time.h"
#include "foundation/core/money.h"

#include <algorithm>

namespace ardela::ui {

foundation::Value ComputeSummary(const data::TQDCustomDataSet& dataSet, const std::vector<int>& records,
                                 const TGridSummaryItem& item)
{
    // The exact type picks the comparison for Min and Max, while its family decides how values are
    // added.
    const int field = dataSet.FieldIndex(item.FieldName);
    const data::TFieldType type = dataSet.FieldDefs()[static_cast<std::size_t>(field)].DataType;
    const data::TFieldFamily family = data::FamilyOf(type);
    // Pointers spare a copy of each cell; they rely on CellAt returning references to cells that
    // last through this call.
    std::vector<const foundation::Value*> values;
    for (int record : records) {
        const foundation::Value& value = dataSet.CellAt(record, field);
        if (!value.HoldsNoValue()) {
            values.push_back(&value);
        }
    }
    // Count is settled before the empty test, so with no values it gives 0 where the other kinds
    // give Null.
    if (item.Kind == TGridSummaryKind::skCount) {
        return static_cast<std::int64_t>(values.size());
    }
    if (values.empty()) {
        return foundation::Value::Null();
    }
    // Min and Max need only a comparison, so they are handled before the switch that turns away
    // fields that cannot be added. Among equal values the first one met is returned.
    if (item.Kind == TGridSummaryKind::skMin || item.Kind == TGridSummaryKind::skMax) {
        const data::TFieldCompare compare = data::FieldCompareOf(type);
        if (compare == nullptr) {
            throw foundation::Error("Le champ " + item.FieldName + " ne se compare pas");
        }
        const auto less = [compare](const foundation::Value* a, const foundation::Value* b) {
            return compare(*a, *b) < 0;
        };
        return item.Kind == TGridSummaryKind::skMin ? **std::min_element(values.begin(), values.end(), less)
                                                    : **std::max_element(values.begin(), values.end(), less);
    }
    // At least one value is left here, so the averages below never divide by zero.
    const auto count = static_cast<std::int64_t>(values.size());
    switch (family) {
    case data::TFieldFamily::Currency: {
        foundation::Money sum;
        for (const foundation::Value* value : values) {
            sum += value->ToMoney();
        }
        if (item.Kind == TGridSummaryKind::skSum) {
            return sum;
        }
        // The average is divided as a double but returned as Money, so it keeps the type of the
        // sum.
        return foundation::Money::FromDouble(sum.ToDouble() / static_cast<double>(count));
    }
    case data::TFieldFamily::Integer: {
        std::int64_t sum = 0;
        for (const foundation::Value* value : values) {
            sum += value->ToInt64();
        }
        if (item.Kind == TGridSummaryKind::skSum) {
            return sum;
        }
        // An integer field has a fractional average: 1 and 2 give 1.5, not 1.
        return static_cast<double>(sum) / static_cast<double>(count);
    }
    case data::TFieldFamily::Float: {
        double sum = 0;
        for (const foundation::Value* value : values) {
            sum += value->ToDouble();
        }
        return item.Kind == TGridSummaryKind::skSum ? sum : sum / static_cast<double>(count);
    }
    default:
        throw foundation::Error("Le champ " + item.FieldName + " ne s'additionne pas");
    }
}

namespace {

// The key of a row's group: its value, or the month or year of a date.
foundation::Value GroupKey(const foundation::Value& value, data::TFieldType type, TGridDateGrouping dates)
{
    // Only a date that is not Null gets a derived key; everything else is grouped under its own
    // value.
    if (dates == TGridDateGrouping::Day || data::FamilyOf(type) != data::TFieldFamily::DateTime ||
        value.IsNull()) {
        return value;
    }
    const foundation::DateParts parts = foundation::DecodeDate(value.ToDateTime());
    if (dates == TGridDateGrouping::Year) {
        return foundation::Value(std::int64_t{parts.Year});
    }
    // March 2024 gives "03/2024". Such texts do not sort by time ("03/2024" comes before
    // "12/2023"), so the order of groups must come from sorting the dates, not the keys.
    std::string month = std::to_string(parts.Month);
    month = (month.size() < 2 ? "0" : "") + month + "/" + std::to_string(parts.Year);
    return foundation::Value(month);
}

// Appends to out the groups of one level and fills their Children by calling itself; level must be
// a valid index in groupFields.
void Group(const data::TQDCustomDataSet& dataSet, const std::vector<int>& records,
           const std::vector<std::string>& groupFields, std::size_t level,
           const std::vector<TGridSummaryItem>& summaries, TGridDateGrouping dates,
           std::vector<TGridGroup>& out)
{
    const int field = dataSet.FieldIndex(groupFields[level]);
    const data::TFieldType type = dataSet.FieldDefs()[static_cast<std::size_t>(field)].DataType;
    const data::TFieldCompare compare = data::FieldCompareOf(type);
    if (compare == nullptr) {
        throw foundation::Error("Le champ " + groupFields[level] + " ne se compare pas");
    }
    std::vector<int> ordered = records;
    // The stable sort keeps the incoming order among equal values. Under Month or Year, the rows
    // of a group therefore stand in date order first.
    std::stable_sort(ordered.begin(), ordered.end(), [&](int a, int b) {
        return compare(dataSet.CellAt(a, field), dataSet.CellAt(b, field)) < 0;
    });
    // The inner loop moves i on. It needs the first row of a run to match itself, or the outer
    // loop would not advance.
    for (std::size_t i = 0; i < ordered.size();) {
        TGridGroup group;
        group.FieldName = dataSet.FieldDefs()[static_cast<std::size_t>(field)].Name;
        // rows are in date order, so a month or a year is one run of them
        const foundation::Value first = dataSet.CellAt(ordered[i], field);
        group.Key = GroupKey(first, type, dates);
        const bool derived =
            dates != TGridDateGrouping::Day && data::FamilyOf(type) == data::TFieldFamily::DateTime;
        while (i < ordered.size()) {
            const foundation::Value& value = dataSet.CellAt(ordered[i], field);
            // By month, 5 March, 20 March and 1 April 2024 give two groups, since the first two
            // share "03/2024". Nullness is compared apart from the key text, so a Null date never
            // joins a dated group.
            const bool same = derived
                                  ? value.IsNull() == first.IsNull() &&
                                        GroupKey(value, type, dates).ToTextOr("") == group.Key.ToTextOr("")
                                  : compare(value, first) == 0;
            if (!same) {
                break;
            }
            group.Records.push_back(ordered[i++]);
        }
        // Summaries are computed from the rows, not from sub-groups: sub-groups holding 1, 1 and 4
        // average 2 here, where the mean of their averages would be 2.5.
        for (const TGridSummaryItem& item : summaries) {
            group.Summaries.push_back(ComputeSummary(dataSet, group.Records, item));
        }
        if (level + 1 < groupFields.size()) {
            Group(dataSet, group.Records, groupFields, level + 1, summaries, dates, group.Children);
        }
        out.push_back(std::move(group));
    }
}

} // namespace

std::vector<TGridGroup> BuildGroups(const data::TQDCustomDataSet& dataSet, const std::vector<int>& records,
                                    const std::vector<std::string>& groupFields,
                                    const std::vector<TGridSummaryItem>& summaries, TGridDateGrouping dates)
{
    std::vector<TGridGroup> groups;
    // Without grouping fields the result is empty, not one group of all rows; this also keeps
    // Group from indexing an empty list.
    if (!groupFields.empty()) {
        Group(dataSet, records, groupFields, 0, summaries, dates, groups);
    }
    return groups;
}

} // namespace ardela::ui
