/*
 * Applies the rules for creating, saving, archiving, restoring and deleting a person, and supplies
 * the static routines that the family class shares: retention dates, archive writes, receipt
 * clean-up and bulk column updates. A person saved without a family first gets one through
 * TGereFamille, inside the same transaction, so neither is stored without the other. A save then
 * passes its retention date, and the receipt status when needed, on to the family. Static routines
 * that delete take the context and rely on the caller's transaction; the instance methods open
 * their own and ask most questions beforehand.
 */
#include "members/gestion/gere_personne.h"

#include "data/connection/qd_connection.h"
#include "data/orm/scoped_transaction.h"
#include "data/stores/util_synopse.h"
#include "foundation/core/error_ardela.h"
#include "foundation/core/scope_guard.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/text_case.h"
#include "foundation/text/trim.h"
#include "members/doublons/gere_doublon.h"
#include "members/fiches/log_fichier.h"
#include "members/fiches/status_erreur.h"
#include "members/fiches/table_personne.h"
#include "members/gestion/gere_famille.h"

#include <algorithm>
#include <utility>

namespace ardela::members {

using foundation::Answer;
using foundation::Button;
using foundation::DialogType;
using foundation::TDateTime;
using foundation::Value;

namespace {

// The base types whose families are not named after their first person.
bool IntituleSansProposition(int TypeBase)
{
    return TypeBase == 7 || TypeBase == 8 || TypeBase == 9 || TypeBase == 10 || TypeBase == 14;
}

} // namespace

TGerePersonne::TGerePersonne(TContexteMembres Contexte) : contexte_(std::move(Contexte))
{
    // The ID 0 refreshes the retention status of the whole table, which changes with the passing
    // of time even when no person is saved.
    MetAJourStatusErreur(contexte_.Connection, data::TSQLPersonne::StaticClass(), 0, contexte_.Maintenant());
}

data::TSQLPersonne TGerePersonne::Nouveau() const
{
    data::TSQLPersonne personne;
    personne.Datecreation = foundation::DateOf(contexte_.Maintenant());
    personne.Pays = "France";
    personne.Secteur.value = contexte_.Secteur;
    // A new person follows the family address, so later address changes saved on the family will
    // reach it.
    personne.AdresseFamille = true;
    personne.PersoJuridique = "Personne Physique";
    personne.Cerfafamille = contexte_.TypeBase == 13;
    return personne;
}

// Changes the record in memory only; the caller must write it afterwards. With the defaults, a
// save on 15 March 2024 sets the end of retention to 15 March 2027, 36 months later. When
// revalidation is off, the stored end date is kept but the status is still recomputed against the
// current time.
void TGerePersonne::DateConservation(const TContexteMembres& Contexte, data::TSQLTableWithPerso& Fiche)
{
    const TDateTime maintenant = Contexte.Maintenant();
    Fiche.Datemodification = maintenant;
    if (Contexte.ReValidationDateConservation) {
        Fiche.DateFinConservation = foundation::IncMonth(maintenant, Contexte.DureeConsentement);
    }
    Fiche.StatusErreur = StatusConservation(Fiche.DateFinConservation, maintenant);
}

std::int64_t TGerePersonne::PersonnesDeLaFamille(TID Famille) const
{
    // Counts stored rows, archived persons included; the callers compare the result with 1 to
    // learn whether the person is alone.
    return contexte_.Connection
        .ValueFromSQL("SELECT count(*) FROM " + NomTable(data::TSQLPersonne::StaticClass()) +
                          " WHERE Famille=:famille",
                      {Value(Famille)}, Value(0))
        .ToInt64();
}

// Returns the new family's ID, or 0 when the user gives up at the label prompt or at the duplicate
// question. Nothing is written before both are passed.
TID TGerePersonne::CreeFamille(data::TSQLPersonne& Personne)
{
    // The proposal is empty only when the question is asked and the base type is one of the listed
    // ones. Base type 8 with the question starts from an empty box; the same type without it uses
    // the person's full name, since nobody could type a label.
    std::string intitule = (PoserQuestionIntituleFamille && IntituleSansProposition(contexte_.TypeBase))
                               ? std::string()
                               : foundation::Trim(Personne.NomCompletEnLigne());
    // The condition does not change inside the loop: it is left by a cancel or by a label that is
    // not blank. An answer of spaces is trimmed to nothing, reported, and asked again.
    while (PoserQuestionIntituleFamille) {
        const auto reponse = foundation::Interaction().InputBox(
            {contexte_.CaptionIntituleFamille, contexte_.QuestionIntituleFamille, intitule});
        if (!reponse) {
            return 0;
        }
        intitule = foundation::Trim(*reponse);
        if (!intitule.empty()) {
            break;
        }
        foundation::Interaction().MessageDialog(
            {"Vous devez spécifier un intitulé.", DialogType::Error, foundation::kButtonsOk});
    }
    // The person's surname is passed as the sort name because the family will be stored with it in
    // ClasserSous.
    if (ActiveTestDoublon && TGereDoublon::ExisteFamille(contexte_.Rest(), 0, Personne.Nom, intitule)) {
        return 0;
    }
    // AjouteFamille skips a name the family table lacks without any error, so a mistyped key here
    // would silently lose its value. The address and sector are copied so that the family starts
    // out where the person lives.
    const TValeursChamps champs{{"Intitule", Value(intitule)},
                                {"ClasserSous", Value(Personne.Nom)},
                                {"Adresse1", Value(Personne.Adresse1)},
                                {"Adresse2", Value(Personne.Adresse2)},
                                {"Adresse3", Value(Personne.Adresse3)},
                                {"Lieudit", Value(Personne.Lieudit)},
                                {"CodeRue", Value(Personne.CodeRue)},
                                {"Routage", Value(Personne.Routage)},
                                {"CodePostal", Value(Personne.CodePostal)},
                                {"Ville", Value(Personne.Ville)},
                                {"Pays", Value(Personne.Pays)},
                                {"TelPerso", Value(Personne.Telperso)},
                                {"FaxPerso", Value(Personne.Faxperso)},
                                {"Secteur", Value(Personne.Secteur.value)},
                                {"Asupprimer", Value(false)}};
    // The family was asked already: no second duplicate question.
    return TGereFamille::AjouteFamille(contexte_, champs, false);
}

// Returns the person's ID, or 0 when the user cancels the duplicate question or the creation of
// the family. Checks that can refuse the record come first, then the transaction, the family, the
// person's row, and last the updates that depend on the stored row.
TID TGerePersonne::Valider(data::TSQLPersonne& Personne)
{
    auto& rest = contexte_.Rest();
    const TDateTime maintenant = contexte_.Maintenant();
    const bool nouveau = Personne.ID == 0;
    // A date of death before 1900 counts as none: 30 December 1899 is cleared, 1 January 1900 is
    // kept.
    if (Personne.DateDeces && *Personne.DateDeces < foundation::EncodeDate(1900, 1, 1)) {
        Personne.DateDeces.reset();
    }
    TTablePersonne::Valider(rest, Personne, maintenant);
    std::string erreur;
    data::FiltreValideRecord(Personne, true, erreur);
    // A member number must be unique when it is above zero. The person's own row is left out of
    // the count: person 5 saved again with number 120 finds 0 others and passes, while person 6
    // taking the same number finds 1 and is refused. Zero or a negative number becomes no number,
    // which any number of persons may share.
    if (Personne.Numeromembre && *Personne.Numeromembre > 0) {
        const auto autres =
            contexte_.Connection
                .ValueFromSQL("SELECT count(*) FROM " + NomTable(data::TSQLPersonne::StaticClass()) +
                                  " WHERE (NumeroMembre=:numeromembre) and (ID<>:numero)",
                              {Value(*Personne.Numeromembre), Value(Personne.ID)}, Value(0))
                .ToInt64();
        if (autres > 0) {
            throw foundation::ErrorArdeLa(141);
        }
    } else {
        Personne.Numeromembre.reset();
    }
    // This cancel comes before the transaction, so there is nothing to roll back.
    if (nouveau && ActiveTestDoublon &&
        TGereDoublon::ExistePersonne(rest, Personne.ID, Personne.Prenom, Personne.Nom)) {
        return 0;
    }
    // A failed or cancelled save leaves the person as it was given.
    foundation::ScopeGuard retour([&Personne, copie = Personne] { Personne = copie; });
    // Opened before the family is created: if the person's save then fails, the family just
    // inserted is rolled back with it.
    data::TScopedTransaction transaction(rest);
    if (Personne.Famille.value == 0) {
        const TID famille = CreeFamille(Personne);
        if (famille == 0) {
            return 0;
        }
        // The link is set before the address copy, which receives only the person and so can find
        // the family only through it.
        Personne.Famille.value = famille;
        if (Personne.AdresseFamille) {
            TTablePersonne::RecopieAdresseFamille(rest, Personne);
        }
    }
    // Must precede the save, which stores these dates, and the family update below, which reuses
    // the end of retention.
    DateConservation(contexte_, Personne);
    data::TSQLPersonne ancienne;
    std::string ancienEmail;
    if (!nouveau) {
        // The old row serves the audit, the email comparison and the detection of a change of
        // family, so it must be read before it is overwritten.
        if (!rest.Retrieve(Personne.ID, ancienne)) {
            throw EGereMembre("La personne " + std::to_string(Personne.ID) + " n'existe plus");
        }
        ancienEmail = ancienne.Email;
    }
    // A new row was written whole by its insert: only its signature is left to write.
    Personne.SigneEtSauve(rest, contexte_.PisteAudit.Signer(), !nouveau);
    const std::string table = NomTable(data::TSQLPersonne::StaticClass());
    if (nouveau) {
        contexte_.PisteAudit.RecordAdd(table, Personne, "");
    } else {
        contexte_.PisteAudit.RecordUpdate(table, ancienne, Personne, "");
    }
    // The family keeps the end of retention of the person saved last; its receipt status follows
    // its persons' flags, and a person who moved leaves its former family's to be recomputed too.
    const bool status = nouveau || ancienne.Famille.value != Personne.Famille.value ||
                        ancienne.Cerfafamille != Personne.Cerfafamille ||
                        ancienne.Pasrecufiscal != Personne.Pasrecufiscal;
    // Most saves change neither: the family's row is then left unwritten.
    static const std::string familleSeule = "UPDATE " + NomTable(data::TSQLFamille::StaticClass()) +
                                            " SET DateFinConservation=:fin WHERE ID=:id AND"
                                            " DateFinConservation IS NOT :fin";
    // The status expression appears twice, once to set the value and once to skip the write when
    // nothing would change. IS NOT also compares NULLs: a NULL end date against a NULL parameter
    // counts as equal, where <> would give NULL. The text is static because it depends only on
    // table names, so it is built once.
    static const std::string familleEtStatus =
        "UPDATE " + NomTable(data::TSQLFamille::StaticClass()) +
        " SET DateFinConservation=:fin,StatusGestionCerfa=" + TTableFamille::ExpressionStatusGestionCerfa() +
        " WHERE ID=:id AND (DateFinConservation IS NOT :fin OR StatusGestionCerfa IS NOT " +
        TTableFamille::ExpressionStatusGestionCerfa() + ")";
    // Runs after the person's row is saved, since the status is computed from the persons' stored
    // flags. Two values are enough although :fin is written twice in the text; their order is
    // :fin, then :id.
    contexte_.Connection.ExecSQL(status ? familleEtStatus : familleSeule,
                                 {Personne.DateFinConservation
                                      ? Value(foundation::DateTimeToISO8601(*Personne.DateFinConservation))
                                      : Value::Null(),
                                  Value(Personne.Famille.value)});
    // A new row has no error log entry yet (a deleted row takes its entries with it): its
    // retention status is its whole status.
    if (!nouveau) {
        MetAJourStatusErreur(contexte_.Connection, data::TSQLPersonne::StaticClass(), Personne.ID,
                             maintenant);
    }
    // The reset is limited to an existing person whose email changed, because the mailing log
    // entries concern the former address.
    if (!nouveau && !foundation::SameText(ancienEmail, Personne.Email)) {
        TLogFichier::Resetlog(contexte_.Connection, "Personne", data::TTypeTypeLogFichier::tlf_EmailMailing,
                              Personne.ID);
    }
    // The statement above served only the current family. When a person moves from family 4 to
    // family 9, 9 is updated there and 4 here; a person who had no family leaves nothing to
    // recompute.
    if (!nouveau && ancienne.Famille.value != Personne.Famille.value && ancienne.Famille.value != 0) {
        TTableFamille::UpdateStatusGestionCerfa(contexte_.Connection, ancienne.Famille.value);
    }
    transaction.Commit();
    retour.Dismiss();
    return Personne.ID;
}

bool TGerePersonne::ExisteCerfaNonValide(data::TSQLRest& Rest, TID ID)
{
    // An entry counts when it names the person in Adherent and still has the draft status;
    // validated entries do not block a deletion.
    return !Rest.RetrieveList(data::TSQLSaisie::StaticClass(), "(Adherent=?) and (Status=?)",
                              {Value(ID),
                               Value(static_cast<std::int64_t>(foundation::TStatusSaisie::statusBrouillard))},
                              "ID")
                .empty();
}

// gpsAnnuler means nothing was written, whether for lack of the right or after a refusal.
// Declining to archive the family as well does not cancel: the person is then archived alone.
TGerePersonneSupprime TGerePersonne::ArchiveCourant(data::TSQLPersonne& Personne)
{
    if (!contexte_.DroitSuppression) {
        return TGerePersonneSupprime::gpsAnnuler;
    }
    auto& rest = contexte_.Rest();
    if (ExisteCerfaNonValide(rest, Personne.ID) &&
        !ConfirmeOkAnnuler("Cette personne est utilisé en comptabilité, \r voulez-vous continuer?")) {
        return TGerePersonneSupprime::gpsAnnuler;
    }
    const TID famille = Personne.Famille.value;
    // The question is put only when the count is exactly 1, and before the transaction opens.
    const bool avecFamille =
        PersonnesDeLaFamille(famille) == 1 &&
        ConfirmeOkAnnuler(
            "Cette personne est seul dans sa famille, \rvoulez-vous aussi archiver aussi la famille ?");
    // A failed or cancelled save leaves the person as it was given.
    foundation::ScopeGuard retour([&Personne, copie = Personne] { Personne = copie; });
    data::TScopedTransaction transaction(rest);
    EcritArchive(contexte_, Personne, true);
    if (avecFamille) {
        // The family is written by direct SQL, without being loaded, so the audit record has to be
        // made separately just below. Only the archive flag and modification date change; its end
        // of retention stays as it was.
        contexte_.Connection.ExecSQL(
            "UPDATE " + NomTable(data::TSQLFamille::StaticClass()) +
                " SET Archive=:archive, DateModification=:maintenant WHERE ID=:id",
            {Value(true), Value(foundation::DateTimeToISO8601(contexte_.Maintenant())), Value(famille)});
        contexte_.PisteAudit.RecordArchived("Famille", famille, "Archive", "0", "1", "");
    }
    transaction.Commit();
    retour.Dismiss();
    return TGerePersonneSupprime::gpsArchiver;
}

bool TGerePersonne::DesarchiveCourant(data::TSQLPersonne& Personne)
{
    // Restoring shows again what archiving hid: the right is the same.
    if (!contexte_.DroitSuppression) {
        return false;
    }
    auto& rest = contexte_.Rest();
    data::TSQLFamille famille;
    // An active person in an archived family is refused. A person whose family cannot be read is
    // not held back by this test.
    if (rest.Retrieve(Personne.Famille.value, famille) && famille.Archive) {
        foundation::Interaction().MessageDialog({"La famille de cette personne est archivée. Veuillez la "
                                                 "désarchiver avant de désarchiver la personne.",
                                                 DialogType::Information, foundation::kButtonsOk});
        return false;
    }
    // A failed or cancelled save leaves the person as it was given.
    foundation::ScopeGuard retour([&Personne, copie = Personne] { Personne = copie; });
    data::TScopedTransaction transaction(rest);
    EcritArchive(contexte_, Personne, false);
    transaction.Commit();
    retour.Dismiss();
    return true;
}

void TGerePersonne::EcritArchive(const TContexteMembres& Contexte, data::TSQLTableWithPerso& Fiche,
                                 bool Archive)
{
    // The class is recognised by the address of its descriptor. Whatever is not a person is cast
    // to a family, so callers must pass one of these two types.
    const bool personne = &Fiche.ClassType() == &data::TSQLPersonne::StaticClass();
    const std::string table = personne ? "Personne" : "Famille";
    if (personne) {
        static_cast<data::TSQLPersonne&>(Fiche).Archive = Archive;
    } else {
        static_cast<data::TSQLFamille&>(Fiche).Archive = Archive;
    }
    // Archiving and restoring both count as a change: they renew the modification date and, when
    // revalidation is on, the end of retention.
    DateConservation(Contexte, Fiche);
    // Just these four columns are written, so other unsaved edits in the record do not reach the
    // base.
    Contexte.Rest().Update(Fiche, {"Archive", "Datemodification", "DateFinConservation", "StatusErreur"});
    if (Archive) {
        Contexte.PisteAudit.RecordArchived(table, Fiche.ID, "Archive", "0", "1", "");
    } else {
        Contexte.PisteAudit.RecordDesarchived(table, Fiche.ID, "Archive", "1", "0", "");
    }
}

namespace {

// Deletes the rows of the where clause, each recorded; answers the IDs of the rows of `Parent`
// they belonged to, once each.
std::vector<TID> EffaceLignes(const TContexteMembres& Contexte, const foundation::ClassDescriptor& Table,
                              const std::string& Where, const std::vector<Value>& Parametres,
                              const std::string& Parent = {})
{
    auto& rest = Contexte.Rest();
    std::vector<TID> parents;
    for (const auto& ligne : rest.RetrieveList(Table, Where, Parametres)) {
        if (!Parent.empty()) {
            // The parent is read from the row before it is deleted. Rows in groups 4, 4 and 7 give
            // the list 4, 7, so each group is recounted once. Parent must name a column of the
            // table, as the lookup is not tested.
            const TID parent = Table.FindProperty(Parent)->GetValue(*ligne).ToInt64();
            if (std::find(parents.begin(), parents.end(), parent) == parents.end()) {
                parents.push_back(parent);
            }
        }
        Contexte.PisteAudit.RecordDelete(NomTable(Table), *ligne, "");
        rest.Delete(Table, ligne->ID);
    }
    return parents;
}

// The count that a row of `Table` keeps of the rows of `Detail` that name it in `Colonne`.
void Recompte(const TContexteMembres& Contexte, const foundation::ClassDescriptor& Table,
              const std::string& Compte, const foundation::ClassDescriptor& Detail,
              const std::string& Colonne, const std::string& Condition, const std::vector<TID>& IDs)
{
    const std::string table = NomTable(Table);
    // The figure is recounted from the remaining rows rather than lowered by one, so the detail
    // rows must be deleted first. Condition is appended to the WHERE as it stands and must
    // therefore begin with its own AND. An empty list does nothing.
    for (const TID id : IDs) {
        Contexte.Connection.ExecSQL("UPDATE " + table + " SET " + Compte + "=(SELECT count(*) FROM " +
                                        NomTable(Detail) + " D WHERE D." + Colonne + "=" + table + ".ID" +
                                        Condition + ") WHERE ID=:id",
                                    {Value(id)});
    }
}

} // namespace

// Splits the receipts that name the ID in the given column: those without Fixe are deleted, the
// others stay but lose the link. The table must have both the column and Fixe, since the lookups
// are used untested. The caller holds the transaction.
void TGerePersonne::EffaceDons(const TContexteMembres& Contexte, const foundation::ClassDescriptor& Table,
                               const std::string& Colonne, TID ID)
{
    auto& rest = Contexte.Rest();
    const auto* colonne = Table.FindProperty(Colonne);
    const auto* fixe = Table.FindProperty("Fixe");
    const std::string where = Colonne + "=?";
    // the rows as read, for the audit of those that change
    const auto anciennes = rest.RetrieveList(Table, where, {Value(ID)});
    // A second read gives separate objects to modify, so the first list keeps the old values. The
    // two are paired by index, which relies on the same query being read twice with no write in
    // between.
    auto lignes = rest.RetrieveList(Table, where, {Value(ID)});
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        auto& ligne = *lignes[i];
        if (!fixe->GetValue(ligne).ToBoolean()) {
            Contexte.PisteAudit.RecordDelete(NomTable(Table), ligne, "");
            rest.Delete(Table, ligne.ID);
            continue;
        }
        // A numbered receipt is kept as it was issued, whoever it was made for.
        colonne->SetValue(ligne, Value(0));
        // Only the link column is written, which leaves the rest of the receipt as issued.
        rest.Update(ligne, {Colonne});
        Contexte.PisteAudit.RecordUpdate(NomTable(Table), *anciennes[i], ligne, "");
    }
}

// Deletes the dependent rows first and the person last, auditing the person before its row goes.
// It asks and checks nothing: the caller must have tested the right and the draft entries, and
// holds the transaction.
void TGerePersonne::EffacePersonne(const TContexteMembres& Contexte, const data::TSQLPersonne& Personne)
{
    const Value id(Personne.ID);
    EffaceLignes(Contexte, data::TSQLActe::StaticClass(), "Personne=?", {id});
    // A link is removed whichever end the person is on; the ID is given twice, once for each
    // placeholder.
    EffaceLignes(Contexte, data::TSQLLien::StaticClass(), "(PersonneOrigine=?) or (PersonneDestinataire=?)",
                 {id, id});
    // Its inscriptions and presences go with it, and the groups and sessions count them no more.
    Recompte(Contexte, data::TSQLGroupes::StaticClass(), "NbInscrit", data::TSQLInscription::StaticClass(),
             "Groupe", " AND D.Active",
             EffaceLignes(Contexte, data::TSQLInscription::StaticClass(), "Adherent=?", {id}, "Groupe"));
    // The deletion is written as an argument, so it has finished before Recompte starts counting.
    // This count takes every presence of the period, while the one for groups takes only active
    // inscriptions.
    Recompte(Contexte, data::TSQLGroupeperiode::StaticClass(), "Nbpers",
             data::TSQLGroupepresence::StaticClass(), "Periode", "",
             EffaceLignes(Contexte, data::TSQLGroupepresence::StaticClass(), "Adherent=?", {id}, "Periode"));
    // The two receipt tables name the person in different columns, Adherent and Personne.
    EffaceDons(Contexte, data::TSQLHistoriqueDon::StaticClass(), "Adherent", Personne.ID);
    EffaceDons(Contexte, data::TSQLHistoriqueDonSynthese::StaticClass(), "Personne", Personne.ID);
    TLogFichier::Efface(Contexte.Connection, "Personne", Personne.ID);
    Contexte.PisteAudit.RecordDelete("Personne", Personne, "");
    Contexte.Rest().Delete(data::TSQLPersonne::StaticClass(), Personne.ID);
}

TGerePersonneSupprime TGerePersonne::EffaceCourant(const data::TSQLPersonne& Personne)
{
    if (!contexte_.DroitSuppression ||
        !ConfirmeOkAnnuler(
            "Vous allez effacer définitivement cette personne.\rCette opération est IRREVERSIBLE. "
            "\rVoulez_vous continuer ?")) {
        return TGerePersonneSupprime::gpsAnnuler;
    }
    auto& rest = contexte_.Rest();
    // Draft entries forbid the deletion even after the user has confirmed it.
    if (ExisteCerfaNonValide(rest, Personne.ID)) {
        foundation::Interaction().MessageDialog({"Cette personne est utilisée en comptabilité, \r dans le "
                                                 "cadre de reçus fiscaux non validés\r elle "
                                                 "ne peut donc pas être effacée",
                                                 DialogType::Warning, foundation::kButtonsOk});
        return TGerePersonneSupprime::gpsAnnuler;
    }
    const TID famille = Personne.Famille.value;
    // Counted while the person's row still exists, hence 1 and not 0 for someone alone in the
    // family.
    const bool avecFamille =
        PersonnesDeLaFamille(famille) == 1 &&
        ConfirmeOkAnnuler(
            "Cette personne est seul dans sa famille, \rvoulez-vous aussi effacer la famille ?");
    data::TScopedTransaction transaction(rest);
    EffacePersonne(contexte_, Personne);
    data::TSQLFamille fiche;
    // The family is loaded whole because its deletion is audited with the full record. If it can
    // no longer be read, only the person is deleted.
    if (avecFamille && rest.Retrieve(famille, fiche)) {
        TGereFamille::EffaceFamille(contexte_, fiche);
    }
    transaction.Commit();
    return TGerePersonneSupprime::gpsSupprimer;
}

// Looks for the title inside a joined string of known titles, so shortened forms match too,
// without regard to case. "Mr." is found in the first string and gives 1, "Mme" only in the second
// and gives 2, "Dr" in neither and gives -1. The order decides for "M", which is in both: the
// first test wins and gives 1.
int TGerePersonne::Titre2Genre(const std::string& Titre)
{
    const std::string titre = foundation::Majuscule(Titre);
    // An empty text would be found in any string and give 1, so it is turned away first.
    if (titre.empty()) {
        return -1;
    }
    if (foundation::Majuscule("MonsieurM.Mr.").find(titre) != std::string::npos) {
        return 1;
    }
    if (foundation::Majuscule("MadameMademoiselleMme.Mlle.").find(titre) != std::string::npos) {
        return 2;
    }
    return -1;
}

// Sets the same columns on each person the condition selects, signing and auditing them one by
// one, which a single SQL update would not do. Datemodification moves only if the caller includes
// it in Champ, as the family's save does.
void TGerePersonne::MetAJour(const TContexteMembres& Contexte, const std::string& Where,
                             const std::vector<Value>& Parametres, const TValeursChamps& Champ)
{
    auto& rest = Contexte.Rest();
    const auto& classe = data::TSQLPersonne::StaticClass();
    // Signature is always among the written columns because each changed row is signed again.
    std::vector<std::string> colonnes{"ID", "Signature"};
    for (const auto& [nom, valeur] : Champ) {
        // All names are checked before the first write; the loop below can then use the lookup
        // without testing it.
        if (classe.FindProperty(nom) == nullptr) {
            throw EGereMembre("La table Personne n'a pas de colonne " + nom);
        }
        colonnes.push_back(nom);
    }
    data::TScopedTransaction transaction(rest);
    for (auto personne : rest.RetrieveRows<data::TSQLPersonne>(Where, Parametres)) {
        // Copied before the values are set, to give the audit the former state.
        const data::TSQLPersonne ancienne = personne;
        for (const auto& [nom, valeur] : Champ) {
            classe.FindProperty(nom)->SetValue(personne, valeur);
        }
        personne.Signe(Contexte.PisteAudit.Signer(), {});
        rest.Update(personne, colonnes);
        Contexte.PisteAudit.RecordUpdate("Personne", ancienne, personne, "");
    }
    transaction.Commit();
}

} // namespace ardela::members
