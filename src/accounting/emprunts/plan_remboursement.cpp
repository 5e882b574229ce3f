/*
 * Computes the repayment schedule of a loan and keeps its stored lines consistent.
 * CalculPlanAmortissement works in memory only and EnregistreLignesEmprunt then stores what it
 * built. Lines are tied to a loan by its Numero, not its ID, and their CapitalRestant is derived,
 * so whatever adds a line or changes its date or capital has to be followed by
 * RecalculeCapitalRestant. Writes go through DansUneTransaction.
 */
#include "accounting/emprunts/plan_remboursement.h"

#include "accounting/immobilisations/numero_ligne.h"
#include "data/orm/scoped_transaction.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/date_time.h"

#include <cmath>

namespace ardela::accounting {

namespace {

using foundation::Money;
using foundation::Rounding;

constexpr int kErreurPlanSansPeriode = 1;

// The ID settles the order of lines sharing a date, so the running balance comes out the same at
// each recalculation.
std::vector<data::TSQLLigneEmprunt> LignesDuPret(data::TSQLRest& Rest, std::int32_t NEmprunt)
{
    return Rest.RetrieveRows<data::TSQLLigneEmprunt>("NEmprunt=? order by DateOperation, ID",
                                                     {foundation::Value(NEmprunt)});
}

// The percentage is yearly and applies to the amount borrowed, not to what is still owed, so each
// line carries the same insurance: 100000 at 0.36 % paid monthly gives 100000 × 0.36 / 12 / 100 =
// 30 per line. Another TypeAssurance gives zero.
Money AssuranceParLigne(const data::TSQLEmprunt& Emprunt, int periodesParAn)
{
    if (Emprunt.TypeAssurance == "Fixe") {
        return Emprunt.MontantAssuranceFixe;
    }
    if (Emprunt.TypeAssurance == "Pourcentage") {
        return Emprunt.Montant.Multiply(Emprunt.PourcentageAssurance.ToDouble() / periodesParAn / 100,
                                        Rounding::HalfEvenToTenThousandth);
    }
    return Money();
}

// The rate is per period, as a fraction: 10000 at 0.01 over 12 periods gives 888.49. A zero rate
// would make the formula 0/0, hence the plain division, kept to four decimals: 1000 over 3 gives
// 333.3333.
Money Annuite(Money capital, double taux, int periodes)
{
    if (taux == 0) {
        return capital.Divide(std::int64_t{periodes}, Rounding::HalfEvenToTenThousandth);
    }
    return capital.Multiply(taux / (1 - std::pow(1 + taux, -periodes)), Rounding::HalfEvenToCent);
}

// An exception from the action leaves before Commit.
template <class Action>
void DansUneTransaction(data::TSQLRest& Rest, Action action)
{
    data::TScopedTransaction transaction(Rest);
    action();
    transaction.Commit();
}

} // namespace

int MoisParPeriode(const std::string& Periodicite)
{
    if (Periodicite == "Mois") {
        return 1;
    }
    if (Periodicite == "Trimestre") {
        return 3;
    }
    if (Periodicite == "Semestre") {
        return 6;
    }
    if (Periodicite == "Année") {
        return 12;
    }
    return 0;
}

bool PeutCalculerPlan(const data::TSQLEmprunt& Emprunt, std::size_t NombreLignes)
{
    return NombreLignes == 0 && Emprunt.TypeInteret == "Fixe";
}

std::vector<data::TSQLLigneEmprunt> CalculPlanAmortissement(const data::TSQLEmprunt& Emprunt)
{
    const int moisParPeriode = MoisParPeriode(Emprunt.Periodicite);
    // The test on 0 avoids a division by zero for an unknown periodicity. An incomplete last
    // period is dropped: 14 months by quarter gives 4 periods.
    const int periodes =
        moisParPeriode == 0 ? 0 : static_cast<int>(std::trunc(Emprunt.Duree / moisParPeriode));
    if (periodes <= 0) {
        throw EEmprunt("La durée du prêt ne couvre aucune période de remboursement : aucun plan à calculer",
                       kErreurPlanSansPeriode);
    }
    const int periodesParAn = 12 / moisParPeriode;
    // Yearly percentage to fraction per period: 3 % by quarter gives 3 / 4 / 100 = 0.0075.
    const double taux = Emprunt.Taux / periodesParAn / 100;
    const Money assurance = AssuranceParLigne(Emprunt, periodesParAn);
    const Money annuite = Annuite(Emprunt.Montant, taux, periodes);

    std::vector<data::TSQLLigneEmprunt> lignes;
    Money restant = Emprunt.Montant;
    for (int i = 1; i <= periodes; ++i) {
        data::TSQLLigneEmprunt ligne;
        ligne.NEmprunt = Emprunt.Numero;
        // Each date from the first one, so that a term on the 31st does not drift to the 28th.
        ligne.DateOperation = foundation::IncMonth(Emprunt.DateAnniversaire, (i - 1) * moisParPeriode);
        ligne.MontantInteret = restant.Multiply(taux, Rounding::HalfEvenToCent);
        // The last line repays whatever is left, which absorbs the roundings and brings
        // CapitalRestant to exactly zero. With 10000 at 1 % over 12 periods, the first line has
        // 100.00 of interest and 788.49 of capital, leaving 9211.51.
        ligne.MontantCapital = i < periodes ? annuite - ligne.MontantInteret : restant;
        ligne.MontantAssurance = assurance;
        restant -= ligne.MontantCapital;
        ligne.CapitalRestant = restant;
        lignes.push_back(std::move(ligne));
    }
    return lignes;
}

void EnregistreLignesEmprunt(data::TSQLRest& Rest, std::vector<data::TSQLLigneEmprunt>& Lignes)
{
    DansUneTransaction(Rest, [&] {
        std::int32_t provisoire = 0;
        for (auto& ligne : Lignes) {
            // Counting down gives -1, -2 and so on, so no two lines of the batch share a
            // provisional number.
            AjouteNumeroteParID(Rest, ligne, ligne.Numero, --provisoire);
        }
    });
}

data::TSQLLigneEmprunt ProposeNouvelleLigne(const data::TSQLEmprunt& Emprunt,
                                            const data::TSQLLigneEmprunt* Courante)
{
    const int moisParPeriode = MoisParPeriode(Emprunt.Periodicite);
    data::TSQLLigneEmprunt ligne;
    ligne.NEmprunt = Emprunt.Numero;
    // Without a current line just the loan number and the date are filled; the amounts are left
    // for the user to type.
    if (Courante == nullptr) {
        ligne.DateOperation =
            foundation::IncMonth(Emprunt.DateAnniversaire, static_cast<int>(Emprunt.Duree) + moisParPeriode);
        return ligne;
    }
    ligne.DateOperation = foundation::IncMonth(Courante->DateOperation, moisParPeriode);
    ligne.MontantInteret = Courante->MontantInteret;
    ligne.MontantAssurance = Courante->MontantAssurance;
    // Never proposes more capital than is owed: after a line of 500 that leaves 320, the next one
    // offers 320.
    ligne.MontantCapital = std::min(Courante->MontantCapital, Courante->CapitalRestant);
    return ligne;
}

void RecalculeCapitalRestant(data::TSQLRest& Rest, const data::TSQLEmprunt& Emprunt)
{
    DansUneTransaction(Rest, [&] {
        Money rembourse;
        for (auto& ligne : LignesDuPret(Rest, Emprunt.Numero)) {
            rembourse += ligne.MontantCapital;
            ligne.CapitalRestant = Emprunt.Montant - rembourse;
            // Writing this one column leaves the rest of the line as stored, its entry number
            // included.
            Rest.Update(ligne, {"CapitalRestant"});
        }
    });
}

std::optional<std::string> ValeurManquanteEmprunt(const data::TSQLEmprunt& Emprunt)
{
    if (Emprunt.Preteur_nom.empty()) {
        return "Saisir au moins le nom du prêteur";
    }
    if (Emprunt.DateAnniversaire.IsNoDate()) {
        return "Saisir la date anniversaire";
    }
    // Zero is tested before negative, so an amount not filled in is reported as missing.
    if (Emprunt.Montant.IsZero()) {
        return "Saisir le montant du prêt";
    }
    if (Emprunt.Montant.IsNegative() || Emprunt.MontantDiffere.IsNegative() ||
        Emprunt.MontantAssuranceFixe.IsNegative()) {
        return "Les montants du prêt ne peuvent pas être négatifs";
    }
    if (Emprunt.Taux < 0 || Emprunt.Taux_max < 0 || Emprunt.Taux_min < 0 ||
        Emprunt.PourcentageAssurance.IsNegative()) {
        return "Les taux du prêt ne peuvent pas être négatifs";
    }
    if (Emprunt.TypeInteret.empty()) {
        return "Saisir le type d'intérêt";
    }
    if (Emprunt.Duree == 0) {
        return "Saisir la durée du prêt";
    }
    if (Emprunt.Periodicite.empty()) {
        return "Saisir la périodicité du prêt";
    }
    return std::nullopt;
}

void EffaceLignesEmprunt(data::TSQLRest& Rest, std::int32_t NEmprunt)
{
    DansUneTransaction(Rest, [&] {
        for (const auto& ligne : LignesDuPret(Rest, NEmprunt)) {
            Rest.Delete(data::TSQLLigneEmprunt::StaticClass(), ligne.ID);
        }
    });
}

void EffaceEmprunt(data::TSQLRest& Rest, const data::TSQLEmprunt& Emprunt)
{
    DansUneTransaction(Rest, [&] {
        // The lines go first, found by the loan's number, so that none is left pointing at a loan
        // already deleted.
        EffaceLignesEmprunt(Rest, Emprunt.Numero);
        Rest.Delete(data::TSQLEmprunt::StaticClass(), Emprunt.ID);
    });
}

bool PeutEffacerLigne(const data::TSQLLigneEmprunt& Ligne, bool EnInsertion)
{
    return EnInsertion || Ligne.NumeroSaisie.empty();
}

} // namespace ardela::accounting
