/*
 * Computes what the accounts of an official chart contribute to a box and reports accounts that
 * feed boxes more than once. The constructor copies the chart rows into fPlanOff and gathers the
 * box names. A run resets fListeComptes from fPlanOff, then Calcul adds up balances from the first
 * list while it marks boxes in the second. ListeComptes() turns those marks into a table, so it
 * shows the state left by the latest run and has no rows before one.
 */
#include "accounting/mutualisation/analyse_bilan_et_cr.h"

#include "data/connection/qd_memory_table.h"
#include "data/model/records_accounting.h"
#include "data/orm/sql_rest.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/text_case.h"
#include "foundation/work/progress.h"
#include "session/contexts/contexte_comptable.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/reference/records_reference.h"
#include "session/roles/role_comptable.h"

#include <algorithm>
#include <set>

namespace ardela::accounting {

using foundation::Money;
using foundation::Value;

// In fPlanOff the four box columns at the end stay empty; Calcul fills them only in the copies
// held by fListeComptes.
struct TAnalyseBilanEtCR::Compte {
    std::int64_t Ordre = 0;
    std::string Numero;
    std::string Intitule;
    bool Terminal = false;
    Money SoldeDebit;
    Money SoldeCredit;
    std::string IdSoldeCreditPlus;
    std::string IdSoldeCreditMoins;
    std::string IdSoldeDebitPlus;
    std::string IdSoldeDebitMoins;
    // the last box the account was found to feed in each way
    std::string DebitP;
    std::string DebitM;
    std::string CreditP;
    std::string CreditM;
};

namespace {

// Picks accounts by the first character of the number: with Bilan "401" passes and "607" does not.
// LesDeux tests nothing, so a number starting with 8, or an empty one, passes there and nowhere
// else.
bool Retenu(const std::string& numero, QuoiCalculer quoi)
{
    const char classe = numero.empty() ? '\0' : numero.front();
    switch (quoi) {
    case QuoiCalculer::Bilan:
        return classe >= '1' && classe <= '5';
    case QuoiCalculer::CompteDeResultat:
        return classe == '6' || classe == '7';
    case QuoiCalculer::LesDeux:
        break;
    }
    return true;
}

void DoubleAffectation(const std::string& numero, const std::string& avant, const std::string& apres)
{
    foundation::Interaction().ShowMessage("Erreur double affection du compte " + numero + "\r" + avant +
                                          "\r" + apres);
}

} // namespace

TAnalyseBilanEtCR::TAnalyseBilanEtCR(session::IBaseComptable& Base, data::TSQLRest& RestBP)
{
    auto& contexte = Base.ContexteComptable();
    // No sort order is asked for here. The totals do not depend on it, but which assignment a
    // message names first can.
    for (const auto& ligne : Base.RestClient().RetrieveRows<data::TSQLPlanComptableOfficielUser>(
             "(Secteur=?) and (Utilisateur=?) and (Exercice=?)",
             {Value(contexte.GetSecteurID()), Value(contexte.GetUtilisateurID()),
              Value(contexte.GetExerciceID())})) {
        Compte compte;
        compte.Ordre = ligne.Ordre;
        compte.Numero = ligne.Numero;
        compte.Intitule = ligne.Intitule;
        compte.Terminal = ligne.CompteTerminal;
        compte.SoldeDebit = ligne.SoldeDebit;
        compte.SoldeCredit = ligne.SoldeCredit;
        compte.IdSoldeCreditPlus = ligne.IdSoldeCreditPlus;
        compte.IdSoldeCreditMoins = ligne.IdSoldeCreditMoins;
        compte.IdSoldeDebitPlus = ligne.IdSoldeDebitPlus;
        compte.IdSoldeDebitMoins = ligne.IdSoldeDebitMoins;
        fPlanOff.push_back(std::move(compte));
    }
    // Many links can name the same box: the set drops duplicates and sorts the names, which gives
    // ListeCase its order.
    std::set<std::string> cases;
    for (const auto& lien : RestBP.RetrieveRows<session::TSQLLienCompteConstante>("", {})) {
        for (const std::string* id : {&lien.IdSoldeCreditPlus, &lien.IdSoldeCreditMoins,
                                      &lien.IdSoldeDebitPlus, &lien.IdSoldeDebitMoins}) {
            // An empty column means no box. Letting it in would make Calcul match the empty name
            // with the unmapped columns of accounts.
            if (!id->empty()) {
                cases.insert(*id);
            }
        }
    }
    ListeCase_.assign(cases.begin(), cases.end());
}

// Defined here because the header only declares Compte; destroying the vectors needs the full
// type.
TAnalyseBilanEtCR::~TAnalyseBilanEtCR() = default;

// Drops the marks of an earlier run. Without this, computing the same box twice would report each
// of its accounts as a double assignment.
void TAnalyseBilanEtCR::ChargeListeComptes()
{
    fListeComptes = fPlanOff;
}

// Needs fListeComptes loaded first and does not clear it, so marks add up over successive calls. A
// double assignment is reported but its amount still counts: if 40 and 401 both map their credit
// to this box with a plus, the total holds both balances, and 401 is reported with its
// sub-accounts.
TAnalyseBilanEtCR::TotauxCase TAnalyseBilanEtCR::Calcul(const std::string& Case, QuoiCalculer Quoi)
{
    // One way of feeding a box: the account's mapping, the balance it adds or takes off, and
    // the columns of the list it is checked against.
    struct Sens {
        std::string Compte::*Id;
        Money Compte::*Solde;
        bool Moins;
        Money TotauxCase::*Total;
        std::string Compte::*Meme;
        const char* NomMeme;
        std::string Compte::*Autre;
        const char* NomAutre;
    };
    // Each row checks only the columns of its own balance, debit or credit. An account that feeds
    // one box by its debit and another by its credit is therefore no double.
    static const Sens kSens[] = {
        {&Compte::IdSoldeCreditPlus, &Compte::SoldeCredit, false, &TotauxCase::SoldeCreditPlus,
         &Compte::CreditP, "CreditPlus", &Compte::CreditM, "CreditMoins"},
        {&Compte::IdSoldeCreditMoins, &Compte::SoldeCredit, true, &TotauxCase::SoldeCreditMoins,
         &Compte::CreditM, "CreditMoins", &Compte::CreditP, "CreditPlus"},
        {&Compte::IdSoldeDebitPlus, &Compte::SoldeDebit, false, &TotauxCase::SoldeDebitPlus, &Compte::DebitP,
         "DebitPlus", &Compte::DebitM, "DebitMoins"},
        {&Compte::IdSoldeDebitMoins, &Compte::SoldeDebit, true, &TotauxCase::SoldeDebitMoins, &Compte::DebitM,
         "DebitMoins", &Compte::DebitP, "DebitPlus"},
    };
    TotauxCase totaux;
    for (const auto& compte : fPlanOff) {
        if (!Retenu(compte.Numero, Quoi)) {
            continue;
        }
        for (const auto& sens : kSens) {
            if (!foundation::SameText(compte.*sens.Id, Case)) {
                continue;
            }
            // Amounts taken off are stored negative, which lets TotauxCase::Solde() simply add the
            // four: 1000 in plus and 300 in minus give 700.
            totaux.*sens.Total += sens.Moins ? -(compte.*sens.Solde) : compte.*sens.Solde;
            // the account and its sub-accounts: a parent that fed a box already is caught
            for (auto& ligne : fListeComptes) {
                // Prefix test on the number: "40" reaches 40, 401 and 4011. Marking downwards
                // catches a conflict between parent and child whichever of the two comes first.
                if (!ligne.Numero.starts_with(compte.Numero)) {
                    continue;
                }
                const std::string apres = std::string("ET ") + sens.NomMeme + " -> " + Case;
                if (!(ligne.*sens.Meme).empty()) {
                    DoubleAffectation(ligne.Numero, std::string(sens.NomMeme) + " -> " + ligne.*sens.Meme,
                                      apres);
                }
                if (!(ligne.*sens.Autre).empty()) {
                    DoubleAffectation(ligne.Numero, std::string(sens.NomAutre) + " -> " + ligne.*sens.Autre,
                                      apres);
                }
                // The new box replaces the earlier one, so after a double the table shows just the
                // last.
                ligne.*sens.Meme = Case;
            }
        }
    }
    return totaux;
}

TAnalyseBilanEtCR::TotauxCase TAnalyseBilanEtCR::CalculCase(const std::string& Case, QuoiCalculer Quoi,
                                                            foundation::TProgress* Progress)
{
    auto progress =
        foundation::TProgress::CreateSubProgress(Progress, 2, "Chargement en cours, veuillez patienter ...");
    ChargeListeComptes();
    foundation::Next(progress.get());
    const TotauxCase totaux = Calcul(Case, Quoi);
    foundation::Next(progress.get());
    return totaux;
}

void TAnalyseBilanEtCR::CalculToutesCases(QuoiCalculer Quoi, foundation::TProgress* Progress)
{
    auto progress =
        foundation::TProgress::CreateSubProgress(Progress, static_cast<std::uint32_t>(ListeCase_.size()),
                                                 "Chargement en cours, veuillez patienter ...");
    // Loaded once, before the loop: reloading for each box would wipe the marks that reveal an
    // account feeding two different boxes.
    ChargeListeComptes();
    for (const auto& box : ListeCase_) {
        // The totals are dropped; this run serves for its messages and marks.
        Calcul(box, Quoi);
        foundation::Next(progress.get());
    }
}

std::unique_ptr<data::TQDMemoryTable> TAnalyseBilanEtCR::ListeComptes() const
{
    using data::TFieldType;
    auto table = std::make_unique<data::TQDMemoryTable>();
    table->AddFieldDef("ID", TFieldType::ftInteger);
    table->AddFieldDef("Numero", TFieldType::ftString, 15);
    table->AddFieldDef("Intitule", TFieldType::ftString, 100);
    table->AddFieldDef("Terminal", TFieldType::ftBoolean);
    table->AddFieldDef("SoldeDebit", TFieldType::ftCurrency);
    table->AddFieldDef("SoldeCredit", TFieldType::ftCurrency);
    const struct {
        const char* nom;
        const char* titre;
        std::string Compte::*colonne;
    } cases[] = {{"DebitP", "Débit en + dans la case", &Compte::DebitP},
                 {"DebitM", "Débit en - dans la case", &Compte::DebitM},
                 {"CreditP", "Crédit en + dans la case", &Compte::CreditP},
                 {"CreditM", "Crédit en - dans la case", &Compte::CreditM}};
    for (const auto& c : cases) {
        table->AddFieldDef(c.nom, TFieldType::ftString, 30);
    }
    table->Open();
    for (const auto& c : cases) {
        table->FieldMarks(c.nom).DisplayLabel = c.titre;
    }
    for (const auto& compte : fListeComptes) {
        table->Append();
        // ID carries the account's Ordre, not a record identifier.
        table->SetFieldValue("ID", Value(compte.Ordre));
        table->SetFieldValue("Numero", Value(compte.Numero));
        table->SetFieldValue("Intitule", Value(compte.Intitule));
        table->SetFieldValue("Terminal", Value(compte.Terminal));
        table->SetFieldValue("SoldeDebit", Value(compte.SoldeDebit));
        table->SetFieldValue("SoldeCredit", Value(compte.SoldeCredit));
        for (const auto& c : cases) {
            table->SetFieldValue(c.nom, Value(compte.*c.colonne));
        }
        table->Post();
    }
    return table;
}

} // namespace ardela::accounting
