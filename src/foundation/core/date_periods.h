#pragma once

#include "foundation/core/date_time.h"

#include <cstdint>

namespace ardela::foundation {

// The kinds of period of cyclic entries and forecasts; the numbers are stored.
enum class TGenrePeriode : int { gpJours = 0, gpSemaines = 1, gpMois = 2, gpAnnees = 3 };

// Date plus n months; a day past the end of the target month becomes its last day.
TDateTime IncMoisPeriode(TDateTime date, int n);

// The last day of n periods starting on `debut`: debut advanced by n periods, minus one day.
TDateTime FinDePeriode(TGenrePeriode genre, TDateTime debut, int n);

// Days: the whole days from debut to fin plus one day. Other kinds: how many periods, counted
// back from fin plus one day, start on or after debut. Each step back is taken from fin plus
// one day (k periods back), not from the previous step, so that month ends do not drift.
std::int64_t NombreDePeriodes(TGenrePeriode genre, TDateTime debut, TDateTime fin);

struct TypePeriode {
    TGenrePeriode genre;
    std::int64_t n;
    friend bool operator==(const TypePeriode&, const TypePeriode&) = default;
};

// The coarsest kind whose whole periods, counted back from fin plus one day, land exactly on
// debut (years, then months, then weeks), with their number; otherwise days.
TypePeriode DetermineTypePeriode(TDateTime debut, TDateTime fin);

} // namespace ardela::foundation
