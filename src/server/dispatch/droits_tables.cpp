#include "server/dispatch/droits_tables.h"

#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "data/model/records_directory.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_utilisateur_base.h"
#include "data/orm/sql_batch.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/text/text_case.h"
#include "server/dispatch/service_registry.h"
#include "session/rights/droits_secteur.h"

#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <string_view>

namespace ardela::server {

namespace {

using data::TDroitAdmin;
using data::TDroitCompta;
using data::TDroitFichier;

// The family of rights that governs a table.
// The ledger lines are the accounting rows that an entry's save makes again.
enum class TFamille { Compta, Lignes, Fichier, Utilisateurs, Secteurs, Audit, Libre };

TFamille FamilleDe(const data::TSQLModel& model, const data::TSQLRecordProperties& props)
{
    const auto& table = props.Table();
    if (table.InheritsFrom(data::TSQLAuthUser::StaticClass()) ||
        table.InheritsFrom(data::TSQLAuthGroup::StaticClass()) ||
        &table == &data::TSQLDroitsSecteur::StaticClass()) {
        return TFamille::Utilisateurs;
    }
    if (&table == &data::TSQLSecteur::StaticClass()) {
        return TFamille::Secteurs;
    }
    if (&table == &data::TSQLEcriture::StaticClass()) {
        return TFamille::Lignes;
    }
    if (foundation::SameText(props.SQLTableName(), "pisteaudit")) {
        return TFamille::Audit;
    }
    if (const auto* membres = dynamic_cast<const data::TSQLArDeLaModel*>(&model)) {
        if (data::TSQLArDeLaModel::Contient(membres->ListeTableDroitCompta, props.SQLTableName())) {
            return TFamille::Compta;
        }
        if (data::TSQLArDeLaModel::Contient(membres->ListeTableDroitFichier, props.SQLTableName())) {
            return TFamille::Fichier;
        }
    }
    return TFamille::Libre;
}

// The rights of the action on a table of the family; none asked: any user of the base.
TDroitsRequis Requis(TFamille famille, TAccesTable acces)
{
    static constexpr TDroitCompta kCompta[] = {TDroitCompta::dcLecture, TDroitCompta::dcAjout,
                                               TDroitCompta::dcEdition, TDroitCompta::dcSuppression};
    static constexpr TDroitFichier kFichier[] = {TDroitFichier::dfLecture, TDroitFichier::dfAjout,
                                                 TDroitFichier::dfEdition, TDroitFichier::dfSuppression};
    const auto n = static_cast<std::size_t>(acces);
    TDroitsRequis requis;
    switch (famille) {
    case TFamille::Compta:
        requis.Compta = data::TDroitsCompta{kCompta[n]};
        break;
    case TFamille::Lignes:
        // changing an entry deletes the lines it had and writes them again
        requis.Compta = acces == TAccesTable::Suppression
                            ? data::TDroitsCompta{TDroitCompta::dcEdition, TDroitCompta::dcSuppression}
                            : data::TDroitsCompta{kCompta[n]};
        requis.UnSeul = acces == TAccesTable::Suppression;
        break;
    case TFamille::Fichier:
        requis.Fichier = data::TDroitsFichier{kFichier[n]};
        break;
    case TFamille::Utilisateurs:
        if (acces != TAccesTable::Lecture) {
            requis.Admin = data::TDroitsAdmin{TDroitAdmin::daGestionUtilisateur};
        }
        break;
    case TFamille::Secteurs:
        if (acces != TAccesTable::Lecture) {
            requis.Admin = data::TDroitsAdmin{TDroitAdmin::daGestionSecteur};
        }
        break;
    case TFamille::Audit:
        // every change of the program adds its line, chained to the last one it reads, and signs
        // it; deleting from the trail is the auditor's
        if (acces == TAccesTable::Suppression) {
            requis.Admin = data::TDroitsAdmin{TDroitAdmin::daPisteAudit};
        }
        break;
    case TFamille::Libre:
        break;
    }
    return requis;
}

bool SecteurCompte(TFamille famille)
{
    return famille == TFamille::Compta || famille == TFamille::Lignes || famille == TFamille::Fichier;
}

} // namespace

std::unique_ptr<TDroitsTables> TDroitsTables::Pour(data::TSQLRestLocal& base, const std::string& logon)
{
    if (base.Model().GetTableIndex(data::TSQLDroitsSecteur::StaticClass()) < 0) {
        return nullptr;
    }
    auto utilisateur = UtilisateurAuth(base, logon);
    auto* membre = dynamic_cast<data::TSQLUtilisateurBase*>(utilisateur.get());
    if (membre == nullptr) {
        throw EDroitTable("Utilisateur inconnu de la base " + base.Model().Root());
    }
    utilisateur.release();
    return std::unique_ptr<TDroitsTables>(
        new TDroitsTables(base, std::unique_ptr<data::TSQLUtilisateurBase>(membre)));
}

TDroitsTables::TDroitsTables(data::TSQLRestLocal& base,
                             std::unique_ptr<data::TSQLUtilisateurBase> utilisateur)
    : base_(base), utilisateur_(std::move(utilisateur)), groupes_(utilisateur_->GetGroupes())
{}

TDroitsTables::~TDroitsTables() = default;

const data::TSQLDroitsSecteur& TDroitsTables::Droits(data::TID secteur)
{
    const auto found = parSecteur_.find(secteur);
    if (found != parSecteur_.end()) {
        return found->second;
    }
    return parSecteur_
        .emplace(secteur, session::DroitsSecteur::UpdateDroits(base_, utilisateur_->SUID, groupes_, secteur))
        .first->second;
}

void TDroitsTables::LitSecteurs()
{
    if (partout_) {
        return;
    }
    partout_ = Droits(1);
    unSecteur_ = Droits(1);
    for (const auto& texte : base_.DB().FirstColumnTexts(
             "SELECT ID FROM " + data::TSQLRecord::SQLTableNameOf(data::TSQLSecteur::StaticClass()))) {
        const auto& droits = Droits(std::stoll(texte));
        partout_->DroitsCompta = partout_->DroitsCompta & droits.DroitsCompta;
        partout_->DroitsFichier = partout_->DroitsFichier & droits.DroitsFichier;
        unSecteur_->DroitsCompta = unSecteur_->DroitsCompta | droits.DroitsCompta;
        unSecteur_->DroitsFichier = unSecteur_->DroitsFichier | droits.DroitsFichier;
    }
}

std::string TDroitsTables::Manque(const data::TSQLRecordProperties& props, TAccesTable acces,
                                  data::TID secteur)
{
    const TFamille famille = FamilleDe(base_.Model(), props);
    const auto requis = Requis(famille, acces);
    // a row of no sector known may be of any sector; a table without sectors is read and written
    // from any sector the user works in, as the client does from its current one
    const data::TSQLDroitsSecteur* droits = nullptr;
    if (!SecteurCompte(famille)) {
        droits = &Droits(1);
    } else if (secteur > 0) {
        droits = &Droits(secteur);
    } else {
        LitSecteurs();
        droits = secteur == kUnSecteur || props.Find("Secteur") == nullptr ? &*unSecteur_ : &*partout_;
    }
    return DroitManquant(requis, *droits);
}

void TDroitsTables::Verifie(const data::TSQLRecordProperties& props, TAccesTable acces, data::TID secteur)
{
    if (const auto manque = Manque(props, acces, secteur); !manque.empty()) {
        throw EDroitTable("Droit insuffisant sur la table " + props.SQLTableName() +
                          (secteur > 0 ? " (secteur " + std::to_string(secteur) + ")" : std::string()) +
                          " : " + manque);
    }
}

void TDroitsTables::VerifieEdition(const data::TSQLRecordProperties& props, data::TID id,
                                   const std::vector<TColonneEcrite>& colonnes)
{
    static constexpr std::string_view kIdentite[] = {"LogonName", "PasswordHashHexa", "GroupRights", "SUID",
                                                     "GroupesVKR"};
    const bool soi = id == utilisateur_->ID && props.Table().InheritsFrom(data::TSQLAuthUser::StaticClass());
    // the program writes the user's whole row back with his settings: a column that names him or
    // gives him rights may travel, as long as it keeps its stored value
    const auto garde = [&](const TColonneEcrite& colonne) {
        const auto* lue = props.Find(colonne.Nom);
        if (!colonne.Valeur || lue == nullptr) {
            return false;
        }
        const auto stocke = base_.DB().ValueOf(
            "SELECT " + lue->Name() + " FROM " + props.SQLTableName() + " WHERE ID=?", {id});
        // no logon, no group, no rights group: however the copy writes it
        const auto vide = [](const data::SqlValue& valeur) {
            const auto* texte = std::get_if<std::string>(&valeur);
            const auto* entier = std::get_if<std::int64_t>(&valeur);
            return data::IsNull(valeur) || (entier != nullptr && *entier == 0) ||
                   (texte != nullptr && (texte->empty() || *texte == "null" || *texte == "[]"));
        };
        return stocke && (*stocke == *colonne.Valeur || (vide(*stocke) && vide(*colonne.Valeur)));
    };
    const bool reglages = std::all_of(colonnes.begin(), colonnes.end(), [&](const TColonneEcrite& colonne) {
        return std::none_of(std::begin(kIdentite), std::end(kIdentite),
                            [&](std::string_view nom) { return foundation::SameText(colonne.Nom, nom); }) ||
               garde(colonne);
    });
    if (!soi || !reglages) {
        Verifie(props, TAccesTable::Edition, SecteurDe(props, id));
    }
}

bool TDroitsTables::Permis(const data::TSQLRecordProperties& props, TAccesTable acces, data::TID secteur)
{
    return Manque(props, acces, secteur).empty();
}

data::TID TDroitsTables::SecteurDe(const data::TSQLRecordProperties& props, data::TID id)
{
    const auto* colonne = props.Find("Secteur");
    if (colonne == nullptr) {
        return 0;
    }
    const auto valeur = base_.DB().ValueOf(
        "SELECT " + colonne->Name() + " FROM " + props.SQLTableName() + " WHERE ID=?", {id});
    if (!valeur) {
        return 0;
    }
    // a row of no sector is of the general one
    const auto* entier = std::get_if<std::int64_t>(&*valeur);
    return entier != nullptr && *entier > 0 ? *entier : 1;
}

data::TID TDroitsTables::SecteurDuRecord(const data::TSQLRecordProperties& props,
                                         const data::TSQLRecord& record)
{
    const auto* colonne = props.Find("Secteur");
    const auto valeur = colonne != nullptr ? colonne->ToSql(record) : data::SqlValue();
    const auto* entier = std::get_if<std::int64_t>(&valeur);
    return colonne == nullptr ? 0 : entier != nullptr && *entier > 0 ? *entier : 1;
}

void TDroitsTables::VerifieLot(const data::TSQLBatch& lot)
{
    using Kind = data::TSQLBatch::Kind;
    for (const auto& operation : lot.Operations()) {
        const auto& props = base_.Model().Props(operation.table);
        const auto* colonne = props.Find("Secteur");
        data::TID nouveau = 0;
        for (std::size_t c = 0; colonne != nullptr && c < operation.columns.size(); ++c) {
            if (operation.columns[c] == props.PositionOf(*colonne)) {
                const auto* entier = std::get_if<std::int64_t>(&operation.values[c]);
                nouveau = entier != nullptr ? *entier : 0;
            }
        }
        if (operation.kind == Kind::Add) {
            // a row added without a sector is of the general one
            Verifie(props, TAccesTable::Ajout, colonne != nullptr ? std::max<data::TID>(nouveau, 1) : 0);
            continue;
        }
        if (operation.kind == Kind::Delete) {
            Verifie(props, TAccesTable::Suppression, SecteurDe(props, operation.id));
            continue;
        }
        std::vector<TColonneEcrite> ecrites;
        for (std::size_t c = 0; c < operation.columns.size(); ++c) {
            ecrites.push_back({props.Columns()[operation.columns[c]].Name(), operation.values[c]});
        }
        VerifieEdition(props, operation.id, ecrites);
        if (nouveau > 0) {
            Verifie(props, TAccesTable::Edition, nouveau);
        }
    }
}

int TDroitsTables::Autorise(void* self, int action, const char* first, const char* second, const char* base,
                            const char* trigger)
{
    auto& droits = *static_cast<TDroitsTables*>(self);
    if (droits.suivant_ != nullptr) {
        if (const int decision = droits.suivant_(nullptr, action, first, second, base, trigger);
            decision != SQLITE_OK) {
            return decision;
        }
    }
    // the model's own triggers keep its columns in line; a count of rows reads no column
    if (trigger != nullptr || first == nullptr ||
        (action == SQLITE_READ && second != nullptr && *second == '\0')) {
        return SQLITE_OK;
    }
    TAccesTable acces = TAccesTable::Lecture;
    switch (action) {
    case SQLITE_READ:
        break;
    case SQLITE_INSERT:
        acces = TAccesTable::Ajout;
        break;
    case SQLITE_UPDATE:
        acces = TAccesTable::Edition;
        break;
    case SQLITE_DELETE:
        acces = TAccesTable::Suppression;
        break;
    default:
        return SQLITE_OK;
    }
    const int index = droits.base_.Model().GetTableIndex(first);
    if (index < 0) {
        return SQLITE_OK;
    }
    const auto& props = droits.base_.Model().Props(static_cast<std::size_t>(index));
    if (const auto manque = droits.Manque(props, acces, 0); !manque.empty()) {
        droits.refus_ = "Droit insuffisant sur la table " + props.SQLTableName() + " : " + manque;
        return SQLITE_DENY;
    }
    return SQLITE_OK;
}

TDroitsTables::TGardeSQL::TGardeSQL(TDroitsTables& droits, TAutoriseur suivant) : droits_(droits)
{
    // read before: the check runs while SQLite prepares, when the connection takes no statement
    droits_.LitSecteurs();
    droits_.refus_.clear();
    droits_.suivant_ = suivant;
    sqlite3_set_authorizer(droits_.base_.DB().Handle(), &TDroitsTables::Autorise, &droits_);
    droits_.base_.DB().FlushStatementCache();
}

TDroitsTables::TGardeSQL::~TGardeSQL()
{
    sqlite3_set_authorizer(droits_.base_.DB().Handle(), droits_.suivant_, nullptr);
    droits_.base_.DB().FlushStatementCache();
}

} // namespace ardela::server
