/*
 * Computes the depreciation schedule of a component, one line per fiscal year, and replaces its
 * stored lines with the result. CalculTableauAmortissement chooses between one phase and two, and
 * AjoutePeriodeTableau writes the lines of a phase, each starting from the residual value left by
 * the line before. FinaliseTableau then cuts the table after the line that brings the residual to
 * zero. Periods start at position 1 throughout; position 0 is an empty placeholder, which the
 * saving skips.
 */
#include "accounting/immobilisations/gestion_immobilisation.h"

#include "accounting/immobilisations/numero_ligne.h"
#include "data/model/records_immobilisations.h"
#include "data/orm/scoped_transaction.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/scope_guard.h"
#include "foundation/messages/interaction.h"

#include <cmath>
#include <cstdlib>

namespace ardela::accounting {

namespace {

using foundation::Rounding;

constexpr std::int64_t kMillisecondesParJour = 86'400'000;
// 30.4375 days.
constexpr std::int64_t kMillisecondesParMois = 2'629'800'000;
const Money kSeuilDernierAmortissement = Money::FromUnits(10);

// The absolute value makes the order of the dates irrelevant. Rounding to whole milliseconds
// removes the noise of fractional days before the integer divisions that follow.
std::int64_t MillisecondesEntre(TDateTime a, TDateTime b)
{
    return std::llround(std::fabs(b - a) * static_cast<double>(kMillisecondesParJour));
}

// The division drops the unfinished month: from 1/1 to 31/12 there are 364 days, or 11.96 average
// months, giving 11. Prorata adds 1 to count the last month.
std::int64_t MoisEntiers(TDateTime a, TDateTime b)
{
    return MillisecondesEntre(a, b) / kMillisecondesParMois;
}

std::int64_t JoursEntiers(TDateTime a, TDateTime b)
{
    return MillisecondesEntre(a, b) / kMillisecondesParJour;
}

bool MemeJourDeLAnnee(TDateTime a, TDateTime b)
{
    return foundation::MonthOf(a) == foundation::MonthOf(b) && foundation::DayOf(a) == foundation::DayOf(b);
}

// The coefficient of the declining rate by the band of the duration and of the start date.
double CoefficientDegressif(TDateTime DateDeDebut, double Duree)
{
    const bool relance = DateDeDebut >= foundation::EncodeDate(2008, 12, 4) &&
                         DateDeDebut < foundation::EncodeDate(2010, 1, 1);
    // The upper bounds are excluded: a duration of exactly 5 falls in the second band and one of 7
    // in the third.
    if (Duree < 5) {
        return relance ? 1.75 : 1.25;
    }
    if (Duree < 7) {
        return relance ? 2.25 : 1.75;
    }
    return relance ? 2.75 : 2.25;
}

// The end of the run's first period: 12 months after the last fiscal-year end, stepped back by
// years, that is not later than DateDebut.
TDateTime FinPremierePeriode(const TExerciceCourant& Base, TDateTime DateDebut)
{
    // With a year ending 31/12/2024 and a start on 15/3/2021, the loop steps back to 31/12/2020
    // and the result is 31/12/2021.
    TDateTime fin = Base.FinExercice;
    while (fin > DateDebut) {
        fin = foundation::IncMonth(fin, -12);
    }
    return foundation::IncMonth(fin, 12);
}

// Beyond the table it answers a shared empty line instead of failing. A reference into the table
// is lost as soon as the table is resized.
const TLigneImmo& Ligne(const TTableauLigneImmo& Tableau, std::size_t position)
{
    static const TLigneImmo vide;
    return position < Tableau.size() ? Tableau[position] : vide;
}

// The closing line takes everything still to depreciate, so the cents dropped by truncation in
// earlier years are recovered and the total equals the starting value.
void AppliqueDerniereAnnee(TLigneImmo& ligne, Money entrant)
{
    ligne.AmortissementAnnuel = entrant;
    ligne.ValeurResiduel = Money();
}

// So 4.5 years become 4, but 5.5 become 6.
double ArrondiAnnees(double duree)
{
    return std::nearbyint(duree); // the default rounding mode sends halves to even
}

// The latest anniversary of the fiscal year's start that is not later than the day.
TDateTime DernierAnniversaireDebut(const TExerciceCourant& Base, TDateTime jour)
{
    const int mois = foundation::MonthOf(Base.DebutExercice);
    const int quantieme = foundation::DayOf(Base.DebutExercice);
    int annee = foundation::YearOf(jour);
    TDateTime anniversaire =
        foundation::EncodeDate(annee, mois, std::min(quantieme, foundation::DaysInAMonth(annee, mois)));
    // For a fiscal year starting 1/7 and the day 15/3/2022, 1/7/2022 is still to come, so 1/7/2021
    // is taken. The day is limited again for the earlier year, as a start on 29 February may fall
    // on the 28th.
    if (anniversaire > foundation::DateOf(jour)) {
        --annee;
        anniversaire =
            foundation::EncodeDate(annee, mois, std::min(quantieme, foundation::DaysInAMonth(annee, mois)));
    }
    return anniversaire;
}

// Keeps the first line whose residual is no longer positive, as the last one, and drops what
// follows. A table that never gets there keeps all its lines.
void FinaliseTableau(TTableauLigneImmo& Tableau)
{
    std::size_t i = 1;
    while (i < Tableau.size() && Tableau[i].ValeurResiduel > Money()) {
        Tableau[i].DureeRestante = static_cast<std::int32_t>(i);
        ++i;
    }
    if (i < Tableau.size()) {
        Tableau.resize(i + 1);
    }
}

} // namespace

double TGestionImmobilisation::TauxDegressif(TDateTime DateDeDebut, double Duree)
{
    if (Duree < 3 || DateDeDebut < foundation::EncodeDate(2001, 1, 1)) {
        return 0;
    }
    // For 5 years starting in 2015: 100 / 5 = 20, times 1.75, gives 35 percent. A zero from the
    // test above means that no declining rate applies.
    return (100 / Duree) * CoefficientDegressif(DateDeDebut, Duree);
}

// Measures a period as a fraction of a year of 12 months of 30 days. A whole fiscal year,
// recognised by day and month alone, gives 12 months and so exactly 1. Otherwise the first month
// is counted in days and the rest in months: from 15/11 to 31/12 there are 16 days and 1 month, or
// 46 / 360.
double TGestionImmobilisation::Prorata(const TExerciceCourant& Base, TDateTime DateInitial,
                                       TDateTime DateFinal)
{
    std::int64_t mois = 0;
    std::int64_t jours = 0;
    if (MemeJourDeLAnnee(DateInitial, Base.DebutExercice) && MemeJourDeLAnnee(DateFinal, Base.FinExercice)) {
        mois = MoisEntiers(DateFinal, DateInitial) + 1;
    } else {
        const TDateTime finDuMois = foundation::EndOfTheMonth(DateInitial);
        mois = MoisEntiers(DateFinal, finDuMois + 1.0) + 1;
        jours = JoursEntiers(DateInitial, finDuMois) + 1;
        // A start on 1 or 2 May leaves 31 or 30 days, which count as one full month of 30 and no
        // more.
        if (jours >= 30) {
            jours = 0;
            ++mois;
        }
    }
    return static_cast<double>(mois * 30 + jours) / 360;
}

void TGestionImmobilisation::CalculAmortissement_Lineaire(const TExerciceCourant& Base, TDateTime DateInitial,
                                                          TDateTime DateFinal, Money ValeurInitial,
                                                          Money ValeurResiduel, double Taux,
                                                          Money& Ammortissement, Money& ValeurRestante)
{
    if (DateFinal <= DateInitial) {
        Ammortissement = Money();
        ValeurRestante = ValeurInitial;
        return;
    }
    const double facteur = Prorata(Base, DateInitial, DateFinal) * (Taux / 100);
    // The base is the initial value, so full years are equal: 1,000 at 20 percent gives 200. A
    // first period of 46 / 360 gives 25.55, the fraction of a cent being dropped.
    Ammortissement = ValeurInitial.Multiply(facteur, Rounding::TruncateToCent);
    ValeurRestante = ValeurResiduel - Ammortissement;
}

void TGestionImmobilisation::CalculAmortissement_Degressif(const TExerciceCourant& Base, double RangAnnee,
                                                           double DureeAmortissement, TDateTime DateInitial,
                                                           TDateTime DateFinal, Money ValeurInitial,
                                                           Money ValeurResiduel, double& Taux,
                                                           Money& Ammortissement, Money& ValeurRestante)
{
    if (DateFinal <= DateInitial) {
        Ammortissement = Money();
        ValeurRestante = ValeurInitial;
        return;
    }
    // The declining method counts the month of acquisition whole.
    const TDateTime debut = RangAnnee == 1 ? foundation::StartOfTheMonth(DateInitial) : DateInitial;
    const double prorata = Prorata(Base, debut, DateFinal);
    // The straight-line rate over the remaining years takes over once it is the higher one: with 5
    // years at 35 percent, year 3 compares 33.33 and keeps 35, while year 4 compares 50 and takes
    // it.
    const double lineaire = 100 / (DureeAmortissement - RangAnnee + 1);
    // Taux comes in as the yearly rate and goes out as the rate applied to this period. The caller
    // passes the line's own copy, reset for each line, so the change does not reach the next year.
    Taux = prorata * (lineaire > Taux ? lineaire : Taux);
    Ammortissement = ValeurResiduel.Multiply(Taux / 100, Rounding::TruncateToCent);
    ValeurRestante = ValeurResiduel - Ammortissement;
}

Money TGestionImmobilisation::CurrencyTrunc(double x)
{
    return Money::FromDouble(x).Rounded(Rounding::TruncateToCent);
}

// Writes the lines of one phase from Index onwards, overwriting those already there, and leaves
// Index just after the last one. Valeur is the initial value of every line of the phase.
void AjoutePeriodeTableau(const TExerciceCourant& Base, TTableauLigneImmo& Tableau, int& Index, Money Valeur,
                          TDateTime DateDebut, int Methode, double Duree, double Taux)
{
    TDateTime debut = DateDebut;
    TDateTime fin = FinPremierePeriode(Base, DateDebut);
    const auto position = [&] { return static_cast<std::size_t>(Index); };
    if (Tableau.size() <= position()) {
        Tableau.resize(position() + 1);
    }
    Tableau[position()].ValeurResiduel = Valeur;

    const int lignes = static_cast<int>(std::trunc(Duree)) + 1;
    for (int n = 1; n <= lignes; ++n, ++Index) {
        if (Tableau.size() <= position()) {
            Tableau.resize(position() + 1);
        }
        // Taken after the resize, which could otherwise leave the reference pointing to freed
        // memory.
        TLigneImmo& ligne = Tableau[position()];
        ligne.DureeRestante = Index;
        ligne.ValeurInitial = Valeur;
        ligne.DebutPeriode = debut;
        ligne.FinPeriode = fin;
        ligne.TauxAnnuel = Taux;
        // The first line has only the placeholder before it, so it starts from the initial value.
        const Money entrant = Index > 1 ? Ligne(Tableau, position() - 1).ValeurResiduel : ligne.ValeurInitial;

        const bool derniere = n == lignes;
        if (!derniere) {
            switch (Methode) {
            case data::kMethodeLineaire:
                TGestionImmobilisation::CalculAmortissement_Lineaire(
                    Base, ligne.DebutPeriode, ligne.FinPeriode, ligne.ValeurInitial, entrant, Taux,
                    ligne.AmortissementAnnuel, ligne.ValeurResiduel);
                break;
            case data::kMethodeDegressif:
                TGestionImmobilisation::CalculAmortissement_Degressif(
                    Base, Index, Duree, ligne.DebutPeriode, ligne.FinPeriode, ligne.ValeurInitial, entrant,
                    ligne.TauxAnnuel, ligne.AmortissementAnnuel, ligne.ValeurResiduel);
                break;
            case data::kMethodeNonAmortie:
                foundation::Interaction().ShowMessage("Erreur calcul sur non amortie");
                break;
            case data::kMethodeExceptionnelle:
                // Nothing is depreciated along the way; the closing line of the phase takes the
                // whole value.
                ligne.AmortissementAnnuel = Money();
                ligne.ValeurResiduel = ligne.ValeurInitial;
                break;
            default:
                break;
            }
        }
        // A line also closes when it would take more than is left, or would leave less than 10:
        // with 205 coming in and 200 depreciated, the remaining 5 is added and the line takes 205.
        if (derniere || ligne.AmortissementAnnuel > entrant ||
            ligne.ValeurResiduel < kSeuilDernierAmortissement) {
            AppliqueDerniereAnnee(ligne, entrant);
        }

        debut = fin + 1.0;
        fin = foundation::IncMonth(debut, 12) - 1.0;
    }
}

TTableauLigneImmo CalculTableauAmortissement(const TExerciceCourant& Base,
                                             const data::TSQLComposante& Composante)
{
    TTableauLigneImmo tableau;
    int index = 1;
    const double duree1 = ArrondiAnnees(Composante.Duree1);
    const double duree2 = ArrondiAnnees(Composante.Duree2);
    // Without a second date later than the purchase, there is one phase, described by the fields
    // numbered 1.
    if (Composante.DatePeriode2 <= Composante.DateAchat) {
        AjoutePeriodeTableau(Base, tableau, index, Composante.ValeurAchat, Composante.DateAchat,
                             Composante.TypeImmobilisation1, duree1, Composante.Taux1);
        FinaliseTableau(tableau);
        return tableau;
    }

    // With two phases, the fields numbered 2 describe the one that comes first; those numbered 1
    // take over at DatePeriode2.
    AjoutePeriodeTableau(Base, tableau, index, Composante.ValeurAchat, Composante.DatePeriode1,
                         Composante.TypeImmobilisation2, duree2, Composante.Taux2);
    std::size_t i = 1;
    // Stops at the first line whose period ends on or after DatePeriode2; the second phase is
    // rewritten from that line.
    while (i < tableau.size() && !tableau[i].FinPeriode.IsNoDate() &&
           tableau[i].FinPeriode < Composante.DatePeriode2) {
        ++i;
    }
    if (i < tableau.size()) {
        if (Composante.TypeImmobilisation1 == data::kMethodeNonAmortie) {
            tableau.resize(i + 1);
        } else {
            // With 10 years and i = 4, three lines are behind, so 7 years remain. A purchase on
            // 1/7/2021 in a calendar fiscal year adds 181 / 360, the part of the year before it,
            // giving about 7.5.
            double duree = duree1 - static_cast<double>(i) + 1;
            if (!(foundation::MonthOf(Composante.DateAchat) == 1 &&
                  foundation::DayOf(Composante.DateAchat) == 1)) {
                const TDateTime anniversaire = DernierAnniversaireDebut(Base, Composante.DateAchat);
                duree +=
                    static_cast<double>(foundation::DaysBetween(Composante.DateAchat, anniversaire)) / 360;
            }
            index = static_cast<int>(i);
            // The residual is passed by value, so resizing the table during the call does not
            // affect it. The new rate spreads that residual over the remaining duration.
            AjoutePeriodeTableau(Base, tableau, index, Ligne(tableau, i - 1).ValeurResiduel,
                                 Composante.DatePeriode2, Composante.TypeImmobilisation1, duree, 100 / duree);
        }
    }
    // The second phase may end before the first one's lines do; its closing residual of zero makes
    // the cut remove those leftovers.
    FinaliseTableau(tableau);
    return tableau;
}

void EnregistreTableauAmortissement(data::TSQLRest& Rest, const TTableauLigneImmo& Tableau,
                                    std::int32_t NImmobilisation, std::int32_t NComposante)
{
    // Read before anything is added, so the list holds only the old lines and the final deletion
    // cannot touch the new ones.
    const auto anciennes = Rest.RetrieveList(
        data::TSQLLigneImmobilisation::StaticClass(), "NComposante=? AND NImmobilisation=?",
        {foundation::Value(std::int64_t{NComposante}), foundation::Value(std::int64_t{NImmobilisation})},
        "ID");
    data::TScopedTransaction transaction(Rest);
    std::vector<data::TID> ajoutees;
    // Declared after the transaction, so on an exception it runs first, while the transaction
    // object still exists to be asked.
    foundation::ScopeGuard defait([&] {
        if (!transaction.Covered()) {
            // No transaction holds the writes: the lines added go, the stored ones stay.
            for (const data::TID id : ajoutees) {
                Rest.Delete(data::TSQLLigneImmobilisation::StaticClass(), id);
            }
        }
    });
    for (std::size_t i = 1; i < Tableau.size(); ++i) {
        const TLigneImmo& ligne = Tableau[i];
        data::TSQLLigneImmobilisation row;
        row.Nimmobilisation = NImmobilisation;
        row.Ncomposante = NComposante;
        row.DateDebut = ligne.DebutPeriode;
        row.DateOperation = ligne.FinPeriode;
        row.ValeurAchat = ligne.ValeurInitial;
        row.ValeurResiduel = ligne.ValeurResiduel;
        row.ValeurAmmortissment = ligne.AmortissementAnnuel;
        row.Taux = ligne.TauxAnnuel;
        row.Duree = ligne.DureeRestante;
        // Each line passes a different negative number, -1, -2 and so on, so no two lines of the
        // run share one. The ID is noted at once for the undo above.
        ajoutees.push_back(AjouteNumeroteParID(Rest, row, row.Numero, -static_cast<std::int32_t>(i)));
    }
    // The old lines go only after every new one is written, so a failure while adding leaves the
    // stored schedule whole.
    for (const auto& ancienne : anciennes) {
        Rest.Delete(data::TSQLLigneImmobilisation::StaticClass(), ancienne->ID);
    }
    transaction.Commit();
    // Dismissed after the commit, so that a commit that throws still triggers the undo.
    defait.Dismiss();
}

} // namespace ardela::accounting
