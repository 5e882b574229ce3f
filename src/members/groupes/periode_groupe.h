#pragma once

// The arithmetic of the group dialogs that needs no display: the reminder delay of a group's
// dues as the screen shows it, the times typed as "hh:mm", the check of a session's start and
// end, its length, and the largest period count that fits before a latest end.

#include "foundation/core/date_periods.h"
#include "foundation/core/date_time.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ardela::members {

using foundation::TDateTime;

// `Delai` in days: negative before the expiry, zero or positive after it.
struct DelaiRappel {
    int Jours = 0;
    bool Apres = true;
    friend bool operator==(const DelaiRappel&, const DelaiRappel&) = default;
};
DelaiRappel DecodeDelai(std::int64_t Delai);
std::int64_t EncodeDelai(const DelaiRappel& Rappel);

// The time of a "hh:mm" mask (the hours may be one digit after a blank); none for a text that
// is not a time of the day (25:00, 24:00, a missing minute digit).
std::optional<TDateTime> LitHeure(std::string_view Texte);
// "hh:mm", seconds dropped.
std::string EcritHeure(TDateTime Heure);

// What the session dialog shows of its dates: the period in words and, when it cannot be
// confirmed, why.
struct ControlePeriode {
    std::string Libelle;
    std::string Message;
    bool Valide = false;
};
ControlePeriode ControleDatesPeriode(std::optional<TDateTime> Debut, std::optional<TDateTime> Fin);

// The whole minutes between the two times.
double DureeSeance(TDateTime Debut, TDateTime Fin);

// The largest count of periods from `Debut` whose end stays on or before `MaxFin`, the kind
// stepped down (years to months to weeks to days) while none fits.
struct MaxPeriode {
    foundation::TGenrePeriode Genre;
    std::int64_t Maximum;
    friend bool operator==(const MaxPeriode&, const MaxPeriode&) = default;
};
MaxPeriode MaxPeriodes(foundation::TGenrePeriode Genre, TDateTime Debut, TDateTime MaxFin);

// The end of `Nombre` periods from `Debut`; the start itself for a count of 0.
TDateTime FinPeriodeDuree(foundation::TGenrePeriode Genre, TDateTime Debut, int Nombre);

} // namespace ardela::members
