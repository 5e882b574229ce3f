/*
 * Registers the fields of a forecast line and computes the dates on which it falls. CalculDates
 * steps from the first date by the number of months MoisParPeriode gives, up to the earlier of the
 * window's end and the line's own end, if FinDefinie finds one.
 */
#include "data/model/record_previsionnel.h"

#include "data/model/records_member_base.h"
#include "foundation/core/date_time.h"
#include "foundation/log/ardela_log_manager.h"

#include <cstdio>

namespace ardela::data {

namespace {

int MoisParPeriode(TPeriode Periode)
{
    switch (Periode) {
    case TPeriode::p_mois:
        return 1;
    case TPeriode::p_trimestre:
        return 3;
    case TPeriode::p_semestre:
        return 6;
    case TPeriode::p_an:
        return 12;
    }
    // The step must never be 0, or CalculDates would stay on the same date and not finish.
    return 1;
}

} // namespace

ARDELA_DEFINE_PERSISTENT(TSQLPrevisionnel)
{
    using C = TSQLPrevisionnel;
    c.Add("DateReference", &C::DateReference);
    c.Add("DateFin", &C::DateFin);
    c.Add("DateFinCreationSaisie", &C::DateFinCreationSaisie);
    c.Add("Periode", &C::Periode);
    c.Add("Compte", &C::Compte);
    c.Add("ContrePartie", &C::ContrePartie);
    c.Add("CompteInterne", &C::CompteInterne);
    c.Add("CompteAnalytique1", &C::CompteAnalytique1);
    c.Add("CompteAnalytique2", &C::CompteAnalytique2);
    c.Add("CompteAnalytique3", &C::CompteAnalytique3);
    c.Add("Adherent", &C::Adherent);
    c.Add("Montant", &C::Montant);
    c.Add("TauxTVA", &C::TauxTVA);
    c.Add("CompteTVA", &C::CompteTVA);
    c.Add("Libelle", &C::Libelle);
    c.Add("Estimee", &C::Estimee);
    c.Add("Mutualise", &C::Mutualise);
    c.Add("Secteur", &C::Secteur);
    c.Add("Libre", &C::Libre);
    c.Add("DateRenouvelementContrat", &C::DateRenouvelementContrat);
}

bool TSQLPrevisionnel::FinDefinie(TDateTime DateFin)
{
    return DateFin >= foundation::EncodeDate(1900, 1, 1);
}

std::vector<TDateTime> TSQLPrevisionnel::CalculDates(TDateTime DateAnniversaire, TDateTime DebutPeriode,
                                                     TDateTime FinPeriode, TDateTime DateFin,
                                                     TDateTime /*DateFinCreationSaisie*/, TPeriode Periode)
{
    foundation::LogDebug("CalculDates %s - %s",
                         {foundation::DateToISO8601(DebutPeriode), foundation::DateToISO8601(FinPeriode)});
    // Without an end of its own, the line gets a far date, and FinPeriode then normally stops the
    // loop.
    const TDateTime fin = FinDefinie(DateFin) ? DateFin : foundation::EncodeDate(3000, 1, 1);
    const int pas = MoisParPeriode(Periode);
    std::vector<TDateTime> dates;
    // Each occurrence from the first one, so that a line of the 31st does not drift to the 28th.
    TDateTime d = DateAnniversaire;
    for (int n = 1; d <= FinPeriode && d <= fin; ++n) {
        // Dates before the window are stepped over, not returned. A quarterly line from 31 January
        // with a window from 1 April to 31 July gives 30 April and 31 July.
        if (d >= DebutPeriode) {
            dates.push_back(d);
        }
        d = foundation::IncMonth(DateAnniversaire, n * pas);
    }
    return dates;
}

std::string TSQLPrevisionnel::GetChampFromDate(TDateTime Date)
{
    char champ[16];
    // Zero padding gives the month two digits, so March 2024 becomes "03-2024".
    std::snprintf(champ, sizeof champ, "%02d-%04d", foundation::MonthOf(Date), foundation::YearOf(Date));
    return champ;
}

} // namespace ardela::data
