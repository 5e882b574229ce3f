#include "members/groupes/periode_groupe.h"

#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"

#include <cmath>
#include <cstdlib>

namespace ardela::members {

using foundation::TGenrePeriode;

DelaiRappel DecodeDelai(std::int64_t Delai)
{
    return {static_cast<int>(std::llabs(Delai)), Delai >= 0};
}

std::int64_t EncodeDelai(const DelaiRappel& Rappel)
{
    return Rappel.Apres ? Rappel.Jours : -static_cast<std::int64_t>(Rappel.Jours);
}

namespace {

// The digits of a part of the mask, blanks and mask placeholders before them allowed; -1 when
// a digit is missing or the part holds anything else.
int Chiffres(std::string_view Partie, std::size_t Requis)
{
    std::size_t debut = 0;
    while (debut < Partie.size() && (Partie[debut] == ' ' || Partie[debut] == '_')) {
        ++debut;
    }
    const std::string_view chiffres = Partie.substr(debut);
    if (chiffres.empty() || chiffres.size() < Requis || chiffres.size() > 2) {
        return -1;
    }
    int valeur = 0;
    for (const char c : chiffres) {
        if (c < '0' || c > '9') {
            return -1;
        }
        valeur = valeur * 10 + (c - '0');
    }
    return valeur;
}

std::string EnMots(TDateTime Date)
{
    return foundation::FormatDateTime("dddd dd mmmm yyyy 'à' hh:nn", Date,
                                      foundation::FrenchFormatSettings());
}

} // namespace

std::optional<TDateTime> LitHeure(std::string_view Texte)
{
    const auto separateur = Texte.find(':');
    if (separateur == std::string_view::npos || separateur > 2 || Texte.size() - separateur - 1 != 2) {
        return std::nullopt;
    }
    const int heures = Chiffres(Texte.substr(0, separateur), 1);
    const int minutes = Chiffres(Texte.substr(separateur + 1), 2);
    // the day has no 24:00: midnight is 00:00
    if (heures < 0 || heures > 23 || minutes < 0) {
        return std::nullopt;
    }
    return foundation::TryEncodeTime(heures, minutes, 0, 0);
}

std::string EcritHeure(TDateTime Heure)
{
    return foundation::FormatDateTime("hh:nn", Heure, foundation::FrenchFormatSettings());
}

ControlePeriode ControleDatesPeriode(std::optional<TDateTime> Debut, std::optional<TDateTime> Fin)
{
    static constexpr const char* kInvalide = "(date invalide)";
    ControlePeriode c;
    c.Valide = Debut.has_value() && Fin.has_value();
    c.Libelle = (Debut ? EnMots(*Debut) : kInvalide) + std::string(" au ") + (Fin ? EnMots(*Fin) : kInvalide);
    if (!c.Valide) {
        c.Message = "Erreur de saisie dans les dates";
    } else if (!(*Debut < *Fin)) {
        c.Valide = false;
        c.Message = "Fin de période postérieur au début";
    }
    return c;
}

double DureeSeance(TDateTime Debut, TDateTime Fin)
{
    // to the millisecond first, so that 90 minutes held as a fraction of a day stay 90
    const double millisecondes = std::round(std::abs(Fin - Debut) * 86400000.0);
    return std::trunc(millisecondes / 60000.0);
}

MaxPeriode MaxPeriodes(TGenrePeriode Genre, TDateTime Debut, TDateTime MaxFin)
{
    for (;;) {
        // the end of n periods is the day before their next start: whole periods up to MaxFin
        const std::int64_t maximum = MaxFin < Debut ? 0 : foundation::NombreDePeriodes(Genre, Debut, MaxFin);
        if (maximum > 0 || Genre == TGenrePeriode::gpJours) {
            return {Genre, maximum};
        }
        Genre = static_cast<TGenrePeriode>(static_cast<int>(Genre) - 1);
    }
}

TDateTime FinPeriodeDuree(TGenrePeriode Genre, TDateTime Debut, int Nombre)
{
    return Nombre > 0 ? foundation::FinDePeriode(Genre, Debut, Nombre) : Debut;
}

} // namespace ardela::members
