/*
 * Turns the amount of one invoice into credit rows split over analytic codes. TypeVentilationExit
 * has to run first: for the chosen kind it sets the label, the billed period and the amounts that
 * count, reading the customer's family and, for telephony, the purchases to re-invoice. Lignes
 * builds the rows from that state without touching the invoice. Button1Click then adds them
 * through the entry engine, refreshes the counterpart and writes the period on the header. The
 * rules for dates, shares and labels are free functions that depend only on their arguments.
 */
#include "accounting/saisie/ventilation_analytique.h"

#include "data/connection/qd_connection.h"
#include "data/model/records_member_base.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/error_ardela.h"
#include "foundation/core/number_text.h"
#include "foundation/text/trim.h"
#include "session/roles/role_comptable.h"

namespace ardela::accounting {

using foundation::Money;
using foundation::TDateTime;
using foundation::Value;

namespace {

// The position is the index used everywhere else: kVentilationTelephonie and the cases of
// TypeVentilationExit rely on it, so inserting or moving a row changes which rules a kind gets.
constexpr std::array<TTypeVentilationInfo, 7> kTypes{{
    {"0 - Info-gérance", "7060000001", "1"},
    {"1 - Formations", "7060000003", "5"},
    {"2 - Développement à façon", "7011000004", "4"},
    {"3 - Hébergements Internet", "7060000002", "2"},
    {"4 - Vente logiciel existant", "7011000002", "3"},
    {"5 - Assistance et évolution ArDeLa", "7011000001", "3"},
    {"6 - Téléphonie", "7011000005", "1"},
}};

// Calls re-invoiced from the purchases of the customer's lines on this item.
constexpr const char* kArticleAppels = "6040000004";

// The quarter that starts the month M months after the first day of D's month, to its end.
TPeriodeVentilation DepuisMois(TDateTime D, int Decalage, int NbMois)
{
    // Counts in whole months: for 15 May 2024 with an offset of -3 and 3 months, the start is 1
    // February and the end 30 April. DateOf drops the time that EndOfTheMonth puts on the last
    // day.
    const TDateTime debut = foundation::IncMonth(foundation::StartOfTheMonth(D), Decalage);
    return {debut, foundation::DateOf(foundation::EndOfTheMonth(foundation::IncMonth(debut, NbMois - 1)))};
}

} // namespace

const std::array<TTypeVentilationInfo, 7>& TypesVentilation()
{
    return kTypes;
}

const TTypeVentilationInfo& TypeVentilation(int Index)
{
    // Tested before the cast, which would turn a negative index into a huge one, and so that the
    // caller gets the module's own error with the index in it.
    if (Index < 0 || Index >= static_cast<int>(kTypes.size())) {
        throw ECalculateurAnalytique("Type de ventilation inconnu : " + std::to_string(Index));
    }
    return kTypes.at(static_cast<std::size_t>(Index));
}

// The periods are anchored on the month of D, not on calendar quarters: for 15 May 2024,
// TrimestreCourant gives 1 May to 31 July and DouzeMois runs to 30 April 2025. LaDate returns D
// unchanged at both ends.
TPeriodeVentilation PeriodeVentilation(TReglePeriode Regle, TDateTime D)
{
    switch (Regle) {
    case TReglePeriode::TrimestrePrecedent:
        return DepuisMois(D, -3, 3);
    case TReglePeriode::TrimestreCourant:
        return DepuisMois(D, 0, 3);
    case TReglePeriode::SixMois:
        return DepuisMois(D, 0, 6);
    case TReglePeriode::DouzeMois:
        return DepuisMois(D, 0, 12);
    case TReglePeriode::LaDate:
        break;
    }
    return {D, D};
}

// The texts must match exactly, accent included; any other value, such as the empty text of a
// customer without a family, falls back to the invoice date alone.
TReglePeriode RegleInfogerance(const std::string& TypeFacturation)
{
    if (TypeFacturation == "Forfait d'avance") {
        return TReglePeriode::TrimestreCourant;
    }
    if (TypeFacturation == "Forfait aprés") {
        return TReglePeriode::TrimestrePrecedent;
    }
    return TReglePeriode::LaDate;
}

TRepartitionVentilation RepartitionVentilation(Money Total)
{
    // A fifth, exactly: no real number between the amount and its share.
    const Money a = Total.Divide(std::int64_t{5}, foundation::Rounding::HalfEvenToCent);
    // The last share is a subtraction, so it absorbs the rounding: 100.03 gives 20.01, 20.01 and
    // 60.01.
    return {a, a, (Total - a - a).Rounded(foundation::Rounding::HalfEvenToCent)};
}

std::int64_t NumeroClient(const std::string& ContrePartie)
{
    // At least one character must remain after the first four. The result is a number, so leading
    // zeros go: "41110042" gives 42.
    if (ContrePartie.size() < 5) {
        throw ECalculateurAnalytique("Compte client sans numéro : " + ContrePartie);
    }
    return foundation::StrToInt64(ContrePartie.substr(4));
}

std::string LibelleTelephonie(const std::string& LLibelle, TDateTime D)
{
    static constexpr std::array<const char*, 4> kTrimestres{"1er trimestre ", "2éme trimestre ",
                                                            "3éme trimestre ", "4éme trimestre "};
    // Months 1 to 12 map to indexes 0 to 3: May gives (5 - 1) / 3 = 1, the second quarter.
    const auto trimestre = static_cast<std::size_t>((foundation::MonthOf(D) - 1) / 3);
    return foundation::Trim(LLibelle) + " <b>Téléphonie " + kTrimestres.at(trimestre) +
           std::to_string(foundation::YearOf(D)) + "</b>\r %TELEPHONIE%";
}

std::string LibelleHorsForfait(const std::string& LLibelle, TDateTime D, TDateTime Aujourdhui)
{
    // The table is shifted by one quarter, so the index of today's quarter finds the one before
    // it: in May the index is 1, which reads January to March.
    static constexpr std::array<const char*, 4> kMois{
        " Hors forfait octobre/novembre/décembre ", " Hors forfait janvier/février/mars ",
        " Hors forfait avril/mai/juin ", " Hors forfait juillet/aout/septembre "};
    const auto trimestre = static_cast<std::size_t>((foundation::MonthOf(Aujourdhui) - 1) / 3);
    const int annee = foundation::YearOf(D) - (trimestre == 0 ? 1 : 0);
    return foundation::Trim(LLibelle) + kMois.at(trimestre) + std::to_string(annee);
}

// The engine and the base are held by reference and must outlive this object. Libelle stays empty
// until TypeVentilationExit fills it from fLibelle.
TCalculateurAnalytiqueTz::TCalculateurAnalytiqueTz(session::IBaseComptable& Base, TGereSaisie& GereSaisie,
                                                   const std::string& LLibelle, TDateTime DateOperation,
                                                   TID NumeroMultiligne, const std::string& NumeroFacture,
                                                   const std::string& ContrePartie,
                                                   const std::string& NumeroPiece)
    : Periode{DateOperation, DateOperation}, FBase(Base), FGereSaisie(GereSaisie),
      FDateOperation(DateOperation), FNumeroMultiligne(NumeroMultiligne), FNumeroFacture(NumeroFacture),
      FNumeroPiece(NumeroPiece), FContrePartie(ContrePartie), fLibelle(LLibelle)
{}

Value TCalculateurAnalytiqueTz::ChampFamille(const std::string& Champ) const
{
    const Value id = FBase.Connection().ValueFromSQL("SELECT ID FROM famille WHERE CompteTiers LIKE :Numero",
                                                     {Value(FContrePartie)});
    data::TSQLFamille famille;
    // No matching family and a failed read both give Null, so callers supply their own default.
    if (id.HoldsNoValue() || !FBase.RestClient().Retrieve(id.ToInt64(), famille)) {
        return Value::Null();
    }
    return famille.PersoGetValue(Champ);
}

void TCalculateurAnalytiqueTz::TypeVentilationExit(int Index)
{
    TypeVentilation = Index;
    GroupBox2Visible = false;
    GroupBox3Visible = false;
    Libelle = foundation::Trim(fLibelle) + " ";
    LibelleEnabled = true;
    // Only the telephony case computes this amount; without the reset, the figure of an earlier
    // telephony choice would remain after a change of kind.
    CalcMontantHorsForfait = Money();
    switch (Index) {
    case 0:
        GroupBox2Visible = true;
        Periode = PeriodeVentilation(
            RegleInfogerance(ChampFamille("type_facturation_infogerance").ToTextOr("")), FDateOperation);
        break;
    case 1:
    case 2:
        GroupBox2Visible = true;
        Periode = PeriodeVentilation(TReglePeriode::LaDate, FDateOperation);
        break;
    case kVentilationTelephonie: {
        Libelle = LibelleTelephonie(fLibelle, FDateOperation);
        LibelleEnabled = false;
        GroupBox3Visible = true;
        const Value mensuel = ChampFamille("fp_montantforfaittelephonie");
        // The family holds a monthly amount and the invoice covers three months: 30.00 gives
        // 90.00. A missing amount counts as zero.
        CalcMontantForfait = (mensuel.HoldsNoValue() ? Money() : mensuel.ToMoney()) * 3;
        PeriodeAppels = PeriodeVentilation(TReglePeriode::TrimestrePrecedent, FDateOperation);
        // Sums the customer's purchases on the calls item over the three months before the invoice
        // month. The customer is matched by the number from NumeroClient, the same text that
        // Lignes puts in CodeAna1.
        CalcMontantHorsForfait = FBase.Connection().SUM(
            "montant", "saisie",
            "(CodeArticle=:article) AND (CodeAnalytique1 LIKE :Numero) AND (DateOperation>=:d1) AND "
            "(DateOperation<=:d2)",
            {Value(std::string(kArticleAppels)), Value(std::to_string(NumeroClient(FContrePartie))),
             Value(PeriodeAppels.Debut), Value(PeriodeAppels.Fin)});
        Periode = PeriodeVentilation(TReglePeriode::TrimestreCourant, FDateOperation);
        break;
    }
    default:
        GroupBox2Visible = true;
        Periode = PeriodeVentilation(TReglePeriode::DouzeMois, FDateOperation);
        break;
    }
    // Lignes adds both amounts together, so the one whose box is hidden is zeroed here; otherwise
    // a global amount typed for another kind would be billed on top of the telephony package.
    if (!GroupBox2Visible) {
        CalcGlobal = Money();
    }
    if (!GroupBox3Visible) {
        CalcMontantForfait = Money();
    }
}

std::vector<TLigneMultiligne> TCalculateurAnalytiqueTz::Lignes(TDateTime Aujourdhui) const
{
    // The qualified name is needed because the member TypeVentilation hides the function. An index
    // outside the table raises here, before a row is built.
    const TTypeVentilationInfo& type = accounting::TypeVentilation(TypeVentilation);
    const bool telephonie = TypeVentilation == kVentilationTelephonie;
    const std::string chart1 = telephonie ? std::to_string(NumeroClient(FContrePartie)) : "9999";
    const TRepartitionVentilation parts = RepartitionVentilation(CalcGlobal + CalcMontantForfait);
    // The rows differ only in amount, label and third code; the account, date and counterpart are
    // common to the whole invoice.
    auto ligne = [&](Money montant, const std::string& libelle, const char* code3) {
        TLigneMultiligne l;
        l.TypeOp = foundation::TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT;
        l.DateOp = FDateOperation;
        l.Montant = montant;
        l.Libelle = libelle;
        l.Compte = type.Compte;
        l.Tresorerie = FContrePartie;
        l.NumeroPiece = FNumeroPiece;
        l.CodeAna1 = chart1;
        l.CodeAna2 = "3";
        l.CodeAna3 = code3;
        l.NumeroMultiligne = FNumeroMultiligne;
        return l;
    };
    std::vector<TLigneMultiligne> lignes{ligne(parts.A, Libelle, "6"), ligne(parts.B, Libelle, "8"),
                                         ligne(parts.C, Libelle, type.Code3)};
    // The calls are a row of their own, outside the shares: a package of 90.00 with 12.40 of calls
    // gives 18.00, 18.00, 54.00 and 12.40. The label starts again from fLibelle because Libelle
    // already carries the telephony text.
    if (telephonie && !CalcMontantHorsForfait.IsZero()) {
        lignes.push_back(ligne(CalcMontantHorsForfait,
                               LibelleHorsForfait(fLibelle, FDateOperation, Aujourdhui), type.Code3));
    }
    return lignes;
}

void TCalculateurAnalytiqueTz::Button1Click(TDateTime Aujourdhui)
{
    // Lignes returns the complete list before the first row is added, so an unknown kind or an
    // account without a number raises with the invoice untouched.
    for (const TLigneMultiligne& ligne : Lignes(Aujourdhui)) {
        // a row the entry checks refused is already told: the invoice keeps its total and period
        if (FGereSaisie.AjouteSaisieMultiligne(ligne) <= 0) {
            throw foundation::EAbort();
        }
    }
    // Runs after the loop, once all the rows are in the entry.
    FGereSaisie.MetAjourMontantContreEcriture();
    FBase.Connection().ExecSQL(
        "UPDATE multiligne SET DebutPeriode=:DebutPeriode, FinPeriode=:FinPeriode Where Numero like :Numero",
        {Value(Periode.Debut), Value(Periode.Fin), Value(std::to_string(FNumeroMultiligne))});
}

} // namespace ardela::accounting
