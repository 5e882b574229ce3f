/*
 * Applies the rules for creating, saving, archiving, restoring, deleting and moving a family, and
 * carries each of these to its persons where needed. A write runs in a scoped transaction that
 * counts only once Commit is reached; where the caller's record is changed as well, a scope guard
 * puts it back on failure. Retention dates, archive writes and the deletion of persons and
 * receipts are delegated to TGerePersonne, which in turn calls back here to create or delete a
 * family. User questions are asked before the transaction opens.
 */
#include "members/gestion/gere_famille.h"

#include "data/connection/qd_connection.h"
#include "data/orm/scoped_transaction.h"
#include "data/stores/util_synopse.h"
#include "foundation/core/scope_guard.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/text_case.h"
#include "members/doublons/gere_doublon.h"
#include "members/fiches/log_fichier.h"
#include "members/fiches/status_erreur.h"
#include "members/fiches/table_personne.h"

#include <utility>

namespace ardela::members {

using foundation::Answer;
using foundation::DialogType;
using foundation::TDateTime;
using foundation::Value;

namespace {

std::vector<data::TSQLPersonne> Membres(data::TSQLRest& Rest, TID Famille)
{
    return Rest.RetrieveRows<data::TSQLPersonne>("Famille=?", {Value(Famille)});
}

} // namespace

TGereFamille::TGereFamille(TContexteMembres Contexte) : contexte_(std::move(Contexte))
{
    // The ID 0 stands for the whole table; Valider makes the same call with one family's ID.
    MetAJourStatusErreur(contexte_.Connection, data::TSQLFamille::StaticClass(), 0, contexte_.Maintenant());
    MetAjour_NombreMembre(contexte_.Connection);
    // Only families whose receipt status was never computed are handled, so later constructions
    // find few or no rows here.
    for (const auto& famille :
         contexte_.Rest().RetrieveRows<data::TSQLFamille>("StatusGestionCerfa is NULL", {})) {
        TTableFamille::UpdateStatusGestionCerfa(contexte_.Connection, famille.ID);
    }
}

data::TSQLFamille TGereFamille::Nouveau() const
{
    data::TSQLFamille famille;
    famille.Datecreation = foundation::DateOf(contexte_.Maintenant());
    famille.Pays = "France";
    famille.Secteur.value = contexte_.Secteur;
    return famille;
}

void TGereFamille::MetAjour_NombreMembre(data::TQDConnection& Connection)
{
    const std::string famille = NomTable(data::TSQLFamille::StaticClass());
    // The inner count is tied to the outer row by the family table's own name, so each family gets
    // its own figure, and one without persons gets 0.
    Connection.ExecSQL("UPDATE " + famille + " SET NombreMembre=(SELECT count(*) FROM " +
                           NomTable(data::TSQLPersonne::StaticClass()) + " P WHERE P.Famille=" + famille +
                           ".ID)",
                       {});
}

bool TGereFamille::ExisteCerfaNonValide(data::TSQLRest& Rest, TID ID)
{
    // Stops at the first person with a draft entry; a family without persons answers false.
    for (const auto& personne : Membres(Rest, ID)) {
        if (TGerePersonne::ExisteCerfaNonValide(Rest, personne.ID)) {
            return true;
        }
    }
    return false;
}

TID TGereFamille::AjouteFamille(const TContexteMembres& Contexte, const TValeursChamps& Champ,
                                bool aActiveTestDoublon)
{
    // The private constructor is used because the public one recomputes statuses and counts over
    // the whole base, too much for adding one row.
    TGereFamille gere(Contexte, TAjoutSeul{});
    gere.ActiveTestDoublon = aActiveTestDoublon;
    // The defaults come first, so that a value given in Champ, such as Pays or Secteur, replaces
    // them.
    data::TSQLFamille famille = gere.Nouveau();
    const auto& classe = data::TSQLFamille::StaticClass();
    for (const auto& [nom, valeur] : Champ) {
        if (const auto* colonne = classe.FindProperty(nom)) {
            colonne->SetValue(famille, valeur);
        }
    }
    // The record still has ID 0 unless Champ set one, so Valider takes the insert path.
    return gere.Valider(famille);
}

TID TGereFamille::Valider(data::TSQLFamille& Famille)
{
    auto& rest = contexte_.Rest();
    const TDateTime maintenant = contexte_.Maintenant();
    const bool nouveau = Famille.ID == 0;
    // A SIREN makes the family a company, but clearing the SIREN later does not turn the flag off
    // again.
    if (!Famille.IsEntreprise && !Famille.SIREN.empty()) {
        Famille.IsEntreprise = true;
    }
    if (Famille.Datecreationfiche.IsNoDate()) {
        Famille.Datecreationfiche = maintenant;
    }
    if (Famille.Datecreation.IsNoDate()) {
        Famille.Datecreation = foundation::DateOf(maintenant);
    }
    std::string erreur;
    data::FiltreValideRecord(Famille, true, erreur);
    // Asked only for an insert, and before the transaction opens: a cancelled question returns 0
    // with nothing written.
    if (nouveau && ActiveTestDoublon &&
        TGereDoublon::ExisteFamille(rest, Famille.ID, Famille.ClasserSous, Famille.Intitule)) {
        return 0;
    }
    // The copy is taken after the completions above, so a failure brings back the completed
    // record, not the raw input. It undoes what follows in memory, such as the retention dates,
    // while the transaction undoes the rows.
    foundation::ScopeGuard retour([&Famille, copie = Famille] { Famille = copie; });
    data::TScopedTransaction transaction(rest);
    data::TSQLFamille ancienne;
    if (!nouveau) {
        // The stored row is read before the save because both the email comparison and the audit
        // record need its old values.
        if (!rest.Retrieve(Famille.ID, ancienne)) {
            throw EGereMembre("La famille " + std::to_string(Famille.ID) + " n'existe plus");
        }
        // Persons with AdresseFamille off keep their own address. MetAJour signs and audits each
        // person it changes, and its own transaction runs inside this one, so the persons and the
        // family are saved together.
        TGerePersonne::MetAJour(contexte_, "(Famille=?) and (AdresseFamille=?)",
                                {Value(Famille.ID), Value(true)},
                                {{"Adresse1", Value(Famille.Adresse1)},
                                 {"Adresse2", Value(Famille.Adresse2)},
                                 {"Adresse3", Value(Famille.Adresse3)},
                                 {"Lieudit", Value(Famille.Lieudit)},
                                 {"CodePostal", Value(Famille.CodePostal)},
                                 {"CodeRue", Value(Famille.CodeRue)},
                                 {"Routage", Value(Famille.Routage)},
                                 {"Ville", Value(Famille.Ville)},
                                 {"Pays", Value(Famille.Pays)},
                                 {"Telperso", Value(Famille.TelPerso)},
                                 {"Faxperso", Value(Famille.FaxPerso)},
                                 {"Datemodification", Value(foundation::DateOf(maintenant))}});
        // The mailing log entries concern the former address, so they are reset only when the
        // email really changes.
        if (!foundation::SameText(ancienne.Email, Famille.Email)) {
            TLogFichier::Resetlog(contexte_.Connection, "Famille",
                                  data::TTypeTypeLogFichier::tlf_EmailMailing, Famille.ID);
        }
    }
    // Must come before the signature and save, since it sets the modification date, end of
    // retention and status that are to be stored.
    TGerePersonne::DateConservation(contexte_, Famille);
    Famille.SigneEtSauve(rest, contexte_.PisteAudit.Signer(), !nouveau);
    const std::string table = NomTable(data::TSQLFamille::StaticClass());
    if (nouveau) {
        contexte_.PisteAudit.RecordAdd(table, Famille, "");
    } else {
        contexte_.PisteAudit.RecordUpdate(table, ancienne, Famille, "");
    }
    // A new row has no error log entry yet: its retention status is its whole status.
    if (!nouveau) {
        MetAJourStatusErreur(contexte_.Connection, data::TSQLFamille::StaticClass(), Famille.ID, maintenant);
    }
    transaction.Commit();
    // Dismissed only after the commit: if the commit throws, the caller's record is still
    // restored.
    retour.Dismiss();
    return Famille.ID;
}

bool TGereFamille::ArchiveCourant(data::TSQLFamille& Famille)
{
    if (!contexte_.DroitSuppression) {
        return false;
    }
    auto& rest = contexte_.Rest();
    auto& interaction = foundation::Interaction();
    // Draft entries only call for a confirmation here, whereas EffaceCourant refuses outright
    // because of them.
    if (ExisteCerfaNonValide(rest, Famille.ID) &&
        !ConfirmeOkAnnuler(
            "Des membres de cette famille sont utilisés en comptabilité, \r Voulez-vous continuer?")) {
        return false;
    }
    if (interaction.MessageDialog({"Attention, si vous continuez tous les membres de la famille seront "
                                   "archivés.\r\nEtes-vous sûr de vouloir continuer ?",
                                   DialogType::Confirmation, foundation::kButtonsYesNo}) != Answer::Yes) {
        return false;
    }
    EcritArchive(Famille, true);
    return true;
}

void TGereFamille::DesarchiveCourant(data::TSQLFamille& Famille)
{
    if (!contexte_.DroitSuppression) {
        return;
    }
    EcritArchive(Famille, false);
}

void TGereFamille::EcritArchive(data::TSQLFamille& Famille, bool Archive)
{
    foundation::ScopeGuard retour([&Famille, copie = Famille] { Famille = copie; });
    data::TScopedTransaction transaction(contexte_.Rest());
    // The family and its persons go through the same routine, which picks the table from the
    // record's class, renews the retention dates and writes one audit record for each.
    TGerePersonne::EcritArchive(contexte_, Famille, Archive);
    // Every person gets the same state, including one archived individually beforehand: restoring
    // the family restores that person too.
    for (auto& personne : Membres(contexte_.Rest(), Famille.ID)) {
        TGerePersonne::EcritArchive(contexte_, personne, Archive);
    }
    transaction.Commit();
    retour.Dismiss();
}

bool TGereFamille::EffaceCourant(const data::TSQLFamille& Famille)
{
    auto& interaction = foundation::Interaction();
    // The right is tested first, so a user without it sees no question.
    if (!contexte_.DroitSuppression ||
        !ConfirmeOkAnnuler("Vous allez effacer définitivement cette famille\ret toutes les personnes qui la "
                           "compose. \rCette opération est IRREVERSIBLE. \rVoulez-vous continuer ?")) {
        return false;
    }
    auto& rest = contexte_.Rest();
    // Checked after the confirmation but before any deletion: a single person with a draft entry
    // blocks the whole family.
    if (ExisteCerfaNonValide(rest, Famille.ID)) {
        interaction.MessageDialog(
            {"Des membres de cette famille sont utilisés en comptabilité, \r dans le cadre "
             "de reçus fiscaux non validés\r elle ne peut donc pas être effacée",
             DialogType::Warning, foundation::kButtonsOk});
        return false;
    }
    data::TScopedTransaction transaction(rest);
    // Persons go first, each with its dependent rows, so that none is left pointing to a deleted
    // family.
    for (const auto& personne : Membres(rest, Famille.ID)) {
        TGerePersonne::EffacePersonne(contexte_, personne);
    }
    EffaceFamille(contexte_, Famille);
    transaction.Commit();
    return true;
}

void TGereFamille::EffaceFamille(const TContexteMembres& Contexte, const data::TSQLFamille& Famille)
{
    // Receipts and log entries are treated while the family's ID still has its row, and the audit
    // record is written before the row goes.
    TGerePersonne::EffaceDons(Contexte, data::TSQLHistoriqueDonSynthese::StaticClass(), "Famille",
                              Famille.ID);
    TLogFichier::Efface(Contexte.Connection, "Famille", Famille.ID);
    Contexte.PisteAudit.RecordDelete("Famille", Famille, "");
    Contexte.Rest().Delete(data::TSQLFamille::StaticClass(), Famille.ID);
}

// The outer transaction joins the family's save and the move of its persons. Unlike the address
// copy in Valider, the move takes every person of the family, whatever their AdresseFamille.
void TGereFamille::ChangeFamilleCouranteDeSecteur(data::TSQLFamille& Famille, TID NewIdSecteur)
{
    auto& rest = contexte_.Rest();
    data::TScopedTransaction transaction(rest);
    Famille.Secteur.value = NewIdSecteur;
    Valider(Famille);
    TGerePersonne::MetAJour(contexte_, "Famille=?", {Value(Famille.ID)}, {{"Secteur", Value(NewIdSecteur)}});
    transaction.Commit();
}

} // namespace ardela::members
