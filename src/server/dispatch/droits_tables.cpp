#include "server/dispatch/droits_tables.h"

#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "data/model/records_directory.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_utilisateur_base.h"
#include "data/orm/sql_batch.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/text/text_case.h"
#include "reports/tableur/stockage_tableau.h"
#include "server/dispatch/service_registry.h"
#include "session/rights/droits_secteur.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string_view>

namespace ardela::server {

namespace {

using data::TDroitAdmin;
using data::TDroitCompta;
using data::TDroitFichier;

// The family of rights that governs a table.
enum class TFamille {
    Compta,       // the accounting rights, by sector
    Plans,        // the charts that every user's context reads, written with the accounting rights
    Lignes,       // the ledger lines, which an entry's save makes again
    VueCompta,    // each user's copies of the charts
    Generations,  // the generation requests, whose state every user reads
    Fichier,      // the file rights, by sector
    Utilisateurs, // the users, their groups and their rights
    Secteurs,
    Audit,
    Exercices,     // the fiscal years and their closing state
    Recus,         // what the tax receipts print
    ChampsPerso,   // the user-defined fields and what the GDPR register says of each field
    Reglages,      // the settings of the base, its users and their years
    LiensCloud,    // each user's folders and prefixes of pieces
    Programme,     // the program's own notes: generation messages, record checks, corrections
    Partage,       // the files stored in the base: every user's saved grid settings and filters
    Administration // any other table: written by the base's administrator only
};

// The tables that the Compta and Fichier lists of the model do not name, by family: the charts,
// their histories and the forecast are accounting tables as the two lists' charts are, but every
// user's context reads the analytic charts and the keywords.
struct TTableFamille {
    std::string_view Table;
    TFamille Famille;
};
constexpr TTableFamille kFamilles[] = {
    {"PlanAnalytique1", TFamille::Plans},
    {"PlanAnalytique2", TFamille::Plans},
    {"PlanAnalytique3", TFamille::Plans},
    {"LienPlan", TFamille::Plans},
    {"Listemotsclefs", TFamille::Plans},
    {"PlanComptableOfficielHistorique", TFamille::Compta},
    {"PlanComptableInterneHistorique", TFamille::Compta},
    {"PlanAnalytique1Historique", TFamille::Compta},
    {"PlanAnalytique2Historique", TFamille::Compta},
    {"PlanAnalytique3Historique", TFamille::Compta},
    {"Previsionnel", TFamille::Compta},
    {"PlanComptableOfficielUser", TFamille::VueCompta},
    {"PlanComptableInterneUser", TFamille::VueCompta},
    {"PlanAnalytique1User", TFamille::VueCompta},
    {"PlanAnalytique2User", TFamille::VueCompta},
    {"PlanAnalytique3User", TFamille::VueCompta},
    {"ParametreGeneration", TFamille::Generations},
    {"Exercices", TFamille::Exercices},
    {"LieuxVie", TFamille::Recus},
    {"TableFormat", TFamille::ChampsPerso},
    {"RGPDDonnee", TFamille::ChampsPerso},
    {"Config", TFamille::Reglages},
    {"LienCloud", TFamille::LiensCloud},
    {"LogGeneration", TFamille::Programme},
    {"LogFichier", TFamille::Programme},
    {"Correctif", TFamille::Programme},
    {"FichierTexte", TFamille::Partage},
};

// The settings that the server's handlers trust to know whose base it is (the organisation's
// folder of signed files, the base's journal): the administrator's to write.
constexpr std::string_view kClesServeur[] = {"Structure.SUID", "Base.SUID"};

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
    const auto& nom = props.SQLTableName();
    if (foundation::SameText(nom, "pisteaudit")) {
        return TFamille::Audit;
    }
    if (const auto* membres = dynamic_cast<const data::TSQLArDeLaModel*>(&model)) {
        if (data::TSQLArDeLaModel::Contient(membres->ListeTableDroitCompta, nom)) {
            return TFamille::Compta;
        }
        if (data::TSQLArDeLaModel::Contient(membres->ListeTableDroitFichier, nom)) {
            return TFamille::Fichier;
        }
    }
    for (const auto& [tableFamille, famille] : kFamilles) {
        if (foundation::SameText(nom, std::string(tableFamille))) {
            return famille;
        }
    }
    return TFamille::Administration;
}

data::TDroitsAdmin Admin(TDroitAdmin droit)
{
    return data::TDroitsAdmin{droit};
}

// The accounting right of the action.
constexpr TDroitCompta kCompta[] = {TDroitCompta::dcLecture, TDroitCompta::dcAjout, TDroitCompta::dcEdition,
                                    TDroitCompta::dcSuppression};

// The rights of the action on a table of the family; none asked: any user of the base.
TDroitsRequis Requis(TFamille famille, TAccesTable acces)
{
    static constexpr TDroitFichier kFichier[] = {TDroitFichier::dfLecture, TDroitFichier::dfAjout,
                                                 TDroitFichier::dfEdition, TDroitFichier::dfSuppression};
    const auto n = static_cast<std::size_t>(acces);
    const bool ecrit = acces != TAccesTable::Lecture;
    TDroitsRequis requis;
    switch (famille) {
    case TFamille::Compta:
        requis.Compta = data::TDroitsCompta{kCompta[n]};
        break;
    case TFamille::Plans:
        if (ecrit) {
            requis.Compta = data::TDroitsCompta{kCompta[n]};
        }
        break;
    case TFamille::Lignes:
        // changing an entry deletes the lines it had and writes them again
        requis.Compta = acces == TAccesTable::Suppression
                            ? data::TDroitsCompta{TDroitCompta::dcEdition, TDroitCompta::dcSuppression}
                            : data::TDroitsCompta{kCompta[n]};
        requis.UnSeul = acces == TAccesTable::Suppression;
        break;
    case TFamille::VueCompta:
        // made again for whoever reads the accounts of a sector
        requis.Compta = data::TDroitsCompta{TDroitCompta::dcLecture};
        break;
    case TFamille::Generations:
        // whether a generation or a closing runs is every user's to know; asking one is a reader's
        if (ecrit) {
            requis.Compta = data::TDroitsCompta{TDroitCompta::dcLecture};
        }
        break;
    case TFamille::Fichier:
        requis.Fichier = data::TDroitsFichier{kFichier[n]};
        break;
    case TFamille::Utilisateurs:
    case TFamille::LiensCloud:
    case TFamille::Administration:
        if (ecrit) {
            requis.Admin = Admin(TDroitAdmin::daGestionUtilisateur);
        }
        break;
    case TFamille::Secteurs:
        if (ecrit) {
            requis.Admin = Admin(TDroitAdmin::daGestionSecteur);
        }
        break;
    case TFamille::Audit:
        // every change of the program adds its line, chained to the last one it reads, and signs
        // it; changing or deleting a line is the auditor's
        if (ecrit && acces != TAccesTable::Ajout) {
            requis.Admin = Admin(TDroitAdmin::daPisteAudit);
        }
        break;
    case TFamille::Exercices:
    case TFamille::Recus:
        // opening and closing a year, and what the receipts print, are the charts' manager's
        if (ecrit) {
            requis.Admin = Admin(TDroitAdmin::daGestionPlan);
        }
        break;
    case TFamille::ChampsPerso:
        if (ecrit) {
            requis.Admin = Admin(TDroitAdmin::daGestionChampPerso);
        }
        break;
    case TFamille::Reglages:
    case TFamille::Programme:
    case TFamille::Partage:
        break;
    }
    return requis;
}

bool SecteurCompte(TFamille famille)
{
    return famille == TFamille::Compta || famille == TFamille::Plans || famille == TFamille::Lignes ||
           famille == TFamille::VueCompta || famille == TFamille::Generations || famille == TFamille::Fichier;
}

const data::SqlValue* ValeurDe(const std::vector<TDroitsTables::TColonneEcrite>& colonnes,
                               std::string_view nom)
{
    for (const auto& colonne : colonnes) {
        if (foundation::SameText(colonne.Nom, std::string(nom))) {
            return colonne.Valeur ? &*colonne.Valeur : nullptr;
        }
    }
    return nullptr;
}

std::string TexteDe(const data::SqlValue* valeur)
{
    if (const auto* entier = valeur != nullptr ? std::get_if<std::int64_t>(valeur) : nullptr) {
        return std::to_string(*entier);
    }
    const auto* texte = valeur != nullptr ? std::get_if<std::string>(valeur) : nullptr;
    return texte != nullptr ? *texte : std::string();
}

// The refusal of a change in the closed period that ends on `fin` (an ISO date).
std::string RefusPeriode(const std::string& annee, const std::string& fin, const std::string& quoi)
{
    const std::string jour =
        fin.size() >= 10 ? fin.substr(8, 2) + "/" + fin.substr(5, 2) + "/" + fin.substr(0, 4) : fin;
    return "L'exercice " + annee + " est clôturé jusqu'au " + jour + " : " + quoi + " n'y change plus";
}

// The analytic account of the entries that have none.
constexpr std::string_view kCompteAnalytiqueDefaut = "9999";

// The entries and their lines: those of a closed fiscal year change no more, whatever the rights.
constexpr std::string_view kSaisies[] = {"Saisie", "Multiligne", "Ecriture"};

// The closing triggers: each image of a row that a statement adds, changes or deletes.
struct TDeclencheur {
    const char* Nom;
    const char* Quand;
    const char* Ligne;
};
constexpr TDeclencheur kDeclencheurs[] = {{"INSERT", "INSERT", "NEW"},
                                          {"UPDATE", "UPDATE", "OLD"},
                                          {"UPDATENEW", "UPDATE", "NEW"},
                                          {"DELETE", "DELETE", "OLD"}};

// Whether a trigger is one of the model's or of the guard's closing ones: no other exists on
// a base the server serves, and what another would run was checked against no right.
bool DeclencheurConnu(const data::TSQLModel& model, std::string_view nom)
{
    for (const std::string_view table : kSaisies) {
        for (const auto& declencheur : kDeclencheurs) {
            for (const char* garde : {"Cloture", "Periode"}) {
                if (foundation::SameText(nom, garde + std::string(table) + declencheur.Nom)) {
                    return true;
                }
            }
        }
    }
    for (std::size_t t = 0; t < model.TablesCount(); ++t) {
        if (model.Props(t).IsOwnTrigger(nom)) {
            return true;
        }
    }
    return false;
}

// The actions that change the base's structure: a table, view, index or trigger a user made
// would stay on the server's connection and run later for whoever writes.
bool ChangeStructure(int action)
{
    switch (action) {
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_ALTER_TABLE:
    case SQLITE_REINDEX:
    case SQLITE_ANALYZE:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE:
        return true;
    default:
        return false;
    }
}

bool EstSaisie(const data::TSQLRecordProperties& props)
{
    return std::any_of(std::begin(kSaisies), std::end(kSaisies), [&](std::string_view table) {
        return foundation::SameText(props.SQLTableName(), std::string(table));
    });
}

bool CleServeur(const std::string& cle)
{
    return std::any_of(std::begin(kClesServeur), std::end(kClesServeur),
                       [&](std::string_view nom) { return foundation::SameText(cle, std::string(nom)); });
}

// The SUID of the user whose personal space holds a stored workbook of that name; none for a
// workbook of the common space or another file.
std::optional<std::string> ProprietaireTableau(std::string_view nom)
{
    const std::string_view dossier = reports::kDossierTableaux;
    if (nom.size() < dossier.size() || !foundation::SameText(nom.substr(0, dossier.size()), dossier)) {
        return std::nullopt;
    }
    nom.remove_prefix(dossier.size());
    const auto barre = nom.find('/');
    if (barre == std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(nom.substr(0, barre));
}

} // namespace

namespace {

TDroitsTables::TBasesAutorisees& BasesDeLAnnuaire()
{
    static TDroitsTables::TBasesAutorisees bases;
    return bases;
}

} // namespace

void TDroitsTables::SetBasesAutorisees(TBasesAutorisees bases)
{
    BasesDeLAnnuaire() = std::move(bases);
}

std::unique_ptr<TDroitsTables> TDroitsTables::Pour(data::TSQLRestLocal& base, const std::string& logon)
{
    const auto& model = base.Model();
    if (model.GetTableIndex(data::TSQLDroitsSecteur::StaticClass()) < 0) {
        if (model.GetTableIndex(data::TSQLBase::StaticClass()) < 0 ||
            model.GetTableIndex(data::TSQLUtilisateur::StaticClass()) < 0) {
            return nullptr;
        }
        const auto utilisateur = UtilisateurAuth(base, logon);
        if (!utilisateur) {
            throw EDroitTable("Utilisateur inconnu de l'annuaire " + model.Root());
        }
        std::unique_ptr<TDroitsTables> droits(new TDroitsTables(base, nullptr));
        // a directory that keeps no groups gives its users no base, nor one whose rule is not set
        const bool groupes = model.GetTableIndex(data::TSQLUtilisateur_groupe::StaticClass()) >= 0 &&
                             model.GetTableIndex(data::TSQLGroupe::StaticClass()) >= 0 &&
                             model.GetTableIndex(data::TSQLStructure::StaticClass()) >= 0;
        droits->annuaire_ =
            TAnnuaire{utilisateur->ID, groupes && BasesDeLAnnuaire() ? BasesDeLAnnuaire()(base, logon)
                                                                     : std::vector<data::TID>()};
        return droits;
    }
    auto utilisateur = UtilisateurAuth(base, logon);
    auto* membre = dynamic_cast<data::TSQLUtilisateurBase*>(utilisateur.get());
    if (membre == nullptr) {
        throw EDroitTable("Utilisateur inconnu de la base " + model.Root());
    }
    utilisateur.release();
    return std::unique_ptr<TDroitsTables>(
        new TDroitsTables(base, std::unique_ptr<data::TSQLUtilisateurBase>(membre)));
}

TDroitsTables::TDroitsTables(data::TSQLRestLocal& base,
                             std::unique_ptr<data::TSQLUtilisateurBase> utilisateur)
    : base_(base), utilisateur_(std::move(utilisateur)),
      groupes_(utilisateur_ ? utilisateur_->GetGroupes() : std::vector<std::string>())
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
    if (partout_ || annuaire_) {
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
    if (annuaire_) {
        return ManqueAnnuaire(props, acces);
    }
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
    if (annuaire_) {
        VerifieAnnuaire(props, TAccesTable::Edition, id, colonnes);
        return;
    }
    const bool soi = id == utilisateur_->ID && props.Table().InheritsFrom(data::TSQLAuthUser::StaticClass());
    // the program writes the user's whole row back with his settings: a column that names him or
    // gives him rights may travel, as long as it keeps its stored value
    const auto garde = [&](const TColonneEcrite& colonne) {
        const auto* lue = props.Find(colonne.Nom);
        if (!colonne.Valeur || lue == nullptr) {
            return false;
        }
        const auto stocke = Stocke(props, *lue, id);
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
        VerifieLigne(props, TAccesTable::Edition, id, colonnes, SecteurDe(props, id));
    }
}

void TDroitsTables::VerifieAjout(const data::TSQLRecordProperties& props,
                                 const std::vector<TColonneEcrite>& colonnes)
{
    data::TID secteur = 0;
    if (props.Find("Secteur") != nullptr) {
        // a row added without a sector is of the general one
        const auto* valeur = ValeurDe(colonnes, "Secteur");
        const auto* entier = valeur != nullptr ? std::get_if<std::int64_t>(valeur) : nullptr;
        secteur = entier != nullptr && *entier > 0 ? *entier : 1;
    }
    VerifieLigne(props, TAccesTable::Ajout, 0, colonnes, secteur);
}

void TDroitsTables::VerifieSuppression(const data::TSQLRecordProperties& props, data::TID id)
{
    VerifieLigne(props, TAccesTable::Suppression, id, {}, SecteurDe(props, id));
}

std::optional<data::SqlValue> TDroitsTables::Stocke(const data::TSQLRecordProperties& props,
                                                    const data::TSQLColumn& colonne, data::TID id)
{
    return base_.DB().ValueOf("SELECT " + colonne.Name() + " FROM " + props.SQLTableName() + " WHERE ID=?",
                              {id});
}

void TDroitsTables::VerifieLigne(const data::TSQLRecordProperties& props, TAccesTable acces, data::TID id,
                                 const std::vector<TColonneEcrite>& colonnes, data::TID secteur)
{
    if (annuaire_) {
        VerifieAnnuaire(props, acces, id, colonnes);
        return;
    }
    const TFamille famille = FamilleDe(base_.Model(), props);
    // the values of the row, as stored and as written
    const auto valeurs = [&](const char* nom) {
        std::vector<std::string> textes;
        const auto* colonne = props.Find(nom);
        if (colonne == nullptr) {
            return textes;
        }
        if (id > 0) {
            const auto stocke = Stocke(props, *colonne, id);
            textes.push_back(stocke ? TexteDe(&*stocke) : std::string());
        }
        if (const auto* ecrite = ValeurDe(colonnes, colonne->Name()); ecrite != nullptr || id == 0) {
            textes.push_back(TexteDe(ecrite));
        }
        return textes;
    };
    // a user keeps his own folders and prefixes of pieces
    if (famille == TFamille::LiensCloud && acces != TAccesTable::Suppression) {
        const auto suids = valeurs("SUIDUtilisateur");
        if (!suids.empty() && std::all_of(suids.begin(), suids.end(), [&](const std::string& suid) {
                return !suid.empty() && foundation::SameText(suid, utilisateur_->SUID);
            })) {
            return;
        }
    }
    // a user's personal workbooks are his alone to write, whatever name or format a client sends
    if (famille == TFamille::Partage && acces != TAccesTable::Lecture) {
        for (const auto& nom : valeurs("nomfichier")) {
            if (const auto proprietaire = ProprietaireTableau(nom);
                proprietaire && !foundation::SameText(*proprietaire, utilisateur_->SUID)) {
                throw EDroitTable("Droit insuffisant sur la table " + props.SQLTableName() +
                                  " : le tableau personnel d'un autre utilisateur");
            }
        }
    }
    // the opening of the base adds the default analytic account of the year when it is missing,
    // whoever opens it
    if (famille == TFamille::Plans && acces == TAccesTable::Ajout &&
        props.SQLTableName().starts_with("PlanAnalytique")) {
        const auto numeros = valeurs("Numero");
        if (!numeros.empty() && numeros.front() == kCompteAnalytiqueDefaut) {
            return;
        }
    }
    // a signed line is added, then signed (with its change counter) once its ID is known
    if (famille == TFamille::Audit && acces == TAccesTable::Edition && !colonnes.empty() &&
        std::all_of(colonnes.begin(), colonnes.end(), [](const TColonneEcrite& colonne) {
            return foundation::SameText(colonne.Nom, "Signature") ||
                   foundation::SameText(colonne.Nom, "version");
        })) {
        const auto signatures = valeurs("Signature");
        if (!signatures.empty() && signatures.front().empty()) {
            return;
        }
    }
    // a reader makes his own copies of the charts again; another's are written with the right
    // of the action, as the shared charts are
    if (famille == TFamille::VueCompta && acces != TAccesTable::Lecture &&
        props.Find("Utilisateur") != nullptr) {
        const auto proprietaires = valeurs("Utilisateur");
        const std::string soi = std::to_string(utilisateur_->ID);
        if (proprietaires.empty() ||
            !std::all_of(proprietaires.begin(), proprietaires.end(),
                         [&](const std::string& proprietaire) { return proprietaire == soi; })) {
            TDroitsRequis requis;
            requis.Compta = data::TDroitsCompta{kCompta[static_cast<std::size_t>(acces)]};
            LitSecteurs();
            if (const auto manque = DroitManquant(requis, secteur > 0 ? Droits(secteur) : *partout_);
                !manque.empty()) {
                throw EDroitTable("Droit insuffisant sur la table " + props.SQLTableName() +
                                  " (copie d'un autre utilisateur) : " + manque);
            }
        }
    }
    Verifie(props, acces, secteur);
    if (EstSaisie(props) && acces != TAccesTable::Lecture) {
        for (const auto& annee : valeurs("Exercice")) {
            data::TID exercice = 0;
            const auto lu = std::from_chars(annee.data(), annee.data() + annee.size(), exercice);
            if (lu.ec == std::errc() && lu.ptr == annee.data() + annee.size() && ExerciceCloture(exercice)) {
                throw EDroitTable("L'exercice " + annee + " est clôturé : la table " + props.SQLTableName() +
                                  " n'y change plus");
            }
        }
        VerifiePeriode(props, id, colonnes);
    }
    if (famille == TFamille::Reglages && acces != TAccesTable::Lecture) {
        const auto cles = valeurs("Name");
        if (std::any_of(cles.begin(), cles.end(), CleServeur)) {
            VerifieAdmin(props, TDroitAdmin::daGestionUtilisateur);
        }
    }
}

void TDroitsTables::VerifiePeriode(const data::TSQLRecordProperties& props, data::TID id,
                                   const std::vector<TColonneEcrite>& colonnes)
{
    const auto* exercice = props.Find("Exercice");
    const auto* date = props.Find("DateOperation");
    if (exercice == nullptr || date == nullptr) {
        return;
    }
    const std::string table = props.SQLTableName();
    if (NumeroteRecu(props, id, colonnes)) {
        return;
    }
    if (const auto* status = props.Find("Status"); status != nullptr && id > 0) {
        if (const auto stocke = Stocke(props, *status, id);
            stocke &&
            *stocke == data::SqlValue(static_cast<std::int64_t>(foundation::TStatusSaisie::statusCloturee))) {
            throw EDroitTable("La ligne " + std::to_string(id) + " de la table " + table +
                              " est clôturée : elle ne change plus");
        }
    }
    // the row as stored, and as written
    std::vector<std::pair<data::SqlValue, data::SqlValue>> images;
    data::SqlValue exerciceStocke;
    data::SqlValue dateStockee;
    if (id > 0) {
        exerciceStocke = Stocke(props, *exercice, id).value_or(data::SqlValue());
        dateStockee = Stocke(props, *date, id).value_or(data::SqlValue());
        images.emplace_back(exerciceStocke, dateStockee);
    }
    const auto* exerciceEcrit = ValeurDe(colonnes, exercice->Name());
    const auto* dateEcrite = ValeurDe(colonnes, date->Name());
    if (id == 0 || exerciceEcrit != nullptr || dateEcrite != nullptr) {
        images.emplace_back(exerciceEcrit != nullptr ? *exerciceEcrit : exerciceStocke,
                            dateEcrite != nullptr ? *dateEcrite : dateStockee);
    }
    for (const auto& [annee, jour] : images) {
        const auto fin =
            base_.DB().ValueOf("SELECT DateFinPeriodeCloture FROM " +
                                   data::TSQLRecord::SQLTableNameOf(data::TSQLExercices::StaticClass()) +
                                   " WHERE (ID=?) AND (date(?) <= date(DateFinPeriodeCloture))",
                               {annee, jour});
        if (fin) {
            throw EDroitTable(RefusPeriode(TexteDe(&annee), TexteDe(&*fin), "la table " + table));
        }
    }
}

namespace {
constexpr std::string_view kColonnesRecu[] = {"NumCerfa", "Status", "Signature", "Modified", "version"};
} // namespace

bool TDroitsTables::NumeroteRecu(const data::TSQLRecordProperties& props, data::TID id,
                                 const std::vector<TColonneEcrite>& colonnes)
{
    // the fixing of a tax receipt numbers the donations of a closed month: the number once, the
    // status as it stands, the row signed again
    const auto* numero = props.Find("NumCerfa");
    const auto* status = props.Find("Status");
    const auto* ecrit = numero != nullptr ? ValeurDe(colonnes, numero->Name()) : nullptr;
    if (id <= 0 || numero == nullptr || status == nullptr || ecrit == nullptr ||
        std::any_of(colonnes.begin(), colonnes.end(), [](const TColonneEcrite& colonne) {
            // the stamps of every change travel with it
            return std::none_of(
                std::begin(kColonnesRecu), std::end(kColonnesRecu),
                [&](std::string_view nom) { return foundation::SameText(colonne.Nom, std::string(nom)); });
        })) {
        return false;
    }
    const auto* nouveau = std::get_if<std::int64_t>(ecrit);
    const auto stocke = Stocke(props, *numero, id);
    const auto* ancien = stocke ? std::get_if<std::int64_t>(&*stocke) : nullptr;
    const auto* statut = ValeurDe(colonnes, status->Name());
    return nouveau != nullptr && *nouveau > 0 && (ancien == nullptr || *ancien == 0) &&
           (statut == nullptr || Stocke(props, *status, id) == *statut);
}

bool TDroitsTables::ExerciceCloture(data::TID exercice)
{
    const auto cloturee = base_.DB().ValueOf(
        "SELECT Cloturee FROM " + data::TSQLRecord::SQLTableNameOf(data::TSQLExercices::StaticClass()) +
            " WHERE ID=?",
        {exercice});
    const auto* entier = cloturee ? std::get_if<std::int64_t>(&*cloturee) : nullptr;
    return entier != nullptr && *entier != 0;
}

void TDroitsTables::VerifieAdmin(const data::TSQLRecordProperties& props, TDroitAdmin droit)
{
    TDroitsRequis requis;
    requis.Admin = Admin(droit);
    if (const auto manque = DroitManquant(requis, Droits(1)); !manque.empty()) {
        throw EDroitTable("Droit insuffisant sur la table " + props.SQLTableName() + " : " + manque);
    }
}

bool TDroitsTables::Permis(const data::TSQLRecordProperties& props, TAccesTable acces, data::TID secteur)
{
    return Manque(props, acces, secteur).empty();
}

void TDroitsTables::VerifieLue(const data::TSQLRecordProperties& props, const data::TSQLRecord& record)
{
    if (annuaire_) {
        VerifieAnnuaire(props, TAccesTable::Lecture, record.ID, {});
        return;
    }
    Verifie(props, TAccesTable::Lecture, SecteurDuRecord(props, record));
}

void TDroitsTables::VerifieLue(const data::TSQLRecordProperties& props, data::TID id)
{
    if (annuaire_) {
        VerifieAnnuaire(props, TAccesTable::Lecture, id, {});
        return;
    }
    Verifie(props, TAccesTable::Lecture, SecteurDe(props, id));
}

std::string TDroitsTables::ManqueAnnuaire(const data::TSQLRecordProperties& props, TAccesTable acces) const
{
    const auto& table = props.Table();
    const bool lue =
        &table == &data::TSQLUtilisateur::StaticClass() || &table == &data::TSQLBase::StaticClass();
    if ((acces == TAccesTable::Lecture && lue) ||
        (acces == TAccesTable::Edition && &table == &data::TSQLBase::StaticClass())) {
        return {};
    }
    return "la table " + props.SQLTableName() + " de l'annuaire n'est " +
           (acces == TAccesTable::Lecture ? "lue" : "écrite") + " que par l'administrateur du serveur";
}

void TDroitsTables::VerifieAnnuaire(const data::TSQLRecordProperties& props, TAccesTable acces, data::TID id,
                                    const std::vector<TColonneEcrite>& colonnes)
{
    static constexpr std::string_view kColonnesBase[] = {"Locked", "MsgLocked", "Titre"};
    const auto refuse = [&](const std::string& pourquoi) {
        throw EDroitTable("Droit insuffisant sur la table " + props.SQLTableName() + " : " + pourquoi);
    };
    if (const auto manque = ManqueAnnuaire(props, acces); !manque.empty()) {
        refuse(manque);
    }
    // his own account, and the bases he may use: their lock and their title
    const bool base = &props.Table() == &data::TSQLBase::StaticClass();
    const auto& bases = annuaire_->Bases;
    if (base ? std::find(bases.begin(), bases.end(), id) == bases.end() : id != annuaire_->Utilisateur) {
        refuse(base ? "base " + std::to_string(id) + " d'une autre structure"
                    : "compte " + std::to_string(id) + " d'un autre utilisateur");
    }
    for (const auto& colonne : colonnes) {
        if (std::none_of(std::begin(kColonnesBase), std::end(kColonnesBase), [&](std::string_view nom) {
                return foundation::SameText(colonne.Nom, std::string(nom));
            })) {
            refuse("colonne " + colonne.Nom + " de l'annuaire");
        }
    }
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
        if (operation.kind == Kind::Delete) {
            VerifieSuppression(props, operation.id);
            continue;
        }
        std::vector<TColonneEcrite> ecrites;
        for (std::size_t c = 0; c < operation.columns.size(); ++c) {
            ecrites.push_back({props.Columns()[operation.columns[c]].Name(), operation.values[c]});
        }
        if (operation.kind == Kind::Add) {
            VerifieAjout(props, ecrites);
            continue;
        }
        VerifieEdition(props, operation.id, ecrites);
        const auto* secteur = props.Find("Secteur") != nullptr ? ValeurDe(ecrites, "Secteur") : nullptr;
        if (const auto* nouveau = secteur != nullptr ? std::get_if<std::int64_t>(secteur) : nullptr;
            nouveau != nullptr && *nouveau > 0) {
            Verifie(props, TAccesTable::Edition, *nouveau); // the sector it moves to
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
    if (ChangeStructure(action)) {
        droits.refus_ = "Droit insuffisant : la structure de la base ne change pas par une requête";
        return SQLITE_DENY;
    }
    if (droits.annuaire_) {
        return droits.AutoriseAnnuaire(action, first, second, base, trigger);
    }
    // the model's own triggers keep its columns in line and the guard's refuse the closed years;
    // what any other would do is checked as if sent; a count of rows reads no column
    if ((trigger != nullptr && DeclencheurConnu(droits.base_.Model(), trigger)) || first == nullptr ||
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
    // a statement names no row: of the settings it may delete (the program's own migration does)
    // but not write the keys the server trusts; of the folders of pieces it may set the
    // source folder, as the program does for the session's user
    const TFamille famille = FamilleDe(droits.base_.Model(), props);
    auto manque = droits.Manque(props, acces, 0);
    if (famille == TFamille::Reglages && (acces == TAccesTable::Ajout || acces == TAccesTable::Edition)) {
        TDroitsRequis requis;
        requis.Admin = Admin(TDroitAdmin::daGestionUtilisateur);
        manque = DroitManquant(requis, droits.Droits(1));
    } else if (famille == TFamille::LiensCloud && action == SQLITE_UPDATE && second != nullptr &&
               foundation::SameText(second, "CheminSourcePiece")) {
        manque.clear();
    }
    // the files of the base are written row by row, where the owner of a personal workbook is
    // known: a statement that names no row would pass over another user's
    if (famille == TFamille::Partage && acces != TAccesTable::Lecture) {
        manque = "les fichiers s'écrivent fiche par fiche";
    }
    if (!manque.empty()) {
        droits.refus_ = "Droit insuffisant sur la table " + props.SQLTableName() + " : " + manque;
        return SQLITE_DENY;
    }
    return SQLITE_OK;
}

namespace {

constexpr const char* kBaseRefusee = "Base d'une autre structure : rien n'a été écrit";

// Called by the directory's guard before it aborts a write on a base the session may not use,
// so that the refusal is told as one.
void BaseRefusee(sqlite3_context* contexte, int /*n*/, sqlite3_value** /*valeurs*/)
{
    *static_cast<std::string*>(sqlite3_user_data(contexte)) =
        std::string("Droit insuffisant sur la table ") +
        data::TSQLRecord::SQLTableNameOf(data::TSQLBase::StaticClass()) + " : " + kBaseRefusee;
    sqlite3_result_int(contexte, 1);
}

// Called by the guard's trigger before it aborts a statement that changes an entry of a closed
// year, so that the refusal is told as one.
void ExerciceRefuse(sqlite3_context* contexte, int /*n*/, sqlite3_value** valeurs)
{
    *static_cast<std::string*>(sqlite3_user_data(contexte)) =
        "L'exercice " + std::to_string(sqlite3_value_int64(valeurs[0])) +
        " est clôturé : ses saisies ne changent plus";
    sqlite3_result_int(contexte, 1);
}

// Called by the guard's trigger before it aborts a statement that changes an entry of a closed
// period, so that the refusal is told as one.
void PeriodeRefusee(sqlite3_context* contexte, int /*n*/, sqlite3_value** valeurs)
{
    const auto* fin = sqlite3_value_text(valeurs[1]);
    const std::string annee = std::to_string(sqlite3_value_int64(valeurs[0]));
    *static_cast<std::string*>(sqlite3_user_data(contexte)) =
        fin != nullptr ? RefusPeriode(annee, reinterpret_cast<const char*>(fin), "une saisie de la période")
                       : "Une saisie clôturée de l'exercice " + annee + " ne change plus";
    sqlite3_result_int(contexte, 1);
}

void EffaceClotures(data::SqliteDatabase& db)
{
    for (const std::string_view table : kSaisies) {
        for (const auto& declencheur : kDeclencheurs) {
            db.Execute("DROP TRIGGER IF EXISTS temp.Cloture" + std::string(table) + declencheur.Nom);
            db.Execute("DROP TRIGGER IF EXISTS temp.Periode" + std::string(table) + declencheur.Nom);
        }
    }
}

// The temporary objects of the directory's guard.
void EffaceGarde(data::SqliteDatabase& db)
{
    db.Execute("DROP TRIGGER IF EXISTS temp.BaseRefusee");
    for (const auto* table : {&data::TSQLBase::StaticClass(), &data::TSQLUtilisateur::StaticClass()}) {
        db.Execute("DROP VIEW IF EXISTS temp." + data::TSQLRecord::SQLTableNameOf(*table));
    }
    db.Execute("DROP TABLE IF EXISTS temp.Permis");
}

} // namespace

int TDroitsTables::AutoriseAnnuaire(int action, const char* first, const char* second, const char* base,
                                    const char* trigger)
{
    // the views and triggers of the guard are the server's
    if (trigger != nullptr) {
        return SQLITE_OK;
    }
    const std::string table = first != nullptr ? first : "";
    const bool vue =
        base != nullptr && std::string_view(base) == "temp" &&
        (foundation::SameText(table, data::TSQLRecord::SQLTableNameOf(data::TSQLBase::StaticClass())) ||
         foundation::SameText(table, data::TSQLRecord::SQLTableNameOf(data::TSQLUtilisateur::StaticClass())));
    const bool principale =
        base != nullptr && std::string_view(base) == "main" &&
        foundation::SameText(table, data::TSQLRecord::SQLTableNameOf(data::TSQLBase::StaticClass()));
    bool permis = false;
    switch (action) {
    case SQLITE_SELECT:
        // in a write, no sub-select: a value comes from the statement or from the row written
        permis = !ecrit_;
        break;
    case SQLITE_FUNCTION:
        permis = true;
        break;
    case SQLITE_READ:
        permis = ecrit_ ? principale : vue;
        break;
    case SQLITE_UPDATE:
        permis = ecrit_ && principale && second != nullptr &&
                 (foundation::SameText(second, "Locked") || foundation::SameText(second, "MsgLocked") ||
                  foundation::SameText(second, "Titre"));
        break;
    default:
        break;
    }
    if (!permis) {
        refus_ =
            "Droit insuffisant sur l'annuaire : " +
            (table.empty() ? std::string("requête")
                           : "table " + table +
                                 (second != nullptr && *second != '\0' ? ", colonne " + std::string(second)
                                                                       : std::string())) +
            " réservée à l'administrateur du serveur";
        return SQLITE_DENY;
    }
    return SQLITE_OK;
}

TDroitsTables::TGardeSQL::TGardeSQL(TDroitsTables& droits, TAutoriseur suivant, bool ecrit) : droits_(droits)
{
    auto& db = droits_.base_.DB();
    // read before: the check runs while SQLite prepares, when the connection takes no statement
    droits_.LitSecteurs();
    droits_.refus_.clear();
    droits_.suivant_ = suivant;
    droits_.ecrit_ = ecrit;
    if (droits_.annuaire_) {
        // the session sees and writes the rows of its own account and bases only: a read goes
        // through views of them under the tables' names, a write meets a trigger that refuses
        // the other bases
        EffaceGarde(db);
        db.Execute("CREATE TEMP TABLE Permis (NomTable TEXT, ID INTEGER)");
        const std::string base = data::TSQLRecord::SQLTableNameOf(data::TSQLBase::StaticClass());
        const std::string compte = data::TSQLRecord::SQLTableNameOf(data::TSQLUtilisateur::StaticClass());
        db.Execute("INSERT INTO temp.Permis (NomTable, ID) VALUES (?,?)",
                   {compte, droits_.annuaire_->Utilisateur});
        for (const data::TID id : droits_.annuaire_->Bases) {
            db.Execute("INSERT INTO temp.Permis (NomTable, ID) VALUES (?,?)", {base, id});
        }
        if (ecrit) {
            sqlite3_create_function_v2(db.Handle(), "ardela_base_refusee", 0, SQLITE_UTF8, &droits_.refus_,
                                       &BaseRefusee, nullptr, nullptr, nullptr);
            db.Execute(
                "CREATE TEMP TRIGGER BaseRefusee BEFORE UPDATE ON main." + base +
                " WHEN OLD.ID NOT IN (SELECT ID FROM temp.Permis WHERE NomTable='" + base +
                "') BEGIN SELECT CASE WHEN ardela_base_refusee() THEN RAISE(ABORT, 'Base refusée') END; END");
        } else {
            for (const auto& table : {base, compte}) {
                db.Execute("CREATE TEMP VIEW " + table + " AS SELECT * FROM main." + table +
                           " WHERE ID IN (SELECT ID FROM temp.Permis WHERE NomTable='" + table + "')");
            }
        }
    }
    if (!droits_.annuaire_ && droits_.base_.Model().GetTableIndex(data::TSQLExercices::StaticClass()) >= 0) {
        // a statement names no row: the entries of a closed year refuse it as it runs
        EffaceClotures(db);
        const std::string exercices = data::TSQLRecord::SQLTableNameOf(data::TSQLExercices::StaticClass());
        for (const std::string_view table : kSaisies) {
            for (const auto& [suffixe, quand, ligne] : kDeclencheurs) {
                const std::string annee = std::string(ligne) + ".Exercice";
                const std::string avant = " BEFORE " + std::string(quand) + " ON main." + std::string(table);
                db.Execute("CREATE TEMP TRIGGER Cloture" + std::string(table) + suffixe + avant +
                           " WHEN EXISTS (SELECT 1 FROM " + exercices + " WHERE Cloturee<>0 AND ID=" + annee +
                           ") BEGIN SELECT CASE WHEN ardela_exercice_cloture(" + annee +
                           ") THEN RAISE(ABORT, 'Exercice clôturé') END; END");
                // an entry dated in the closed period of its year, or closed by the server
                const std::string fin = "(SELECT DateFinPeriodeCloture FROM " + exercices +
                                        " WHERE ID=" + annee + " AND date(" + ligne +
                                        ".DateOperation) <= date(DateFinPeriodeCloture))";
                const std::string close =
                    std::string_view(ligne) == "OLD"
                        ? " OR OLD.Status=" +
                              std::to_string(static_cast<int>(foundation::TStatusSaisie::statusCloturee))
                        : std::string();
                db.Execute("CREATE TEMP TRIGGER Periode" + std::string(table) + suffixe + avant + " WHEN " +
                           fin + " IS NOT NULL" + close + " BEGIN SELECT CASE WHEN ardela_periode_cloturee(" +
                           annee + ", " + fin + ") THEN RAISE(ABORT, 'Période clôturée') END; END");
            }
        }
        sqlite3_create_function_v2(db.Handle(), "ardela_exercice_cloture", 1, SQLITE_UTF8, &droits_.refus_,
                                   &ExerciceRefuse, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(db.Handle(), "ardela_periode_cloturee", 2, SQLITE_UTF8, &droits_.refus_,
                                   &PeriodeRefusee, nullptr, nullptr, nullptr);
        droits_.clotures_ = true;
    }
    sqlite3_set_authorizer(db.Handle(), &TDroitsTables::Autorise, &droits_);
    db.FlushStatementCache();
}

TDroitsTables::TGardeSQL::~TGardeSQL()
{
    auto& db = droits_.base_.DB();
    sqlite3_set_authorizer(db.Handle(), droits_.suivant_, nullptr);
    db.FlushStatementCache();
    if (droits_.clotures_) {
        droits_.clotures_ = false;
        try {
            EffaceClotures(db);
        } catch (const std::exception& e) {
            // what stays refuses more, never less, and the next guard removes it first
            if (auto* log = foundation::TArdelaLogManager::Instance()) {
                log->LogActionErreur("TDroitsTables::TGardeSQL", e);
            }
        }
        sqlite3_create_function_v2(db.Handle(), "ardela_exercice_cloture", 1, SQLITE_UTF8, nullptr, nullptr,
                                   nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(db.Handle(), "ardela_periode_cloturee", 2, SQLITE_UTF8, nullptr, nullptr,
                                   nullptr, nullptr, nullptr);
        db.FlushStatementCache();
    }
    if (droits_.annuaire_) {
        try {
            EffaceGarde(db);
        } catch (const std::exception& e) {
            // what stays narrows the next requests, never widens them, and the next guard
            // removes it first
            if (auto* log = foundation::TArdelaLogManager::Instance()) {
                log->LogActionErreur("TDroitsTables::TGardeSQL", e);
            }
        }
        if (droits_.ecrit_) {
            sqlite3_create_function_v2(db.Handle(), "ardela_base_refusee", 0, SQLITE_UTF8, nullptr, nullptr,
                                       nullptr, nullptr, nullptr);
        }
        db.FlushStatementCache();
    }
}

} // namespace ardela::server
