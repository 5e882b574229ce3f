/*
 * Maps the accounting records to their database columns and holds the rules that go with them:
 * fiscal years, charts of accounts, entries, multi-line entries and per-user folder links. Each
 * definition block ties column names to members, and the same names return as text in queries,
 * partial updates and indexes, so both sides must change together. A fiscal year's ID is the key
 * the other records carry in Exercice. Copies for a new year, a user or a history start from an
 * existing row and reset or leave out what belongs to the old one. RegisterAccountingRecords then
 * declares the filters and indexes these rules rely on.
 */
#include "data/model/records_accounting.h"

#include "data/model/records_member_base.h"
#include "data/orm/scoped_transaction.h"
#include "data/orm/sql_rest.h"
#include "data/orm/sql_table_indexes.h"
#include "data/orm/syn_filtre_validation.h"
#include "foundation/core/date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/core/number_text.h"
#include "foundation/format/format.h"
#include "foundation/messages/checked_cast.h"
#include "foundation/text/text_case.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace ardela::data {

// Works from the tag given in each definition block, not from column names: a column that holds an
// account number is listed only if it was added with kTagNumeroCompte. Inherited columns come
// before the class's own, and a table without tagged columns gives an empty list.
std::vector<std::string> ColonnesNumeroCompte(const ClassDescriptor& table)
{
    std::vector<std::string> colonnes;
    for (const PropertyDescriptor* property : table.Properties(ClassDescriptor::Order::RootFirst)) {
        if (property->HasTag(kTagNumeroCompte)) {
            colonnes.push_back(property->Name());
        }
    }
    return colonnes;
}

// Intitule and Cloturee are also written as text elsewhere, in the partial update of
// MetAJourIntitule and in the SQL of UpdateVisibilite, so renaming them here alone would break
// those statements.
ARDELA_DEFINE_PERSISTENT(TSQLExercices)
{
    using C = TSQLExercices;
    c.Add("Intitule", &C::Intitule);
    c.Add("DebutExercice", &C::DebutExercice).AsDate();
    c.Add("FinExercice", &C::FinExercice).AsDate();
    c.Add("DateFinPeriodeCloture", &C::DateFinPeriodeCloture).AsDate();
    c.Add("Cloturee", &C::Cloturee);
    c.Add("AchatRacine", &C::AchatRacine);
    c.Add("AchatPrefixe", &C::AchatPrefixe);
    c.Add("FactureRacine", &C::FactureRacine);
    c.Add("FacturePrefixe", &C::FacturePrefixe);
    c.Add("DevisRacine", &C::DevisRacine);
    c.Add("DevisPrefixe", &C::DevisPrefixe);
    c.Add("ClientRacine", &C::ClientRacine);
    c.Add("ImmobilisationPrefixe", &C::ImmobilisationPrefixe);
    c.Add("DDRPrefixe", &C::DDRPrefixe);
    c.Add("version", &C::version);
}

// Prepares a new open year. A year from 1 September 2023 to 31 August 2024 gets ID 2024 and the
// title "Exercice 2023-2024". DateFinPeriodeCloture is not touched, so a reused object keeps its
// old value.
void TSQLExercices::InitDefaut(TDateTime DebutExo, TDateTime FinExo)
{
    Cloturee = false;
    // The calendar year of the end date is the primary key. FindLastExercice depends on this when
    // it takes the highest ID as the latest year, and so does the lookup by year in
    // MetAJourIntitule.
    ID = foundation::YearOf(FinExo);
    DebutExercice = DebutExo;
    FinExercice = FinExo;
    AchatPrefixe = "P";
    FacturePrefixe = "F";
    DevisPrefixe = "D";
    ImmobilisationPrefixe = "Immo";
    DDRPrefixe = "DDR";
    // A lone backslash stands for "no folder chosen": it is below the minimum length of
    // DossierSousRacine, which answers with an empty path.
    FactureRacine = "\\";
    DevisRacine = "\\";
    ClientRacine = "\\";
    AchatRacine.clear();
    // Comes after the dates are set, because the title is built from them.
    MetAJourIntitule();
}

// Builds the title from the years of the two dates: "Exercice 2024" when both fall in 2024,
// "Exercice 2023-2024" when they differ. It changes the object only; the overload below also
// saves.
void TSQLExercices::MetAJourIntitule()
{
    const int debut = foundation::YearOf(DebutExercice);
    const int fin = foundation::YearOf(FinExercice);
    Intitule = "Exercice " + foundation::IntToStr(debut);
    if (debut != fin) {
        Intitule += "-" + foundation::IntToStr(fin);
    }
}

// Recomputes the title of a stored year, with An used directly as the record ID. An unknown year
// is ignored without any signal to the caller.
void TSQLExercices::MetAJourIntitule(TSQLRest& Rest, int An)
{
    TSQLExercices exercice;
    if (!Rest.Retrieve(An, exercice)) {
        return;
    }
    exercice.MetAJourIntitule();
    // Only Intitule is named, so the other columns of the row are not rewritten with the values
    // loaded above.
    Rest.Update(exercice, {"Intitule"});
}

// Counts the months still open by dividing a span of days by the mean month and cutting off the
// fraction. For 2023 with nothing closed, 31 December 2022 to 1 January 2024 is 366 days, or
// 12.02, hence 12. Closed up to 30 June 2023, 185 days remain, or 6.08, hence 6. A closed year has
// none.
int TSQLExercices::NbMoisOuvert() const
{
    if (Cloturee) {
        return 0;
    }
    // A month counts 30.4375 days, the mean month of four years.
    constexpr double kJoursParMois = 30.4375;
    // The span runs from the last closed day to the day after the end, one day more than the open
    // period itself. Without that day a 365-day year would give 11.99 and be cut to 11.
    const TDateTime apresFin = foundation::IncDay(FinExercice);
    const TDateTime borne =
        DateFinPeriodeCloture.IsNoDate() ? foundation::IncDay(DebutExercice, -1) : DateFinPeriodeCloture;
    return static_cast<int>(std::trunc(std::abs(apresFin - borne) / kJoursParMois));
}

// Gives the last day on which the books are closed: the year's end once it is closed, otherwise
// the end of the last closed period. With no closed period it is the day before the start, so a
// year starting on 1 January 2024 gives 31 December 2023 and a caller can treat every later day as
// open.
TDateTime TSQLExercices::FinPeriodeCloturee() const
{
    if (Cloturee) {
        return FinExercice;
    }
    return DateFinPeriodeCloture.IsNoDate() ? DebutExercice - 1 : DateFinPeriodeCloture;
}

// Loads the whole record just to learn whether it is there; the loaded values are dropped.
bool TSQLExercices::Exists(TSQLRest& aClient, TID ID)
{
    TSQLExercices exercice;
    return aClient.Retrieve(ID, exercice);
}

// Relies on IDs being end years, so the highest one is the latest. On an empty table max(ID)
// yields NULL, which becomes 0, as does a query without a result.
TID TSQLExercices::FindLastExercice(TSQLRest& aClient)
{
    const auto value = aClient.OneFieldValue("SELECT max(ID) FROM " + SQLTableNameOf(StaticClass()));
    return value && !value->IsNull() ? value->ToInt64() : 0;
}

// Gives its descendants their link to a fiscal year. The index on this column is declared once for
// this class in RegisterAccountingRecords.
ARDELA_DEFINE_PERSISTENT(TSQLRecordExercice)
{
    c.Add("Exercice", &TSQLRecordExercice::Exercice);
}

// Copies a row into another year by passing it through JSON, so the columns need not be listed
// here. Overrides call this first and then clear what must not follow into the new year.
void TSQLRecordExercice::InitializeExercice(TSQLArDeLaRecord& OldRecord, TID ExerciceID)
{
    FromJson(OldRecord.ToJson());
    // Must come after FromJson, which would otherwise bring back the old ID and year. With ID 0
    // the copy is a new record and no longer stands for the old row.
    ID = 0;
    Exercice.value = ExerciceID;
}

// TotalCredit and TotalDebit are the source figures; CalculSolde derives the three Solde columns
// from them, with Credit choosing the sign of SoldeCourant.
ARDELA_DEFINE_PERSISTENT(TSQLPlanComptable)
{
    using C = TSQLPlanComptable;
    c.Add("SoldeCourant", &C::SoldeCourant);
    c.Add("TotalCredit", &C::TotalCredit);
    c.Add("TotalDebit", &C::TotalDebit);
    c.Add("SoldeCredit", &C::SoldeCredit);
    c.Add("SoldeDebit", &C::SoldeDebit);
    c.Add("Credit", &C::Credit);
    c.Add("Budget", &C::Budget);
    c.Add("BudgetDontMutualisation", &C::BudgetDontMutualisation);
    c.Add("Version", &C::Version);
}

// Carries the account into a new year with its budgets and its Credit side, but with all totals
// and balances at zero. The base call has to come first, since its JSON copy would refill the
// amounts cleared here.
void TSQLPlanComptable::InitializeExercice(TSQLArDeLaRecord& OldRecord, TID ExerciceID)
{
    TSQLRecordExercice::InitializeExercice(OldRecord, ExerciceID);
    SoldeCourant = TotalCredit = TotalDebit = SoldeCredit = SoldeDebit = Money{};
    Version = {};
}

// Splits the difference of the totals into a credit or a debit balance, so at most one of the two
// is not zero. Credit 100 and debit 30 give SoldeCredit 70 and SoldeDebit 0; SoldeCourant is 70
// for a credit account and -70 for a debit one. Rounding is half-even to the cent, so a difference
// of 70.125 becomes 70.12.
void TSQLPlanComptable::CalculSolde()
{
    using foundation::Rounding;
    const Money ecart = TotalCredit - TotalDebit;
    const Money zero{};
    const Money soldeCredit = ecart > zero ? ecart.Rounded(Rounding::HalfEvenToCent) : zero;
    // Equal totals also take the second branch, where the difference is zero, so both balances end
    // at zero.
    const Money soldeDebit =
        ecart > zero ? zero : (TotalDebit - TotalCredit).Rounded(Rounding::HalfEvenToCent);
    const Money soldeCourant = (Credit ? ecart : TotalDebit - TotalCredit).Rounded(Rounding::HalfEvenToCent);
    SoldeCredit = soldeCredit;
    SoldeDebit = soldeDebit;
    SoldeCourant = soldeCourant;
}

// Sets both totals and derives the balances at once, so the five amounts stay consistent. Credit
// comes first here, while TSQLPlanComptableOfficielHistorique::MetAjour takes debit first; both
// are Money, so the compiler will not notice a swap.
void TSQLPlanComptable::InitChampComptable(Money aCredit, Money aDebit)
{
    TotalCredit = aCredit;
    TotalDebit = aDebit;
    CalculSolde();
}

// Numero and ComptePere are both tagged as account numbers, so code driven by ColonnesNumeroCompte
// handles an account and the reference to its parent together.
ARDELA_DEFINE_PERSISTENT(TSQLPlanComptableCustom)
{
    using C = TSQLPlanComptableCustom;
    c.Add("Numero", &C::Numero).Size(30).Tag(std::string(kTagNumeroCompte));
    c.Add("ComptePere", &C::ComptePere).Size(30).Tag(std::string(kTagNumeroCompte));
    c.Add("CompteTerminal", &C::CompteTerminal);
    c.Add("Niveau", &C::Niveau);
    c.Add("Ordre", &C::Ordre);
    c.Add("Intitule", &C::Intitule).Size(150);
    c.Add("Visible", &C::Visible);
}

ARDELA_DEFINE_PERSISTENT(TSQLPlanComptableInterne)
{
    c.Add("Comptable", &TSQLPlanComptableInterne::Comptable);
}

// A user's copy of an internal account. Utilisateur and Secteur complete the unique key (Numero,
// Exercice, Secteur, Utilisateur) registered for this table.
ARDELA_DEFINE_PERSISTENT(TSQLPlanComptableInterneUser)
{
    c.Add("Utilisateur", &TSQLPlanComptableInterneUser::Utilisateur);
    c.Add("Secteur", &TSQLPlanComptableInterneUser::Secteur);
}

// Refreshes the descriptive fields of a user's copy from the shared account. The key columns
// Numero, Exercice, Secteur and Utilisateur are left alone, as are the totals and balances, so the
// caller must already hold the matching row.
void TSQLPlanComptableInterneUser::UpdateFromOfficiel(const TSQLPlanComptableInterne& From)
{
    ComptePere = From.ComptePere;
    CompteTerminal = From.CompteTerminal;
    Credit = From.Credit;
    Intitule = From.Intitule;
    Budget = From.Budget;
    Visible = From.Visible;
}

// Cerfa, Immo, Emprunt, Salaire, Paiement and Engagement are flags that UpdateVisibilite names as
// text in its SQL to decide which accounts a feature shows.
ARDELA_DEFINE_PERSISTENT(TSQLPlanComptableOfficiel)
{
    using C = TSQLPlanComptableOfficiel;
    c.Add("CompteLie", &C::CompteLie).Size(30).Tag(std::string(kTagNumeroCompte));
    c.Add("Defaut", &C::Defaut);
    c.Add("Emprunt", &C::Emprunt);
    c.Add("Engagement", &C::Engagement);
    c.Add("Immo", &C::Immo);
    c.Add("InfoInterne", &C::InfoInterne);
    c.Add("IntitulePerso", &C::IntitulePerso).Size(150);
    c.Add("Journal", &C::Journal).Size(5);
    c.Add("LibelleAuto", &C::LibelleAuto).Size(100);
    c.Add("Mutualisation", &C::Mutualisation);
    c.Add("Nominatif", &C::Nominatif);
    c.Add("Cerfa", &C::Cerfa);
    c.Add("CerfaRegulier", &C::CerfaRegulier);
    c.Add("Paiement", &C::Paiement);
    c.Add("Salaire", &C::Salaire);
    c.Add("Secteur", &C::Secteur);
    c.Add("IdSoldeCreditPlus", &C::IdSoldeCreditPlus).Size(30);
    c.Add("IdSoldeCreditMoins", &C::IdSoldeCreditMoins).Size(30);
    c.Add("IdSoldeDebitPlus", &C::IdSoldeDebitPlus).Size(30);
    c.Add("IdSoldeDebitMoins", &C::IdSoldeDebitMoins).Size(30);
}

// Rebuilds Visible for the official accounts of all open years: everything is hidden first, then
// each active feature shows its own accounts. With only UtiliseImmo set, accounts flagged Immo or
// Engagement end up visible and the others hidden. Accounts of closed years keep their state.
void TSQLPlanComptableOfficiel::UpdateVisibilite(TSQLRest& Rest, bool UtiliseCerfa, bool UtiliseImmo,
                                                 bool UtiliseEmprunt, bool UtiliseSalaire,
                                                 bool ComptaPaiement)
{
    // The statements name only constant columns and flags: nothing typed reaches them.
    const std::string debut = "UPDATE " + SQLTableNameOf(StaticClass()) +
                              " SET Visible=1 WHERE Exercice IN (SELECT ID FROM " +
                              SQLTableNameOf(TSQLExercices::StaticClass()) + " WHERE ifnull(Cloturee,0)=0)";
    // Hiding and showing belong together: between the statements accounts that should be visible
    // are hidden, so the commit waits until the last one has run.
    TScopedTransaction transaction(Rest);
    // Has to run before the loop, which only ever sets Visible to 1. A NULL Cloturee counts as
    // open, here and in the statements of the loop.
    Rest.Execute("UPDATE " + SQLTableNameOf(StaticClass()) +
                 " SET Visible=0 WHERE Exercice IN (SELECT ID FROM " +
                 SQLTableNameOf(TSQLExercices::StaticClass()) + " WHERE ifnull(Cloturee,0)=0)");
    // The last two entries exclude each other: ComptaPaiement selects Paiement when true and
    // Engagement when false, so one of the two always runs even if every other feature is off.
    const std::pair<bool, const char*> modules[] = {
        {UtiliseCerfa, "Cerfa"},     {UtiliseImmo, "Immo"},        {UtiliseEmprunt, "Emprunt"},
        {UtiliseSalaire, "Salaire"}, {ComptaPaiement, "Paiement"}, {!ComptaPaiement, "Engagement"}};
    for (const auto& [utilise, colonne] : modules) {
        if (utilise) {
            // The flags add up: an account carrying several of them is visible as soon as one of
            // its features is in use.
            Rest.Execute(debut + " AND " + colonne + "=1");
        }
    }
    transaction.Commit();
}

ARDELA_DEFINE_PERSISTENT(TSQLPlanComptableOfficielUser)
{
    c.Add("Utilisateur", &TSQLPlanComptableOfficielUser::Utilisateur);
}

// Refreshes a user's copy from the shared official account. Numero, Exercice, Secteur and
// Utilisateur identify the copy and are not changed, nor are its totals and balances.
void TSQLPlanComptableOfficielUser::UpdateFromOfficiel(const TSQLPlanComptableOfficiel& From)
{
    ComptePere = From.ComptePere;
    CompteTerminal = From.CompteTerminal;
    CompteLie = From.CompteLie;
    Credit = From.Credit;
    Defaut = From.Defaut;
    Emprunt = From.Emprunt;
    Engagement = From.Engagement;
    Immo = From.Immo;
    // A personal title replaces the official one in the copy: "Banque" with the personal title
    // "Compte courant" is shown as "Compte courant". An empty personal title falls back to the
    // official text.
    Intitule = From.IntitulePerso.empty() ? From.Intitule : From.IntitulePerso;
    InfoInterne = From.InfoInterne;
    IntitulePerso = From.IntitulePerso;
    Journal = From.Journal;
    LibelleAuto = From.LibelleAuto;
    Mutualisation = From.Mutualisation;
    Nominatif = From.Nominatif;
    Cerfa = From.Cerfa;
    Paiement = From.Paiement;
    Salaire = From.Salaire;
    IdSoldeCreditPlus = From.IdSoldeCreditPlus;
    IdSoldeCreditMoins = From.IdSoldeCreditMoins;
    IdSoldeDebitPlus = From.IdSoldeDebitPlus;
    IdSoldeDebitMoins = From.IdSoldeDebitMoins;
    Budget = From.Budget;
    Visible = From.Visible;
}

// Numero, Secteur and the inherited Exercice form the unique key of a history row, as registered
// in RegisterAccountingRecords.
ARDELA_DEFINE_PERSISTENT(TSQLPlanComptableHistorique)
{
    using C = TSQLPlanComptableHistorique;
    c.Add("Numero", &C::Numero).Size(30).Tag(std::string(kTagNumeroCompte));
    c.Add("Secteur", &C::Secteur);
    c.Add("CompteTerminal", &C::CompteTerminal);
}

// Takes over the account's year, amounts and settings as they stand, without recomputing the
// balances. Secteur is not set, because the source type defines none; the caller must fill it, as
// it is part of the unique key.
void TSQLPlanComptableHistorique::InitializeHistoriqueFromPlan(const TSQLPlanComptableCustom& rec)
{
    Numero = rec.Numero;
    SoldeCourant = rec.SoldeCourant;
    TotalCredit = rec.TotalCredit;
    TotalDebit = rec.TotalDebit;
    SoldeCredit = rec.SoldeCredit;
    SoldeDebit = rec.SoldeDebit;
    Credit = rec.Credit;
    Budget = rec.Budget;
    Exercice = rec.Exercice;
    CompteTerminal = rec.CompteTerminal;
}

ARDELA_DEFINE_PERSISTENT(TSQLPlanComptableInterneHistorique) {}

// Writes new amounts into an existing history row and returns false, without creating one, when
// the account has none for that year and sector. The balances are stored as passed in, so the
// caller must supply figures that agree with each other. The order is debit before credit.
bool TSQLPlanComptableOfficielHistorique::MetAjour(TSQLRest& Server, TID Exercice, TID Secteur,
                                                   const std::string& Numero, Money TotalDebit,
                                                   Money TotalCredit, Money SoldeDebit, Money SoldeCredit,
                                                   Money SoldeCourant)
{
    TSQLPlanComptableOfficielHistorique historique;
    if (!Server.Retrieve("(Exercice=?)AND(Secteur=?)AND(Numero=?)",
                         {foundation::Value(Exercice), foundation::Value(Secteur), foundation::Value(Numero)},
                         historique)) {
        return false;
    }
    historique.TotalDebit = TotalDebit;
    historique.TotalCredit = TotalCredit;
    historique.SoldeDebit = SoldeDebit;
    historique.SoldeCredit = SoldeCredit;
    historique.SoldeCourant = SoldeCourant;
    // Names only the five amounts, so the rest of the row is not written back.
    Server.Update(historique, {"TotalDebit", "TotalCredit", "SoldeDebit", "SoldeCredit", "SoldeCourant"});
    return true;
}
ARDELA_DEFINE_PERSISTENT(TSQLPlanComptableOfficielHistorique) {}

// Numero is not tagged as an account number here, so ColonnesNumeroCompte leaves the analytical
// codes out.
ARDELA_DEFINE_PERSISTENT(TSQLPlanAnalytiqueBase)
{
    using C = TSQLPlanAnalytiqueBase;
    c.Add("Numero", &C::Numero).Size(17);
    c.Add("Intitule", &C::Intitule).Size(100);
    c.Add("BudgetCredit", &C::BudgetCredit);
    c.Add("BudgetDebit", &C::BudgetDebit);
    c.Add("SoldeCourant", &C::SoldeCourant);
    c.Add("TotalCredit", &C::TotalCredit);
    c.Add("TotalDebit", &C::TotalDebit);
    c.Add("Visible", &C::Visible);
    c.Add("Version", &C::Version);
}

// Carries an analytical account into a new year with its budgets kept and its totals cleared.
// Unlike the general chart it also makes the account visible again, even if it was hidden in the
// old year.
void TSQLPlanAnalytiqueBase::InitializeExercice(TSQLArDeLaRecord& OldRecord, TID ExerciceID)
{
    TSQLRecordExercice::InitializeExercice(OldRecord, ExerciceID);
    SoldeCourant = TotalCredit = TotalDebit = Money{};
    Visible = true;
    Version = {};
}

namespace {

// Compares descriptor addresses, so only these three exact classes match; a class derived from one
// of them would not.
bool EstHistoriqueAnalytique(const ClassDescriptor& classe)
{
    return &classe == &TSQLPlanAnalytique1Historique::StaticClass() ||
           &classe == &TSQLPlanAnalytique2Historique::StaticClass() ||
           &classe == &TSQLPlanAnalytique3Historique::StaticClass();
}

} // namespace

// Fills a history row from a chart account. On an object of any other class it returns false and
// changes nothing, so callers must check the result. Secteur is not filled and remains the
// caller's task.
bool TSQLPlanAnalytiqueBase::InitializeHistoriqueFromPlan(const TSQLPlanAnalytiqueBase& aRec)
{
    if (!EstHistoriqueAnalytique(ClassType())) {
        return false;
    }
    // The qualified name runs the base copy whatever the actual class is; TSQLPlanAnalytique3 adds
    // its extra column in its own version of this method.
    TSQLPlanAnalytiqueBase::CopyFrom(aRec);
    // Set separately because CopyFrom leaves the year out.
    Exercice = aRec.Exercice;
    return true;
}

// Copies the content of an account but not its identity: ID, Exercice and Version stay those of
// the target, so a copy within another year does not move the row.
void TSQLPlanAnalytiqueBase::CopyFrom(const TSQLPlanAnalytiqueBase& aRec)
{
    Numero = aRec.Numero;
    Intitule = aRec.Intitule;
    BudgetCredit = aRec.BudgetCredit;
    BudgetDebit = aRec.BudgetDebit;
    SoldeCourant = aRec.SoldeCourant;
    TotalCredit = aRec.TotalCredit;
    TotalDebit = aRec.TotalDebit;
    Visible = aRec.Visible;
}

// Makes sure the account exists for the given year and adds it if not. An existing account is left
// as it is, even when its title differs from Intitule. TableClass must describe a class derived
// from TSQLPlanAnalytiqueBase, which the checked cast enforces.
void TSQLPlanAnalytiqueBase::VerifieCompteExiste(const ClassDescriptor& TableClass, TSQLRest& Rest,
                                                 TID Exercice, const std::string& Intitule,
                                                 const std::string& Numero)
{
    auto compte = foundation::CheckedOwnerCast<TSQLPlanAnalytiqueBase>(TableClass.Create());
    if (Rest.Retrieve("(Numero=?)and(Exercice=?)", {foundation::Value(Numero), foundation::Value(Exercice)},
                      *compte)) {
        return;
    }
    // Starts again from a fresh object, so that nothing from the failed lookup can end up in the
    // new row. Only three fields are set; the others keep their defaults.
    compte = foundation::CheckedOwnerCast<TSQLPlanAnalytiqueBase>(TableClass.Create());
    compte->Numero = Numero;
    compte->Intitule = Intitule;
    compte->Exercice.value = Exercice;
    Rest.Add(*compte);
}

ARDELA_DEFINE_PERSISTENT(TSQLPlanAnalytique1) {}
ARDELA_DEFINE_PERSISTENT(TSQLPlanAnalytique2) {}

// This chart alone has TypeActivite, which is why it needs its own versions of the two copying
// methods.
ARDELA_DEFINE_PERSISTENT(TSQLPlanAnalytique3)
{
    c.Add("TypeActivite", &TSQLPlanAnalytique3::TypeActivite);
}

// Adds TypeActivite to the base behaviour. The target must be a history class, or the result is
// false; the source must be a TSQLPlanAnalytique3 or derived from it, or an error is raised.
// CopyFrom is more lenient and just skips the column for an unsuitable source.
bool TSQLPlanAnalytique3::InitializeHistoriqueFromPlan(const TSQLPlanAnalytiqueBase& aRec)
{
    if (!EstHistoriqueAnalytique(ClassType())) {
        return false;
    }
    // Checked first, so that a wrong source leaves the row as it was.
    const auto* source = dynamic_cast<const TSQLPlanAnalytique3*>(&aRec);
    if (source == nullptr) {
        // This call must not return, since source is dereferenced further down.
        foundation::RaiseNotOfClass(typeid(TSQLPlanAnalytique3));
    }
    TSQLPlanAnalytiqueBase::InitializeHistoriqueFromPlan(aRec);
    TypeActivite = source->TypeActivite;
    return true;
}

// Copies TypeActivite only from the shared chart or its user copy. With a source of any other
// class, a history row included, the target keeps the value it had.
void TSQLPlanAnalytique3::CopyFrom(const TSQLPlanAnalytiqueBase& aRec)
{
    TSQLPlanAnalytiqueBase::CopyFrom(aRec);
    const ClassDescriptor& classe = aRec.ClassType();
    // The exact class test is what makes the static_cast below valid, as the parameter only
    // promises the base type.
    if (&classe == &StaticClass() || &classe == &TSQLPlanAnalytique3User::StaticClass()) {
        TypeActivite = static_cast<const TSQLPlanAnalytique3&>(aRec).TypeActivite;
    }
}

// Defines the two columns that turn a shared analytical chart into a per-user one. They also
// belong to the unique index that RegisterAccountingRecords puts on these tables.
#define ARDELA_DEFINE_USER_CHART(Self)                                                                       \
    ARDELA_DEFINE_PERSISTENT(Self)                                                                           \
    {                                                                                                        \
        c.Add("Utilisateur", &Self::Utilisateur);                                                            \
        c.Add("Secteur", &Self::Secteur);                                                                    \
    }

// History tables are kept per sector but not per user, so only Secteur is added.
#define ARDELA_DEFINE_CHART_HISTORY(Self)                                                                    \
    ARDELA_DEFINE_PERSISTENT(Self)                                                                           \
    {                                                                                                        \
        c.Add("Secteur", &Self::Secteur);                                                                    \
    }

// A new user chart must also join the list of unique indexes in RegisterAccountingRecords, and a
// new history class must be added to EstHistoriqueAnalytique, or InitializeHistoriqueFromPlan will
// refuse it.
ARDELA_DEFINE_USER_CHART(TSQLPlanAnalytique1User)
ARDELA_DEFINE_USER_CHART(TSQLPlanAnalytique2User)
ARDELA_DEFINE_USER_CHART(TSQLPlanAnalytique3User)
ARDELA_DEFINE_CHART_HISTORY(TSQLPlanAnalytique1Historique)
ARDELA_DEFINE_CHART_HISTORY(TSQLPlanAnalytique2Historique)
ARDELA_DEFINE_CHART_HISTORY(TSQLPlanAnalytique3Historique)

ARDELA_DEFINE_PERSISTENT(TSQLListemotsclefs)
{
    using C = TSQLListemotsclefs;
    c.Add("Mot1", &C::Mot1).Size(200);
    c.Add("Mot2", &C::Mot2).Size(200);
    c.Add("Mottri1", &C::Mottri1).Size(200);
    c.Add("NumeroPlanOfficiel", &C::NumeroPlanOfficiel).Size(31).Tag(std::string(kTagNumeroCompte));
    c.Add("Perso", &C::Perso);
    c.Add("version", &C::version);
}

// Pairs accounts one to one: each of the two numbers has its own unique index.
ARDELA_DEFINE_PERSISTENT(TSQLLienPlan)
{
    using C = TSQLLienPlan;
    c.Add("NumeroPlanOff", &C::NumeroPlanOff).Size(17).Tag(std::string(kTagNumeroCompte));
    c.Add("NumeroPlanPer", &C::NumeroPlanPer).Size(17).Tag(std::string(kTagNumeroCompte));
    c.Add("version", &C::version);
}

// CodeArticle, ModePaiement and Tiers are tagged as account numbers; CompteInterne and the three
// analytical codes are not, so ColonnesNumeroCompte does not return them.
ARDELA_DEFINE_PERSISTENT(TSQLSaisieBase)
{
    using C = TSQLSaisieBase;
    c.Add("Adherent", &C::Adherent);
    c.Add("Averifier", &C::Averifier);
    c.Add("CodeAnalytique1", &C::CodeAnalytique1).Size(17);
    c.Add("CodeAnalytique2", &C::CodeAnalytique2).Size(17);
    c.Add("CodeAnalytique3", &C::CodeAnalytique3).Size(17);
    c.Add("CodeArticle", &C::CodeArticle).Size(17).Tag(std::string(kTagNumeroCompte));
    c.Add("CompteInterne", &C::CompteInterne).Size(17);
    c.Add("DateCloture", &C::DateCloture);
    c.Add("DateCreation", &C::DateCreation);
    c.Add("DateMutualisation", &C::DateMutualisation);
    c.Add("DateOperation", &C::DateOperation);
    c.Add("DatePiece", &C::DatePiece);
    c.Add("DatePointage", &C::DatePointage);
    c.Add("DateReglement", &C::DateReglement);
    c.Add("DateValeur", &C::DateValeur);
    c.Add("Devise", &C::Devise).Size(30);
    c.Add("Exercice", &C::Exercice);
    c.Add("Exporter", &C::Exporter);
    c.Add("FormeDon", &C::FormeDon);
    c.Add("InfoCompte", &C::InfoCompte).Size(255);
    c.Add("Libelle", &C::Libelle).Size(250);
    c.Add("Libre", &C::Libre).Size(100);
    c.Add("ModePaiement", &C::ModePaiement).Size(17).Tag(std::string(kTagNumeroCompte));
    c.Add("ModeReglement", &C::ModeReglement).Size(30);
    c.Add("Montant", &C::Montant);
    c.Add("MontantDevise", &C::MontantDevise);
    c.Add("Mutualisation", &C::Mutualisation);
    c.Add("NatureDon", &C::NatureDon);
    c.Add("NumCerfa", &C::NumCerfa);
    c.Add("NumeroPiece", &C::NumeroPiece).Size(10);
    c.Add("Origine", &C::Origine);
    c.Add("Pointer", &C::Pointer);
    c.Add("Proprietaire", &C::Proprietaire);
    c.Add("Releve", &C::Releve).Size(100);
    c.Add("Secteur", &C::Secteur);
    c.Add("Status", &C::Status);
    c.Add("Tiers", &C::Tiers).Size(18).Tag(std::string(kTagNumeroCompte));
    c.Add("Ventilation", &C::Ventilation);
    c.Add("version", &C::version);
}

ARDELA_DEFINE_PERSISTENT(TSQLSaisie)
{
    c.Add("Numero", &TSQLSaisie::Numero);
    c.Add("Etat", &TSQLSaisie::Etat);
    c.Add("StatusErreur", &TSQLSaisie::StatusErreur);
}

// Resets every field of the base part, then sets the defaults of a new entry. Fields added by a
// derived class are out of its reach, so TSQLSaisie sets its own afterwards.
void TSQLSaisieBase::Initialise(TID SecteurID, TID ExerciceID)
{
    // Assigns a default-built base object over this part only. It has to be the first step, since
    // it would wipe any value set before it.
    static_cast<TSQLSaisieBase&>(*this) = TSQLSaisieBase();
    CodeAnalytique1 = CodeAnalytique2 = CodeAnalytique3 = "9999";
    // Keeps the day and drops the time.
    DateCreation = foundation::DateOf(foundation::Now());
    Secteur.value = SecteurID;
    Exercice.value = ExerciceID;
}

void TSQLSaisie::Initialise(TID SecteurID, TID ExerciceID)
{
    TSQLSaisieBase::Initialise(SecteurID, ExerciceID);
    Numero = 0;
    Etat = foundation::TEtatSaisie::etatValide;
}

// Prepares one line of a multi-line entry by taking over the header's year, sector, dates,
// pointing state, status and label. Origine, the amount and the accounts are not set here and must
// come from the caller.
void TSQLSaisie::Initialise(const TSQLMultiligne& Multiligne)
{
    Initialise(Multiligne.Secteur.value, Multiligne.Exercice.value);
    // Links the line to its header, and InitFormeNatureDonDefaut later finds the opposite line
    // through this value. The header must therefore already have its ID when this runs.
    Ventilation = Multiligne.ID;
    DateOperation = Multiligne.DateOperation;
    DateValeur = Multiligne.DateValeur;
    Pointer = Multiligne.Pointer;
    DatePointage = Multiligne.DatePointage;
    Status = Multiligne.Status;
    Libelle = Multiligne.Libelle;
    // The default owner is stored as no value rather than as its number, so a query on
    // Proprietaire has to look for NULL to find such lines.
    if (Multiligne.Proprietaire != foundation::TSaisieProprietaire::spDefault) {
        Proprietaire = static_cast<std::int64_t>(Multiligne.Proprietaire);
    } else {
        Proprietaire = std::nullopt;
    }
}

std::string TSQLSaisie::GetTzJson()
{
    return ExchangeObject(*this);
}

ARDELA_DEFINE_PERSISTENT(TSQLEcriture)
{
    using C = TSQLEcriture;
    c.Add("Numero", &C::Numero);
    c.Add("Compte", &C::Compte).Size(17).Tag(std::string(kTagNumeroCompte));
    c.Add("ContrePartie", &C::ContrePartie).Size(17).Tag(std::string(kTagNumeroCompte));
    c.Add("ContrePartieInterne", &C::ContrePartieInterne).Size(17);
    c.Add("Journal", &C::Journal).Size(5);
    c.Add("MontantCredit", &C::MontantCredit);
    c.Add("MontantDebit", &C::MontantDebit);
    c.Add("NumeroCloture", &C::NumeroCloture);
    c.Add("NumeroFec", &C::NumeroFec);
    c.Add("NumeroSaisie", &C::NumeroSaisie);
}

// Reads the entry number in front of the first dash: "1523-2" gives 1523. Text without a dash,
// with nothing before it or with anything but digits there, such as "15a-2", gives 0. Since "0-1"
// gives 0 too, callers should read 0 as "no entry".
std::int64_t TSQLEcriture::GetNumeroSaisieFromNumero(std::string_view Numero)
{
    const std::size_t tiret = Numero.find('-');
    if (tiret == std::string_view::npos || tiret == 0) {
        return 0;
    }
    const std::string_view avant = Numero.substr(0, tiret);
    // Keeps std::stoll from throwing: 18 digits always fit in 64 bits, whereas some 19-digit
    // numbers do not. The digit test also refuses signs and leading blanks, which stoll would
    // accept.
    if (!std::all_of(avant.begin(), avant.end(), [](char ch) { return ch >= '0' && ch <= '9'; }) ||
        avant.size() > 18) {
        return 0;
    }
    return std::stoll(std::string(avant));
}

// NumeroFacture and TypeMultiligne also appear as text in the condition of a partial unique index.
// Rows with number 0 fall outside it, so a year can hold many unnumbered ones, and quote 12 may
// stand beside invoice 12.
ARDELA_DEFINE_PERSISTENT(TSQLMultiligne)
{
    using C = TSQLMultiligne;
    c.Add("Numero", &C::Numero);
    c.Add("Allecritures", &C::Allecritures);
    c.Add("Averifier", &C::Averifier);
    c.Add("DateOperation", &C::DateOperation);
    c.Add("DatePaiement", &C::DatePaiement);
    c.Add("DatePointage", &C::DatePointage);
    c.Add("DateValeur", &C::DateValeur);
    c.Add("DebutPeriode", &C::DebutPeriode);
    c.Add("FinPeriode", &C::FinPeriode);
    c.Add("Exercice", &C::Exercice);
    c.Add("Exporter", &C::Exporter);
    c.Add("Infocompte", &C::Infocompte).Size(255);
    c.Add("Libelle", &C::Libelle).Size(100);
    c.Add("Libre", &C::Libre).Size(100);
    c.Add("NbLigneCredit", &C::NbLigneCredit);
    c.Add("NbLigneDebit", &C::NbLigneDebit);
    c.Add("NumeroFacture", &C::NumeroFacture);
    c.Add("NumeroPiece", &C::NumeroPiece).Size(10);
    c.Add("Pointer", &C::Pointer);
    c.Add("Proprietaire", &C::Proprietaire);
    c.Add("Releve", &C::Releve).Size(100);
    c.Add("Secteur", &C::Secteur);
    c.Add("Status", &C::Status);
    c.Add("TotalCredit", &C::TotalCredit);
    c.Add("TotalDebit", &C::TotalDebit);
    c.Add("TypeMultiligne", &C::TypeMultiligne);
    c.Add("Etat", &C::Etat);
    c.Add("version", &C::version);
    c.Add("StatusErreur", &C::StatusErreur);
}

// Resets only the fields listed, unlike TSQLSaisieBase::Initialise, which clears its whole part.
// On a reused object ID, DateOperation, NumeroFacture and TypeMultiligne, among others, keep their
// values.
void TSQLMultiligne::Initialise(TID SecteurID, TID ExerciceID)
{
    Numero = 0;
    Libelle.clear();
    Releve.clear();
    TotalCredit = TotalDebit = Money();
    NbLigneCredit = NbLigneDebit = 0;
    Pointer = false;
    Allecritures = false;
    DatePointage = std::nullopt;
    DateValeur = std::nullopt;
    Status = foundation::TStatusSaisie::statusBrouillard;
    Secteur.value = SecteurID;
    Exercice.value = ExerciceID;
}

std::string TSQLMultiligne::GetTzJson()
{
    return ExchangeObject(*this);
}

// Holds one user's own folders and prefixes for a year and sector. An empty column means that the
// value of the fiscal year applies.
ARDELA_DEFINE_PERSISTENT(TSQLLienCloud)
{
    using C = TSQLLienCloud;
    c.Add("IDExercice", &C::IDExercice);
    c.Add("IDSecteur", &C::IDSecteur);
    c.Add("SUIDUtilisateur", &C::SUIDUtilisateur);
    c.Add("CheminFacture", &C::CheminFacture);
    c.Add("CheminPiece", &C::CheminPiece);
    c.Add("ClientRacine", &C::ClientRacine);
    c.Add("DevisRacine", &C::DevisRacine);
    c.Add("FacturePrefix", &C::FacturePrefix);
    c.Add("PiecePrefix", &C::PiecePrefix);
    c.Add("DevisPrefix", &C::DevisPrefix);
    c.Add("CheminSourcePiece", &C::CheminSourcePiece);
    c.Add("DDRPrefix", &C::DDRPrefix);
    c.Add("ImmobilisationPrefix", &C::ImmobilisationPrefix);
}

// Resolves a setting in two steps, with member pointers naming the column to read on each side. If
// the user's link holds "FA" and the year "F", the result is "FA"; with an empty link column or no
// link it is "F". An unknown year gives an empty string.
std::string LinkOrFiscalYearValue(TSQLRest& rest, const std::string& suid, TID exercice, TID secteur,
                                  std::string TSQLLienCloud::*colonneLien,
                                  std::string TSQLExercices::*colonneExercice)
{
    TSQLLienCloud lien;
    if (rest.Retrieve("(SUIDUtilisateur like ?) and (IDExercice=?) and (IDSecteur=?)",
                      {foundation::Value(suid), foundation::Value(exercice), foundation::Value(secteur)},
                      lien) &&
        !(lien.*colonneLien).empty()) {
        return lien.*colonneLien;
    }
    TSQLExercices annee;
    if (rest.Retrieve(exercice, annee)) {
        return annee.*colonneExercice;
    }
    return {};
}

namespace {

// Adds a last resort to LinkOrFiscalYearValue: when neither the user's link nor the year has a
// prefix, the fixed default is returned, so the result is not empty as long as the default is not.
std::string PrefixePiece(TSQLRest& rest, const std::string& suid, TID exercice, TID secteur,
                         std::string TSQLLienCloud::*colonneLien, std::string TSQLExercices::*colonneExercice,
                         const char* defaut)
{
    std::string prefixe = LinkOrFiscalYearValue(rest, suid, exercice, secteur, colonneLien, colonneExercice);
    return prefixe.empty() ? defaut : prefixe;
}

} // namespace

// The column is called PiecePrefix on the link but AchatPrefixe on the year; both hold the
// purchase prefix.
std::string TSQLLienCloud::getAchatPrefix(TSQLRest& RestClient, const std::string& SUIDUtilisateur,
                                          TID ExerciceID, TID SecteurID)
{
    return PrefixePiece(RestClient, SUIDUtilisateur, ExerciceID, SecteurID, &TSQLLienCloud::PiecePrefix,
                        &TSQLExercices::AchatPrefixe, "P");
}

// The default matches the prefix InitDefaut gives a new year, as it does for purchases, quotes and
// DDR.
std::string TSQLLienCloud::getFacturePrefix(TSQLRest& RestClient, const std::string& SUIDUtilisateur,
                                            TID ExerciceID, TID SecteurID)
{
    return PrefixePiece(RestClient, SUIDUtilisateur, ExerciceID, SecteurID, &TSQLLienCloud::FacturePrefix,
                        &TSQLExercices::FacturePrefixe, "F");
}

std::string TSQLLienCloud::getDevisPrefix(TSQLRest& RestClient, const std::string& SUIDUtilisateur,
                                          TID ExerciceID, TID SecteurID)
{
    return PrefixePiece(RestClient, SUIDUtilisateur, ExerciceID, SecteurID, &TSQLLienCloud::DevisPrefix,
                        &TSQLExercices::DevisPrefixe, "D");
}

std::string TSQLLienCloud::getDDRPrefix(TSQLRest& RestClient, const std::string& SUIDUtilisateur,
                                        TID ExerciceID, TID SecteurID)
{
    return PrefixePiece(RestClient, SUIDUtilisateur, ExerciceID, SecteurID, &TSQLLienCloud::DDRPrefix,
                        &TSQLExercices::DDRPrefixe, "DDR");
}

// New years receive "Immo" from InitDefaut, so "I" appears only when both the link and the year
// have an empty prefix.
std::string TSQLLienCloud::getImmobilisationPrefix(TSQLRest& RestClient, const std::string& SUIDUtilisateur,
                                                   TID ExerciceID, TID SecteurID)
{
    return PrefixePiece(RestClient, SUIDUtilisateur, ExerciceID, SecteurID,
                        &TSQLLienCloud::ImmobilisationPrefix, &TSQLExercices::ImmobilisationPrefixe, "I");
}

// Turns a stored Windows path into a folder below the documents root: "C:\Docs\Factures" loses its
// drive and leading slash, becomes "Docs/Factures", and is returned as the root followed by
// "Docs/Factures/". Text under three characters gives an empty string and creates nothing. The
// root is joined without a separator, so it has to end with one.
std::string DossierSousRacine(foundation::TDiskFileProvider& documents, std::string_view stocke,
                              bool creationObligatoire)
{
    constexpr std::size_t kLongueurMinimale = 3; // "\\" and "C:" name no folder
    if (stocke.size() < kLongueurMinimale) {
        return {};
    }
    std::string relatif(stocke);
    std::replace(relatif.begin(), relatif.end(), '\\', '/');
    if (relatif.size() >= 2 && relatif[1] == ':') {
        relatif.erase(0, 2);
    }
    // When only slashes are left, the search finds nothing and the whole text is erased. "C:\"
    // thus becomes empty and the root itself is returned.
    relatif.erase(0, relatif.find_first_not_of('/'));
    const std::string dossier = documents.Root() + relatif;
    // The folder is created in every case, because CreateDir stands on the left of the test. A
    // failure raises an error only if creation is mandatory; otherwise the path is returned
    // although the folder may not exist.
    if (!documents.CreateDir(relatif) && creationObligatoire) {
        throw foundation::EQDFileProvider("Le repertoire " + std::string(stocke) +
                                          " utilisé par cette fonctionnalité n'est pas correct.");
    }
    return dossier.ends_with('/') || relatif.empty() ? dossier : dossier + "/";
}

// Serialises a record for exchange as an object with its table name in NomTable and its columns in
// Valeur. Columns tied to the local row, such as its ID, number and version, are left out, so the
// receiver must supply its own. The ordered JSON type keeps the columns in the order of the
// record.
std::string ExchangeObject(TSQLArDeLaRecord& record)
{
    static constexpr std::array<std::string_view, 5> kExclus = {"version", "Numero", "ID", "Created",
                                                                "Modified"};
    nlohmann::ordered_json valeur = record.ToJson();
    for (const std::string_view exclu : kExclus) {
        // The comparison ignores case because the records spell both "version" and "Version".
        // Erasing returns the next position, so the loop header must not advance, and end() is
        // read again each time because erasing moves it.
        for (auto it = valeur.begin(); it != valeur.end();) {
            it = foundation::SameText(it.key(), exclu) ? valeur.erase(it) : std::next(it);
        }
    }
    nlohmann::ordered_json objet;
    objet["NomTable"] = record.SQLTableName();
    objet["Valeur"] = std::move(valeur);
    return objet.dump();
}

// Fills in the form and nature of a donation when they are empty or beyond the last known value,
// or in any case with ForceReinit. The nature follows the treasury account: "530" gives ndLiquide,
// "512" gives ndCheque, anything else ndAutre. The result tells the caller that there is something
// to save; when forced it is true even if the values come out the same.
bool InitFormeNatureDon(TSQLSaisieBase& saisie, std::string_view compteTresorerie, bool ForceReinit)
{
    using foundation::TFormeDon;
    using foundation::TNatureDon;
    bool change = false;
    if (ForceReinit || saisie.FormeDon == TFormeDon::fdVide || saisie.FormeDon > TFormeDon::fdFormeDonAutre) {
        saisie.FormeDon = TFormeDon::fdDeclDon;
        change = true;
    }
    // A valid nature is kept, so the result then reports only whether the form was changed above.
    if (!ForceReinit && saisie.NatureDon != TNatureDon::ndVide && saisie.NatureDon <= TNatureDon::ndAutre) {
        return change;
    }
    // An empty or one-character account causes no error here; it matches neither root and ends as
    // ndAutre.
    const std::string_view racine = compteTresorerie.substr(0, 2);
    saisie.NatureDon = racine == "53"   ? TNatureDon::ndLiquide
                       : racine == "51" ? TNatureDon::ndCheque
                                        : TNatureDon::ndAutre;
    return true;
}

// Finds the treasury account and lets InitFormeNatureDon derive the values from it. A simple
// receipt or expense names it in ModePaiement; a line of a multi-line entry takes the CodeArticle
// of a line on the opposite side with the same Ventilation. The entry is changed in memory only,
// so the caller must save it when the result is true.
bool TSQLSaisie::InitFormeNatureDonDefaut(TSQLRest& Rest, bool ForceReinit)
{
    using foundation::TTypeOperation;
    std::string compte;
    switch (Origine) {
    case TTypeOperation::C_OPERATION_RECETTE:
    case TTypeOperation::C_OPERATION_DEPENSE:
        compte = ModePaiement;
        break;
    case TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT:
    case TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT: {
        const TTypeOperation autre = Origine == TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT
                                         ? TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT
                                         : TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT;
        TSQLSaisie contrePartie;
        if (Rest.Retrieve(
                "(Ventilation=?) and (Origine=?)",
                {foundation::Value(Ventilation), foundation::Value(static_cast<std::int64_t>(autre))},
                contrePartie)) {
            compte = contrePartie.CodeArticle;
        }
        break;
    }
    // Other origins, like a missing opposite line, leave the account empty, which leads to ndAutre
    // if the nature has to be set.
    default:
        break;
    }
    return InitFormeNatureDon(*this, compte, ForceReinit);
}

// Pads to at least four digits: 7 becomes "0007", while 12345 keeps all its digits.
std::string NumeroPiece4(std::int64_t numero)
{
    return foundation::FormatFloat("0000", static_cast<double>(numero), foundation::FrenchFormatSettings());
}

// Pads to at least two digits: 7 becomes "07" and 123 stays "123".
std::string NumeroPiece2(std::int64_t numero)
{
    return foundation::FormatFloat("00", static_cast<double>(numero), foundation::FrenchFormatSettings());
}

// Declares the checks and indexes for all these tables in one place. A trailing true makes an
// index unique, and several names in one call form a single combined index, which is why the loops
// pass one field at a time to get separate ones.
void RegisterAccountingRecords()
{
    TSynFilterRegistry::AddTrimNonVoid(TSQLExercices::StaticClass(),
                                       {"Intitule", "DebutExercice", "FinExercice"});
    for (const char* field : {"DebutExercice", "FinExercice"}) {
        TSQLTableIndexes::Add(TSQLExercices::StaticClass(), {field});
    }
    TSQLTableIndexes::Add(TSQLRecordExercice::StaticClass(), {"Exercice"});

    for (const ClassDescriptor* plan :
         {&TSQLPlanComptableCustom::StaticClass(), &TSQLPlanAnalytiqueBase::StaticClass()}) {
        TSynFilterRegistry::AddTrimNonVoid(*plan, {"Numero", "Intitule"});
    }
    TSynFilterRegistry::AddTrimNonVoid(TSQLLienPlan::StaticClass(), {"NumeroPlanOff", "NumeroPlanPer"});
    for (const char* field : {"ComptePere", "CompteTerminal", "Intitule", "Exercice"}) {
        TSQLTableIndexes::Add(TSQLPlanComptableCustom::StaticClass(), {field});
    }
    TSQLTableIndexes::Add(TSQLPlanComptableInterne::StaticClass(), {"Comptable"});
    for (const char* field : {"Defaut", "IdSoldeCreditPlus", "IdSoldeCreditMoins", "IdSoldeDebitPlus",
                              "IdSoldeDebitMoins", "IntitulePerso"}) {
        TSQLTableIndexes::Add(TSQLPlanComptableOfficiel::StaticClass(), {field});
    }
    // Allows one history row per account, year and sector, the same three columns MetAjour
    // searches by.
    TSQLTableIndexes::Add(TSQLPlanComptableHistorique::StaticClass(), {"Numero", "Exercice", "Secteur"},
                          true);
    for (const char* field : {"Numero", "Intitule", "Visible"}) {
        TSQLTableIndexes::Add(TSQLPlanAnalytiqueBase::StaticClass(), {field});
    }
    // The user copies hold one row per account, year, sector and user. Indexes pass to derived
    // tables, so the shared charts' own (Numero, Exercice) stays a plain index.
    TSQLTableIndexes::Add(TSQLPlanAnalytiqueBase::StaticClass(), {"Numero", "Exercice"});
    for (const ClassDescriptor* plan :
         {&TSQLPlanComptableInterneUser::StaticClass(), &TSQLPlanComptableOfficielUser::StaticClass(),
          &TSQLPlanAnalytique1User::StaticClass(), &TSQLPlanAnalytique2User::StaticClass(),
          &TSQLPlanAnalytique3User::StaticClass()}) {
        TSQLTableIndexes::Add(*plan, {"Numero", "Exercice", "Secteur", "Utilisateur"}, true);
    }
    for (const char* field : {"Mot1", "Mot2", "Mottri1", "NumeroPlanOfficiel"}) {
        TSQLTableIndexes::Add(TSQLListemotsclefs::StaticClass(), {field});
    }
    // Two separate unique indexes, not one on the pair: once account 601 is linked to 601A,
    // neither can be linked to another account.
    TSQLTableIndexes::Add(TSQLLienPlan::StaticClass(), {"NumeroPlanOff"}, true);
    TSQLTableIndexes::Add(TSQLLienPlan::StaticClass(), {"NumeroPlanPer"}, true);

    // The two-argument Initialise of an entry fills none of these four fields, so they must be set
    // before the entry is validated.
    TSynFilterRegistry::AddTrimNonVoid(TSQLSaisieBase::StaticClass(),
                                       {"CodeArticle", "DateOperation", "Libelle", "Montant"});
    TSynFilterRegistry::AddTrimNonVoid(TSQLSaisie::StaticClass(), {"Numero"});
    TSynFilterRegistry::AddTrimNonVoid(TSQLEcriture::StaticClass(), {"Compte"});
    TSynFilterRegistry::AddTrimNonVoid(TSQLMultiligne::StaticClass(), {"DateOperation", "Libelle", "Numero"});

    for (const char* field :
         {"Adherent",      "CodeAnalytique1", "CodeAnalytique2",   "CodeAnalytique3", "CodeArticle",
          "DateOperation", "DateValeur",      "DatePointage",      "DateCloture",     "DateCreation",
          "DatePiece",     "DateReglement",   "DateMutualisation", "Libelle",         "ModePaiement",
          "MontantDevise", "Montant",         "NumeroPiece",       "Releve",          "CompteInterne",
          "Status"}) {
        TSQLTableIndexes::Add(TSQLSaisieBase::StaticClass(), {field});
    }
    // Not unique, unlike the Numero of TSQLEcriture and TSQLMultiligne below.
    TSQLTableIndexes::Add(TSQLSaisie::StaticClass(), {"Numero"});
    TSQLTableIndexes::Add(TSQLEcriture::StaticClass(), {"Numero"}, true);
    // NumeroSaisie too: every generation and deletion of an entry finds its lines by it
    for (const char* field : {"Compte", "MontantCredit", "MontantDebit", "ContrePartieInterne",
                              "CompteInterne", "Journal", "NumeroSaisie"}) {
        TSQLTableIndexes::Add(TSQLEcriture::StaticClass(), {field});
    }
    TSQLTableIndexes::Add(TSQLMultiligne::StaticClass(), {"Numero"}, true);
    // invoices and repayment requests share one sequence of legal numbers per fiscal year;
    // quotes have their own, not legal
    TSQLTableIndexes::AddUniqueWhere(
        TSQLMultiligne::StaticClass(), {"Exercice", "NumeroFacture"},
        "NumeroFacture>0 AND TypeMultiligne<>" +
            std::to_string(static_cast<int>(foundation::TMultiLigneType::MultiLigneDevis)));
    for (const char* field : {"DateOperation", "DateValeur", "Libelle", "Releve", "TotalCredit", "TotalDebit",
                              "DatePaiement", "DebutPeriode", "FinPeriode", "Status"}) {
        TSQLTableIndexes::Add(TSQLMultiligne::StaticClass(), {field});
    }
}

} // namespace ardela::data
