/*
 * Drives the group data of a member base through three editable tables (groups, inscriptions,
 * sessions) and a read query of the inscribed persons. Screens move and edit these datasets. Hooks
 * on the tables refuse an edit without the right and report its start and end, while deletions go
 * straight to the base, test the right themselves and then refresh what is displayed. The stored
 * count NbInscrit and the archive count are derived from inscriptions, so the methods that save or
 * delete one recount afterwards. Most group operations start from GroupeCourant, where 0 stands
 * for no usable group.
 */
#include "members/groupes/dm_groupe.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_connection_datasets.h"
#include "data/model/records_member_base.h"
#include "data/orm/scoped_transaction.h"
#include "data/stores/util_synopse.h"
#include "foundation/core/error_ardela.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/core/scope_guard.h"
#include "foundation/format/date_texts.h"
#include "foundation/messages/vortan_erreur.h"
#include "foundation/text/trim.h"
#include "members/groupes/periode_groupe.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/rights/base_droits.h"
#include "session/roles/role_comptable.h"

#include <string>
#include <vector>

namespace ardela::members {

using data::TDataSetState;
using foundation::Value;

namespace {

// One row per inscription with its person, as the member grid, the mailings and the presence
// dialog read it.
constexpr const char* kSQLMembre =
    "SELECT i.ID AS id, CAST(i.Numero AS TEXT) AS insc_numero, p.Numero AS numero, "
    "CAST(p.Famille AS TEXT) AS famille, i.Groupe AS groupe, p.Nom AS nom, p.Prenom AS prenom, "
    "p.Titre AS titre, i.Adherent AS Adherent FROM inscription i JOIN personne p ON (p.Numero = i.Adherent) "
    "ORDER BY p.Nom, p.Prenom";

// Browsing and closed states give false. The save methods use this to do nothing when no entry is
// pending, and the refreshing ones to leave a pending group entry alone.
bool EnSaisie(const data::TQDCustomDataSet& Table)
{
    return Table.State() == TDataSetState::dsEdit || Table.State() == TDataSetState::dsInsert;
}

std::string TexteDate(const Value& Date)
{
    return foundation::DateToStr(Date.ToDateTime(), foundation::FrenchFormatSettings());
}

} // namespace

// The context keeps a reference to the base's connection, so the base must outlive any module
// built from it. A user with the edition right but not the addition right gets Modification false.
TContexteGroupe ContexteGroupe(session::IBaseComptable& Base)
{
    const auto& droits = Base.Autorisations().Droits().DroitsFichier;
    return TContexteGroupe{.Connection = Base.Connection(),
                           .Secteur = Base.SecteurCourant(),
                           .WhereSecteur = Base.ContexteUtilisateur().GetWhereClause(false, true),
                           .Modification = droits.Contains(data::TDroitFichier::dfEdition) &&
                                           droits.Contains(data::TDroitFichier::dfAjout),
                           .Maintenant = [] { return foundation::MaintenantALaSeconde(); }};
}

void TDMGroupe::CorrigeNbInscrit(data::TQDConnection& Connection, TID NumGroupe)
{
    auto& rest = *Connection.RestClient();
    // ID 0 loads all the groups, not just those of the current sector; another ID loads one row or
    // none.
    const auto groupes = NumGroupe == 0 ? rest.RetrieveRows<data::TSQLGroupes>("", {})
                                        : rest.RetrieveRows<data::TSQLGroupes>("ID=?", {Value(NumGroupe)});
    for (auto groupe : groupes) {
        const auto nombre =
            Connection
                .ValueFromSQL(
                    "SELECT count(*) FROM inscription WHERE (Groupe=:groupe) AND Active AND (Adherent>0)",
                    {Value(groupe.ID)}, Value(0))
                .ToInt64Or(0);
        // Writing only on a difference avoids needless updates: a stored 12 with 11 counted rows
        // is rewritten as 11, a stored 11 is left alone. The update names NbInscrit alone, so the
        // other columns are not part of it.
        if (nombre != groupe.NbInscrit) {
            groupe.NbInscrit = static_cast<std::int32_t>(nombre);
            rest.Update(groupe, {"NbInscrit"});
        }
    }
}

// The recount comes before the groups table is created, so that dataset cannot hold counts read
// before the correction. The hooks capture this, which the deleted copy operations keep valid.
TDMGroupe::TDMGroupe(TContexteGroupe Contexte) : contexte_(std::move(Contexte))
{
    auto& connection = contexte_.Connection;
    inscriptions_ = data::CreateTable(connection, "inscription");
    periodes_ = data::CreateTable(connection, "groupeperiode");
    periodes_->SetIndexFieldNames("Debut");
    Hooks(*inscriptions_);
    Hooks(*periodes_);
    // a reader may not write: his counts are corrected by the next user who may
    if (contexte_.Modification) {
        CorrigeNbInscrit(connection, 0);
    }
    groupes_ = data::CreateTable(connection, "groupes", contexte_.WhereSecteur);
    groupes_->SetIndexFieldNames("Intitule");
    Hooks(*groupes_);
    // Gives a new group today's date without the time and marks it active. The sector is not set
    // here but by AppendGroupe.
    groupes_->OnNewRecord = [this](data::TQDCustomDataSet& table) {
        table.SetFieldValue("DateCreation", Value(foundation::DateOf(contexte_.Maintenant())));
        table.SetFieldValue("Actif", Value(true));
    };
    membres_ = data::CreateQuery(connection, kSQLMembre);
    // The member filter is still off at this point, so the count covers every group and does not
    // consult the current one.
    RecalculeCountArchive();
}

// The sessions table may hold a raw pointer to the groups table as its master. The links are cut
// here while all the datasets still exist, before the members are destroyed.
TDMGroupe::~TDMGroupe()
{
    DisabledAllMaster();
}

data::TSQLRest& TDMGroupe::Rest() const
{
    return *contexte_.Connection.RestClient();
}

// The handlers look up the public callbacks when they fire, so a screen may assign or replace them
// after construction.
void TDMGroupe::Hooks(data::TQDCustomDataSet& Table)
{
    // The right is tested first: a refusal throws out of the before-event, and the screen is not
    // told of an edit that did not start.
    const auto entre = [this](data::TQDCustomDataSet& table) {
        VerifieModification();
        if (OnTableEntreChange) {
            OnTableEntreChange(table);
        }
    };
    const auto sort = [this](data::TQDCustomDataSet& table) {
        if (OnTableExitChange) {
            OnTableExitChange(table);
        }
    };
    Table.BeforeInsert = entre;
    Table.BeforeEdit = entre;
    Table.AfterPost = sort;
    Table.AfterCancel = sort;
}

// Deletions made through Rest() or by SQL do not pass through the insert and edit hooks, so the
// deleting methods call this directly.
void TDMGroupe::VerifieModification() const
{
    if (!contexte_.Modification) {
        throw EGroupe(kRefusModification);
    }
}

bool TDMGroupe::Active() const
{
    return groupes_->Active();
}

void TDMGroupe::SetActive(bool Value)
{
    if (Value) {
        open();
    } else {
        Close();
    }
}

void TDMGroupe::open()
{
    // The groups come first because the sessions may be their detail. The casts give tables and
    // query one pointer type for the list. Datasets already open keep their position.
    for (data::TQDCustomDataSet* table : {static_cast<data::TQDCustomDataSet*>(groupes_.get()),
                                          static_cast<data::TQDCustomDataSet*>(inscriptions_.get()),
                                          static_cast<data::TQDCustomDataSet*>(periodes_.get()),
                                          static_cast<data::TQDCustomDataSet*>(membres_.get())}) {
        if (!table->Active()) {
            table->Open();
        }
    }
}

void TDMGroupe::Close()
{
    membres_->Close();
    periodes_->Close();
    inscriptions_->Close();
    groupes_->Close();
}

void TDMGroupe::InscriptionMasterGroupe()
{
    groupes_->SetMasterSource(nullptr);
    // An active-only filter left by FiltreGroupesActifs would hide the inscription's group if that
    // group is inactive, and Locate could not find it.
    groupes_->SetFiltered(false);
    const TID groupe = inscriptions_->IsEmpty() ? 0 : inscriptions_->FieldValue("Groupe").ToInt64Or(0);
    groupes_->Locate("ID", {Value(groupe)});
}

// Shows the sessions whose Groupe equals the ID of the current group row. DisabledAllMaster undoes
// the link.
void TDMGroupe::GroupeMasterPeriode()
{
    periodes_->SetMasterSource(groupes_.get());
    periodes_->SetMasterFields("ID");
    periodes_->SetDetailFields("Groupe");
}

void TDMGroupe::DisabledAllMaster()
{
    for (data::TQDCustomDataSet* table : {static_cast<data::TQDCustomDataSet*>(groupes_.get()),
                                          static_cast<data::TQDCustomDataSet*>(inscriptions_.get()),
                                          static_cast<data::TQDCustomDataSet*>(periodes_.get())}) {
        table->SetMasterSource(nullptr);
        table->SetMasterFields("");
        table->SetDetailFields("");
    }
}

// A row being inserted has no usable ID yet, so it counts as no group. Callers such as ClearGroupe
// and AjouteEditeDateGroupe take 0 as a reason to stop.
TID TDMGroupe::GroupeCourant() const
{
    if (!groupes_->Active() || groupes_->IsEmpty() || groupes_->State() == TDataSetState::dsInsert) {
        return 0;
    }
    return groupes_->FieldValue("ID").ToInt64Or(0);
}

void TDMGroupe::SetFiltreMembre(bool Value)
{
    filtreMembre_ = Value;
    if (Value) {
        // The ID is written into the filter text, as in "groupe = 7", so the filter does not
        // follow a later move to another group: call this again after such a move. Without a
        // current group the list keeps only rows whose group is null.
        const TID groupe = GroupeCourant();
        membres_->SetFilter(groupe > 0 ? "groupe = " + std::to_string(groupe)
                                       : std::string("groupe is null"));
    }
    membres_->SetFiltered(Value);
    RecalculeCountArchive();
}

// Counts inscriptions, not distinct persons: with the filter off, an archived person inscribed in
// two groups adds 2. The result is stored, so CountArchive changes only when this runs again.
void TDMGroupe::RecalculeCountArchive()
{
    std::string sql = "SELECT COUNT(p.Archive) FROM personne p JOIN inscription i ON (p.ID=i.Adherent) "
                      "WHERE (p.Archive=:archive)";
    std::vector<Value> valeurs{Value(true)};
    if (filtreMembre_) {
        sql += " AND (i.Groupe=:groupe)";
        valeurs.emplace_back(GroupeCourant());
    }
    countArchive_ = static_cast<int>(contexte_.Connection.ValueFromSQL(sql, valeurs, Value(0)).ToInt64Or(0));
}

std::string TDMGroupe::GetCurrentMemberName() const
{
    if (!membres_->Active() || membres_->IsEmpty()) {
        return "?";
    }
    return membres_->FieldValue("prenom").ToTextOr("") + " " + membres_->FieldValue("nom").ToTextOr("");
}

std::string TDMGroupe::GetCurrentMemberGroup() const
{
    if (!membres_->Active() || membres_->IsEmpty()) {
        return "?";
    }
    // The label is read from the base rather than from the groups dataset, whose current row can
    // be another group when the list shows them all.
    const Value intitule =
        contexte_.Connection.ValueFromSQL("SELECT Intitule FROM groupes WHERE Numero = :numero",
                                          {membres_->FieldValue("groupe")}, Value::Null());
    return intitule.HoldsNoValue() ? std::string("?") : intitule.ToTextOr("?");
}

TID TDMGroupe::GetQueryMembreAdherent() const
{
    return membres_->IsEmpty() ? 0 : membres_->FieldValue("Adherent").ToInt64Or(0);
}

// Inactive inscriptions count here, unlike in CorrigeNbInscrit. A group with three inactive
// inscriptions can show NbInscrit 0 yet give 3 here, and DeleteGroupe refuses it.
std::int64_t TDMGroupe::NombreInscriptions(TID Groupe) const
{
    return contexte_.Connection
        .ValueFromSQL("SELECT count(*) FROM inscription WHERE Groupe=:groupe", {Value(Groupe)}, Value(0))
        .ToInt64Or(0);
}

void TDMGroupe::AppendGroupe()
{
    // Drops any entry pending on another group before the new row begins. Append then goes through
    // the right check and the defaults set in the constructor.
    groupes_->Cancel();
    groupes_->Append();
    groupes_->SetFieldValue("Secteur", Value(contexte_.Secteur));
}

// Writes into the current row, so it must be in edit or insert; PostGroupe makes sure of that.
// Values completed before a failed check stay in the row for the user to correct.
void TDMGroupe::ControleGroupe(bool DatesRequises)
{
    auto& g = *groupes_;
    const foundation::TDateTime maintenant = contexte_.Maintenant();
    // Both creation dates are filled only when missing, so a later save keeps them. This one holds
    // the time as well, DateCreation just the day; DateModification is renewed at each save.
    if (g.FieldValue("DateCreationfiche").HoldsNoValue()) {
        g.SetFieldValue("DateCreationfiche", Value(maintenant));
    }
    if (g.FieldValue("DateCreation").HoldsNoValue()) {
        g.SetFieldValue("DateCreation", Value(foundation::DateOf(maintenant)));
    }
    g.SetFieldValue("DateModification", Value(maintenant));
    // A mnemonic made only of blanks counts as missing and takes the label. This precedes the
    // building of the record, so the validation sees the completed value.
    if (foundation::Trim(g.FieldValue("Mnemonique").ToTextOr("")).empty()) {
        g.SetFieldValue("Mnemonique", g.FieldValue("Intitule"));
    }
    // the model's filters trim the label and the mnemonic: the row keeps what is stored
    const auto record = g.ToObj(&data::TSQLGroupes::StaticClass());
    std::string message;
    try {
        data::FiltreValideRecord(*record, true, message);
    } catch (const foundation::TVortanErreur& e) {
        // Turns the model's validation error into the application's error 100, keeping its text as
        // the parameter.
        throw foundation::ErrorArdeLa(100, {Value(std::string(e.what()))});
    }
    // The cast holds because the record was built from the TSQLGroupes class descriptor just
    // above.
    const auto& filtre = static_cast<const data::TSQLGroupes&>(*record);
    g.SetFieldValue("Intitule", Value(filtre.Intitule));
    g.SetFieldValue("Mnemonique", Value(filtre.Mnemonique));
    if (DatesRequises) {
        const Value debut = g.FieldValue("DateDebut");
        const Value fin = g.FieldValue("DateFin");
        if (debut.HoldsNoValue()) {
            throw foundation::ErrorArdeLa(100, {Value("Début")});
        }
        if (fin.HoldsNoValue()) {
            throw foundation::ErrorArdeLa(100, {Value("Fin")});
        }
        // Equal dates pass: a group from 12 May to 12 May is accepted, while one from 12 May to 11
        // May raises error 117 with both dates.
        if (fin.ToDateTime() < debut.ToDateTime()) {
            throw foundation::ErrorArdeLa(117, {Value(TexteDate(debut)), Value(TexteDate(fin))});
        }
    }
}

void TDMGroupe::PostGroupe(bool DatesRequises)
{
    if (!EnSaisie(*groupes_)) {
        return;
    }
    // The checks run before the transaction opens, so a refused row starts none. If Post throws,
    // Commit is not reached.
    ControleGroupe(DatesRequises);
    data::TScopedTransaction transaction(Rest());
    groupes_->Post();
    transaction.Commit();
}

void TDMGroupe::CancelGroupe()
{
    groupes_->Cancel();
}

void TDMGroupe::DeleteGroupe()
{
    VerifieModification();
    const TID groupe = GroupeCourant();
    if (groupe == 0) {
        return;
    }
    // the base's inscriptions, not the member list's: that one may show every group
    if (NombreInscriptions(groupe) > 0) {
        throw foundation::ErrorArdeLa(134);
    }
    // The row is deleted in the base, behind the datasets' back, hence the two refreshes: one
    // drops the group from the list, the other rereads the sessions.
    Rest().Delete(data::TSQLGroupes::StaticClass(), groupe);
    groupes_->Refresh();
    periodes_->Refresh();
}

void TDMGroupe::SelectionneInscription(TID ID)
{
    // An ID of 0 or less becomes "ID = -1", a condition meant to match no row, so the table
    // appears empty instead of unfiltered.
    inscriptions_->SetFilter("ID = " + std::to_string(ID > 0 ? ID : -1));
    inscriptions_->SetFiltered(true);
}

void TDMGroupe::FiltreGroupesActifs(bool Value)
{
    groupes_->SetFilter("Actif = 1");
    groupes_->SetFiltered(Value);
}

bool TDMGroupe::ExisteGroupePresence(TID Adherent, TID Groupe) const
{
    return contexte_.Connection
               .ValueFromSQL(
                   "SELECT count(*) FROM groupepresence WHERE (Adherent=:adherent) AND (Groupe=:groupe)",
                   {Value(Adherent), Value(Groupe)}, Value(0))
               .ToInt64Or(0) > 0;
}

void TDMGroupe::SupprimeInscriptionSansPresence()
{
    if (!inscriptions_->Active() || inscriptions_->IsEmpty()) {
        return;
    }
    // DeleteInscription does not look at presences itself, so this test has to come before it.
    if (ExisteGroupePresence(inscriptions_->FieldValue("Adherent").ToInt64Or(0),
                             inscriptions_->FieldValue("Groupe").ToInt64Or(0))) {
        throw foundation::ErrorArdeLa(133);
    }
    DeleteInscription();
}

void TDMGroupe::AppendInscription(TID Adherent)
{
    // The filter of SelectionneInscription restricts the table to another ID, which the new row
    // would not match.
    inscriptions_->SetFiltered(false);
    inscriptions_->Append();
    inscriptions_->SetFieldValue("Adherent", Value(Adherent));
}

void TDMGroupe::EditInscription()
{
    inscriptions_->Edit();
}

void TDMGroupe::RecompteGroupe(TID Groupe)
{
    CorrigeNbInscrit(contexte_.Connection, Groupe);
    // The count in the base is corrected in either case; a group being typed is not refreshed, so
    // that its entry is not disturbed.
    if (groupes_->Active() && !EnSaisie(*groupes_)) {
        groupes_->Refresh();
    }
}

void TDMGroupe::RefreshMembres()
{
    if (membres_->Active()) {
        membres_->Refresh();
    }
    // Runs even when the list is closed, since the count is queried from the base and not from the
    // list.
    RecalculeCountArchive();
}

void TDMGroupe::PostInscription()
{
    if (!EnSaisie(*inscriptions_)) {
        return;
    }
    // The group is noted while the row is still current. The recount must follow Post, because it
    // counts the rows stored in the base.
    const TID groupe = inscriptions_->FieldValue("Groupe").ToInt64Or(0);
    inscriptions_->Post();
    RecompteGroupe(groupe);
    RefreshMembres();
    if (vueInscription_) {
        vueInscription_->Refresh();
    }
}

void TDMGroupe::CancelInscription()
{
    inscriptions_->Cancel();
}

void TDMGroupe::DeleteInscription()
{
    if (!inscriptions_->Active() || inscriptions_->IsEmpty() || EnSaisie(*inscriptions_)) {
        return;
    }
    VerifieModification();
    // Both IDs are taken before the deletion: after the refresh the current row is another one, or
    // there is none.
    const TID id = inscriptions_->FieldValue("ID").ToInt64Or(0);
    const TID groupe = inscriptions_->FieldValue("Groupe").ToInt64Or(0);
    Rest().Delete(data::TSQLInscription::StaticClass(), id);
    inscriptions_->Refresh();
    RecompteGroupe(groupe);
    RefreshMembres();
    if (vueInscription_) {
        vueInscription_->Refresh();
    }
}

// The condition is pasted into the SQL, so callers pass fixed text and bind the values. It must
// stay within the current group, the one recounted here.
void TDMGroupe::SupprimeInscriptions(const std::string& Where, const std::vector<Value>& valeurs)
{
    VerifieModification();
    const TID groupe = GroupeCourant();
    const auto ids =
        data::CreateQuery(contexte_.Connection, "SELECT ID FROM inscription WHERE " + Where, valeurs);
    // The IDs are collected in full first, so the deletion does not run while the query is being
    // walked.
    std::vector<TID> aSupprimer;
    for (ids->First(); !ids->Eof(); ids->Next()) {
        aSupprimer.push_back(ids->FieldValue("ID").ToInt64());
    }
    if (!aSupprimer.empty()) {
        // Deletion and recount share one transaction, so NbInscrit and the inscriptions change
        // together. Nothing is opened when no row matched.
        data::TScopedTransaction transaction(Rest());
        data::DeleteRowsByID(contexte_.Connection, "inscription", aSupprimer);
        CorrigeNbInscrit(contexte_.Connection, groupe);
        transaction.Commit();
    }
    inscriptions_->Refresh();
    if (!EnSaisie(*groupes_)) {
        groupes_->Refresh();
    }
    RefreshMembres();
}

void TDMGroupe::DeleteMembre()
{
    if (!membres_->Active() || membres_->IsEmpty()) {
        return;
    }
    // Both conditions must hold. If the list shows every group and the selected member belongs to
    // group 9 while group 7 is current, nothing is deleted.
    SupprimeInscriptions("(ID=:id) AND (Groupe=:groupe)",
                         {membres_->FieldValue("id"), Value(GroupeCourant())});
}

void TDMGroupe::ClearGroupe()
{
    if (GroupeCourant() == 0) {
        return;
    }
    SupprimeInscriptions("Groupe=:groupe", {Value(GroupeCourant())});
}

void TDMGroupe::AjouteEditeDateGroupe(bool Ajout, const EditePeriode& Edite)
{
    VerifieModification();
    const TID groupe = GroupeCourant();
    if (groupe == 0 || (!Ajout && periodes_->IsEmpty())) {
        return;
    }
    const foundation::TDateTime aujourdhui = foundation::DateOf(contexte_.Maintenant());
    TPeriodeSaisie initial{.Titre = {}, .Memo = {}, .Debut = aujourdhui, .Fin = aujourdhui};
    // An added session is also prefilled from the current one, which helps when entering a series.
    // Without any session, both times start at today's midnight.
    if (!periodes_->IsEmpty()) {
        initial.Titre = periodes_->FieldValue("Titre").ToTextOr("");
        initial.Memo = periodes_->FieldValue("Memo").ToTextOr("");
        initial.Debut = periodes_->FieldValue("Debut").ToDateTimeOr(aujourdhui);
        initial.Fin = periodes_->FieldValue("Fin").ToDateTimeOr(aujourdhui);
    }
    // The dialog runs before the transaction opens, so none is held while the user types, and
    // cancelling leaves nothing to undo.
    const auto saisie = Edite(initial);
    if (!saisie) {
        return;
    }
    data::TScopedTransaction transaction(Rest());
    // Declared after the transaction, so it is destroyed first: on an exception the pending row is
    // cancelled, then the transaction ends uncommitted.
    foundation::ScopeGuard annule([this] { periodes_->Cancel(); });
    if (Ajout) {
        periodes_->Append();
        periodes_->SetFieldValue("Groupe", Value(groupe));
        // Set on addition only; editing a session leaves its number of persons as it was.
        periodes_->SetFieldValue("Nbpers", Value(std::int64_t{0}));
    } else {
        periodes_->Edit();
    }
    periodes_->SetFieldValue("Titre", Value(saisie->Titre));
    periodes_->SetFieldValue("Memo", Value(saisie->Memo));
    periodes_->SetFieldValue("Debut", Value(saisie->Debut));
    periodes_->SetFieldValue("Fin", Value(saisie->Fin));
    // Whole minutes, derived from the two times: 09:00 to 10:30 stores 90. It is recomputed at
    // each save so that it matches them.
    periodes_->SetFieldValue("Duree", Value(DureeSeance(saisie->Debut, saisie->Fin)));
    periodes_->Post();
    // Once posted, the row has no pending entry left to cancel.
    annule.Dismiss();
    transaction.Commit();
}

// One view is kept, for the last person asked. Asking for another person replaces it, and a
// reference returned earlier is then no longer valid. The left join keeps inscriptions whose group
// is not found, with an empty label.
data::TQDVue& TDMGroupe::VueInscription(TID Adherent)
{
    if (!vueInscription_ || vueAdherent_ != Adherent) {
        vueInscription_ = data::CreateView(
            contexte_.Connection,
            "SELECT inscription.ID, Intitule, active, inscription.datedebut, inscription.datefin, "
            "inscription.adherent, inscription.groupe FROM inscription LEFT JOIN groupes ON groupes.id = "
            "inscription.groupe WHERE inscription.adherent = :adherent",
            {Value(Adherent)});
        // Set after the view is made: if its creation throws, the old view and its person still
        // match.
        vueAdherent_ = Adherent;
    }
    return *vueInscription_;
}

} // namespace ardela::members
