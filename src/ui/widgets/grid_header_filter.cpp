/*
 * Supplies the choices of a column's header filter: the distinct values found in the given
 * records, the values last chosen, and date periods computed from a given day. These parts work
 * independently of each other. Only the recent values are kept between calls, in memory; the rest
 * is computed from the arguments.
 */
#include "ui/widgets/grid_header_filter.h"

#include "data/datasets/qd_field.h"
#include "foundation/text/text_case.h"

#include <algorithm>

namespace ardela::ui {

std::vector<foundation::Value> DistinctFieldValues(const data::TQDCustomDataSet& dataSet, int field,
                                                   const std::vector<int>& records)
{
    const data::TFieldCompare compare =
        data::FieldCompareOf(dataSet.FieldDefs()[static_cast<std::size_t>(field)].DataType);
    // Without a comparison for the field's type the values can be neither sorted nor told apart,
    // so the list is empty.
    if (compare == nullptr) {
        return {};
    }
    // Pointers are sorted so that only the values kept get copied; the cells they refer to must
    // stay in place until the function returns.
    std::vector<const foundation::Value*> values;
    for (int record : records) {
        const foundation::Value& value = dataSet.CellAt(record, field);
        if (!value.HoldsNoValue()) {
            values.push_back(&value);
        }
    }
    // Sorting brings equal values together, so comparing with the last one kept is enough to drop
    // duplicates. The sort is stable: among values that compare equal, the one from the earliest
    // record in the list is kept.
    std::stable_sort(
        values.begin(), values.end(),
        [compare](const foundation::Value* a, const foundation::Value* b) { return compare(*a, *b) < 0; });
    std::vector<foundation::Value> distinct;
    for (const foundation::Value* value : values) {
        if (distinct.empty() || compare(distinct.back(), *value) != 0) {
            distinct.push_back(*value);
        }
    }
    return distinct;
}

void TGridRecentFilters::Add(const std::string& fieldName, const foundation::Value& value)
{
    std::deque<foundation::Value>& recent = recent_[foundation::Minuscule(fieldName)];
    // Removing the value first moves a repeated choice to the front instead of listing it twice:
    // A, B, C followed by C again gives C, A, B. The list thus grows by at most one, and a single
    // pop_back keeps the limit.
    std::erase(recent, value);
    recent.push_front(value);
    if (recent.size() > kMaxRecent) {
        recent.pop_back();
    }
}

std::vector<foundation::Value> TGridRecentFilters::Recent(const std::string& fieldName) const
{
    // Looked up with find, so asking for an unknown field does not create an entry.
    const auto found = recent_.find(foundation::Minuscule(fieldName));
    return found == recent_.end()
               ? std::vector<foundation::Value>{}
               : std::vector<foundation::Value>(found->second.begin(), found->second.end());
}

TGridDateRange RelativeDateRange(TGridRelativeDate period, foundation::TDateTime today)
{
    using foundation::EncodeDate;
    const foundation::TDateTime day = foundation::DateOf(today);
    // Monday is 0: DayOfWeek gives 1 for Sunday.
    const int sinceMonday = (foundation::DayOfWeek(day) + 5) % 7;
    // For a Wednesday, DayOfWeek is 4 and (4 + 5) % 7 steps back 2 days; for a Sunday, (1 + 5) % 7
    // steps back 6, so Sunday closes the week.
    const foundation::TDateTime monday = foundation::IncDay(day, -sinceMonday);
    const foundation::DateParts parts = foundation::DecodeDate(day);
    // Month arithmetic starts from the first of the month, so it never meets a day the target
    // month lacks: on 31 March, last month runs from 1 February to 1 March.
    const foundation::TDateTime month = EncodeDate(parts.Year, parts.Month, 1);
    const foundation::TDateTime year = EncodeDate(parts.Year, 1, 1);
    // Each range ends where the next period starts, so a time late on the last day still falls
    // inside it.
    switch (period) {
    case TGridRelativeDate::rdAujourdhui:
        return {day, foundation::IncDay(day)};
    case TGridRelativeDate::rdHier:
        return {foundation::IncDay(day, -1), day};
    case TGridRelativeDate::rdCetteSemaine:
        return {monday, foundation::IncWeek(monday)};
    case TGridRelativeDate::rdSemaineDerniere:
        return {foundation::IncWeek(monday, -1), monday};
    case TGridRelativeDate::rdCeMois:
        return {month, foundation::IncMonth(month)};
    case TGridRelativeDate::rdMoisDernier:
        return {foundation::IncMonth(month, -1), month};
    case TGridRelativeDate::rdCetteAnnee:
        return {year, EncodeDate(parts.Year + 1, 1, 1)};
    case TGridRelativeDate::rdAnneeDerniere:
        return {EncodeDate(parts.Year - 1, 1, 1), year};
    }
    // Reached only by a value outside the enumeration, since each period returns above.
    throw foundation::Error("Période inconnue");
}

const char* RelativeDateCaption(TGridRelativeDate period)
{
    switch (period) {
    case TGridRelativeDate::rdAujourdhui:
        return "Aujourd'hui";
    case TGridRelativeDate::rdHier:
        return "Hier";
    case TGridRelativeDate::rdCetteSemaine:
        return "Cette semaine";
    case TGridRelativeDate::rdSemaineDerniere:
        return "La semaine dernière";
    case TGridRelativeDate::rdCeMois:
        return "Ce mois-ci";
    case TGridRelativeDate::rdMoisDernier:
        return "Le mois dernier";
    case TGridRelativeDate::rdCetteAnnee:
        return "Cette année";
    case TGridRelativeDate::rdAnneeDerniere:
        return "L'année dernière";
    }
    // A value outside the enumeration gets an empty caption here, where RelativeDateRange throws.
    return "";
}

} // namespace ardela::ui
