/*
 * Builds and measures runs of days, weeks, months or years between two inclusive dates. An
 * inclusive last day is turned into an exclusive end by adding one day, and back by subtracting
 * one. Advance does the stepping for each kind, and CountStepsBack repeats it backwards to count
 * periods or to see whether they fit exactly.
 */
#include "foundation/core/date_periods.h"

#include "foundation/errors/error.h"

#include <string>

namespace ardela::foundation {

namespace {

TDateTime Advance(TGenrePeriode genre, TDateTime date, int n)
{
    switch (genre) {
    case TGenrePeriode::gpJours:
        return IncDay(date, n);
    case TGenrePeriode::gpSemaines:
        return IncWeek(date, n);
    case TGenrePeriode::gpMois:
        return IncMoisPeriode(date, n);
    case TGenrePeriode::gpAnnees:
        return IncYear(date, n);
    }
    throw Error("Type de période inconnu : " + std::to_string(static_cast<int>(genre)));
}

// Periods counted back from `end` that start on or after `debut`, and whether the last of them
// starts exactly on `debut`.
struct StepsBack {
    int count = 0;
    bool exact = false;
};

// By months from 2024-03-31 the starts are 2024-02-29, then 2024-01-31. An end at or before debut
// gives a count of 0.
StepsBack CountStepsBack(TGenrePeriode genre, TDateTime debut, TDateTime end)
{
    StepsBack steps;
    for (;;) {
        const TDateTime start = Advance(genre, end, -(steps.count + 1));
        if (start < debut) {
            return steps;
        }
        ++steps.count;
        if (start == debut) {
            steps.exact = true;
            return steps;
        }
    }
}

} // namespace

TDateTime IncMoisPeriode(TDateTime date, int n)
{
    return IncMonth(date, n);
}

TDateTime FinDePeriode(TGenrePeriode genre, TDateTime debut, int n)
{
    return IncDay(Advance(genre, debut, n), -1);
}

std::int64_t NombreDePeriodes(TGenrePeriode genre, TDateTime debut, TDateTime fin)
{
    const TDateTime end = IncDay(fin, 1);
    if (genre == TGenrePeriode::gpJours) {
        return DaysBetween(end, debut);
    }
    return CountStepsBack(genre, debut, end).count;
}

TypePeriode DetermineTypePeriode(TDateTime debut, TDateTime fin)
{
    const TDateTime end = IncDay(fin, 1);
    // For 2024-01-01 to 2024-03-31, end is 2024-04-01: one year back falls before debut, three
    // months back hit it, so the result is gpMois with 3.
    for (TGenrePeriode genre : {TGenrePeriode::gpAnnees, TGenrePeriode::gpMois, TGenrePeriode::gpSemaines}) {
        const StepsBack steps = CountStepsBack(genre, debut, end);
        if (steps.exact) {
            return {genre, steps.count};
        }
    }
    return {TGenrePeriode::gpJours, DaysBetween(debut, end)};
}

} // namespace ardela::foundation
