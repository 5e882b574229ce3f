/*
 * Builds in-memory balances that split each account's figures between shared amounts already
 * dated, shared amounts not yet dated and the rest, then condenses the internal one into a
 * repayment grid. LitVue sums ledger lines per account; a LigneBalance collects the columns of one
 * account from those sums and posts them as one row. Within a row the order matters: shared
 * figures go in before HorsEnsemble subtracts them, and Poste comes last. RepaymentSummary walks
 * the finished internal balance and appends rows for the parties.
 */
#include "accounting/mutualisation/balance_mutualisation.h"

#include "accounting/mutualisation/objet_mutualisation.h"
#include "data/connection/qd_memory_table.h"
#include "data/model/records_accounting.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/format_settings.h"
#include "foundation/format/format.h"
#include "session/contexts/contexte_comptable.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/roles/role_comptable.h"

#include <map>

namespace ardela::accounting {

namespace {

using data::TFieldType;
using data::TQDMemoryTable;
using foundation::Money;
using foundation::Value;

// Column names are these prefixes plus an underscore and a suffix. Some code below spells the full
// names as literals, so changing a prefix means changing those too; a name that no longer exists
// makes montants_.at throw.
constexpr const char* kEnsembleMutualise = "Ensemble_Mutualise";
constexpr const char* kEnsembleNonMutualise = "Ensemble_NonMutualise";
constexpr const char* kEnsemble = "Ensemble";
constexpr const char* kReel = "Reel";
constexpr const char* kHorsEnsemble = "AC_Hors_Ensemble";
// The internal account the partners' repayments are credited to.
constexpr const char* kCompteRemboursement = "19-112";

struct Sommes {
    Money TotalDebit;
    Money TotalCredit;
};
// The shared ledger lines of one fiscal year, summed per account.
using Vue = std::map<std::string, Sommes>;

// Says which ledger field supplies the key of a Vue: Compte to match official numbers,
// CompteInterne to match internal ones.
enum class Colonne { Compte, CompteInterne };

// Sums the lines flagged Mutualisation for one year, either those with a DateMutualisation or
// those without. The calls with true and false cover disjoint sets, so AjouteVue can add both into
// Ensemble without counting a line twice.
Vue LitVue(session::IBaseComptable& Base, Colonne Par, std::int64_t Exercice, bool Mutualisees)
{
    std::string where = "(Mutualisation=?) and (Exercice=?) and (DateMutualisation is ";
    where += Mutualisees ? "not null)" : "null)";
    // Only official accounts of classes 6 and 7 are kept, so on the official balance the other
    // classes get no shared figures and their outside part equals their full totals. No such
    // filter applies to internal accounts.
    if (Par == Colonne::Compte) {
        where += " and ((Compte like '7%') or (Compte like '6%'))";
    }
    Vue vue;
    for (const auto& ligne :
         Base.RestClient().RetrieveRows<data::TSQLEcriture>(where, {Value(true), Value(Exercice)})) {
        auto& sommes = vue[Par == Colonne::Compte ? ligne.Compte : ligne.CompteInterne];
        sommes.TotalDebit += ligne.MontantDebit;
        sommes.TotalCredit += ligne.MontantCredit;
    }
    return vue;
}

// The groups do not all have the same columns: Ensemble_NonMutualise has no SoldeNMoins1, and
// neither it nor Ensemble_Mutualise has budgets.
std::unique_ptr<TQDMemoryTable> NouvelleBalance()
{
    auto table = std::make_unique<TQDMemoryTable>();
    table->AddFieldDef("Numero", TFieldType::ftString, 20);
    table->AddFieldDef("Ordre", TFieldType::ftInteger);
    table->AddFieldDef("CompteTerminal", TFieldType::ftBoolean);
    table->AddFieldDef("Groupe", TFieldType::ftString, 4);
    table->AddFieldDef("Intitule", TFieldType::ftString, 200);
    const struct {
        const char* prefixe;
        std::vector<const char*> suffixes;
    } groupes[] = {
        {kReel, {"TotalDebit", "TotalCredit", "Solde", "SoldeNMoins1", "Budget", "BudgetNPlus1"}},
        {kEnsembleMutualise, {"TotalDebit", "TotalCredit", "Solde", "SoldeNMoins1"}},
        {kEnsembleNonMutualise, {"TotalDebit", "TotalCredit", "Solde"}},
        {kEnsemble, {"TotalDebit", "TotalCredit", "Solde", "SoldeNMoins1", "Budget", "BudgetNPlus1"}},
        {kHorsEnsemble, {"TotalDebit", "TotalCredit", "Solde", "SoldeNMoins1", "Budget", "BudgetNPlus1"}},
    };
    for (const auto& groupe : groupes) {
        for (const char* suffixe : groupe.suffixes) {
            table->AddFieldDef(std::string(groupe.prefixe) + "_" + suffixe, TFieldType::ftCurrency);
        }
    }
    table->Open();
    return table;
}

// One account's row while it is built: the columns by name, all 0 until set.
class LigneBalance {
public:
    // Takes its columns from the table's currency fields, so the table needs its definitions
    // beforehand. A name outside them throws later instead of creating an amount that no field
    // would receive.
    LigneBalance(TQDMemoryTable& Table, bool Credit) : table_(Table), credit_(Credit)
    {
        for (const auto& champ : Table.FieldDefs()) {
            if (champ.DataType == TFieldType::ftCurrency) {
                montants_[champ.Name] = Money();
            }
        }
    }

    Money& operator[](const std::string& colonne) { return montants_.at(colonne); }

    // <prefix>_Solde by the side of the account.
    void Solde(const std::string& prefixe)
    {
        const Money debit = montants_.at(prefixe + "_TotalDebit");
        const Money credit = montants_.at(prefixe + "_TotalCredit");
        // Gives a positive balance on the account's own side: debit 200 and credit 1000 make 800
        // on a credit account and -800 on a debit one.
        montants_.at(prefixe + "_Solde") = credit_ ? credit - debit : debit - credit;
    }

    // Replaces the totals of its own prefix but adds to Ensemble, so each view must go in once.
    // Dated 300 and undated 100 in debit leave Ensemble_TotalDebit at 400.
    void AjouteVue(const Vue& vue, const std::string& Numero, const std::string& prefixe)
    {
        const auto trouve = vue.find(Numero);
        // An account absent from the view keeps what its columns already hold; they are not reset
        // to zero.
        if (trouve == vue.end()) {
            return;
        }
        montants_.at(prefixe + "_TotalDebit") = trouve->second.TotalDebit;
        montants_.at(prefixe + "_TotalCredit") = trouve->second.TotalCredit;
        Solde(prefixe);
        montants_.at(std::string(kEnsemble) + "_TotalDebit") += trouve->second.TotalDebit;
        montants_.at(std::string(kEnsemble) + "_TotalCredit") += trouve->second.TotalCredit;
        Solde(kEnsemble);
    }

    // Subtracts Ensemble from the account's own totals, so both views must be in first: 1000 in
    // debit with 400 shared leaves 600.
    void HorsEnsemble(const data::TSQLPlanComptable& Compte)
    {
        const std::string hors = kHorsEnsemble;
        montants_.at(hors + "_TotalDebit") = Compte.TotalDebit - montants_.at("Ensemble_TotalDebit");
        montants_.at(hors + "_TotalCredit") = Compte.TotalCredit - montants_.at("Ensemble_TotalCredit");
        Solde(hors);
    }

    void Poste(const data::TSQLPlanComptableCustom& Compte, const std::string& Groupe)
    {
        table_.Append();
        table_.SetFieldValue("Numero", Value(Compte.Numero));
        table_.SetFieldValue("Ordre", Value(std::int64_t{Compte.Ordre}));
        table_.SetFieldValue("CompteTerminal", Value(Compte.CompteTerminal));
        table_.SetFieldValue("Groupe", Value(Groupe));
        table_.SetFieldValue("Intitule", Value(Compte.Intitule));
        for (const auto& [colonne, montant] : montants_) {
            table_.SetFieldValue(colonne, Value(montant));
        }
        table_.Post();
    }

private:
    TQDMemoryTable& table_;
    bool credit_;
    std::map<std::string, Money> montants_;
};

void Reel(LigneBalance& Ligne, const data::TSQLPlanComptable& Compte)
{
    Ligne["Reel_TotalDebit"] = Compte.TotalDebit;
    Ligne["Reel_TotalCredit"] = Compte.TotalCredit;
    // This balance is the stored SoldeCourant, not a difference of the two totals as Solde()
    // computes for the other groups.
    Ligne["Reel_Solde"] = Compte.SoldeCourant;
}

} // namespace

std::unique_ptr<TQDMemoryTable> BalanceMutualisationPCG(session::IBaseComptable& Base)
{
    auto& contexte = Base.ContexteComptable();
    const std::int64_t exercice = Base.AnneeExercice();
    const Vue mutualisees = LitVue(Base, Colonne::Compte, exercice, true);
    const Vue aMutualiser = LitVue(Base, Colonne::Compte, exercice, false);
    auto table = NouvelleBalance();
    for (const auto& ligne : Base.RestClient().RetrieveList(
             *contexte.PlanComptableOfficiel(),
             contexte.GetPlanComptableOfficielWhere(false) + " ORDER BY Numero", {})) {
        const auto& compte = static_cast<const data::TSQLPlanComptableCustom&>(*ligne);
        LigneBalance balance(*table, compte.Credit);
        Reel(balance, compte);
        balance.AjouteVue(mutualisees, compte.Numero, kEnsembleMutualise);
        balance.AjouteVue(aMutualiser, compte.Numero, kEnsembleNonMutualise);
        balance.HorsEnsemble(compte);
        // The previous-year and budget columns are not set in this balance and stay 0. Groupe is
        // the first character of the number, empty for an empty number.
        balance.Poste(compte, compte.Numero.substr(0, 1));
    }
    return table;
}

std::unique_ptr<TQDMemoryTable> BalanceMutualisationPCI(session::IBaseComptable& Base)
{
    auto& contexte = Base.ContexteComptable();
    const std::int64_t exercice = Base.AnneeExercice();
    const Vue precedentesMutualisees = LitVue(Base, Colonne::CompteInterne, exercice - 1, true);
    const Vue precedentesAMutualiser = LitVue(Base, Colonne::CompteInterne, exercice - 1, false);
    const Vue mutualisees = LitVue(Base, Colonne::CompteInterne, exercice, true);
    const Vue aMutualiser = LitVue(Base, Colonne::CompteInterne, exercice, false);
    auto table = NouvelleBalance();
    for (const auto& ligne : Base.RestClient().RetrieveList(*contexte.PlanComptableInterne(),
                                                            contexte.GetPlanComptableInterneWhere(false) +
                                                                " AND CompteTerminal=? ORDER BY Ordre",
                                                            {Value(true)})) {
        const auto& compte = static_cast<const data::TSQLPlanComptableCustom&>(*ligne);
        LigneBalance balance(*table, compte.Credit);
        Reel(balance, compte);
        balance["Reel_SoldeNMoins1"] = Base.GetValuePI("SoldeAnterieurNMoins1", compte.Numero);
        balance["Reel_BudgetNPlus1"] = Base.GetValuePI("BudgetNPlus1", compte.Numero);
        balance["Reel_Budget"] = compte.Budget;

        // Last year's figures borrow the current-year columns so that AjouteVue can work out the
        // balances. With 300 dated and 100 undated in debit on a debit account,
        // Ensemble_Mutualise_SoldeNMoins1 receives 300 and Ensemble_SoldeNMoins1 400.
        balance.AjouteVue(precedentesMutualisees, compte.Numero, kEnsembleMutualise);
        balance.AjouteVue(precedentesAMutualiser, compte.Numero, kEnsembleNonMutualise);
        balance["Ensemble_Mutualise_SoldeNMoins1"] = balance["Ensemble_Mutualise_Solde"];
        balance["Ensemble_SoldeNMoins1"] = balance["Ensemble_Solde"];
        // These must be back at 0 before the current year goes in: Ensemble adds up, so last year
        // would be counted again, and an account without shared lines this year would keep last
        // year's amounts.
        for (const char* prefixe : {kEnsembleMutualise, kEnsembleNonMutualise, kEnsemble}) {
            for (const char* suffixe : {"_TotalDebit", "_TotalCredit", "_Solde"}) {
                balance[std::string(prefixe) + suffixe] = Money();
            }
        }
        balance.AjouteVue(mutualisees, compte.Numero, kEnsembleMutualise);
        balance.AjouteVue(aMutualiser, compte.Numero, kEnsembleNonMutualise);

        balance["Ensemble_Budget"] = compte.BudgetDontMutualisation;
        balance["Ensemble_BudgetNPlus1"] = Base.GetValuePI("BudgetDontMutualisationNPlus1", compte.Numero);
        balance.HorsEnsemble(compte);
        // The differences come once their operands are set; moved earlier they would subtract
        // zeros.
        balance["AC_Hors_Ensemble_SoldeNMoins1"] =
            balance["Reel_SoldeNMoins1"] - balance["Ensemble_SoldeNMoins1"];
        balance["AC_Hors_Ensemble_Budget"] = balance["Reel_Budget"] - balance["Ensemble_Budget"];
        balance["AC_Hors_Ensemble_BudgetNPlus1"] =
            balance["Reel_BudgetNPlus1"] - balance["Ensemble_BudgetNPlus1"];
        // The internal number does not give the class (19-112 starts with 1), so the group comes
        // from the account's side: 7 for credit, 6 for debit. RepaymentSummary picks its row types
        // from it.
        balance.Poste(compte, compte.Credit ? "7" : "6");
    }
    return table;
}

std::unique_ptr<TQDMemoryTable> RepaymentSummary(session::IBaseComptable& Base,
                                                 TObjetMutualisation& Mutualisation)
{
    static const char* const kMontants[] = {"Reel_Solde", "Ensemble_Mutualise_Solde",
                                            "Ensemble_NonMutualise_Solde", "Ensemble_Solde",
                                            "AC_Hors_Ensemble_Solde"};
    Mutualisation.ReCalculMontantRemboursement();
    auto balance = BalanceMutualisationPCI(Base);

    auto grille = std::make_unique<TQDMemoryTable>();
    grille->AddFieldDef("Type", TFieldType::ftString, 200);
    grille->AddFieldDef("Numero", TFieldType::ftString, 20);
    grille->AddFieldDef("Intitule", TFieldType::ftString, 200);
    for (const char* colonne : kMontants) {
        grille->AddFieldDef(colonne, TFieldType::ftCurrency);
    }
    grille->Open();
    // Appends one posted row. Without a source the amounts are 0; with one they are read from the
    // row its cursor stands on, so the caller must position it first.
    const auto ajoute = [&](const std::string& type, const data::TQDCustomDataSet* source, bool inverse,
                            const std::string& numero, const std::string& intitule) {
        grille->Append();
        grille->SetFieldValue("Type", Value(type));
        grille->SetFieldValue("Numero", Value(numero));
        grille->SetFieldValue("Intitule", Value(intitule));
        for (const char* colonne : kMontants) {
            const Money montant =
                source != nullptr ? source->FieldValue(colonne).ToMoneyOr(Money()) : Money();
            grille->SetFieldValue(colonne, Value(inverse ? -montant : montant));
        }
        grille->Post();
    };

    bool inverse = false;
    bool avecRemboursements = false;
    for (balance->First(); !balance->Eof(); balance->Next()) {
        const std::string numero = balance->FieldValue("Numero").ToTextOr("");
        // Set aside before the zero test, so the repayment account gets a row even when its shared
        // balance is 0, and it lands after the ordinary accounts.
        if (numero == kCompteRemboursement) {
            avecRemboursements = true;
            continue;
        }
        // Also leaves out accounts whose shared debits and credits cancel out, such as 300 against
        // 300.
        if (balance->FieldValue("Ensemble_Solde").ToMoneyOr(Money()) == Money()) {
            continue;
        }
        // Groupe is 6 or 7 on each row of the internal balance, so type and sign are decided anew
        // for each account, whatever the tree order.
        const std::string groupe = balance->FieldValue("Groupe").ToTextOr("");
        std::string type = groupe.substr(0, 1);
        // From the first expense account on, every amount is shown with its sign reversed.
        if (type == "6") {
            type = "1 : Dépenses";
            inverse = true;
        } else if (type == "7") {
            type = "2 : Recettes";
            inverse = false;
        }
        ajoute(type, balance.get(), inverse, numero, balance->FieldValue("Intitule").ToTextOr(""));
    }
    // The loop has run to the end, so AllerA puts the cursor back on the repayment account for
    // ajoute to read.
    if (avecRemboursements && balance->AllerA("Numero", Value(kCompteRemboursement))) {
        ajoute("2 : Remboursements des partenaires (hors support)", balance.get(), false,
               kCompteRemboursement, balance->FieldValue("Intitule").ToTextOr(""));
    }

    const auto& format = foundation::FrenchFormatSettings();
    const auto libelles = [&](int i, std::string& numero, std::string& intitule) {
        const std::string pourcentage =
            " (" + foundation::FormatFloat("##.00 %", Mutualisation.GetPourcentage(i), format) + ")";
        if (TObjetMutualisation::GetIsPivot(i)) {
            numero.clear();
            intitule = "SUPPORT" + pourcentage;
        } else {
            numero = Mutualisation.GetCompteTiers(i);
            intitule = Mutualisation.GetNom(i) + pourcentage;
        }
    };
    // ajoute first posts a row of zeros, then that row is reopened to set two amounts, which
    // relies on the cursor staying on the row just posted. An amount of 250 thus shows under
    // colonne and under Ensemble_Solde, with the other three at 0.
    const auto ajouteMontant = [&](const std::string& type, int i, const char* colonne, Money montant) {
        std::string numero;
        std::string intitule;
        libelles(i, numero, intitule);
        ajoute(type, nullptr, false, numero, intitule);
        grille->Edit();
        grille->SetFieldValue(colonne, Value(montant));
        grille->SetFieldValue("Ensemble_Solde", Value(montant));
        grille->Post();
    };
    // The bound is inclusive: with NbPartenaire() at 3 there are four rows, 0 to 3. A party gets
    // its row even when its amount is 0.
    for (int i = 0; i <= Mutualisation.NbPartenaire(); ++i) {
        ajouteMontant("3 : Détails des remboursements des partenaires", i, "Ensemble_Mutualise_Solde",
                      Mutualisation.GetMontantRembourser(i));
    }
    // A second loop, not merged with the first, keeps the rows of type 3 together ahead of those
    // of type 4.
    for (int i = 0; i <= Mutualisation.NbPartenaire(); ++i) {
        ajouteMontant("4 : Remboursements à faire par les partenaires", i, "Ensemble_NonMutualise_Solde",
                      Mutualisation.GetMontantARembourser(i));
    }
    return grille;
}

} // namespace ardela::accounting
