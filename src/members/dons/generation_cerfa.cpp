/*
 * Turns accounting entries into tax receipts in three stages: entries become donation lines, lines
 * are counted into one synthesis per person or household, and a synthesis is fixed with a number.
 * GenererCERFA runs the first two and then sets the donor flags; the functions that fix receipts
 * all end in the FinaliseCerfa that takes a synthesis. The stages are joined by stored keys:
 * NumeroLigneSaisie leads from a line to its entry, IDSynthese from a line to its synthesis. A
 * NumCerfa above zero makes a row final, and the regeneration steps leave such rows alone.
 */
#include "members/dons/generation_cerfa.h"

#include "data/audit/piste_audit.h"
#include "data/model/records_accounting.h"
#include "data/orm/sql_batch.h"
#include "data/orm/sql_column.h"
#include "data/orm/sql_table_indexes.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "foundation/log/ardela_log_manager.h"
#include "session/config/info_config.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

namespace ardela::members {

namespace {

using data::TSQLHistoriqueDon;
using data::TSQLHistoriqueDonSynthese;
using foundation::TDateTime;
using foundation::TStatusSaisie;
using foundation::Value;

// User name given to the configuration and the audit trail while fixing, since the static
// functions receive no user.
constexpr const char* kUtilisateurSysteme = "ArDeLa - Système";

void Log(const std::string& texte)
{
    if (auto* log = foundation::TArdelaLogManager::Instance()) {
        log->Log(foundation::TSynLogInfo::sllInfo, texte);
    }
}

std::string Table(const foundation::ClassDescriptor& classe)
{
    return data::TSQLRecord::SQLTableNameOf(classe);
}

data::SqlValue Sql(const Value& valeur)
{
    return data::SqlFromValue(valeur);
}

// Reads an SQL result as a whole number. An absent value, a NULL or another type gives 0, which
// FinaliseCerfa relies on when a civil year has no numbered receipt yet.
std::int64_t Entier(const std::optional<data::SqlValue>& valeur)
{
    if (valeur && std::holds_alternative<std::int64_t>(*valeur)) {
        return std::get<std::int64_t>(*valeur);
    }
    return 0;
}

// Guards the one observer shared by the whole process. As a function-local static it is built at
// first use, whatever the initialisation order of other files.
std::mutex& MutexObservateur()
{
    static std::mutex mutex;
    return mutex;
}

// Touch the returned reference only while holding MutexObservateur.
std::function<void(int)>& Observateur()
{
    static std::function<void(int)> observateur;
    return observateur;
}

// The ID list of a query "ID in (...)": whole numbers of the program, bound one by one.
std::string Marques(std::size_t n)
{
    // Three identifiers give "?,?,?"; the count must equal the number of values bound with the
    // query.
    std::string marques;
    for (std::size_t i = 0; i < n; ++i) {
        marques += i == 0 ? "?" : ",?";
    }
    return marques;
}

template <class T>
std::vector<T> ParIdentifiants(data::TSQLRest& rest, const std::set<TID>& ids)
{
    // Without identifiers there is nothing to look up, so no query is sent. This happens when no
    // donor belongs to a household.
    if (ids.empty()) {
        return {};
    }
    std::vector<Value> valeurs(ids.begin(), ids.end());
    return rest.RetrieveRows<T>("ID in (" + Marques(ids.size()) + ")", valeurs);
}

// A line counts for the donor: receipts and credit rows add, refunds on a receipt account
// (expenses and debit rows) take off.
bool Credit(foundation::TTypeOperation origine)
{
    using foundation::TTypeOperation;
    return origine != TTypeOperation::C_OPERATION_DEPENSE &&
           origine != TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT;
}

// Prepares an entry or a ledger line for its receipt, in memory only: the caller must then sign it
// and put it in the batch. A deleted row throws, which abandons the whole finalisation. A draft
// becomes approved; any other status is kept.
void Fixe(data::TSQLSaisieBase& ligne, int numero, const std::string& numeroSaisie)
{
    if (ligne.Status == TStatusSaisie::statusSupprimee) {
        throw ECerfa("Génération d'un cerfa sur une ligne effacée (Saisie n° " + numeroSaisie + ")");
    }
    ligne.NumCerfa = numero;
    if (ligne.Status == TStatusSaisie::statusBrouillard) {
        ligne.Status = TStatusSaisie::statusApprouvee;
    }
}

// Re-signs the record chained to the row before it: the new signature of that row when this
// batch changed it, else the stored one.
template <class T>
void Resigne(data::TSQLRest& rest, data::ISignatureService& signer, T& row,
             std::map<std::pair<const foundation::ClassDescriptor*, TID>, std::string>& signees)
{
    // Identifiers are unique within one table only, so the key pairs the class with the ID: person
    // 12 and entry 12 must not share a signature.
    const auto* classe = &T::StaticClass();
    // Changes wait in the batch, so the database still holds the old signature of a row handled
    // earlier. If entry 41 was signed in this run, entry 42 must chain to the signature in the
    // map, not to the stored one.
    const auto precedente = signees.find({classe, row.ID - 1});
    row.Signe(signer, precedente != signees.end()
                          ? precedente->second
                          : data::TSQLSignedRecord::GetSignature(rest, *classe, row.ID - 1));
    signees[{classe, row.ID}] = row.Signature;
}

} // namespace

TGenerationCerfa::TGenerationCerfa(data::TSQLRestLocal& Rest, data::ISignatureService& Signer, TID Exercice)
    : rest_(Rest), signer_(Signer), exercice_(Exercice)
{
    Log("TGenerationCerfa.Create Exercice=" + std::to_string(Exercice));
}

// Keeps the address of the request, which must outlive this object: GetIntervalleGeneration reads
// its dates at each later call.
TGenerationCerfa::TGenerationCerfa(data::TSQLRestLocal& Rest, data::ISignatureService& Signer,
                                   const data::TSQLParametreGeneration& ParametreGeneration)
    : rest_(Rest), signer_(Signer), exercice_(ParametreGeneration.Exercice.value),
      parametre_(&ParametreGeneration)
{
    Log("TGenerationCerfa.Create Exercice=" + std::to_string(exercice_) +
        " Secteur=" + std::to_string(ParametreGeneration.Secteur.value) +
        " Utilisateur=" + std::to_string(ParametreGeneration.Utilisateur.value));
}

// Replaces the previous observer; an empty function removes it.
void TGenerationCerfa::SetObservateur(std::function<void(int)> observateur)
{
    const std::lock_guard lock(MutexObservateur());
    Observateur() = std::move(observateur);
}

// Reconciles stored lines with the entries, matched by entry ID: a missing line is added, an
// unnumbered one is overwritten, and one without a matching entry is deleted. Running it again on
// unchanged entries gives the same lines.
void TGenerationCerfa::GenererLignesDon(data::TSQLRestLocal& Rest, TID Exercice)
{
    Log("TGenerationCerfa.GenererLignesDon Exercice=" + std::to_string(Exercice));
    // Account numbers of this fiscal year flagged as giving receipts. An entry qualifies by its
    // CodeArticle being in this set.
    std::set<std::string> comptes;
    for (const auto& compte : Rest.RetrieveRows<data::TSQLPlanComptableOfficiel>(
             "(Exercice=?) AND (Cerfa=?)", {Value(Exercice), Value(true)})) {
        comptes.insert(compte.Numero);
    }
    std::map<std::int64_t, TSQLHistoriqueDon> existantes;
    for (auto& ligne : Rest.RetrieveRows<TSQLHistoriqueDon>("Exercice=?", {Value(Exercice)})) {
        existantes.emplace(ligne.NumeroLigneSaisie, std::move(ligne));
    }
    data::SqliteTransaction transaction(Rest.DB());
    std::set<std::int64_t> vues;
    for (const auto& saisie : Rest.RetrieveRows<data::TSQLSaisie>(
             "(Exercice=?) AND (Adherent>0) AND (Status<>?)",
             {Value(Exercice), Value(static_cast<std::int64_t>(TStatusSaisie::statusSupprimee))})) {
        // Skipped before being marked as seen, so an entry whose amount fell to zero or whose
        // account no longer gives receipts loses its unnumbered line in the last loop.
        if (saisie.Montant.IsZero() || !comptes.contains(saisie.CodeArticle)) {
            continue;
        }
        vues.insert(saisie.ID);
        TSQLHistoriqueDon ligne;
        const auto existante = existantes.find(saisie.ID);
        if (existante != existantes.end()) {
            if (existante->second.NumCerfa.value_or(0) > 0 || existante->second.Annule) {
                continue; // a numbered or cancelled receipt keeps its lines as they were
            }
            // Starting from the stored line keeps its ID and the fields not assigned below, such
            // as IDSynthese. An ID still at 0 further down therefore means a new line.
            ligne = existante->second;
        }
        ligne.Adherent = saisie.Adherent;
        ligne.Compte = saisie.CodeArticle;
        ligne.Contrepartie = saisie.ModePaiement;
        ligne.DateOperation = saisie.DateOperation;
        ligne.Exercice = saisie.Exercice;
        // The civil year follows the operation date, not the fiscal year: with a year running from
        // September to August, an October gift and a March gift fall in different civil years and
        // so in different receipts.
        ligne.ExerciceCivil = foundation::YearOf(saisie.DateOperation);
        ligne.Libelle = saisie.Libelle;
        // The sign carries the direction: a receipt of 50 is stored as 50, an expense of 20 as
        // -20.
        ligne.Montant = Credit(saisie.Origine) ? saisie.Montant : -saisie.Montant;
        ligne.FormeDon = saisie.FormeDon;
        ligne.NatureDon = saisie.NatureDon;
        ligne.NumeroLigneSaisie = static_cast<std::int32_t>(saisie.ID);
        ligne.Pointer = saisie.Pointer;
        ligne.Secteur = saisie.Secteur;
        if (ligne.ID == 0) {
            Rest.Add(ligne);
        } else {
            Rest.Update(ligne);
        }
    }
    // an entry that no longer gives a receipt takes its unnumbered line away
    for (const auto& [numero, ligne] : existantes) {
        if (!vues.contains(numero) && ligne.NumCerfa.value_or(0) <= 0 && !ligne.Annule) {
            Rest.Delete(TSQLHistoriqueDon::StaticClass(), ligne.ID);
        }
    }
    transaction.Commit();
}

void TGenerationCerfa::GenererCERFA()
{
    // The lines come first because both the syntheses and the donor flags are read from them.
    GenererLignesDon(rest_, exercice_);
    InternalTestEtNettoieHistoriqueDon();
    data::TSQLExercices annee;
    if (!rest_.Retrieve(exercice_, annee)) {
        throw ECerfa("Exercice " + std::to_string(exercice_) + " introuvable");
    }
    // A fiscal year that straddles two civil years needs one pass for each. When a request sets
    // the period, both passes use the same bounds and the civil year filter keeps them apart.
    for (int y = foundation::YearOf(annee.DebutExercice); y <= foundation::YearOf(annee.FinExercice); ++y) {
        GenererHistoriqueDonSynthese(y);
    }
    InternalUpdateEstDonateur();
}

// Completes GenererLignesDon, which leaves cancelled lines in place: here an unnumbered line goes,
// cancelled or not, once its entry is missing or deleted.
void TGenerationCerfa::InternalTestEtNettoieHistoriqueDon()
{
    Log("TGenerationCerfa.InternalTestEtNettoieHistoriqueDon");
    // Deleted entries are loaded too, so that the log can tell a deleted entry from one that
    // cannot be found.
    std::map<std::int64_t, TStatusSaisie> statuts;
    for (const auto& saisie :
         rest_.RetrieveRows<data::TSQLSaisie>("Exercice=? ORDER BY ID", {Value(exercice_)})) {
        statuts.emplace(saisie.ID, saisie.Status);
    }
    data::SqliteTransaction transaction(rest_.DB());
    for (const auto& ligne :
         rest_.RetrieveRows<TSQLHistoriqueDon>("(Exercice = ?) ORDER BY Adherent", {Value(exercice_)})) {
        const auto statut = statuts.find(ligne.NumeroLigneSaisie);
        if (statut == statuts.end()) {
            Log("Effacement du aDons  iD = " + std::to_string(ligne.ID) + " car la saisie " +
                std::to_string(ligne.NumeroLigneSaisie) + " est introuvable !!!");
        } else if (statut->second == TStatusSaisie::statusSupprimee) {
            Log("Effacement du aDons  iD = " + std::to_string(ligne.ID) + " car la saisie " +
                std::to_string(ligne.NumeroLigneSaisie) + " est supprimée");
        } else {
            continue;
        }
        // a line of a fixed receipt is a legal record: it stays, the repairs show it
        if (ligne.NumCerfa.value_or(0) <= 0) {
            rest_.Delete(TSQLHistoriqueDon::StaticClass(), ligne.ID);
        }
    }
    transaction.Commit();
}

// With a request, its dates are returned whatever Annee is, so callers must also filter on the
// civil year. Without one, the bounds are the whole civil year.
void TGenerationCerfa::GetIntervalleGeneration(int Annee, TDateTime& Debut, TDateTime& Fin) const
{
    if (parametre_ != nullptr) {
        Debut = parametre_->DateDebut;
        Fin = parametre_->DateFin;
        return;
    }
    Debut = foundation::EncodeDate(Annee, 1, 1);
    // The queries compare with <=, so the end is the last millisecond of the year; midnight would
    // drop operations recorded later on the last day.
    Fin = foundation::EncodeDateTime(Annee, 12, 31, 23, 59, 59, 999);
}

// Leaves the lines pointing at the deleted syntheses, so the caller must reset or relink
// IDSynthese in the same transaction.
void TGenerationCerfa::EffaceCerfa(int Annee)
{
    Log("TGenerationCerfa.EffaceCerfa " + std::to_string(Annee));
    rest_.DB().Execute("DELETE FROM " + Table(TSQLHistoriqueDonSynthese::StaticClass()) +
                           " WHERE (ExerciceCivil=?) AND ((NumCerfa IS NULL) OR (NumCerfa=0))",
                       {std::int64_t{Annee}});
}

// Loads the donors, then their households, in two grouped queries, and assigns each line in
// memory. Nothing is written: EcritSyntheses stores the result.
bool TGenerationCerfa::CalculerCERFA(const std::vector<TSQLHistoriqueDon>& ListeDons, bool ForceSurFoyer)
{
    Log(std::string("TGenerationCerfa.CalculerCERFA ForceSurFoyer=") + (ForceSurFoyer ? "True" : "False"));
    // All three maps are emptied together, before the early return: lignes_ holds bare pointers to
    // syntheses owned by the other two, and an empty list must not leave an earlier result
    // readable.
    personnes_.clear();
    familles_.clear();
    lignes_.clear();
    if (ListeDons.empty()) {
        return false;
    }
    std::set<TID> idsPersonnes;
    for (const auto& ligne : ListeDons) {
        idsPersonnes.insert(ligne.Adherent.value);
    }
    std::unordered_map<TID, data::TSQLPersonne> personnes;
    std::set<TID> idsFamilles;
    for (auto& personne : ParIdentifiants<data::TSQLPersonne>(rest_, idsPersonnes)) {
        if (personne.Famille.value != 0) {
            idsFamilles.insert(personne.Famille.value);
        }
        personnes.emplace(personne.ID, std::move(personne));
    }
    std::unordered_map<TID, data::TSQLFamille> familles;
    for (auto& famille : ParIdentifiants<data::TSQLFamille>(rest_, idsFamilles)) {
        familles.emplace(famille.ID, std::move(famille));
    }
    for (const auto& ligne : ListeDons) {
        const auto personne = personnes.find(ligne.Adherent.value);
        // A line whose donor is not found enters no synthesis and no link, so EcritSyntheses
        // passes over it.
        if (personne == personnes.end()) {
            continue;
        }
        const auto famille = familles.find(personne->second.Famille.value);
        // The choice is made per person. If persons 7 and 8 belong to household 3 and only 7 has
        // Cerfafamille, the lines of 7 go to familles_[3] and those of 8 to personnes_[8];
        // ForceSurFoyer sends both to the household. Without a household found, the receipt stays
        // personal.
        const bool foyer = (personne->second.Cerfafamille || ForceSurFoyer) && famille != familles.end();
        auto& syntheses = foyer ? familles_ : personnes_;
        auto& synthese = syntheses[foyer ? famille->first : personne->first];
        // The map creates an empty pointer on first access, so the donor's details are copied
        // once, with the first line.
        if (!synthese) {
            synthese = std::make_unique<TSQLHistoriqueDonSynthese>();
            if (foyer) {
                synthese->InitFromRecord(famille->second);
            } else {
                synthese->InitFromRecord(personne->second);
            }
        }
        synthese->AddDon(ligne, CalculPourStatistiques);
        synthese->Pasrecufiscal = personne->second.Pasrecufiscal;
        // The pointer stays valid when the maps grow, because the synthesis itself lives on the
        // heap and only its owner moves.
        lignes_[ligne.ID] = synthese.get();
    }
    return true;
}

// Opens no transaction of its own and relies on the caller's. The syntheses must be added before
// the links are written, since the second loop reads their new IDs through lignes_.
void TGenerationCerfa::EcritSyntheses(const std::vector<TSQLHistoriqueDon>& Lignes,
                                      const std::string& Libelle)
{
    Log(Libelle);
    for (auto* syntheses : {&personnes_, &familles_}) {
        for (auto& [id, synthese] : *syntheses) {
            synthese->AutoInitEmail(rest_);
            rest_.Add(*synthese);
        }
    }
    for (const auto& ligne : Lignes) {
        if (const auto trouve = lignes_.find(ligne.ID); trouve != lignes_.end()) {
            rest_.DB().Execute("UPDATE " + Table(TSQLHistoriqueDon::StaticClass()) +
                                   " SET IDSynthese=? WHERE ID=?",
                               {trouve->second->ID, ligne.ID});
        }
    }
}

void TGenerationCerfa::GenererHistoriqueDonSynthese(int Annee)
{
    Log("TGenerationCerfa.GenererHistoriqueDonSynthese " + std::to_string(Annee));
    TDateTime debut;
    TDateTime fin;
    GetIntervalleGeneration(Annee, debut, fin);
    // what is counted again and what it replaces go together: a failure leaves the year as it was
    data::SqliteTransaction transaction(rest_.DB());
    // This deletion and the reset of IDSynthese below cover the whole civil year, even when a
    // request narrows the period. Lines outside that period therefore end up linked to no
    // synthesis.
    EffaceCerfa(Annee);
    const auto lignes = rest_.RetrieveRows<TSQLHistoriqueDon>(
        "(ExerciceCivil = ?) AND  ((DateOperation>=?) AND (DateOperation<=?) ) AND  ((NumCerfa is NULL) OR "
        "(NumCerfa = ?)) and (Annule=?) ORDER BY Adherent",
        {Value(std::int64_t{Annee}), Value(debut), Value(fin), Value(std::int64_t{0}), Value(false)});
    // a line whose receipt was deleted with the year's unfixed ones points nowhere until counted
    rest_.DB().Execute(
        "UPDATE " + Table(TSQLHistoriqueDon::StaticClass()) +
            " SET IDSynthese=0 WHERE (ExerciceCivil=?) AND ((NumCerfa IS NULL) OR (NumCerfa=0))",
        {std::int64_t{Annee}});
    // When no line remains, the deletion is still committed and the year has no unnumbered
    // synthesis left.
    if (CalculerCERFA(lignes, false)) {
        EcritSyntheses(lignes,
                       "[TGenerationCerfa.GenererHistoriqueDonSynthese 1. " + std::to_string(Annee) + "]");
    }
    transaction.Commit();
}

void TGenerationCerfa::InternalUpdateEstDonateur()
{
    Log("TGenerationCerfa.InternalUpdateEstDonateur");
    data::TSQLExercices annee;
    if (!rest_.Retrieve(exercice_, annee)) {
        return;
    }
    data::SqliteTransaction transaction(rest_.DB());
    for (int y = foundation::YearOf(annee.DebutExercice); y <= foundation::YearOf(annee.FinExercice); ++y) {
        TDateTime debut;
        TDateTime fin;
        GetIntervalleGeneration(y, debut, fin);
        // A column name cannot be bound as a parameter, so it is built from the year and joined
        // into the SQL. The two calls below make sure the column exists before it is written.
        const std::string colonne = data::TSQLTableIndexes::ColonneAnnuelle("Cerfa", y);
        rest_.AssureColonnesAnnuelles(data::TSQLPersonne::StaticClass(), y);
        rest_.AssureColonnesAnnuelles(data::TSQLFamille::StaticClass(), y);
        const std::string personne = Table(data::TSQLPersonne::StaticClass());
        const std::string famille = Table(data::TSQLFamille::StaticClass());
        // Everyone is set to 0 first; otherwise a donor whose lines have gone would keep the flag
        // from an earlier run.
        rest_.DB().Execute("UPDATE " + personne + " SET " + colonne + "=?", {std::int64_t{0}});
        rest_.DB().Execute("UPDATE " + famille + " SET " + colonne + "=?", {std::int64_t{0}});
        rest_.DB().Execute("UPDATE " + personne + " SET " + colonne +
                               "=? WHERE ID in (SELECT DISTINCT Adherent FROM " +
                               Table(TSQLHistoriqueDon::StaticClass()) +
                               " WHERE (ExerciceCivil = ?) AND ((DateOperation>=?) AND (DateOperation<=?)))",
                           {std::int64_t{1}, std::int64_t{y}, Sql(Value(debut)), Sql(Value(fin))});
        // Households are derived from the person flags just written, so this must stay after the
        // update of the persons.
        rest_.DB().Execute("UPDATE " + famille + " SET " + colonne +
                               "=? WHERE ID in (SELECT DISTINCT Famille FROM " + personne + " WHERE " +
                               colonne + "=?)",
                           {std::int64_t{1}, std::int64_t{1}});
    }
    transaction.Commit();
}

// Same steps as InternalUpdateEstDonateur, for one civil year and with no date bounds, so it needs
// neither a fiscal year nor a request.
void TGenerationCerfa::UpdateEstDonateur(data::TSQLRestLocal& Rest, int ExerciceCivil)
{
    const std::string colonne = data::TSQLTableIndexes::ColonneAnnuelle("Cerfa", ExerciceCivil);
    Rest.AssureColonnesAnnuelles(data::TSQLPersonne::StaticClass(), ExerciceCivil);
    Rest.AssureColonnesAnnuelles(data::TSQLFamille::StaticClass(), ExerciceCivil);
    const std::string personne = Table(data::TSQLPersonne::StaticClass());
    const std::string famille = Table(data::TSQLFamille::StaticClass());
    data::SqliteTransaction transaction(Rest.DB());
    Rest.DB().Execute("UPDATE " + personne + " SET " + colonne + "=?", {std::int64_t{0}});
    Rest.DB().Execute("UPDATE " + famille + " SET " + colonne + "=?", {std::int64_t{0}});
    Rest.DB().Execute("UPDATE " + personne + " SET " + colonne +
                          "=? WHERE ID in (SELECT DISTINCT Adherent FROM " +
                          Table(TSQLHistoriqueDon::StaticClass()) + " WHERE ExerciceCivil=?)",
                      {std::int64_t{1}, std::int64_t{ExerciceCivil}});
    Rest.DB().Execute("UPDATE " + famille + " SET " + colonne +
                          "=? WHERE ID in (SELECT DISTINCT Famille FROM " + personne + " WHERE " + colonne +
                          "=?)",
                      {std::int64_t{1}, std::int64_t{1}});
    transaction.Commit();
}

int TGenerationCerfa::FinaliseCerfa(data::TSQLRestLocal& Rest, data::ISignatureService& Signer,
                                    TSQLHistoriqueDonSynthese& Synthese)
{
    const std::string description =
        "TGenerationCerfa.FinaliseCerfa HistoriqueDon.ID=" + std::to_string(Synthese.ID);
    // The number read and the number written are one transaction whose write lock is taken
    // first: a second finaliser waits, then reads the number this one wrote.
    data::SqliteTransaction transaction(Rest.DB());
    // fixed, or made again, meanwhile by another request
    if (!Rest.Retrieve(Synthese.ID, Synthese) || Synthese.NumCerfa.value_or(0) > 0) {
        // The synthesis was read again into the caller's object, so everything below works on the
        // stored row and not on an older copy. Nothing has been written at this point.
        return 0;
    }
    session::TInfoConfig config(Rest, Signer, 0, Synthese.Exercice.value, {}, kUtilisateurSysteme);
    const int mois = static_cast<int>(config.Entier("DureeConsentement"));
    const bool revalide = config.Booleen("ReValidationDateConservation_Compta");
    // Numbers run per civil year. With 12 as the highest, the next is 13; with none, Max gives
    // NULL, Entier turns it into 0 and the first receipt gets 1.
    const int numero = static_cast<int>(Entier(Rest.DB().ValueOf(
                           "SELECT Max(NumCerfa) FROM " + Table(TSQLHistoriqueDonSynthese::StaticClass()) +
                               " WHERE (ExerciceCivil = ?) AND (NumCerfa > 0)",
                           {std::int64_t{Synthese.ExerciceCivil}}))) +
                       1;
    // Changes are gathered here and sent together at the end through the audit trail, which shares
    // the batch. Until then, reads in the loops below return the rows as they were before this
    // finalisation.
    data::TSQLBatch batch(Rest, TSQLHistoriqueDonSynthese::StaticClass());
    data::TPisteAudit piste(Rest, Signer, kUtilisateurSysteme, Synthese.Exercice.value);
    piste.SetBatch(&batch);
    std::map<std::pair<const foundation::ClassDescriptor*, TID>, std::string> signees;

    // Copied before the change, because the audit trail is given both states; each record below
    // follows the same pattern.
    const TSQLHistoriqueDonSynthese avant = Synthese;
    Synthese.NumCerfa = numero;
    Synthese.Fixe = true;
    batch.Update(Synthese, {"NumCerfa", "Fixe"});
    piste.RecordUpdate(Table(TSQLHistoriqueDonSynthese::StaticClass()), avant, Synthese, description);

    const auto maintenant = foundation::Now();
    // Several gifts of one donor share a receipt, but the person and the household are updated,
    // signed and audited once per donor.
    std::set<TID> donneursVus;
    for (auto& ligne : Rest.RetrieveRows<TSQLHistoriqueDon>(
             "(IDSynthese=?) AND ((DateOperation>=?) AND (DateOperation<=?))",
             {Value(Synthese.ID), Value(Synthese.DebutPeriode), Value(Synthese.FinPeriode)})) {
        const TSQLHistoriqueDon ligneAvant = ligne;
        ligne.NumCerfa = numero;
        ligne.Fixe = true;
        batch.Update(ligne, {"NumCerfa", "Fixe"});
        piste.RecordUpdate(Table(TSQLHistoriqueDon::StaticClass()), ligneAvant, ligne, description);
        // Read as a list, so an entry that cannot be found simply skips this part; the donation
        // line has already received its number.
        for (auto& saisie :
             Rest.RetrieveRows<data::TSQLSaisie>("ID=?", {Value(std::int64_t{ligne.NumeroLigneSaisie})})) {
            const data::TSQLSaisie saisieAvant = saisie;
            Fixe(saisie, numero, std::to_string(saisie.ID));
            // Signing comes after Fixe, so that the signature is made on the final number and
            // status, and before the batch takes the Signature column.
            Resigne(Rest, Signer, saisie, signees);
            batch.Update(saisie, {"NumCerfa", "Status", "Signature"});
            piste.RecordUpdate(Table(data::TSQLSaisie::StaticClass()), saisieAvant, saisie, description);
            for (auto& ecriture :
                 Rest.RetrieveRows<data::TSQLEcriture>("NumeroSaisie=?", {Value(saisie.ID)})) {
                const data::TSQLEcriture ecritureAvant = ecriture;
                Fixe(ecriture, numero, std::to_string(ecriture.NumeroSaisie));
                Resigne(Rest, Signer, ecriture, signees);
                batch.Update(ecriture, {"NumCerfa", "Status", "Signature"});
                piste.RecordUpdate(Table(data::TSQLEcriture::StaticClass()), ecritureAvant, ecriture,
                                   description);
            }
            data::TSQLPersonne personne;
            // The order of the tests matters: an entry without a donor is never recorded as seen,
            // and a donor already handled is not read again.
            if (saisie.Adherent.value == 0 || !donneursVus.insert(saisie.Adherent.value).second ||
                !Rest.Retrieve(saisie.Adherent.value, personne)) {
                continue;
            }
            const data::TSQLPersonne personneAvant = personne;
            // With 36 months configured, retention runs three years from now. When the setting is
            // off the date stays, yet the person is still signed again and audited.
            if (revalide) {
                personne.DateFinConservation = foundation::IncMonth(maintenant, mois);
            }
            Resigne(Rest, Signer, personne, signees);
            batch.Update(personne, {"DateFinConservation", "Signature"});
            piste.RecordUpdate(Table(data::TSQLPersonne::StaticClass()), personneAvant, personne,
                               "Validation d'un cerfa à son nom");
            data::TSQLFamille famille;
            if (personne.Famille.value != 0 && Rest.Retrieve(personne.Famille.value, famille)) {
                const data::TSQLFamille familleAvant = famille;
                // The household takes the person's date as it stands, renewed or not.
                famille.DateFinConservation = personne.DateFinConservation;
                Resigne(Rest, Signer, famille, signees);
                batch.Update(famille, {"DateFinConservation", "Signature"});
                piste.RecordUpdate(Table(data::TSQLFamille::StaticClass()), familleAvant, famille,
                                   "Validation d'un cerfa à son nom");
            }
        }
    }
    // Throwing here skips the commit, so no number is used up and the next finalisation can take
    // it.
    if (!piste.SendBatchCustom("[TGenerationCerfa.FinaliseCerfa]")) {
        throw ECerfa("Le reçu fiscal de " + Synthese.Intitule + " n'a pas pu être validé");
    }
    transaction.Commit();
    return numero;
}

int TGenerationCerfa::FinaliseCerfa(data::TSQLRestLocal& Rest, data::ISignatureService& Signer,
                                    TID NumPersonne, TDateTime DebutPeriode, TDateTime FinPeriode)
{
    data::TSQLPersonne personne;
    if (!Rest.Retrieve(NumPersonne, personne)) {
        return 0;
    }
    TSQLHistoriqueDonSynthese synthese;
    // Both ends of the synthesis must lie inside the period; one that only overlaps it is not
    // found.
    if (!Rest.Retrieve("((DebutPeriode>=?) AND (FinPeriode<=?)) AND (NumCerfa is Null) AND Personne = ?",
                       {Value(DebutPeriode), Value(FinPeriode), Value(NumPersonne)}, synthese)) {
        return 0;
    }
    // The search above ran outside any transaction; this call reads the row again under the write
    // lock and answers 0 if it has been numbered since.
    return FinaliseCerfa(Rest, Signer, synthese);
}

int TGenerationCerfa::FinaliseCerfas(data::TSQLRestLocal& Rest, data::ISignatureService& Signer,
                                     int ExerciceCivil)
{
    int fixes = 0;
    // The sort order decides the numbering, because each synthesis takes the next number in turn.
    // Each one is fixed in its own transaction.
    for (auto& synthese : Rest.RetrieveRows<TSQLHistoriqueDonSynthese>(
             "(ExerciceCivil = ?) and (NumCerfa is Null) ORDER BY Secteur,ClasserSous",
             {Value(std::int64_t{ExerciceCivil})})) {
        const int numero = FinaliseCerfa(Rest, Signer, synthese);
        if (numero > 0) {
            ++fixes;
            std::function<void(int)> observateur;
            {
                const std::lock_guard lock(MutexObservateur());
                // Copied under the lock and called outside it, so an observer can call
                // SetObservateur without blocking itself. The receipt is already committed by
                // then, and an exception from the observer only stops the ones that follow.
                observateur = Observateur();
            }
            if (observateur) {
                observateur(numero);
            }
        }
    }
    return fixes;
}

int TGenerationCerfa::FinaliseCerfaPersonne(data::TSQLRestLocal& Rest, data::ISignatureService& Signer,
                                            TID NumPersonne, TDateTime DebutPeriode, TDateTime FinPeriode)
{
    // The civil year is that of the start of the period, and lines of another year are left out
    // even if the period reaches them.
    const int annee = foundation::YearOf(DebutPeriode);
    TSQLHistoriqueDonSynthese synthese;
    {
        // The person's unnumbered lines of the period leave the syntheses that counted them and
        // make the person's own; the household's receipt is counted again without them.
        data::SqliteTransaction transaction(Rest.DB());
        const auto lignes = Rest.RetrieveRows<TSQLHistoriqueDon>(
            "(ExerciceCivil=?) AND (Adherent=?) AND ((NumCerfa is NULL) OR (NumCerfa=0)) AND (Annule=?) AND "
            "(DateOperation>=?) AND (DateOperation<=?)",
            {Value(std::int64_t{annee}), Value(NumPersonne), Value(false), Value(DebutPeriode),
             Value(FinPeriode)});
        data::TSQLPersonne personne;
        if (lignes.empty() || !Rest.Retrieve(NumPersonne, personne)) {
            return 0;
        }
        // Syntheses that counted these lines until now, each listed once; an IDSynthese of 0 means
        // the line was in none.
        std::set<TID> anciennes;
        for (const auto& ligne : lignes) {
            if (ligne.IDSynthese > 0) {
                anciennes.insert(ligne.IDSynthese);
            }
        }
        synthese.InitFromRecord(personne);
        for (const auto& ligne : lignes) {
            synthese.AddDon(ligne, false);
        }
        synthese.Pasrecufiscal = personne.Pasrecufiscal;
        synthese.AutoInitEmail(Rest);
        // Added before the links are written, because the lines need its ID.
        Rest.Add(synthese);
        for (const auto& ligne : lignes) {
            Rest.DB().Execute("UPDATE " + Table(TSQLHistoriqueDon::StaticClass()) +
                                  " SET IDSynthese=? WHERE ID=?",
                              {synthese.ID, ligne.ID});
        }
        // what the old syntheses still count, recounted from the lines they keep
        for (const TID id : anciennes) {
            TSQLHistoriqueDonSynthese ancienne;
            if (!Rest.Retrieve(id, ancienne) || ancienne.NumCerfa.value_or(0) > 0) {
                continue;
            }
            const auto restantes = Rest.RetrieveRows<TSQLHistoriqueDon>("IDSynthese=?", {Value(id)});
            Rest.Delete(TSQLHistoriqueDonSynthese::StaticClass(), id);
            if (restantes.empty()) {
                continue;
            }
            TSQLHistoriqueDonSynthese refaite;
            // Donor details come from the old synthesis, not from the person or household record,
            // so they stay as they were; the amounts are not copied and are counted again by
            // AddDon.
            refaite.Personne = ancienne.Personne;
            refaite.Famille = ancienne.Famille;
            refaite.Pasrecufiscal = ancienne.Pasrecufiscal;
            refaite.ClasserSous = ancienne.ClasserSous;
            refaite.Intitule = ancienne.Intitule;
            refaite.Siren = ancienne.Siren;
            refaite.Adresse1 = ancienne.Adresse1;
            refaite.Adresse2 = ancienne.Adresse2;
            refaite.Adresse3 = ancienne.Adresse3;
            refaite.LieuDit = ancienne.LieuDit;
            refaite.CodePostal = ancienne.CodePostal;
            refaite.Ville = ancienne.Ville;
            refaite.Pays = ancienne.Pays;
            refaite.Secteur = ancienne.Secteur;
            refaite.Email = ancienne.Email;
            for (const auto& ligne : restantes) {
                refaite.AddDon(ligne, false);
            }
            Rest.Add(refaite);
            // The remaining lines still carry the old ID, so one statement moves them all to the
            // replacement.
            Rest.DB().Execute("UPDATE " + Table(TSQLHistoriqueDon::StaticClass()) +
                                  " SET IDSynthese=? WHERE IDSynthese=?",
                              {refaite.ID, id});
        }
        transaction.Commit();
    }
    // Called after the first transaction has ended, since it opens its own. If fixing fails, the
    // person's separate synthesis stays stored without a number.
    return FinaliseCerfa(Rest, Signer, synthese);
}

} // namespace ardela::members
