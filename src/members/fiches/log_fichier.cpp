/*
 * Records errors found on person and family rows, removes them again, and shows those of one row
 * as a tree. Entries point to their row by table name and ID, and TableDe maps such a name to one
 * of the two table classes. A change of the log is followed by a recomputation of the row's
 * StatusErreur, except in Efface. For mailing entries the log holds only a contact ID; the tree
 * reads the address, date and error from the contact and mailing rows.
 */
#include "members/fiches/log_fichier.h"

#include "data/connection/qd_connection.h"
#include "data/orm/sql_model.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/format/date_texts.h"
#include "foundation/text/text_case.h"
#include "members/fiches/status_erreur.h"

#include <charconv>

namespace ardela::members {

using data::TTypeTypeLogFichier;
using foundation::TNiveauErreur;
using foundation::Value;

namespace {

std::string NomDe(const foundation::ClassDescriptor& table)
{
    return data::TSQLRecordProperties::Of(table).SQLTableName();
}

std::string TableLog()
{
    return NomDe(data::TSQLLogFichier::StaticClass());
}

// The row keeps the worse of its retention status and of its entries.
void StatusErreurDepuisLog(data::TQDConnection& Rest, const std::string& TableReference, TID IDReference)
{
    // Call this once the log has changed, as the update reads the stored entries. IDReference must
    // be a real row ID: 0 would recompute the whole table.
    MetAJourStatusErreur(Rest, TLogFichier::TableDe(TableReference), IDReference,
                         foundation::MaintenantALaSeconde());
}

// Builds one branch per entry: the e-mail address on top, below it the sending date, the mailing
// and the error, with the error's JSON one level deeper. Every node of the branch carries the
// entry's ID, so each of them leads back to the entry.
void AjouteNoeudCourriel(data::TSQLRest& rest, const data::TSQLLogFichier& entree, TNoeudLog& parent)
{
    data::TSQLMailingcontact contact;
    TID id = 0;
    const char* fin = entree.Complement.data() + entree.Complement.size();
    // Complement must be a number and nothing else: "12x" stops before the end and is refused.
    // Empty or overflowing text leaves id at 0, which the second test catches. In these cases, or
    // when the contact is gone, the entry gets no node.
    if (std::from_chars(entree.Complement.data(), fin, id).ptr != fin || id == 0 ||
        !rest.Retrieve(id, contact)) {
        return;
    }
    data::TSQLMailing mailing;
    // A missing mailing does not stop the branch; its number is still shown, as that comes from
    // the contact.
    rest.Retrieve(contact.NumeroMailing.value, mailing);
    const auto& reglages = foundation::FrenchFormatSettings();
    TNoeudLog noeud{contact.Courriel, entree.ID, false, {}};
    noeud.Enfants.push_back(
        {"Le " +
             (contact.DateEnvoi ? foundation::DateTimeToStr(*contact.DateEnvoi, reglages) : std::string()),
         entree.ID,
         false,
         {}});
    noeud.Enfants.push_back(
        {"Mailing : \"" + mailing.Sujet + "\" (" + std::to_string(contact.NumeroMailing.value) + ")",
         entree.ID,
         false,
         {}});
    TNoeudLog erreur{"Erreur : " + contact.Erreur, entree.ID, false, {}};
    erreur.Enfants.push_back({contact.ErreurJson, entree.ID, false, {}});
    noeud.Enfants.push_back(std::move(erreur));
    parent.Enfants.push_back(std::move(noeud));
}

} // namespace

const foundation::ClassDescriptor& TLogFichier::TableDe(const std::string& TableReference)
{
    for (const auto* table : {&data::TSQLPersonne::StaticClass(), &data::TSQLFamille::StaticClass()}) {
        if (foundation::SameText(NomDe(*table), TableReference)) {
            return *table;
        }
    }
    throw ELogFichier("Table \"" + TableReference + "\" inconnue pour le journal des erreurs");
}

void TLogFichier::Addlog(data::TQDConnection& Rest, TTypeTypeLogFichier TypeLog,
                         const std::string& Complement, TNiveauErreur StatusErreur, TID IDReference,
                         const std::string& TableReference)
{
    data::TSQLLogFichier entree;
    entree.TypeLog = TypeLog;
    entree.DateCreationEntree = foundation::MaintenantALaSeconde();
    // Stores the model's own spelling of the table name, whatever case the caller used, because
    // the deletions and the status update compare with that spelling. An unknown name raises here,
    // before anything is written.
    entree.TableReference = NomDe(TableDe(TableReference));
    entree.IDReference = IDReference;
    entree.StatusErreur = StatusErreur;
    entree.Complement = Complement;
    Rest.RestClient()->Add(entree);
    StatusErreurDepuisLog(Rest, entree.TableReference, IDReference);
}

void TLogFichier::Addlog_tlf_Email(data::TQDConnection& Rest, const std::string& TableReference,
                                   TID IdMailingContact, TNiveauErreur StatusErreur, TID IDReference)
{
    // The contact's ID travels as decimal text in Complement, where AjouteNoeudCourriel parses it
    // back.
    Addlog(Rest, TTypeTypeLogFichier::tlf_EmailMailing, std::to_string(IdMailingContact), StatusErreur,
           IDReference, TableReference);
}

void TLogFichier::Resetlog(data::TQDConnection& Rest, TID IdLogFichier)
{
    // The entry is read before it is deleted because its table and row are needed afterwards to
    // refresh the status.
    data::TSQLLogFichier entree;
    if (!Rest.RestClient()->Retrieve(IdLogFichier, entree)) {
        return;
    }
    Rest.RestClient()->Delete(data::TSQLLogFichier::StaticClass(), IdLogFichier);
    StatusErreurDepuisLog(Rest, entree.TableReference, entree.IDReference);
}

void TLogFichier::Resetlog(data::TQDConnection& Rest, const std::string& TableReference, TID IDReference)
{
    Efface(Rest, TableReference, IDReference);
    StatusErreurDepuisLog(Rest, TableReference, IDReference);
}

void TLogFichier::Efface(data::TQDConnection& Rest, const std::string& TableReference, TID IDReference)
{
    Rest.ExecSQL("DELETE FROM " + TableLog() + " WHERE (TableReference=:t) and (IDReference=:id)",
                 {Value(NomDe(TableDe(TableReference))), Value(IDReference)});
}

void TLogFichier::Resetlog(data::TQDConnection& Rest, const std::string& TableReference,
                           TTypeTypeLogFichier TypeLog, TID IDReference)
{
    Rest.ExecSQL("DELETE FROM " + TableLog() +
                     " WHERE (TableReference=:t) and (IDReference=:id) and (TypeLog=:k)",
                 {Value(NomDe(TableDe(TableReference))), Value(IDReference),
                  Value(static_cast<std::int64_t>(TypeLog))});
    // The status does not necessarily fall to 0: entries of other kinds and the retention date
    // still count.
    StatusErreurDepuisLog(Rest, TableReference, IDReference);
}

void TLogFichier::Resetlog(data::TQDConnection& Rest, TID Secteur, TTypeTypeLogFichier TypeLog,
                           foundation::TProgress* Progress)
{
    auto& rest = *Rest.RestClient();
    // The entries are loaded into a list first, so the deletions in the loop do not disturb the
    // reading.
    const auto entrees =
        rest.RetrieveRows<data::TSQLLogFichier>("TypeLog=?", {Value(static_cast<std::int64_t>(TypeLog))});
    if (Progress != nullptr) {
        Progress->SetValues(0, static_cast<std::uint32_t>(entrees.size()),
                            "Effacement en cours, veuillez patienter ...");
    }
    for (const auto& entree : entrees) {
        Value secteur = Value::Null();
        // Tests the name here because TableDe would raise on any other table and end the run
        // halfway. For such an entry secteur stays null and the entry is passed over.
        if (foundation::SameText(entree.TableReference, NomDe(data::TSQLPersonne::StaticClass())) ||
            foundation::SameText(entree.TableReference, NomDe(data::TSQLFamille::StaticClass()))) {
            Rest.TryValueFromSQL("SELECT Secteur FROM " + NomDe(TableDe(entree.TableReference)) +
                                     " WHERE ID=:id",
                                 {Value(entree.IDReference)}, secteur);
        }
        if (!secteur.IsNull() && secteur.ToInt64() == Secteur) {
            // This overload removes the row's entries of all kinds, not just TypeLog. A row with
            // two entries of the kind comes up twice; the second pass finds nothing left to delete
            // and merely recomputes the status.
            Resetlog(Rest, entree.TableReference, entree.IDReference);
        }
        if (Progress != nullptr) {
            // Advances for skipped entries too, since the total set above counts them.
            Progress->Next();
        }
    }
}

std::vector<TNoeudLog> TLogFichier::ChargeArbre(data::TQDConnection& Rest, const std::string& TableReference,
                                                TID IDReference)
{
    auto& rest = *Rest.RestClient();
    // Sorting by TypeLog keeps the entries of a kind together; otherwise the loop below could open
    // the "Courriel" heading several times.
    const auto entrees =
        rest.RetrieveRows<data::TSQLLogFichier>("(TableReference=?) and (IDReference=?) ORDER BY TypeLog",
                                                {Value(TableReference), Value(IDReference)});
    std::vector<TNoeudLog> racines;
    if (entrees.empty()) {
        racines.push_back({"Pas d'erreur connue", 0, false, {}});
        return racines;
    }
    // Starts from the unknown kind so that a mailing entry in first place counts as a change and
    // opens its heading before racines.back() is used.
    auto precedent = TTypeTypeLogFichier::tl_fInconnu;
    for (const auto& entree : entrees) {
        if (entree.TypeLog != precedent && entree.TypeLog == TTypeTypeLogFichier::tlf_EmailMailing) {
            racines.push_back({"Courriel", 0, false, {}});
        }
        precedent = entree.TypeLog;
        if (entree.TypeLog == TTypeTypeLogFichier::tlf_EmailMailing) {
            AjouteNoeudCourriel(rest, entree, racines.back());
        }
    }
    // Only mailing entries produce roots, so a row with nothing but other kinds gives an empty
    // tree.
    if (!racines.empty()) {
        racines.front().Replie = true;
    }
    return racines;
}

} // namespace ardela::members
