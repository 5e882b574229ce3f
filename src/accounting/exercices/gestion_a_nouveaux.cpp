/*
 * Builds the opening entry of a fiscal year from the balance-sheet accounts and the result of the
 * year before, or deletes it. GenereMultiligne reads the previous year's history, then sends each
 * amount through Place and PlaceLigne, which reuse the rows of an earlier run where the account
 * matches and add up the header's totals. Rows no longer needed are marked deleted at the end, and
 * the audit trail is written last, from the before and after copies gathered in Build. The header,
 * its rows and their audit records share one transaction. Accounts are resolved through Compte,
 * whose cache lives as long as the object.
 */
#include "accounting/exercices/gestion_a_nouveaux.h"

#include "data/audit/piste_audit.h"
#include "data/model/records_config.h"
#include "data/model/records_directory.h"
#include "data/orm/scoped_transaction.h"
#include "foundation/core/date_time.h"
#include "foundation/core/scope_guard.h"
#include "foundation/messages/interaction.h"
#include "foundation/work/progress.h"

#include <algorithm>

namespace ardela::accounting {

using data::TID;
using foundation::Money;
using foundation::Rounding;
using foundation::TTypeOperation;
using foundation::Value;

namespace {

constexpr const char* kLibelle = "Balance d'ouverture";
constexpr std::int64_t kNumeroProvisoire = -10000;

// Rounds at each addition, so the total stays in whole cents: 10.00 + 0.125 gives 10.12, the half
// going to the even cent.
Money Cumul(Money Total, Money A)
{
    return (Total + A).Rounded(Rounding::HalfEvenToCent);
}

} // namespace

// A row of the entry as the base held it when the run began.
struct TGestionANouveaux::RowState {
    // Stays as read: it serves to detect a change and is the "before" side of the audit record,
    // while Nouveau receives the new values.
    data::TSQLSaisie Ancien;
    data::TSQLSaisie Nouveau;
    // Set once an amount has been placed on the row. A row still free at the end of the run is
    // marked deleted.
    bool Prise = false;
};

// What one build gathers before it writes the audit trail.
struct TGestionANouveaux::Build {
    // Ajouts and MisesAJour hold plain pointers into Existantes and Nouvelles. Existantes must
    // therefore be loaded and sorted before the first placement and not change size or order
    // afterwards.
    data::TSQLMultiligne Entete;
    std::vector<RowState> Existantes; // sorted by account
    std::vector<const data::TSQLSaisie*> Ajouts;
    std::vector<std::pair<const data::TSQLSaisie*, const data::TSQLSaisie*>> MisesAJour;
    // Each row is allocated separately so that its address stays valid while the vector grows.
    std::vector<std::unique_ptr<data::TSQLSaisie>> Nouvelles;
    std::int64_t ProchainNumero = kNumeroProvisoire;
};

TGestionANouveaux::TGestionANouveaux(data::TSQLRest& aSQLClient, data::TSQLRest& BaseParam,
                                     session::TContexteComptableCustom& aContexteCmpt,
                                     data::ISignatureService& aSigner)
    : FSQLClient(aSQLClient), FBaseParam(BaseParam), FSigner(aSigner),
      FContexteCmpt(std::make_unique<session::TContexteComptableSimple>(aContexteCmpt))
{
    FContexteCmpt->SetSecteurID(1);
    FContexteCmpt->SetPlanComptableOfficiel(data::TSQLPlanComptableOfficiel::StaticClass());
    // A second context, for the year before, is what the amounts are read from; the first one
    // serves the accounts and rows being written.
    FContexteCmptNmoins1 = session::TContexteComptableSimple::CreateNMoins1(aContexteCmpt, 1);
    FContexteCmptNmoins1->SetPlanComptableOfficiel(data::TSQLPlanComptableOfficiel::StaticClass());
    if (!FSQLClient.Retrieve(FContexteCmpt->GetExerciceID(), FExercice)) {
        throw EGestionANouveaux("L'exercice " + std::to_string(FContexteCmpt->GetExerciceID()) +
                                " n'existe pas");
    }
    const auto typeBase = data::TSQLConfig::GetValue(FSQLClient, "Base.TypeBase", Value(0)).ToInt64Or(0);
    fIsBaseBilanEnSecteur =
        data::TSQLConfig::GetValue(FSQLClient, "Base.BilanParSecteur", Value(true)).ToBoolean();
    // One sector row alone does not make the base sectorised: the row with ID 1 is not a sector to
    // be carried forward, and GenereMultiligne loops on IDs above 1.
    fIsBaseSectorise = FSQLClient.RetrieveList(data::TSQLSecteur::StaticClass(), "", {}, "ID").size() > 1;
    FGestionPlan =
        std::make_unique<TGestionPlanServerEx>(FSQLClient, FBaseParam, static_cast<int>(typeBase), &FSigner);
}

TGestionANouveaux::~TGestionANouveaux() = default;

// Finds the opening entry by its type and year. 0 tells GenereMultiligne to create one and
// PurgeMultiLigne that there is nothing to delete.
TID TGestionANouveaux::GetMultiligneNumero()
{
    data::TSQLMultiligne entete;
    const bool trouve = FSQLClient.Retrieve(
        "(TypeMultiligne=?) AND (Exercice=?)",
        {Value(static_cast<std::int64_t>(foundation::TMultiLigneType::MultiLigneANouveau)),
         Value(FExercice.ID)},
        entete);
    return trouve ? entete.ID : 0;
}

// Income minus expenses, positive for a surplus: 1000 in credit on 7 and 800 in debit on 6 give
// 200. The patterns have no wildcard, so they match the class accounts alone and sub-accounts are
// not counted twice.
Money TGestionANouveaux::Resultat(session::TContexteComptableCustom& Contexte)
{
    using W = session::TContexteWhereClause;
    // the class totals are kept on the one-character accounts
    const auto lignes = FSQLClient.RetrieveRows<data::TSQLPlanComptableOfficielHistorique>(
        "(Numero like ? OR Numero like ?) AND " + Contexte.GetWhereClause({W::wcExercice, W::wcSecteur}),
        {Value("6"), Value("7")});
    Money resultat;
    for (const auto& ligne : lignes) {
        resultat += ligne.SoldeCredit - ligne.SoldeDebit;
    }
    return resultat.Rounded(Rounding::HalfEvenToCent);
}

Money TGestionANouveaux::GetResultatExploitationNMoins1(TID Secteur)
{
    // Zero or less means the sector the context already has.
    if (Secteur <= 0) {
        return Resultat(*FContexteCmptNmoins1);
    }
    const TID ancien = FContexteCmptNmoins1->GetSecteurID();
    FContexteCmptNmoins1->SetSecteurID(Secteur);
    // The context is shared by the whole run, so its sector is put back even when the reading
    // throws. The result is computed before the guard acts.
    const foundation::ScopeGuard restaure([&] { FContexteCmptNmoins1->SetSecteurID(ancien); });
    return Resultat(*FContexteCmptNmoins1);
}

Money TGestionANouveaux::GetResultatExploitation()
{
    return Resultat(*FContexteCmpt);
}

// Resolves a number to an account of the current year and remembers it under the number searched,
// even when a replacement was found or nothing was. The handler is thus asked once per number. The
// reference points to an object owned by the cache, so later insertions do not invalidate it.
const data::TSQLPlanComptableOfficiel& TGestionANouveaux::Compte(const std::string& Numero)
{
    if (const auto it = FCompteMap.find(Numero); it != FCompteMap.end()) {
        return *it->second;
    }
    auto compte = FGestionPlan->GetCompteOfficiel(*FContexteCmpt, Numero);
    if (compte->ID == 0) {
        // A handler, when set, replaces the automatic creation below; if it leaves the number
        // empty, the account stays missing.
        if (OnInvalideCompte) {
            std::string nouveau;
            OnInvalideCompte(*this, Numero, nouveau);
            if (!nouveau.empty()) {
                compte = FGestionPlan->GetCompteOfficiel(*FContexteCmpt, nouveau);
            }
        } else {
            std::string officiel;
            std::int64_t perso = 0;
            FGestionPlan->DecodeCompteOfficiel(*FContexteCmpt, Numero, officiel, perso, true);
            data::TSQLPlanComptableOfficiel ancien;
            // The account is recreated under its title of the year before, which is looked up as
            // the current year's ID minus one. If it is not found there, the title passed on is
            // empty.
            FSQLClient.Retrieve("numero=? AND Exercice=?", {Value(Numero), Value(FExercice.ID - 1)}, ancien);
            if (FGestionPlan->AddCompteTSQLPlanComptableOfficiel(*FContexteCmpt, officiel, perso,
                                                                 ancien.Intitule, true, false, 0)) {
                compte = FGestionPlan->GetCompteOfficiel(*FContexteCmpt, Numero);
            }
        }
    }
    // an account still missing keeps the searched number
    if (compte->ID == 0 && compte->Numero.empty()) {
        compte->Numero = Numero;
    }
    return *FCompteMap.emplace(Numero, std::move(compte)).first->second;
}

// Searches from the most to the least precise: a terminal account of the sector, then any terminal
// account with the prefix, then the bare prefix, such as "120". Sector 0 skips the first step.
std::string TGestionANouveaux::CompteResultat(const std::string& Prefixe, TID Secteur)
{
    data::TSQLPlanComptableOfficiel compte;
    const std::string where = "(CompteTerminal=?) and (numero like ?) AND (Exercice = ?)";
    const std::vector<Value> valeurs{Value(true), Value(Prefixe + "%"), Value(FExercice.ID)};
    if (Secteur > 0) {
        auto avecSecteur = valeurs;
        avecSecteur.emplace_back(Secteur);
        if (FSQLClient.Retrieve(where + " and (Secteur like ?)", avecSecteur, compte)) {
            return compte.Numero;
        }
    }
    return FSQLClient.Retrieve(where, valeurs, compte) ? std::string(compte.Numero) : Prefixe;
}

void TGestionANouveaux::Place(Build& Run, const std::string& Compte, const std::string& Libelle,
                              Money Montant, bool Credit)
{
    // No row is claimed for a zero, so one left from an earlier run for that amount ends up marked
    // deleted.
    if (Montant.IsZero()) {
        return;
    }
    // A negative amount changes sides and is stored positive: -50 to debit becomes 50 to credit,
    // and -50 to credit becomes 50 to debit.
    const bool credit = Montant.IsNegative() != Credit;
    PlaceLigne(Run, Compte, Libelle, Montant.IsNegative() ? -Montant : Montant,
               credit ? TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT
                      : TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT);
}

// Champs counts only for a row that already exists; a new one is added whole. A field that must
// also be saved on reused rows has to be named in the caller's list.
void TGestionANouveaux::Ecrit(data::TSQLRecord& Record, const std::vector<std::string>& Champs)
{
    // a refused write fails the whole run, so the entry never stays half rebuilt
    if (Record.ID == 0) {
        if (FSQLClient.Add(Record) == 0) {
            throw EGestionANouveaux("Erreur lors de la création de la balance d'ouverture");
        }
    } else {
        FSQLClient.Update(Record, Champs);
    }
}

void TGestionANouveaux::PlaceLigne(Build& Run, const std::string& NumeroCompte, const std::string& Libelle,
                                   Money A, TTypeOperation S)
{
    const auto& compte = Compte(NumeroCompte);
    // The number of the resolved account, which differs from NumeroCompte when the handler
    // supplied a replacement. The search and the stored row both use it.
    const std::string numero = compte.Numero;
    auto& entete = Run.Entete;
    data::TSQLSaisie* ligne = nullptr;
    const data::TSQLSaisie* ancien = nullptr;
    // An account with both a debit and a credit is placed twice. Skipping rows already taken makes
    // the second amount use the account's next row, or a new one, instead of overwriting the
    // first.
    const auto trouve = std::find_if(Run.Existantes.begin(), Run.Existantes.end(), [&](const RowState& l) {
        return !l.Prise && std::string(l.Ancien.CodeArticle) == numero;
    });
    if (trouve != Run.Existantes.end()) {
        trouve->Prise = true;
        ligne = &trouve->Nouveau;
        ancien = &trouve->Ancien;
    } else {
        auto nouvelle = std::make_unique<data::TSQLSaisie>();
        nouvelle->Initialise(entete);
        ligne = nouvelle.get();
        Run.Nouvelles.push_back(std::move(nouvelle));
    }
    TID secteur = 1;
    if (fIsBaseSectorise && fIsBaseBilanEnSecteur) {
        // With a balance sheet per sector, an account without a sector, or in sector 1, goes to
        // sector 2. Otherwise all rows carry sector 1.
        secteur = std::max<TID>(compte.Secteur.value, 2);
    }
    if (!Libelle.empty()) {
        ligne->Libelle = Libelle;
    }
    // A row identical to the stored one is neither written nor audited, so running again on the
    // same figures leaves no trace. The status is compared too, which brings back a row marked
    // deleted by an earlier run. The null test comes first because the others read through ancien.
    const bool change = ancien == nullptr || ancien->Montant != A || ancien->Origine != S ||
                        ancien->Status != foundation::TStatusSaisie::statusBrouillard ||
                        ancien->Libelle != ligne->Libelle || ancien->Secteur.value != secteur;
    if (change) {
        if (ligne->Numero == 0) {
            // New rows take -10000, -10001 and so on, distinct within the run.
            ligne->Numero = static_cast<std::int32_t>(Run.ProchainNumero--);
        }
        ligne->Proprietaire = static_cast<std::int64_t>(foundation::TSaisieProprietaire::spANouveau);
        ligne->Montant = A;
        ligne->Origine = S;
        ligne->CodeArticle = numero;
        ligne->Status = foundation::TStatusSaisie::statusBrouillard;
        ligne->Secteur.value = secteur;
        Ecrit(*ligne, {"Montant", "Origine", "CodeArticle", "Status", "Secteur", "Libelle"});
        if (ancien != nullptr) {
            Run.MisesAJour.emplace_back(ancien, ligne);
        } else {
            Run.Ajouts.push_back(ligne);
        }
    }
    // Counted for unchanged rows as well, since GenereMultiligne restarts the header from zero.
    if (S == TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT) {
        ++entete.NbLigneDebit;
        entete.TotalDebit = Cumul(entete.TotalDebit, A);
    } else {
        ++entete.NbLigneCredit;
        entete.TotalCredit = Cumul(entete.TotalCredit, A);
    }
}

bool TGestionANouveaux::GenereMultiligne(bool force, foundation::TProgress* Progress)
{
    using W = session::TContexteWhereClause;
    // Unless forced, a closed year, or one with a period closed past its first day, is left alone.
    if (!force && (FExercice.Cloturee || FExercice.DateFinPeriodeCloture > FExercice.DebutExercice)) {
        return false;
    }
    const auto avancement =
        Progress != nullptr ? foundation::TProgress::CreateSubProgress(Progress, 1, "Préparation des données")
                            : nullptr;
    const auto like = [](const std::vector<std::string>& prefixes) {
        std::string clause = "(numero like ?)";
        for (std::size_t i = 1; i < prefixes.size(); ++i) {
            clause += " or (numero like ?)";
        }
        return clause;
    };
    const std::vector<std::string> bilan{"1%", "2%", "3%", "4%", "5%"};
    const std::vector<std::string> exclus{"471%", "472%", "473%", "474%"};
    // The values must follow the order of the question marks: two zero amounts, the terminal flag,
    // the five prefixes kept, then the four excluded, twelve in all. Changing a prefix list
    // adjusts both sides, because the clause and the values are built from the same vectors.
    std::vector<Value> valeurs{Value(Money()), Value(Money()), Value(true)};
    for (const auto* liste : {&bilan, &exclus}) {
        for (const auto& prefixe : *liste) {
            valeurs.emplace_back(prefixe);
        }
    }
    const auto historique = FSQLClient.RetrieveRows<data::TSQLPlanComptableOfficielHistorique>(
        "(( totalcredit<>?) or (totaldebit<>? ))AND (CompteTerminal=?) AND ((" + like(bilan) + ") AND NOT (" +
            like(exclus) + ")) AND (" + FContexteCmptNmoins1->GetWhereClause({W::wcExercice, W::wcSecteur}) +
            ")",
        valeurs);
    // With nothing to carry forward, an opening entry that already exists is left as it is.
    if (historique.empty()) {
        return false;
    }
    const std::string user = FContexteCmpt->GetUserName();
    data::TScopedTransaction transaction(FSQLClient);
    Build run;
    auto& entete = run.Entete;
    data::TSQLMultiligne ancienEntete;
    const TID existant = GetMultiligneNumero();
    if (existant != 0) {
        FSQLClient.Retrieve(existant, entete);
        // Copied before the reset, to compare the totals and write the audit record once the rows
        // are placed.
        ancienEntete = entete;
        entete.NbLigneDebit = 0;
        entete.NbLigneCredit = 0;
        entete.TotalDebit = Money();
        entete.TotalCredit = Money();
    } else {
        entete.Initialise(1, FExercice.ID);
        entete.TypeMultiligne = foundation::TMultiLigneType::MultiLigneANouveau;
        entete.Proprietaire = foundation::TSaisieProprietaire::spANouveau;
        entete.Libelle = kLibelle;
        entete.DateOperation = FExercice.DebutExercice;
        entete.DateValeur = FExercice.DebutExercice;
        entete.Pointer = true;
        entete.DatePointage = foundation::Now();
        // headers that belong to no fiscal year
        for (const auto& orphelin :
             FSQLClient.RetrieveList(data::TSQLMultiligne::StaticClass(), "Exercice=?", {Value(0)}, "ID")) {
            FSQLClient.Delete(data::TSQLMultiligne::StaticClass(), orphelin->ID);
        }
        // The header is added before its rows because they refer to its ID. Its Numero is that
        // same ID, known only now, hence the second write. A failure here shows a message and
        // returns false without committing, whereas a refused row throws.
        if (FSQLClient.Add(entete) == 0) {
            foundation::Interaction().ShowMessage(
                data::LastErrorText(FSQLClient, "Erreur lors de la création de la balance d'ouverture \n"));
            return false;
        }
        entete.Numero = static_cast<std::int32_t>(entete.ID);
        FSQLClient.Update(entete, {"Numero"});
        data::TPisteAudit::RecordAdd(FSQLClient, FSigner, user, FExercice.ID, entete, "");
    }
    for (auto& ligne : FSQLClient.RetrieveRows<data::TSQLSaisie>("(Ventilation=?) and (Exercice=?)",
                                                                 {Value(entete.ID), Value(FExercice.ID)})) {
        run.Existantes.push_back({ligne, ligne, false});
    }
    std::stable_sort(run.Existantes.begin(), run.Existantes.end(), [](const RowState& a, const RowState& b) {
        return std::string(a.Ancien.CodeArticle) < std::string(b.Ancien.CodeArticle);
    });
    if (avancement) {
        avancement->SetValues(0, static_cast<std::uint32_t>(historique.size() + run.Existantes.size() + 2),
                              "Traitement en cours");
    }
    for (const auto& compte : historique) {
        if (avancement) {
            avancement->Next();
        }
        const std::string numero = compte.Numero;
        // Accounts in 181 carry forward their net balance in one row. The others keep both totals:
        // 500 in debit and 300 in credit give two rows, where a 181 account would give a single
        // debit of 200.
        if (numero.starts_with("181")) {
            if (!compte.SoldeCredit.IsZero()) {
                Place(run, numero, {}, compte.SoldeCredit, true);
            } else {
                Place(run, numero, {}, compte.SoldeDebit, false);
            }
        } else {
            Place(run, numero, {}, compte.TotalDebit, false);
            Place(run, numero, {}, compte.TotalCredit, true);
        }
    }
    if (fIsBaseSectorise && fIsBaseBilanEnSecteur) {
        // One result row per sector, with a label naming it: a deficit is debited to 129, a
        // surplus credited to 120. A result of zero gives no row.
        for (const auto& secteur : FSQLClient.RetrieveRows<data::TSQLSecteur>("(ID>?)", {Value(1)})) {
            const Money r = GetResultatExploitationNMoins1(secteur.ID);
            const std::string libelle = "Balance d'ouverture - Résultat secteur \"" + secteur.Nom + "\"";
            if (r.IsNegative()) {
                Place(run, CompteResultat("129", secteur.ID), libelle, -r, false);
            } else {
                Place(run, CompteResultat("120", secteur.ID), libelle, r, true);
            }
        }
    } else {
        const Money r = GetResultatExploitationNMoins1(0);
        if (r.IsNegative()) {
            Place(run, CompteResultat("129", 0), {}, -r, false);
        } else {
            Place(run, CompteResultat("120", 0), {}, r, true);
        }
    }
    // What no placement claimed belongs to an account or a side that has gone to zero. The row is
    // kept with a deleted status, and one already in that state is skipped so that it is not
    // audited again.
    for (auto& ligne : run.Existantes) {
        if (!ligne.Prise && ligne.Ancien.Status != foundation::TStatusSaisie::statusSupprimee) {
            ligne.Nouveau.Status = foundation::TStatusSaisie::statusSupprimee;
            Ecrit(ligne.Nouveau, {"Status"});
            run.MisesAJour.emplace_back(&ligne.Ancien, &ligne.Nouveau);
        }
    }
    // Only now are the counts and totals complete, each placement having added to them.
    FSQLClient.Update(entete);
    // A new header was audited when created; a reused one is audited only if a total or a count
    // moved.
    if (existant != 0 &&
        (ancienEntete.TotalDebit != entete.TotalDebit || ancienEntete.TotalCredit != entete.TotalCredit ||
         ancienEntete.NbLigneDebit != entete.NbLigneDebit ||
         ancienEntete.NbLigneCredit != entete.NbLigneCredit)) {
        data::TPisteAudit::RecordUpdate(FSQLClient, FSigner, user, FExercice.ID, ancienEntete, entete, "");
    }
    // Recorded before the commit, so the trail is part of the same transaction as the changes it
    // describes.
    for (const auto& [ancien, nouveau] : run.MisesAJour) {
        data::TPisteAudit::RecordUpdate(FSQLClient, FSigner, user, FExercice.ID, *ancien, *nouveau, "");
    }
    for (const auto* ajout : run.Ajouts) {
        data::TPisteAudit::RecordAdd(FSQLClient, FSigner, user, FExercice.ID, *ajout, "");
    }
    transaction.Commit();
    // Called after the commit, so the listener finds the finished entry in the base. Runs that
    // return false do not call it.
    if (OnGenere) {
        OnGenere(entete.ID);
    }
    return true;
}

// Deletes the header, its rows and the accounting records attached to each row, with one audit
// record for each deletion. Unlike a rebuild, which marks rows as deleted, this removes them.
// Without an opening entry it does nothing.
void TGestionANouveaux::PurgeMultiLigne()
{
    const TID numero = GetMultiligneNumero();
    if (numero == 0) {
        return;
    }
    const std::string user = FContexteCmpt->GetUserName();
    data::TScopedTransaction transaction(FSQLClient);
    data::TSQLMultiligne entete;
    // Read before the deletion, since the audit record needs the content of the row that
    // disappears.
    FSQLClient.Retrieve(numero, entete);
    FSQLClient.Delete(data::TSQLMultiligne::StaticClass(), numero);
    data::TPisteAudit::RecordDelete(FSQLClient, FSigner, user, FExercice.ID, entete, "");
    // only the entry's own rows, never another year's rows that point at the same number
    for (const auto& ligne : FSQLClient.RetrieveRows<data::TSQLSaisie>(
             "(Ventilation=?) and (Exercice=?)", {Value(numero), Value(FExercice.ID)})) {
        FSQLClient.Delete(data::TSQLSaisie::StaticClass(), ligne.ID);
        data::TPisteAudit::RecordDelete(FSQLClient, FSigner, user, FExercice.ID, ligne, "");
        // These records are tied to the row by its ID, still held in ligne after the row itself is
        // gone.
        for (const auto& ecriture :
             FSQLClient.RetrieveRows<data::TSQLEcriture>("NumeroSaisie = ?", {Value(ligne.ID)})) {
            FSQLClient.Delete(data::TSQLEcriture::StaticClass(), ecriture.ID);
            data::TPisteAudit::RecordDelete(FSQLClient, FSigner, user, FExercice.ID, ecriture, "");
        }
    }
    transaction.Commit();
}

} // namespace ardela::accounting
