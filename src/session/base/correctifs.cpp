/*
 * Applies numbered corrections to the data of an open base and keeps the state of each in a
 * TSQLCorrectif row. Execute asks for the correction in force and turns its failure into log and
 * audit entries. PasseCorrectif loads the row, leaves when it is settled, calls the function of
 * that number and saves the row last. The functions set the fields of the row in memory without
 * saving it, so an exception on the way leaves the stored state as it was and the correction can
 * be tried again.
 */
#include "session/base/correctifs.h"

#include "data/audit/piste_audit_dataset.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_connection_custom.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_utilisateur_base.h"
#include "data/orm/sql_batch.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/string_lines.h"
#include "session/base/base.h"
#include "session/base/moteur_comptable.h"
#include "session/config/info_config.h"
#include "session/rights/verif_droit.h"

#include <algorithm>
#include <array>
#include <string>

namespace ardela::session {

namespace {

using data::TID;
using data::TSQLCorrectif;
using data::TSQLCorrectifEtat;

// Execute runs this number and no other; a new correction needs both its case in PasseCorrectif
// and this constant raised.
constexpr int kCorrectifEnVigueur = 6;
constexpr int kTypeBaseKelvra = 13;
// The automatic transaction of the batch of correction 4.
constexpr std::size_t kLignesParTransaction = 65536;

// The users that correction 1 removes, in that order.
constexpr std::array<const char*, 15> kUtilisateursRetires = {
    "2BAB2D2E80378001", "2B9D66E500378001", "2BAF3B5600378001", "2BACBE3600378001", "2BE8938700378001",
    "2C478A3A00378002", "2CA13BA680378002", "2CA8929100378002", "2CEF08CA80378002", "2CFC5B8680378002",
    "2DAD925A00378002", "2DAD926480378002", "2E5A22C480378002", "2ECB8BB500378002", "2C8AE62C80378001"};

// Marks the row as done, with the time and the user, in memory: PasseCorrectif writes it. It must
// come after the work of the correction, and a status other than finished has to be set after it.
// Without a user the SUID stays empty.
void Finalise(TBase& base, TSQLCorrectif& row)
{
    row.Statut = TSQLCorrectifEtat::Corr_Finalise;
    row.QuandEstPasserCorrectif = base.Maintenant();
    const auto* user = base.Utilisateur();
    row.QuiAPasserLeCorrectif = user != nullptr ? user->SUID : std::string();
}

void Correctif1(TBase& base, TSQLCorrectif& row)
{
    // The row is marked after the last removal, so an exception on one user leaves the correction
    // to be run again over the whole list.
    for (const char* suid : kUtilisateursRetires) {
        data::TSQLUtilisateurBase::EffaceUtilisateur(base.RestClient(), suid);
    }
    Finalise(base, row);
}

// The internal chart of the open fiscal years made again from the reference base, for the users
// who had copies of it. The year's rows go and come back in one batch, so that a failure keeps
// the chart; the copies, which the next opening builds again, are removed first. A reference
// base without an internal chart would leave the year without one: refused.
std::vector<std::string> Correctif_2Interne(TBase& base, const std::vector<TID>& ListeExercice,
                                            foundation::TProgress* progress)
{
    auto* moteur = TBase::MoteurComptable();
    if (moteur == nullptr) {
        throw EBase("Le plan comptable interne ne peut être refait sans le moteur comptable");
    }
    auto& rest = base.RestClient();
    std::vector<TID> secteurs;
    // The condition that is true for each row is there to carry the ORDER BY; only the ID column
    // is loaded.
    for (const auto& secteur :
         rest.RetrieveList(data::TSQLSecteur::StaticClass(), "(1=1) ORDER BY ID", {}, "ID")) {
        secteurs.push_back(secteur->ID);
    }
    std::vector<std::string> aPrevenir;
    for (const TID exercice : ListeExercice) {
        // Read before anything is deleted: these copies are the sole record of who must be given
        // the new chart and told about it.
        const auto copiesUtilisateurs =
            rest.RetrieveList(data::TSQLPlanComptableInterneUser::StaticClass(), "Exercice=?",
                              {foundation::Value(exercice)}, "ID,Utilisateur");
        const auto etape = foundation::TProgress::CreateSubProgress(
            progress, static_cast<std::uint32_t>(copiesUtilisateurs.size()),
            "Correction du plan comptable interne sur l'exercice " + std::to_string(exercice) +
                " en cours, veuillez patienter ...");
        std::vector<TID> utilisateurs;
        for (const auto& copie : copiesUtilisateurs) {
            const TID utilisateur =
                static_cast<const data::TSQLPlanComptableInterneUser&>(*copie).Utilisateur.value;
            // A user can own many rows of the copied chart but is kept once, in the order of first
            // appearance.
            if (std::find(utilisateurs.begin(), utilisateurs.end(), utilisateur) == utilisateurs.end()) {
                utilisateurs.push_back(utilisateur);
            }
            etape->Next();
        }
        // The deletions are queued here and sent further down, together with the new rows, so the
        // current chart is still in place while the new one is prepared.
        data::TSQLBatch plan(rest, data::TSQLPlanComptableInterne::StaticClass());
        for (const auto& ligne : rest.RetrieveList(data::TSQLPlanComptableInterne::StaticClass(),
                                                   "Exercice=?", {foundation::Value(exercice)}, "ID")) {
            plan.Delete(ligne->ID);
        }
        // The count of deletions serves as the mark for the test below: with 120 rows to delete, a
        // batch still at 120 after the call means that the reference base supplied nothing. The
        // exception then leaves before either batch of this year is sent.
        const std::size_t suppressions = plan.Count();
        moteur->CreateFromBaseParametrage(base, exercice, secteurs, utilisateurs, plan, nullptr);
        if (plan.Count() == suppressions) {
            throw EBase("Le plan comptable interne de la base de paramétrage est vide : l'exercice " +
                        std::to_string(exercice) + " garde le sien");
        }
        data::TSQLBatch copies(rest, data::TSQLPlanComptableInterneUser::StaticClass());
        for (const auto& copie : rest.RetrieveList(data::TSQLPlanComptableInterneUser::StaticClass(),
                                                   "Exercice=?", {foundation::Value(exercice)}, "ID")) {
            copies.Delete(copie->ID);
        }
        rest.BatchSend(copies);
        rest.BatchSend(plan);
        for (const TID utilisateur : utilisateurs) {
            const std::string texte = std::to_string(utilisateur);
            // The list spans the years: a user with copies in two of them is written once and so
            // is told once.
            if (std::find(aPrevenir.begin(), aPrevenir.end(), texte) == aPrevenir.end()) {
                aPrevenir.push_back(texte);
            }
        }
    }
    // The balances in memory were computed on the former chart, so they are dropped and computed
    // again once the years are done.
    base.ResetTableBalances(nullptr);
    return aPrevenir;
}

// Only the bases of type 13, run by a user who reads the accounts; each user who had copies is
// told once to generate his open years again.
void Correctif2(TBase& base, TSQLCorrectif& row, foundation::TProgress* progress)
{
    if (base.TypeBaseNum() != kTypeBaseKelvra) {
        row.Statut = TSQLCorrectifEtat::Corr_SansObjet;
        return;
    }
    data::TDroitsCompta lecture;
    lecture.Include(data::TDroitCompta::dcLecture);
    // Without the reading right the status is left alone, so a later run by a user who has it can
    // do the work.
    if (!TVerifDroit::TestDroitCompta(base, lecture, "Correctif_2", false)) {
        return;
    }
    if (row.Statut == TSQLCorrectifEtat::Corr_AFaire) {
        std::vector<TID> exercices;
        for (const auto& exercice :
             base.RestClient().RetrieveList(data::TSQLExercices::StaticClass(), "Cloturee=? ORDER BY ID",
                                            {foundation::Value(false)}, "ID")) {
            exercices.push_back(exercice->ID);
        }
        row.ListePersoneAPrevenir = foundation::LinesToText(Correctif_2Interne(base, exercices, progress));
        Finalise(base, row);
        // Replaces the finished status just set by Finalise, whose date and user are kept. Left as
        // finished, the row would make PasseCorrectif return at once and the other users would not
        // be told.
        row.Statut = TSQLCorrectifEtat::Corr_Prevenir;
    }
    auto aPrevenir = foundation::TextToLines(row.ListePersoneAPrevenir);
    const auto* user = base.Utilisateur();
    const std::string moi = user != nullptr ? std::to_string(user->ID) : std::string();
    if (const auto trouve = std::find(aPrevenir.begin(), aPrevenir.end(), moi); trouve != aPrevenir.end()) {
        foundation::Interaction().ShowMessage("Une mise à jour du plan comptable \"Interne\" vient d'être "
                                              "faite\rVous devez regénérer tous les exercices non clôturés");
        aPrevenir.erase(trouve);
        row.ListePersoneAPrevenir = foundation::LinesToText(aPrevenir);
    }
    // Also reached when nobody had copies: the list is empty from the start and the correction
    // finishes in the same run.
    if (aPrevenir.empty()) {
        row.Statut = TSQLCorrectifEtat::Corr_Finalise;
    }
}

// The original granted every person and family the mailing and SMS consents. A consent is the
// person's to give: the correction changes none and does not apply.
void Correctif3(TSQLCorrectif& row)
{
    if (row.Statut != TSQLCorrectifEtat::Corr_AFaire) {
        return;
    }
    row.ListePersoneAPrevenir.clear();
    row.Statut = TSQLCorrectifEtat::Corr_SansObjet;
}

// The end of retention of the persons and families that have none: their last change plus the
// consent duration, or now for a row changed before 2000 or never. One batch per table, each
// all or none; a batch that fails keeps the correction to be done.
void Correctif4(TBase& base, TSQLCorrectif& row)
{
    const std::int64_t duree = base.InfoConfig().Entier("DureeConsentement");
    const foundation::TDateTime an2000 = foundation::EncodeDate(2000, 1, 1);
    auto& rest = base.RestClient();
    for (const auto* table : {&data::TSQLPersonne::StaticClass(), &data::TSQLFamille::StaticClass()}) {
        data::TSQLBatch batch(rest, *table, kLignesParTransaction);
        // Rows that already have a date are not selected, so a new run after a failure takes up
        // just those still without one.
        for (auto& ligne : rest.RetrieveList(*table, "DateFinConservation is null", {})) {
            auto& fiche = dynamic_cast<data::TSQLTableWithPerso&>(*ligne);
            const auto& modification = fiche.Datemodification;
            // The duration counts in months: with 36, a change on 15 March 2021 gives 15 March
            // 2024. A row without a change date, or with one in 1999, gets the current time.
            fiche.DateFinConservation = modification && *modification >= an2000
                                            ? foundation::IncMonth(*modification, static_cast<int>(duree))
                                            : base.Maintenant();
            // Only this column is written; the other fields of the record are left out of the
            // update.
            batch.Update(fiche, {"DateFinConservation"});
        }
        // An empty batch is not sent and does not count as a failure. A refusal raises, so
        // Finalise is not reached.
        if (batch.Count() > 0 && !base.EnvoieBatchAvecPisteAudit(batch, "[TSQLCorrectif.Correctif_4]")) {
            throw EBase("Les dates de fin de conservation n'ont pas pu être enregistrées");
        }
    }
    row.ListePersoneAPrevenir.clear();
    Finalise(base, row);
}

// The balance-sheet lines of the accounts 19 and the account 53 of the official chart; all the
// statements hold or none.
void Correctif6(TBase& base, TSQLCorrectif& row)
{
    if (row.Statut != TSQLCorrectifEtat::Corr_AFaire) {
        return;
    }
    auto& connexion = base.Connection();
    // Opened ahead of the first statement and committed after the last, so that both tables change
    // together.
    data::ConnectionTransaction transaction(connexion);
    if (base.TypeBaseNum() == kTypeBaseKelvra) {
        for (const char* table : {"PlanComptableOfficiel", "PlanComptableOfficielUser"}) {
            // The table and column names are joined into the text because a bound parameter cannot
            // stand for an identifier; they come from the literals of this function. The value and
            // the number are bound.
            const auto pose = [&](const std::string& colonne, const std::string& valeur,
                                  const std::string& numero) {
                connexion.ExecSQL("UPDATE " + std::string(table) + " SET " + colonne +
                                      "=:Valeur WHERE (Numero like :Numero) and (Exercice>=2021)",
                                  {foundation::Value(valeur), foundation::Value(numero)});
            };
            // This clearing must come first: "19%" also matches 19 itself, so run later it would
            // erase the two values set below. Account 194 ends with four empty columns, and 19
            // with FDSDedie in two of them.
            for (const char* colonne :
                 {"IdSoldeCreditPlus", "IdSoldeCreditMoins", "IdSoldeDebitPlus", "IdSoldeDebitMoins"}) {
                pose(colonne, "", "19%");
            }
            pose("IdSoldeCreditPlus", "FDSDedie", "19");
            pose("IdSoldeDebitMoins", "FDSDedie", "19");
            // No bound on the year here, unlike the updates above: account 53 changes in each
            // fiscal year of the table.
            connexion.ExecSQL("UPDATE " + std::string(table) +
                                  " SET CompteTerminal=:Terminal Where Numero like :Numero",
                              {foundation::Value(false), foundation::Value("53")});
        }
    }
    // Committed before the row is saved. Should that saving fail, the next run repeats the
    // statements, which set fixed values and so end in the same state.
    transaction.Commit();
    row.ListePersoneAPrevenir.clear();
    Finalise(base, row);
}

} // namespace

void PassageCorrectifs::Execute(TBase& Base, foundation::TProgress* progress)
{
    try {
        // Not forced, so once the correction is settled each later opening stops after reading its
        // row.
        PasseCorrectif(Base, kCorrectifEnVigueur, false, progress);
    } catch (const std::exception& e) {
        if (auto* log = foundation::TArdelaLogManager::Instance()) {
            log->LogActionErreur("TSQLCorrectif.Execute", e);
        }
        const std::string titre = "Correctif " + std::to_string(kCorrectifEnVigueur) + " non passé";
        Base.PisteAuditDataset().PostErreurSystem(titre, titre + " : " + e.what());
    }
}

void PassageCorrectifs::PasseCorrectif(TBase& Base, int NumeroCorrectif, bool Force,
                                       foundation::TProgress* progress)
{
    auto& rest = Base.RestClient();
    TSQLCorrectif row;
    const bool existe = rest.Retrieve(NumeroCorrectif, row);
    // Corr_Prevenir is not among the settled states: correction 2 has to come back here until its
    // list of users is empty.
    if (existe && !Force &&
        (row.Statut == TSQLCorrectifEtat::Corr_Finalise || row.Statut == TSQLCorrectifEtat::Corr_SansObjet)) {
        return;
    }
    switch (NumeroCorrectif) {
    case 1:
        Correctif1(Base, row);
        break;
    case 2:
        Correctif2(Base, row, progress);
        break;
    case 3:
        Correctif3(row);
        break;
    case 4:
        Correctif4(Base, row);
        break;
    case 6:
        Correctif6(Base, row);
        break;
    default:
        break;
    }
    // A row that was not found carries no ID, and the number must be its ID because the lookup
    // above goes by it. The write comes after the switch, so an exception in a correction skips
    // it.
    row.ID = NumeroCorrectif;
    if (existe) {
        rest.Update(row);
    } else {
        rest.Add(row, true, true);
    }
}

} // namespace ardela::session
