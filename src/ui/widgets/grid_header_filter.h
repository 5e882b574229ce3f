#pragma once

#include "data/datasets/qd_custom_dataset.h"
#include "foundation/core/date_time.h"
#include "foundation/core/value.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

// The header filter lists of the grid: the values a column holds, the ten values last chosen
// in it, and for dates the periods relative to today.
namespace ardela::ui {

// The distinct values of a field over the records, in the field's order, Null left out.
std::vector<foundation::Value> DistinctFieldValues(const data::TQDCustomDataSet& dataSet, int field,
                                                   const std::vector<int>& records);

// The values last chosen per field (case ignored), the latest first, ten at most.
class TGridRecentFilters {
public:
    static constexpr std::size_t kMaxRecent = 10;

    void Add(const std::string& fieldName, const foundation::Value& value);
    std::vector<foundation::Value> Recent(const std::string& fieldName) const;

private:
    std::map<std::string, std::deque<foundation::Value>> recent_;
};

// Periods relative to a day; weeks start on Monday.
enum class TGridRelativeDate {
    rdAujourdhui,
    rdHier,
    rdCetteSemaine,
    rdSemaineDerniere,
    rdCeMois,
    rdMoisDernier,
    rdCetteAnnee,
    rdAnneeDerniere,
};

struct TGridDateRange {
    foundation::TDateTime From; // included
    foundation::TDateTime To;   // excluded
};

TGridDateRange RelativeDateRange(TGridRelativeDate period, foundation::TDateTime today);
const char* RelativeDateCaption(TGridRelativeDate period);
inline constexpr TGridRelativeDate kRelativeDates[] = {
    TGridRelativeDate::rdAujourdhui,   TGridRelativeDate::rdHier,
    TGridRelativeDate::rdCetteSemaine, TGridRelativeDate::rdSemaineDerniere,
    TGridRelativeDate::rdCeMois,       TGridRelativeDate::rdMoisDernier,
    TGridRelativeDate::rdCetteAnnee,   TGridRelativeDate::rdAnneeDerniere,
};

} // namespace ardela::ui
