/*
 * Serves reads and writes on the tables of a member base through one service, whose request body
 * names the table, a function letter and a record. CRUD gathers these and the caller into a
 * TDemande, and Execute carries it through: prepare the document, check the rights for a write,
 * run the letter's function, then record a write in the audit trail. Searches and descriptions
 * take their columns from Colonnes, which applies the table formats and the caller's rights.
 * Writes depend on Ancien, the row as it was, which RefusEcriture loads before the work.
 * BaseParametrage finds the server's reference base, used here for the formats and by the support
 * console.
 */
#include "server/services/crud.h"

#include "data/audit/piste_audit.h"
#include "data/datasets/field_type.h"
#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "data/model/records_directory.h"
#include "data/model/records_member_base.h"
#include "data/signatures/sql_signed_record.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/checked_cast.h"
#include "foundation/text/text_case.h"
#include "session/reference/model_base_parametrage.h"
#include "session/rights/droits_secteur.h"
#include "session/users/fw_info.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <set>

namespace ardela::server {

namespace {

using data::TDroitAdmin;
using data::TDroitCompta;
using data::TDroitFichier;
using foundation::Value;
using nlohmann::ordered_json;

// Execute checks the first letter against this list before its switch, where R and W share the
// default branch; a letter added here without a case of its own would run as a search.
constexpr const char* kLettres = "CDFPRUW";

// What the service answers: the status, and the JSON answer or the error message.
struct TResultat {
    // Starts as an error, so a result that nothing fills in is not taken for a success.
    int ErrCode = 400;
    std::string Resultat;

    TServiceAnswer Reponse() const
    {
        return ErrCode == 200 ? TServiceAnswer{200, Resultat} : TServiceAnswer::Error(ErrCode, Resultat);
    }
};

TResultat Succes(const ordered_json& answer)
{
    // Compact output with accents left as UTF-8. The replace handler puts U+FFFD in place of
    // invalid bytes, where the default one would throw and lose the whole answer for one badly
    // encoded row.
    return {200, answer.dump(-1, ' ', false, ordered_json::error_handler_t::replace)};
}

bool CommencePar(std::string_view texte, std::string_view debut)
{
    return texte.size() >= debut.size() && foundation::SameText(texte.substr(0, debut.size()), debut);
}

// A member of the request that holds a JSON object, sent as its text or as the object itself.
ordered_json ObjetDe(const ordered_json& corps, const char* membre)
{
    const auto found = corps.find(membre);
    if (found == corps.end() || found->is_null()) {
        return ordered_json::object();
    }
    // A text member is JSON within JSON and is parsed again; malformed text throws from the
    // parser. The object test that follows covers both forms, so a list or a number is refused
    // either way.
    auto objet = found->is_string() ? ordered_json::parse(found->get<std::string>()) : *found;
    if (!objet.is_object()) {
        throw ERequeteService(std::string("Membre ") + membre + " : objet JSON attendu");
    }
    return objet;
}

std::int64_t EntierDe(const ordered_json& corps, const char* membre)
{
    const auto found = corps.find(membre);
    if (found == corps.end() || found->is_null()) {
        return 0;
    }
    // 2.0 and the text "2" are refused too: nlohmann does not count a number written with a
    // fraction as an integer.
    if (!found->is_number_integer()) {
        throw ERequeteService(std::string("Membre ") + membre + " : entier attendu");
    }
    return found->get<std::int64_t>();
}

std::string TexteDe(const ordered_json& corps, const char* membre)
{
    const auto found = corps.find(membre);
    if (found == corps.end() || found->is_null()) {
        return {};
    }
    if (!found->is_string()) {
        throw ERequeteService(std::string("Membre ") + membre + " : texte attendu");
    }
    return found->get<std::string>();
}

// One request of the service, read and checked before any work.
struct TDemande {
    data::TSQLRestLocal& Base;
    const data::TSQLArDeLaModel& Model;
    const data::TSQLRecordProperties& Table;
    const TServeurContexte& Contexte;
    std::unique_ptr<session::Tfw_Info> Info;
    std::string Fonction;
    ordered_json Record;
    std::int64_t Limite = 0;
    std::int64_t Lot = 0;
    std::unique_ptr<data::TSQLArDeLaRecord> Enregistrement;
    // Null until LitAncien finds the row. ExigeAncien, the choice of the right for a create, the
    // sectors to check and the audit trail all read it.
    std::unique_ptr<data::TSQLRecord> Ancien;
    ordered_json Document; // the record sent, less what a client may never set

    const std::string& NomTable() const { return Table.SQLTableName(); }
    bool Liste(const std::vector<std::string>& liste) const
    {
        return data::TSQLArDeLaModel::Contient(liste, NomTable());
    }
};

// The rights of the session's user on the sector, with those of his groups: as the server
// checks them for every other service.
data::TSQLDroitsSecteur Droits(data::TSQLRest& base, const session::Tfw_Info& info, data::TID secteur)
{
    // Sector 0 or below counts as sector 1, so a caller without a sector is judged on the rights
    // of sector 1.
    return session::DroitsSecteur::UpdateDroits(base, info.Utilisateur->SUID, info.Utilisateur->GetGroupes(),
                                                std::max<data::TID>(secteur, 1));
}

// The caller: the session's user, whatever logon the request names, on the sector it names
// when that sector exists; the fiscal year only when the base has it.
std::unique_ptr<session::Tfw_Info> Appelant(const TServiceRequest& request, data::TSQLRestLocal& base,
                                            ordered_json info)
{
    info["LogonName"] = request.Utilisateur.LogonName;
    info["UserSUID"] = request.Utilisateur.SUID;
    auto appelant = session::Tfw_Info::CreateFrom(base, info.dump());
    data::TSQLSecteur secteur;
    // Sectors 0 and 1 pass without a lookup. An unknown higher one is refused, whereas an unknown
    // year below is quietly set to 0.
    if (appelant->Secteur > 1 && !base.Retrieve(appelant->Secteur, secteur)) {
        throw ERequeteService("Secteur " + std::to_string(appelant->Secteur) + " inconnu dans la base");
    }
    data::TSQLExercices exercice;
    if (appelant->Exercice != 0 && !base.Retrieve(appelant->Exercice, exercice)) {
        appelant->Exercice = 0;
    }
    // The rights are worked out from the base and replace whatever CreateFrom put in these four
    // fields.
    const auto droits = Droits(base, *appelant, appelant->Secteur);
    appelant->DroitsFichier = droits.DroitsFichier;
    appelant->DroitsCompta = droits.DroitsCompta;
    appelant->DroitsAdmin = droits.DroitsAdmin;
    appelant->DroitsSpecifique = droits.DroitsSpecifique;
    return appelant;
}

// Column lists A (from the reference base) and B (from the member base) of the caller.
struct TColonnes {
    std::vector<std::string> A;
    std::vector<std::string> B;
    bool Toutes = false; // the table formats themselves: every column
};

std::vector<std::string> ColonnesDesFormats(data::TSQLRest& rest, const TDemande& demande, bool comptables,
                                            bool cerfa)
{
    // A NULL AAfficher is stored as 1 first, so a format whose display was never set counts as
    // shown.
    rest.Execute("UPDATE TableFormat SET AAfficher=1 WHERE AAfficher IS NULL");
    std::vector<std::string> colonnes;
    for (const auto& format : rest.RetrieveRows<data::TSQLTableFormat>(
             "NomTable = ?", {Value(foundation::Minuscule(demande.NomTable()))})) {
        // A format is kept when it is displayed, when it is not an accounting column or those are
        // allowed, when its name does not begin with CERFA or those are allowed, and when the
        // table has the column. Recherche relies on the last test: it uses what Find gives for
        // these names without checking it.
        if (format.AAfficher && (comptables || !format.Comptable) &&
            (cerfa || !CommencePar(format.FieldName, "CERFA")) &&
            demande.Table.Find(format.FieldName) != nullptr) {
            colonnes.push_back(foundation::Minuscule(format.FieldName));
        }
    }
    return colonnes;
}

TColonnes Colonnes(TDemande& demande, data::TSQLRest* parametrage)
{
    TColonnes colonnes;
    const auto& info = *demande.Info;
    if (foundation::SameText(demande.NomTable(), "TableFormat")) {
        colonnes.Toutes = true;
        return colonnes;
    }
    const bool fichier = demande.Liste(demande.Model.ListeTableDroitFichier);
    // Each list that names the table asks for its own read right, so a table in two lists needs
    // both, and a table in none of the three is readable. When a right is missing, both column
    // lists stay empty.
    const bool lisible = !(fichier && !info.DroitsFichier.Contains(TDroitFichier::dfLecture)) &&
                         !(demande.Liste(demande.Model.ListeTableDroitCompta) &&
                           !info.DroitsCompta.Contains(TDroitCompta::dcLecture)) &&
                         !(demande.Liste(demande.Model.ListeTableDroitAdmin) &&
                           !info.DroitsAdmin.Contains(TDroitAdmin::daGestionUtilisateur));
    if (!lisible) {
        return colonnes;
    }
    const bool comptables = !fichier || info.DroitsFichier.Contains(TDroitFichier::dfLectureComptable);
    const bool cerfa = !fichier || info.DroitsFichier.Contains(TDroitFichier::dfVoirEstDonateur);
    // Without a reference base A stays empty, and Recherche, which selects from A alone for these
    // tables, answers with IDs only.
    if (parametrage != nullptr) {
        colonnes.A = ColonnesDesFormats(*parametrage, demande, comptables, cerfa);
    }
    colonnes.B = ColonnesDesFormats(demande.Base, demande, comptables, true);
    return colonnes;
}

std::string Joint(const std::vector<std::string>& noms)
{
    std::string texte;
    for (const auto& nom : noms) {
        texte += (texte.empty() ? "" : ",") + nom;
    }
    return texte;
}

// The conditions of a search by example, each with its bound values.
struct TConditions {
    // Valeurs follows the question marks of Textes in order, so a condition and its values must be
    // added in the same Ajoute. Where joins the texts with AND, so one that holds OR needs its own
    // parentheses; with no condition it is empty.
    std::vector<std::string> Textes;
    std::vector<Value> Valeurs;

    void Ajoute(std::string texte, std::vector<Value> valeurs = {})
    {
        Textes.push_back(std::move(texte));
        Valeurs.insert(Valeurs.end(), valeurs.begin(), valeurs.end());
    }
    std::string Where() const
    {
        std::string where;
        for (const auto& texte : Textes) {
            where += (where.empty() ? "" : " AND ") + texte;
        }
        return where;
    }
};

// The value of a column of the example as the search compares it: none when it holds nothing.
std::optional<std::string> ValeurExemple(const data::TSQLColumn& colonne, const data::TSQLRecord& record)
{
    const auto json = colonne.ToJson(record);
    std::string texte;
    // A string is taken bare, since dump would put quotes around it. Other values use their JSON
    // text, and an empty list or object counts as no value.
    if (json.is_string()) {
        texte = json.get<std::string>();
    } else if (!json.is_null() && !(json.is_structured() && json.empty())) {
        texte = json.dump();
    }
    // A 0 means not filled in, for text as for numbers, so it adds no condition to the search,
    // while 12 does.
    if (texte.empty() || texte == "0" || texte == "null") {
        return std::nullopt;
    }
    return texte;
}

bool EstTexte(foundation::PropertyType type)
{
    return type == foundation::PropertyType::Text || type == foundation::PropertyType::NullableText;
}

bool Parmi(const std::vector<const data::TSQLColumn*>& lues, const data::TSQLColumn* colonne)
{
    return std::find(lues.begin(), lues.end(), colonne) != lues.end();
}

// The condition of W: {"Where": {column: value, ...}}, each column that the caller may read
// compared to its bound value; any other form is refused.
void ConditionW(const TDemande& demande, const std::vector<const data::TSQLColumn*>& lues,
                TConditions& conditions)
{
    const auto found = demande.Record.find("Where");
    if (found == demande.Record.end() || !found->is_object() || found->empty()) {
        throw ERequeteService("La recherche W attend un membre Where : objet {colonne: valeur}");
    }
    std::string texte;
    std::vector<Value> valeurs;
    for (const auto& [nom, valeur] : found->items()) {
        // ID is handled apart from the columns, with a null colonne standing for it from here on;
        // any other name that is not found is refused.
        const auto* colonne = nom == "ID" ? nullptr : demande.Table.Find(nom);
        if (colonne == nullptr && nom != "ID") {
            throw ERequeteService("Colonne " + nom + " inconnue dans la table " + demande.NomTable());
        }
        if (colonne != nullptr && !Parmi(lues, colonne)) {
            throw ERequeteService("Colonne " + nom + " non lisible dans la table " + demande.NomTable());
        }
        if (valeur.is_structured()) {
            throw ERequeteService("La valeur de la colonne " + nom + " doit être simple");
        }
        // The SQL takes the column's name from the model and a placeholder for the value, so no
        // text of the request enters the statement. {"Secteur": 2, "Archive": false} gives
        // Secteur=? AND Archive=? with 2 and false bound in that order.
        texte += (texte.empty() ? "" : " AND ") + (colonne != nullptr ? colonne->Name() : "ID") + "=?";
        // Integers are tested before numbers in general, because is_number is true of both and 3
        // would otherwise be bound as 3.0.
        valeurs.push_back(valeur.is_string()           ? Value(valeur.get<std::string>())
                          : valeur.is_boolean()        ? Value(valeur.get<bool>())
                          : valeur.is_number_integer() ? Value(valeur.get<std::int64_t>())
                          : valeur.is_number()         ? Value(valeur.get<double>())
                                                       : Value::Null());
    }
    conditions.Ajoute("(" + texte + ")", std::move(valeurs));
}

TResultat Recherche(TDemande& demande, data::TSQLRest* parametrage, bool avecCondition)
{
    const TColonnes colonnes = Colonnes(demande, parametrage);
    auto& record = *demande.Enregistrement;
    const auto& info = *demande.Info;
    // what the caller may read, and so search on: a column he cannot read is never a condition,
    // which would tell its values one guess at a time
    std::vector<const data::TSQLColumn*> lues;
    if (colonnes.Toutes) {
        for (const auto& colonne : demande.Table.Columns()) {
            lues.push_back(&colonne);
        }
    } else {
        for (const auto& nom : colonnes.A) {
            lues.push_back(demande.Table.Find(nom));
        }
    }
    TConditions conditions;
    // the key of the record search is its ID
    if (record.ID != 0) {
        conditions.Ajoute("(" + record.KeyIndex + " like ?)", {Value(std::to_string(record.ID))});
    }
    // Callers with IsVraiUtilisateur set who lack dfVoirArchive get only rows whose Archive is
    // false. A table without that column gets no condition, which would make the query fail.
    if (info.IsVraiUtilisateur && demande.Table.Find("Archive") != nullptr &&
        !info.DroitsFichier.Contains(TDroitFichier::dfVoirArchive)) {
        conditions.Ajoute("(Archive=?)", {Value(false)});
    }
    if (avecCondition) {
        ConditionW(demande, lues, conditions);
    }
    if (demande.Limite > 0) {
        const auto max = demande.Base.OneFieldValue("SELECT max(ID) FROM " + demande.NomTable());
        const std::int64_t maxID = max && !max->HoldsNoValue() ? max->ToInt64Or(0) : 0;
        const std::int64_t lot = std::max<std::int64_t>(demande.Lot, 1);
        // Pages are windows of IDs counted down from the highest: with a maximum of 1000 and
        // Limite 50, Lot 1 reads 951 to 1000 and Lot 2 reads 901 to 950. Gaps in the IDs make a
        // page shorter than Limite. A Lot of 0 or less is taken as 1.
        conditions.Ajoute("(ID<=?) and (ID>?)",
                          {Value(maxID - (lot - 1) * demande.Limite), Value(maxID - lot * demande.Limite)});
    }
    for (const auto* colonne : lues) {
        // A false in the example cannot be told from a field left out, so booleans are never a
        // condition here; W can compare them.
        if (colonne->Type() == foundation::PropertyType::Boolean || colonne->IsBlob()) {
            continue;
        }
        if (const auto valeur = ValeurExemple(*colonne, record)) {
            // Text is compared with like, so % and _ sent by the client act as wildcards. Other
            // types bind the property's own value, which keeps a number a number instead of its
            // text.
            conditions.Ajoute(
                EstTexte(colonne->Type()) ? "(" + colonne->Name() + " like ?)"
                                          : "(" + colonne->Name() + "=?)",
                {EstTexte(colonne->Type()) ? Value(*valeur) : colonne->Property().GetValue(record)});
        }
    }
    if (record.ID != 0) {
        conditions.Ajoute("(ID=?)", {Value(record.ID)});
    }
    std::vector<std::string> noms;
    for (const auto* colonne : lues) {
        noms.push_back(colonne->Name());
    }
    const auto lignes =
        demande.Base.RetrieveList(demande.Table.Table(), conditions.Where(), conditions.Valeurs,
                                  noms.empty() ? std::string("ID") : "ID," + Joint(noms));
    ordered_json reponse = ordered_json::array();
    for (const auto& ligne : lignes) {
        ordered_json objet{{"ID", ligne->ID}};
        for (const auto* colonne : lues) {
            // The lower case is that of the dataField given by Description, so the two answers can
            // be matched by name; TableFormat rows keep the names of the model.
            objet[colonnes.Toutes ? colonne->Name() : foundation::Minuscule(colonne->Name())] =
                colonne->ToJson(*ligne);
        }
        reponse.push_back(std::move(objet));
    }
    return Succes(reponse);
}

// The grid's type of a field type of the dataset layer; none for the decimal kinds and codes
// past the last type.
std::optional<std::string> TypeGrille(std::int32_t code)
{
    using data::TFieldType;
    if (code < 0 || code > static_cast<int>(TFieldType::ftSingle)) {
        return std::nullopt;
    }
    switch (static_cast<TFieldType>(code)) {
    case TFieldType::ftBoolean:
        return "boolean";
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp:
        return "Date";
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBytes:
    case TFieldType::ftVarBytes:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
    case TFieldType::ftLongWord:
    case TFieldType::ftShortint:
    case TFieldType::ftByte:
    case TFieldType::ftExtended:
    case TFieldType::ftSingle:
        return "number";
    // No type is given for this one, and Description then leaves dataType out of the answer.
    case TFieldType::ftBCD:
        return std::nullopt;
    default:
        return "string";
    }
}

// Cuts at each comma and lowers the case: A,b,,C gives a, b, an empty name and c. An empty list
// gives no name, while a trailing comma gives a last empty one. When no comma is left, the length
// passed to substr is too large and is clamped to the end of the text.
std::vector<std::string> Decoupe(const std::string& liste)
{
    std::vector<std::string> noms;
    std::size_t debut = 0;
    while (debut <= liste.size() && !liste.empty()) {
        const auto virgule = liste.find(',', debut);
        noms.push_back(foundation::Minuscule(liste.substr(debut, virgule - debut)));
        if (virgule == std::string::npos) {
            break;
        }
        debut = virgule + 1;
    }
    return noms;
}

TResultat Description(TDemande& demande, data::TSQLRest* parametrage)
{
    const TColonnes colonnes = Colonnes(demande, parametrage);
    const auto defaut = Decoupe(demande.Model.GetChampsParDefaut(demande.NomTable()));
    // Columns outside the default list are numbered after it: with three defaults at 0 to 2, the
    // first other column gets 3 and the next 4, the count running on through both lists.
    auto index = static_cast<std::int64_t>(defaut.size());
    ordered_json reponse = ordered_json::array();
    if (parametrage == nullptr) {
        return Succes(reponse);
    }
    const auto formats = parametrage->RetrieveRows<data::TSQLTableFormat>(
        "NomTable = ? ORDER BY DisplayLabel", {Value(foundation::Minuscule(demande.NomTable()))});
    // Labels and order come from the reference base's formats for both lists, so a column of B
    // that has no format there is not described.
    for (const auto* liste : {&colonnes.A, &colonnes.B}) {
        for (const auto& format : formats) {
            const std::string champ = foundation::Minuscule(format.FieldName);
            if (std::find(liste->begin(), liste->end(), champ) == liste->end()) {
                continue;
            }
            ordered_json objet{
                {"dataField", champ},
                {"caption", format.DisplayLabel.empty() ? format.FieldName : format.DisplayLabel},
                {"ShowInColumnChooser", true}};
            if (const auto type = TypeGrille(format.DataType)) {
                objet["dataType"] = *type;
            }
            const auto position = std::find(defaut.begin(), defaut.end(), champ);
            objet["visible"] = position != defaut.end();
            objet["visibleIndex"] = position != defaut.end() ? position - defaut.begin() : index++;
            reponse.push_back(std::move(objet));
        }
    }
    return Succes(reponse);
}

TResultat Positions(TDemande& demande)
{
    if (!demande.Table.Table().InheritsFrom(data::TSQLTableWithPersoAndAdresse::StaticClass())) {
        return {400, "Cette table n'est pas de type TSQLTableWithPersoAndAdresse"};
    }
    const std::string infobulle = foundation::SameText(demande.NomTable(), "Famille")
                                      ? "Intitule as tooltip "
                                      : "Nom  || ', ' || Prenom as tooltip ";
    // ExecuteJson gives finished JSON text, so it goes out without Succes. A row is kept as soon
    // as one coordinate is not 0, since a place may lie on the zero meridian or the equator.
    return {200, demande.Base.ExecuteJson("SELECT ID, Latitude || ', ' || Longitude as location, " +
                                          infobulle + "FROM " + demande.NomTable() +
                                          " WHERE (Longitude<>0) or (Latitude<>0)")};
}

// The change is signed once written, as every signed row that the service writes.
void ApresEcriture(TDemande& demande, data::TID id)
{
    auto& record = *demande.Enregistrement;
    demande.Base.UpdateBlobFields(record);
    record.AfterUpdateToBDD(demande.Base, id);
    // The signature comes last, on the record as the blob update and AfterUpdateToBDD leave it.
    // The cast gives null for a record that is not a signed one, which skips the step.
    if (auto* signe = dynamic_cast<data::TSQLSignedRecord*>(&record)) {
        signe->SigneEtSauve(demande.Base, *demande.Contexte.Signataire());
    }
}

TResultat Enregistre(TDemande& demande)
{
    return Succes(demande.Enregistrement->ToJson(&demande.Base, true));
}

// The row of the record's ID before the change, kept for the audit trail.
void LitAncien(TDemande& demande)
{
    auto ancien = data::TSQLRecord::CreateOf(demande.Table.Table());
    // An ID of 0 or one not in the base leaves Ancien null. Nothing is thrown here, as a create
    // may have no row before it.
    if (demande.Enregistrement->ID > 0 && demande.Base.Retrieve(demande.Enregistrement->ID, *ancien)) {
        demande.Ancien = std::move(ancien);
    }
}

// The stamp of creation stays the row's: the incoming one was removed.
void GardeCreation(TDemande& demande)
{
    if (const auto* cree = demande.Table.CreatedColumn(); cree != nullptr && demande.Ancien) {
        cree->FromSql(*demande.Enregistrement, cree->ToSql(*demande.Ancien));
    }
}

void ExigeAncien(const TDemande& demande)
{
    if (!demande.Ancien) {
        throw foundation::Error("Enregistrement " + std::to_string(demande.Enregistrement->ID) +
                                " introuvable dans la table " + demande.NomTable());
    }
}

TResultat CRUD_Update(TDemande& demande);

TResultat CRUD_Create(TDemande& demande)
{
    auto& record = *demande.Enregistrement;
    // Create and update hand over to each other on opposite conditions, ID 0 or not, so the pair
    // cannot loop. A create sent with an ID goes through ExigeAncien and fails when the row does
    // not exist.
    if (record.ID != 0) {
        return CRUD_Update(demande);
    }
    record.BeforeUpdateToBDD(demande.Base);
    const data::TID id = demande.Base.Add(record);
    if (!CommencePar(demande.NomTable(), "Plan")) {
        // Numero takes the ID, which is known only after Add, hence the second write: a row added
        // as 57 gets Numero 57. Tables whose name begins with Plan keep the number sent.
        if (const auto* numero = demande.Table.Find("Numero")) {
            numero->Property().SetValue(record, Value(id));
            demande.Base.Update(record, {numero->Name()});
        }
    }
    ApresEcriture(demande, id);
    return Enregistre(demande);
}

TResultat CRUD_Update(TDemande& demande)
{
    auto& record = *demande.Enregistrement;
    if (record.ID == 0) {
        return CRUD_Create(demande);
    }
    ExigeAncien(demande);
    GardeCreation(demande);
    record.BeforeUpdateToBDD(demande.Base);
    demande.Base.Update(record);
    ApresEcriture(demande, record.ID);
    return Enregistre(demande);
}

// U: only the columns the request sends, on the row as it stands, so that the audit trail and
// the answer show the whole row; a request that sends no column changes nothing.
TResultat MiseAJour(TDemande& demande)
{
    ExigeAncien(demande);
    auto& record = *demande.Enregistrement;
    // Execute filled the record from the request alone. Here it is reset to the old row and the
    // request is laid over it again, so fields that were not sent hold the row's values when the
    // steps below read them.
    for (const auto& colonne : demande.Table.Columns()) {
        colonne.FromSql(record, colonne.ToSql(*demande.Ancien));
    }
    record.FromJson(demande.Document);
    std::vector<std::string> champs;
    for (const auto& [nom, valeur] : demande.Document.items()) {
        const auto* colonne = demande.Table.Find(nom);
        // Blobs are left to ApresEcriture, and the creation and modification stamps are not the
        // client's to set. A name that is not a column is passed over without error.
        if (colonne != nullptr && !colonne->IsBlob() && colonne != demande.Table.CreatedColumn() &&
            colonne != demande.Table.ModifiedColumn()) {
            champs.push_back(colonne->Name());
        }
    }
    record.BeforeUpdateToBDD(demande.Base);
    if (!champs.empty()) {
        demande.Base.Update(record, champs);
    }
    ApresEcriture(demande, record.ID);
    return Enregistre(demande);
}

TResultat Suppression(TDemande& demande)
{
    ExigeAncien(demande);
    if (!demande.Base.Delete(demande.Table.Table(), demande.Enregistrement->ID)) {
        throw foundation::Error("Enregistrement " + std::to_string(demande.Enregistrement->ID) +
                                " non effacé de la table " + demande.NomTable());
    }
    return Enregistre(demande);
}

// What a write of the letter needs on the table, by the rights list that names it: none when
// the program alone writes the table (its audit trail and its logs).
std::optional<TDroitsRequis> DroitsEcriture(const TDemande& demande, char fonction)
{
    // Starts with no right in any of the three families. A branch fills one of them, and
    // RefusEcriture can still test all three, since an empty set is a subset of any other.
    TDroitsRequis requis;
    const auto& model = demande.Model;
    // The lists are tried in order and the first match decides. A table that neither list names
    // and that is not one of the logs falls to the last branch, so a new table needs
    // daGestionUtilisateur until a list names it.
    if (demande.Liste(model.ListeTableDroitFichier)) {
        requis.Fichier = data::TDroitsFichier{fonction == 'C'   ? TDroitFichier::dfAjout
                                              : fonction == 'D' ? TDroitFichier::dfSuppression
                                                                : TDroitFichier::dfEdition};
    } else if (demande.Liste(model.ListeTableDroitCompta)) {
        requis.Compta = data::TDroitsCompta{fonction == 'C'   ? TDroitCompta::dcAjout
                                            : fonction == 'D' ? TDroitCompta::dcSuppression
                                                              : TDroitCompta::dcEdition};
    } else if (foundation::SameText(demande.NomTable(), "PisteAudit") ||
               foundation::SameText(demande.NomTable(), "Log") ||
               foundation::SameText(demande.NomTable(), "LogGeneration")) {
        return std::nullopt;
    } else {
        // the administration tables, the users and their rights, the settings
        requis.Admin = data::TDroitsAdmin{TDroitAdmin::daGestionUtilisateur};
    }
    return requis;
}

// The sectors a write acts on: the caller's, and those of the row before and after the change.
std::set<data::TID> SecteursEcrits(const TDemande& demande)
{
    // For a caller on sector 1 who moves a row from sector 2 to sector 3, the set is 1, 2 and 3,
    // and RefusEcriture wants the right in each. Being a set, it has a shared sector checked once.
    std::set<data::TID> secteurs{std::max<data::TID>(demande.Info->Secteur, 1)};
    if (const auto* colonne = demande.Table.Find("Secteur")) {
        const data::TSQLRecord* lignes[] = {demande.Enregistrement.get(), demande.Ancien.get()};
        for (const data::TSQLRecord* ligne : lignes) {
            if (ligne != nullptr) {
                secteurs.insert(std::max<data::TID>(colonne->Property().GetValue(*ligne).ToInt64Or(1), 1));
            }
        }
    }
    return secteurs;
}

// The refusal of a write that the session's user has no right to make, none when he has.
std::optional<std::string> RefusEcriture(TDemande& demande, char fonction)
{
    // Must come first: the choice of the right and the sectors below both depend on the old row.
    LitAncien(demande);
    // a create of a row that exists is its whole update
    const auto requis = DroitsEcriture(demande, fonction == 'C' && demande.Ancien ? 'U' : fonction);
    if (!requis) {
        return "La table " + demande.NomTable() + " n'est écrite que par le programme";
    }
    for (const data::TID secteur : SecteursEcrits(demande)) {
        const auto droits = Droits(demande.Base, *demande.Info, secteur);
        if (!requis->Fichier.IsSubsetOf(droits.DroitsFichier) ||
            !requis->Compta.IsSubsetOf(droits.DroitsCompta) ||
            !requis->Admin.IsSubsetOf(droits.DroitsAdmin)) {
            return "Droit insuffisant (secteur " + std::to_string(secteur) + ") pour écrire dans la table " +
                   demande.NomTable();
        }
    }
    return std::nullopt;
}

void Journal(const std::string& texte)
{
    if (auto* log = foundation::TArdelaLogManager::Instance()) {
        log->Log(foundation::TSynLogInfo::sllInfo, texte);
    }
}

TResultat Execute(TDemande& demande)
{
    // the record's values stay out of the log: they are members' data, or a user's secrets
    Journal("CRUD Fonction=" + demande.Fonction + " Table=" + demande.NomTable() +
            " ID=" + demande.Record.value("ID", ordered_json(0)).dump() + " Info=" + demande.Info->SUIDBase +
            "/" + std::to_string(demande.Info->Exercice) + "/" + std::to_string(demande.Info->Secteur) + "/" +
            demande.Info->LogonName);
    // Only the first letter counts, in either case: U, u and Update are one function.
    const std::string lettre = foundation::Majuscule(demande.Fonction);
    if (lettre.empty() || std::string_view(kLettres).find(lettre[0]) == std::string_view::npos) {
        return {400, "Erreur : Fonction " + demande.Fonction + " vide"};
    }
    const char fonction = lettre[0];
    // A working copy: BeforeConvertFromJson may change it, while Record keeps what was sent, from
    // which ConditionW reads its Where.
    demande.Document = demande.Record;
    if (fonction != 'W') {
        data::TSQLArDeLaRecord::BeforeConvertFromJson(demande.Document);
    }
    demande.Enregistrement->FromJson(demande.Document);
    const bool ecriture = fonction == 'C' || fonction == 'U' || fonction == 'D';
    if (ecriture) {
        // Comes after FromJson, because the ID and the sector it checks are read from the filled
        // record, and before the work, so that a refused write changes no row of the table.
        if (const auto refus = RefusEcriture(demande, fonction)) {
            return {403, *refus};
        }
    }
    TResultat resultat;
    try {
        // Only F, R and W use the formats, so the other letters do not open the reference base.
        // Opening it inside the try turns a failure into an error answer.
        const auto parametrage = fonction == 'F' || fonction == 'R' || fonction == 'W'
                                     ? BaseParametrage(demande.Contexte)
                                     : nullptr;
        switch (fonction) {
        case 'C':
            resultat = CRUD_Create(demande);
            break;
        case 'D':
            resultat = Suppression(demande);
            break;
        case 'F':
            resultat = Description(demande, parametrage.get());
            break;
        case 'P':
            resultat = Positions(demande);
            break;
        case 'U':
            resultat = MiseAJour(demande);
            break;
        default:
            resultat = Recherche(demande, parametrage.get(), fonction == 'W');
            break;
        }
    } catch (const ERequeteService& e) {
        resultat = {400, e.what()};
    } catch (const std::exception& e) {
        resultat = {ecriture ? 500 : 400, e.what()};
    }
    if (ecriture) {
        // Placed after the try, so that it also runs for a write that failed. The letter passed is
        // the one requested: a create that became an update still goes in as C, with the old row
        // beside it.
        data::EnregistreDansPisteAudit(demande.Base, *demande.Contexte.Signataire(), demande.Table.Table(),
                                       demande.Ancien.get(), *demande.Enregistrement, lettre.substr(0, 1),
                                       demande.Info->LogonName, demande.Info->Exercice);
    }
    return resultat;
}

TServiceAnswer CRUD(const TServiceRequest& request, data::TSQLRestLocal& base,
                    const TServeurContexte& contexte)
{
    const std::string nomURL = Texte(request, "SQLTableName");
    const auto* model = dynamic_cast<const data::TSQLArDeLaModel*>(&base.Model());
    if (model == nullptr) {
        throw ERequeteService("Le service CRUD se demande sur une base de membres");
    }
    const auto corps = ordered_json::parse(request.Body);
    if (!corps.is_object()) {
        throw ERequeteService("La demande CRUD n'est pas un objet JSON");
    }
    // The SQLTableName of the body chooses the table; the one read from the request's parameters
    // appears only in the message.
    const int index = model->GetTableIndex(TexteDe(corps, "SQLTableName"));
    if (index < 0) {
        return TServiceAnswer::Error(400, "ERREUR: Classe \"" + nomURL + "\" inconnue dans le modele");
    }
    const auto& table = model->Props(static_cast<std::size_t>(index));
    // Guards CheckedOwnerCast below, which needs the created record to be a TSQLArDeLaRecord.
    if (!table.Table().InheritsFrom(data::TSQLArDeLaRecord::StaticClass())) {
        throw ERequeteService("La table " + table.SQLTableName() + " n'est pas servie par le service CRUD");
    }
    // Initialised by position: the values must follow the order of TDemande's members. They are
    // also evaluated in that order, so an unknown sector is refused in Appelant before Fonction
    // and Record are read.
    TDemande demande{
        base,
        *model,
        table,
        contexte,
        Appelant(request, base, ObjetDe(corps, "Info")),
        TexteDe(corps, "Fonction"),
        ObjetDe(corps, "Record"),
        EntierDe(corps, "Limite"),
        EntierDe(corps, "Lot"),
        foundation::CheckedOwnerCast<data::TSQLArDeLaRecord>(data::TSQLRecord::CreateOf(table.Table())),
        nullptr,
        {}};
    return Execute(demande).Reponse();
}

} // namespace

std::unique_ptr<data::TSQLRestLocal> BaseParametrage(const TServeurContexte& contexte)
{
    // Both spellings are tried because file names are case-sensitive on some systems.
    for (const char* nom : {"BP.s3db", "BP.S3DB"}) {
        const auto fichier = contexte.Dossier / nom;
        std::error_code ignore;
        // With the error_code overload, a path that cannot be examined counts as absent instead of
        // throwing. When neither name is found the result is null: the console then refuses the
        // request, while CRUD goes on without the reference formats.
        if (std::filesystem::is_regular_file(fichier, ignore)) {
            return std::make_unique<data::TSQLRestLocal>(
                fichier.string(),
                std::shared_ptr<const data::TSQLModel>(session::CreateModelBaseParametrage("BP")), true);
        }
    }
    return nullptr;
}

void RegisterCRUD(TServiceRegistry& registry)
{
    // the rights depend on the table and the operation: the service checks them itself
    registry.Register("CRUD", CRUD, TAutorisation::Utilisateur());
}

} // namespace ardela::server
