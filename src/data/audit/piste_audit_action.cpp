/*
 * Builds the French text shown for each audited event, turns record changes into old/new value
 * pairs, and converts stored rows back into action objects. When an event is recorded, an action's
 * `UpdateData` fills its values, and `ActionClassName` gives the registered class name under which
 * it can be re-created. When a row is read, `CreateActionFromString` finds the class by that name,
 * lets the XML serialiser fill it from the persistent members declared at the end, then converts
 * the `Data` lines of record changes. Descriptions are computed on demand, and several take the
 * user, exercise or code detail from the linked `FRecord`, so they say less without it.
 */
#include "data/audit/piste_audit_action.h"

#include "data/audit/piste_audit_record.h"
#include "data/datasets/qd_custom_dataset.h"
#include "data/orm/column_text.h"
#include "data/orm/sql_model.h"
#include "foundation/core/scope_guard.h"
#include "foundation/format/format.h"
#include "foundation/messages/checked_cast.h"
#include "foundation/serialisation/xml_serializer.h"
#include "foundation/text/text_case.h"

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <array>
#include <map>
#include <mutex>

namespace ardela::data {

using foundation::Format;
using foundation::Value;

namespace {

// The format comes from the settings current at the time of the call, so the same stored event can
// show its dates differently under other settings.
std::string ShortDate(foundation::TDateTime date)
{
    return foundation::DateToStr(date, foundation::CurrentFormatSettings());
}

// The login and logout lines by code detail ("a" desktop, "b" server, "c" web).
std::string SessionText(const std::string& detail, const char* desktop, const char* server, const char* web)
{
    if (detail == "a") {
        return desktop;
    }
    if (detail == "b") {
        return server;
    }
    if (detail == "c") {
        return web;
    }
    // An empty answer means that the detail is none of the three; the callers test for it before
    // they format the text or add the origin.
    return {};
}

} // namespace

// The detail stored in the record wins over the action's own, which serves when there is no record
// or its detail is empty. Descriptions that branch on the detail go through here, so that a row
// read back is described by what was stored.
std::string TPisteAuditAction::Detail() const
{
    return FRecord != nullptr && !FRecord->CodeDetail.empty() ? FRecord->CodeDetail : GetCodeDetail();
}

// The user belongs to the record and not to the action: without a record the name is empty and the
// sentences that quote it have a blank there.
std::string TPisteAuditAction::Utilisateur() const
{
    return FRecord != nullptr ? FRecord->CreatedUser : std::string();
}

// Copies four members, so that the event keeps the program and computer as they were when it
// happened. `OrdinateurIP` is persistent too but is not set here.
void TPisteAuditAction_Serveur::InitFromTEnvironnementInfo(const foundation::TEnvironnementInfo& info)
{
    LogicielNom = info.LogicielNom;
    LogicielVersion = info.LogicielVersion;
    Executable = info.Executable;
    OrdinateurNom = info.OrdinateurNom;
}

// Gives the suffix of the server events, for example "(Compta : 2.1 sur POSTE1)". It brings no
// space of its own, which is why many of the texts before it end with one.
std::string TPisteAuditAction_Serveur::Origine() const
{
    return Format("(%s : %s sur %s)", {LogicielNom, LogicielVersion, OrdinateurNom});
}

std::string TPAAccesPisteAudit::GetDescription() const
{
    return "Accès à la piste d'audit";
}

std::string TPAClotureExercice::GetDescription() const
{
    std::string text = "Clôture d'exercice";
    // The exercise closed is the one in the record, not a member of the action, so without a
    // record the text stays general.
    if (FRecord != nullptr) {
        text += " " + std::to_string(FRecord->Exercice);
    }
    return text;
}

std::string TPACloturePeriode::GetDescription() const
{
    return Format("Clôture de la période %s à %s", {ShortDate(DateDebut), ShortDate(DateFin)});
}

std::string TPAUserLogin::GetDescription() const
{
    const std::string detail = Detail();
    // Two-factor login is tested before the common table because `SessionText` does not know "h"
    // and would answer an empty text. This sentence carries no origin.
    if (detail == "h") {
        return Format("L'utilisateur %s s'est connecté en double authentification à la base",
                      {Utilisateur()});
    }
    const std::string text =
        SessionText(detail, "L'utilisateur %s s'est connecté à la base depuis le \"client lourd\"",
                    "L'utilisateur %s a été connecté à la base depuis le \"serveur\" ",
                    "L'utilisateur %s s'est connecté à la base depuis le \"client léger\"");
    // An unknown detail must give a wholly empty description, so the origin is added only when
    // there is a sentence to put it after.
    return text.empty() ? text : Format(text, {Utilisateur()}) + Origine();
}

std::string TPAEntreEcran::GetDescription() const
{
    return "Connexion à l'écran " + NomEcran;
}

std::string TPAEntreEcranNonAutorise::GetDescription() const
{
    return "Tentative d'accés à la fonction \"" + NomEcran + "\" sans les droits associés";
}

std::string TPAUserLogout::GetDescription() const
{
    const std::string text =
        SessionText(Detail(), "L'utilisateur %s s'est deconnecté à la base depuis le \"client lourd\"",
                    "L'utilisateur %s a été deconnecté à la base depuis le \"serveur\" ",
                    "L'utilisateur %s s'est deconnecté à la base depuis le \"client léger\"");
    return text.empty() ? text : Format(text, {Utilisateur()}) + Origine();
}

// Two people are involved: `UserName` is the account changed and `Utilisateur()` the one who made
// the change. They are passed in that order, so each text must name the changed account first; "b"
// uses only that first name.
std::string TPAUserServeur::GetDescription() const
{
    static const std::map<std::string, std::string> kTexts{
        {"a", "Changement des informations/droits de %s par %s "},
        {"b", "%s a changé son mot de passe "},
        {"c", "%s a été ajouté(e) comme utilisateur sur la base par %s "},
        {"d", "%s a été supprimé(e) de la base par %s "},
    };
    // The table is searched by the effective detail. An unlisted one still gets a sentence, marked
    // as not documented, unlike the login and logout texts, which stay empty.
    const auto found = kTexts.find(Detail());
    const std::string text = found != kTexts.end()
                                 ? found->second
                                 : "Changement des informations/droits de %s par %s - non documenté ";
    return Format(text, {UserName, Utilisateur()}) + Origine();
}

std::string TPADebutFonctionSpeciale::GetDescription() const
{
    return "DEBUT de fonction spéciale \"" + Information + "\"";
}

std::string TPAFinFonctionSpeciale::GetDescription() const
{
    return "FIN de fonction spéciale commence à la piste d'audit Id=\"" + std::to_string(IdDebut) + "\"";
}

std::string TPAChangeDureeExercice::GetDescription() const
{
    return Format("Changement de la période de l'exercice \"%s\" au \"%s\" deviens \"%s\" au \"%s\"",
                  {ShortDate(AncienDebutExercice), ShortDate(AncienFinExercice),
                   ShortDate(NouveauDebutExercice), ShortDate(NouveauFinExercice)});
}

// The details follow the stages of a backup: "a" requested, "b" done, "c" failed. Only the failure
// quotes `TexteErreur`; other details give an empty text.
std::string TPASauvegarde::GetDescription() const
{
    const std::string detail = Detail();
    if (detail == "a") {
        return Format("L'utilisateur %s a demandé une sauvegarde de la base ", {Utilisateur()}) + Origine();
    }
    if (detail == "b") {
        return Format("Une sauvegarde a été réalisée à la demande de %s ", {Utilisateur()}) + Origine();
    }
    if (detail == "c") {
        return Format("Une erreur est survenue durant la sauvegarde demandée par %s : \"%s\" ",
                      {Utilisateur(), TexteErreur}) +
               Origine();
    }
    return {};
}

// Same three stages as for the backup. The exercise is quoted only in the request and comes from
// the record, with 0 standing in when there is none.
std::string TPAExportFiscal::GetDescription() const
{
    const std::string detail = Detail();
    if (detail == "a") {
        return Format("L'utilisateur %s a demandé une archive fiscale de la base exercice %d ",
                      {Utilisateur(), FRecord != nullptr ? FRecord->Exercice : 0}) +
               Origine();
    }
    if (detail == "b") {
        return Format("Une archive fiscale a été réalisée à la demande de %s ", {Utilisateur()}) + Origine();
    }
    if (detail == "c") {
        return Format("Une erreur est survenue durant la réalisation de l'archive fiscale demandée par %s : "
                      "\"%s\" ",
                      {Utilisateur(), TexteErreur}) +
               Origine();
    }
    return {};
}

std::string TPARestaure::GetDescription() const
{
    return Format("Restauration de la sauvegarde de la base par %s ", {Utilisateur()}) + Origine();
}

std::string TPAInitBase::GetDescription() const
{
    return Format("Initialisation des données initiales par %s ", {Utilisateur()}) + Origine();
}

// The exercise quoted is the action's own persistent `Exercice`, the one exported, and not the
// exercise of the audit row. A detail other than "a" has no text.
std::string TPADataExportCompta::GetDescription() const
{
    if (Detail() != "a") {
        return {};
    }
    return Format("Exportation des écritures de l'exercice %d au format Koala par %s ",
                  {Exercice, Utilisateur()}) +
           Origine();
}

std::string TPADataDefautIntegrite::GetDescription() const
{
    // "c" marks the launch of the test and names who asked for it. Every other detail is taken as
    // a defect found, so the table and row ID must be filled for those.
    if (Detail() == "c") {
        return "Lancement d'un test d'intégrité sur la base par \"" + Demandeur + "\"";
    }
    return Format("La signature de l'enregistrement %d de la table %s est incorrecte ", {IDTable, NomTable}) +
           Origine();
}

// Unlike the integrity event, each detail is tested by name: "a" is a broken sequence, "b" a
// broken chronology and "c" the launch. An unknown detail gives an empty text rather than being
// taken for a defect.
std::string TPADataDefautSequence::GetDescription() const
{
    const std::string detail = Detail();
    if (detail == "a") {
        return Format("La contunité de la séquence de clôture de l'enregistrement %d de la table %s est "
                      "incorrecte ",
                      {IDTable, NomTable}) +
               Origine();
    }
    if (detail == "b") {
        return Format("La chronologie des dates d'opération de l'enregistrement %d de la table %s est "
                      "incorrecte ",
                      {IDTable, NomTable}) +
               Origine();
    }
    if (detail == "c") {
        return "Lancement d'un test de continuité de séquence sur la base par \"" + Demandeur + "\"";
    }
    return {};
}

std::string TPAUpgrade::GetDescription() const
{
    // The starting version may be unknown; the sentence then names only the version reached
    // instead of showing a blank.
    if (!FromVersion.empty()) {
        return Format("Mise à jour de la base de la version %s vers la %s", {FromVersion, ToVersion});
    }
    return Format("Mise à jour de la base vers la version %s", {ToVersion});
}

// Appends without looking for an earlier entry of the same field, so adding a name twice gives two
// lines. The order of the calls is the order shown by `CopyToDataset`.
void TPARecordChange::Add(const std::string& fieldName, const std::string& oldValue,
                          const std::string& newValue)
{
    auto& value = *Values.emplace_back(std::make_unique<TValue>());
    value.FieldName = fieldName;
    value.OldValue = oldValue;
    value.NewValue = newValue;
}

// Turns the "field=old=>new" lines of `Data` into `Values`, so that readers deal with one form
// only. `Data` is left as it was, so a second call on the same object would add the same values
// again.
void TPARecordChange::ChargeAncienneForme()
{
    for (const std::string& line : Data) {
        const std::size_t equal = line.find('=');
        // A line without "=" or with nothing before it names no field and is skipped.
        if (equal == 0 || equal == std::string::npos) {
            continue;
        }
        // Only the first "=" separates the name. With "Taux=5=>7", `equal` is 4, the rest is
        // "5=>7" and the arrow is at 1, which gives old "5" and new "7". With "Taux=5" there is no
        // arrow, so the whole rest is the old value and the new one is empty, the same layout as
        // for an added or deleted record.
        const std::string value = line.substr(equal + 1);
        const std::size_t arrow = value.find("=>");
        Add(line.substr(0, equal), value.substr(0, arrow),
            arrow == std::string::npos ? std::string() : value.substr(arrow + 2));
    }
}

namespace {

// The display name of a field in "name=display" lines, names compared without regard to case.
std::string DisplayName(const foundation::StringList& alias, const std::string& fieldName)
{
    // The first matching line wins, and lines without "=" are passed over. For the field
    // "Montant", the line "montant=Somme due" gives "Somme due".
    for (const std::string& line : alias) {
        const std::size_t equal = line.find('=');
        if (equal != std::string::npos && foundation::SameText(line.substr(0, equal), fieldName)) {
            return line.substr(equal + 1);
        }
    }
    // A field without an alias is shown under its own name, so a partial alias list is enough.
    return fieldName;
}

} // namespace

// Appends one row per value worth showing, after whatever the dataset already holds, since nothing
// is cleared here.
void TPARecordChange::CopyToDataset(TQDCustomDataSet& d, const foundation::StringList& alias) const
{
    // The cells are set by position (field, old value, new value), so the dataset must have
    // exactly three columns; any other count is refused before a row is touched.
    if (d.FieldCount() != 3) {
        throw foundation::Error("Echec de l'assertion");
    }
    const foundation::UpdateGuard<TQDCustomDataSet> update(d);
    for (const auto& value : Values) {
        // an added record holds each value as its old value (see the storage convention)
        const bool shown = State == TPisteAuditRecordState::rsAdd ? !value->OldValue.empty()
                                                                  : value->OldValue != value->NewValue;
        // Empty columns of an added record are left out, as are unchanged values. A deleted record
        // keeps its values with an empty new one, so the same comparison also drops its empty
        // columns.
        if (!shown) {
            continue;
        }
        d.Append();
        d.SetCell(0, Value(DisplayName(alias, value->FieldName)));
        // For an added record the two values are swapped for display: a stored pair of old "5" and
        // new "" is shown as old "" and new "5". Other states are shown as stored.
        d.SetCell(1, Value(State == TPisteAuditRecordState::rsAdd ? std::string() : value->OldValue));
        d.SetCell(2, Value(State == TPisteAuditRecordState::rsAdd ? value->OldValue : value->NewValue));
        d.Post();
    }
}

// `Id` and `TableName` must already be filled, by `UpdateData` or by the reading of the row.
// Export, information and right-to-be-forgotten changes have no sentence here and give an empty
// text.
std::string TPARecordChange::GetDescription() const
{
    switch (State) {
    case TPisteAuditRecordState::rsAdd:
        return Format("L'enregistrement %s a été ajouté à la table %s", {Id, TableName});
    case TPisteAuditRecordState::rsUpdate:
        return Format("L'enregistrement %s de la table %s a été modifié", {Id, TableName});
    case TPisteAuditRecordState::rsDelete:
        return Format("L'enregistrement %s a été supprimé de la table %s", {Id, TableName});
    default:
        return {};
    }
}

namespace {

// The ID then the simple columns of a record, as the ORM writes them; NULL gives "".
std::vector<std::pair<std::string, std::string>> ColumnTexts(const TSQLRecord& record)
{
    const auto& columns = TSQLRecordProperties::Of(record.ClassType()).Columns();
    std::vector<std::pair<std::string, std::string>> texts;
    texts.reserve(columns.size() + 1);
    // The ID is not among the mapped columns, so it is put first by hand, which also places it at
    // the same index in every list built here.
    texts.emplace_back("ID", std::to_string(record.ID));
    for (const TSQLColumn& column : columns) {
        // Blobs are left out, so a change that touches only a blob column yields no changed value.
        if (!column.IsBlob()) {
            // NULL and an empty text become the same string, so passing from one to the other does
            // not count as a change.
            texts.emplace_back(column.Name(), ColumnText(column, record).value_or(""));
        }
    }
    return texts;
}

// Stops the event with the given message when the record or document that its state needs was not
// supplied, before it is dereferenced.
void Require(const void* what, const char* message)
{
    if (what == nullptr) {
        throw foundation::Error(message);
    }
}

// Strings are taken without their quotes and null as an empty text; other values keep their JSON
// form, so 12 gives "12" and true gives "true". As a result null and "" compare as equal, but so
// do the number 12 and the string "12".
std::string MemberText(const nlohmann::json& member)
{
    return member.is_string() ? member.get<std::string>() : member.is_null() ? std::string() : member.dump();
}

// Looks for the identifier under either name without regard to case, and answers an empty text
// when the document has neither. The match is on the top-level members only.
std::string DocumentId(const nlohmann::json& document)
{
    for (const auto& [name, value] : document.items()) {
        if (foundation::SameText(name, "ID") || foundation::SameText(name, "RowID")) {
            return MemberText(value);
        }
    }
    return {};
}

} // namespace

// Fills `Id` and `Values` from the records according to `State`, which must therefore be set
// first. The values are appended, so a second call would list them twice.
void TPASynRecordChange::UpdateData()
{
    switch (State) {
    case TPisteAuditRecordState::rsUpdate:
    // Forgetting a person's data is compared like an update: the row remains and some of its
    // values change.
    case TPisteAuditRecordState::rsOubli: {
        if (OldRecord == nullptr || NewRecord == nullptr) {
            throw foundation::Error(
                "TPisteAudit: Lors d'un update, l'ancien et le nouveau record sont nécessaires.");
        }
        // The identifier is the old record's, so the event stays attached to the row as it was
        // known before the change.
        Id = std::to_string(OldRecord->ID);
        const auto before = ColumnTexts(*OldRecord);
        const auto after = ColumnTexts(*NewRecord);
        // Columns are paired by index and not by name, so both records must be of the same class.
        // The bound on both sizes only prevents reading past the shorter list; it would not
        // realign different columns.
        for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
            if (before[i].second != after[i].second) {
                Add(before[i].first, before[i].second, after[i].second);
            }
        }
        break;
    }
    case TPisteAuditRecordState::rsAdd: {
        Require(NewRecord, "TPisteAudit: Lors d'une création, le nouveau record est nécessaire.");
        Id = std::to_string(NewRecord->ID);
        const auto texts = ColumnTexts(*NewRecord);
        Values.reserve(Values.size() + texts.size());
        for (const auto& [name, text] : texts) {
            // The value goes into the old side with an empty new one, the convention that
            // `CopyToDataset` undoes for display. Empty columns are stored too and filtered only
            // there.
            Add(name, text, {});
        }
        break;
    }
    case TPisteAuditRecordState::rsDelete:
    // An export records the full content of the one record given, in the same form as a deletion,
    // and raises the same message when it is missing.
    case TPisteAuditRecordState::rsExport:
        Require(OldRecord, "TPisteAudit: Lors d'une suppression, l'ancien record est nécessaire.");
        Id = std::to_string(OldRecord->ID);
        for (const auto& [name, text] : ColumnTexts(*OldRecord)) {
            Add(name, text, {});
        }
        break;
    // An information event compares nothing, so `Id` and `Values` stay as the caller left them.
    case TPisteAuditRecordState::rsInfo:
        break;
    }
}

// The counterpart of `TPASynRecordChange::UpdateData` for JSON documents: members are matched by
// name instead of by position, and the states without a case leave the action untouched.
void TPAVarRecordChange::UpdateData()
{
    switch (State) {
    case TPisteAuditRecordState::rsUpdate: {
        if (OldDocument == nullptr || NewDocument == nullptr) {
            throw foundation::Error(
                "TPisteAudit: Lors d'un update, l'ancien et le nouveau variant sont nécessaires.");
        }
        Id = DocumentId(*OldDocument);
        // The walk follows the members of the old document. One missing from the new document
        // counts as an empty new value: old {"Taux": 5} against new {} gives "5" and "".
        for (const auto& [name, value] : OldDocument->items()) {
            // The name must match exactly here, including its case, whereas `DocumentId` accepts
            // any case.
            const auto after = NewDocument->find(name);
            const std::string newText = after != NewDocument->end() ? MemberText(*after) : std::string();
            if (MemberText(value) != newText) {
                Add(name, MemberText(value), newText);
            }
        }
        break;
    }
    case TPisteAuditRecordState::rsAdd:
    case TPisteAuditRecordState::rsDelete: {
        // Both states list one document in full; they differ only in which one it is and in the
        // message raised when it is null.
        const nlohmann::json* document = State == TPisteAuditRecordState::rsAdd ? NewDocument : OldDocument;
        Require(document, State == TPisteAuditRecordState::rsAdd
                              ? "TPisteAudit: Lors d'une création, le nouveau record est nécessaire."
                              : "TPisteAudit: Lors d'une suppression, l'ancien record est nécessaire.");
        Id = DocumentId(*document);
        for (const auto& [name, value] : document->items()) {
            Add(name, MemberText(value), {});
        }
        break;
    }
    default:
        break;
    }
}

std::string TPAPointerChange::GetDescription() const
{
    return Format("Le pointage de la %s numéro %s a été changé", {TableName, Id});
}

std::string TPAArchivageChange::GetDescription() const
{
    return Format("L'enregistrement numéro %s de la table %s a été archivé", {Id, TableName});
}

std::string TPADesarchivageChange::GetDescription() const
{
    return Format("L'enregistrement numéro %s de la table %s a été désarchivé", {Id, TableName});
}

// The identifier is built from the table's row ID and not from the account number, which an update
// may replace; the events of one row thus share the same identifier.
std::string TPAPlanChange::BuildId() const
{
    return TPisteAuditAction::BuildId(TableName, std::to_string(TableID));
}

// The choice is made on `Action`, this class's own persistent member for the kind of change.
// `CompteDst` is used only for a replacement; states other than these three have no text.
std::string TPAPlanChange::GetDescription() const
{
    switch (Action) {
    case TPisteAuditRecordState::rsAdd:
        return Format("Ajout du compte %s dans la table %s", {Compte, TableName});
    case TPisteAuditRecordState::rsUpdate:
        return Format("Le compte %s est remplacé par le compte %s dans la table %s",
                      {Compte, CompteDst, TableName});
    case TPisteAuditRecordState::rsDelete:
        return Format("Suppression du compte %s dans la table %s", {Compte, TableName});
    default:
        return {};
    }
}

std::string TPAResigne::GetDescription() const
{
    return "Re-calcul des signature de la table : \"" + NomTable + "\"";
}

std::string TPABatch::GetDescription() const
{
    // One class serves both ends of a batch, told apart by `isStart`. `Origine` is here the stored
    // name of the treatment, not the program and computer suffix of the server events.
    return std::string(isStart ? "Début" : "Fin") + Format(" d'un traitement par lot (%s)", {Origine});
}

// The table is built once, at the first call, and is only read afterwards. An unlisted code is no
// error: it gets a text that quotes its number, so a row with such a code can still be displayed.
std::string IntituleCode(int code)
{
    static const std::map<int, std::string> kIntitules{
        {10, "Changement du mode de gestion de la séquence continue"},
        {20, "Archivage fiscal de période"},
        {30, "Archivage fiscal d'année ou d'exercice"},
        {40, "Arrêt du terminal, déconnexion, fermeture de session"},
        {50, "Clôture de période (Jour/Mois)"},
        {60, "Clôture annuelle ou d'exercice"},
        {70, "Début de mode dégradé (hors connexion, …)"},
        {80, "Démarrage du terminal, connexion, ouverture de session"},
        {90, "Détection d'un défaut d'intégrité dans les données sécurisées ou dans une archive fiscale"},
        {95, "Détection d'une rupture de la séquence continue"},
        {100, "Début de l'exécution d'une fonction spéciale"},
        {105, "Fin de l'exécution d'une fonction spéciale"},
        {110, "Exportation de données"},
        {120, "Fin de mode dégradé"},
        {123, "Renvoi forcé de données vers le système central"},
        {125, "Centralisation des données après la fin du mode dégradé"},
        {126, "Rajout d'un point de vente ou d'un poste utilisateur"},
        {127, "Suppression d'un point de vente ou d'un poste utilisateur"},
        {130, "Habilitation d'utilisateur/Gestion des droits"},
        {140, "Importation de données externes"},
        {150, "Imprimante indisponible"},
        {155, "Duplicata d'une note"},
        {160, "Enregistrement des écritures en comptabilité"},
        {170, "Traitement de fond de caisse"},
        {180, "Génération d'un fichier d'exportation des écritures comptables"},
        {190, "Annulation de pièce justificative ticket"},
        {200, "Purge des données"},
        {205, "Purge Partielle du JET"},
        {210, "Reprise de données d'autres logiciels suite à changement de systèmes"},
        {220, "Restauration d'une base de données"},
        {230, "Sauvegarde d'une base de données"},
        {240, "Suivi des interventions de maintenance"},
        {250, "Installation d'une nouvelle version majeure du logiciel"},
        {255, "Installation d'une nouvelle version mineure du logiciel"},
        {260, "Initialisation des données"},
        {270, "Evolution de paramètre de conformité aux règles"},
        {280, "Début/fin d'opération de contrôle fiscal"},
        {290, "Echange avec un expert-comptable (envoi du FEC ou du Z de caisse)"},
        {295, "Transfert de fichier à la demande de l'administration"},
        {300, "Activation de paramètre autorisé et documenté"},
        {320, "Abandon d'une opération de vente (transaction) commerciale non encore enregistrée"},
        {323, "Annulation d'une ligne d'article"},
        {324, "Abandon d'une note validée"},
        {325, "Annulation(s) d'article(s) après commande"},
        {326, "Retour(s) d'article(s) après une émission d'une note"},
        {327, "Passage en note « offerte »"},
        {328, "Passage d'article en « offert »"},
        {329, "Non édition d'une note [1]"},
        {330, "Initialisation de la clôture de fin de période"},
        {400, "Changement de la durée de l'exercice"},
        {410, "Changement de données affectant l'identification de l'assujetti ou du mandataire"},
        {420, "Changement du mode de règlement, après émission du ticket"},
        {430, "Changement de table (en restauration) affectée à une note"},
        {440, "Transfert des archives fiscales sur support externe"},
        {901, "Evolution du plan comptable"},
        {902, "Re-signature d'une table"},
        {999, "Fonction éditeur générique"},
    };
    const auto found = kIntitules.find(code);
    if (found != kIntitules.end()) {
        return found->second;
    }
    return "Intitulé du code \"" + std::to_string(code) + "\" non documenté\"";
}

// This list decides which class names can be read back from stored rows. A class absent from it is
// named after its nearest registered ancestor by `ActionClassName`; taking one out would make
// `CreateActionFromString` answer null for the rows stored under its name.
void RegisterPisteAuditActions()
{
    static std::once_flag once;
    // Several functions here call this before they use the registry, so it must cost little when
    // repeated and hold under concurrent first calls: `call_once` makes the others wait until the
    // registration is finished.
    std::call_once(once, [] {
        for (const foundation::ClassDescriptor* action : {
                 &TPACloturePeriode::StaticClass(),
                 &TPAClotureExercice::StaticClass(),
                 &TPAAccesPisteAudit::StaticClass(),
                 &TPAUserLogin::StaticClass(),
                 &TPAUserLogout::StaticClass(),
                 &TPAChangeDureeExercice::StaticClass(),
                 &TPADataExportCompta::StaticClass(),
                 &TPADebutFonctionSpeciale::StaticClass(),
                 &TPAFinFonctionSpeciale::StaticClass(),
                 &TPADataDefautIntegrite::StaticClass(),
                 &TPASauvegarde::StaticClass(),
                 &TPARestaure::StaticClass(),
                 &TPARecordChange::StaticClass(),
                 &TPAInitBase::StaticClass(),
                 &TPAPointerChange::StaticClass(),
                 &TPACompteChange::StaticClass(),
                 &TPAPlanChange::StaticClass(),
                 &TPASendMail::StaticClass(),
                 &TPAUpgrade::StaticClass(),
                 &TPABatch::StaticClass(),
                 &TPADataImport::StaticClass(),
                 &TPADataExport::StaticClass(),
                 &TPAExportFiscal::StaticClass(),
                 &TPAArchivageChange::StaticClass(),
                 &TPADesarchivageChange::StaticClass(),
                 &TPASendSQL::StaticClass(),
             }) {
            foundation::RegisterClass(*action);
        }
    });
}

std::string ActionClassName(const TPisteAuditAction& action)
{
    return ActionClassName(action.ClassType());
}

// Climbs from the class to its nearest registered ancestor, so that the name given can be used to
// re-create an action. The walk stops before `TPisteAuditAction` itself; a class with no
// registered ancestor below it gives an empty name.
std::string ActionClassName(const foundation::ClassDescriptor& actionClass)
{
    RegisterPisteAuditActions();
    for (const foundation::ClassDescriptor* type = &actionClass;
         type != nullptr && type != &TPisteAuditAction::StaticClass(); type = type->Parent()) {
        // The descriptors are compared by address: it is not enough that some class is registered
        // under that name, it must be this very one.
        if (foundation::GetClass(type->Name()) == type) {
            return type->Name();
        }
    }
    return {};
}

namespace {

// The screen entries are stored under their registered ancestor "TPAUserLogin" while their data
// keep their own element name, which the login's reader refuses: their rows are read back as
// the class that the root element of their data names.
const foundation::ClassDescriptor& ClasseLue(const foundation::ClassDescriptor& stored,
                                             const std::string& actionData)
{
    pugi::xml_document document;
    if (!document.load_buffer(actionData.data(), actionData.size(), pugi::parse_minimal)) {
        return stored; // the reader gives its own error
    }
    const char* racine = document.document_element().name();
    for (const foundation::ClassDescriptor* type :
         {&TPAEntreEcran::StaticClass(), &TPAEntreEcranNonAutorise::StaticClass()}) {
        // Both conditions are needed: the candidate must be one that is stored under the name
        // read, and the data must carry its root element. A real login row fails the second and
        // keeps the stored class.
        if (ActionClassName(*type) == stored.Name() && foundation::SameText(racine, type->XmlRootName())) {
            return *type;
        }
    }
    // For the other classes the stored name is already the one to create.
    return stored;
}

} // namespace

// Re-creates the action of a stored row. It answers null when the class name is unknown, is not
// that of an action or cannot be instantiated, so callers must test the result. It does not set
// `FRecord`: until the action is linked to its record, the descriptions lack the user and the
// stored detail.
std::unique_ptr<TPisteAuditAction> TPisteAuditAction::CreateActionFromString(const std::string& actionClass,
                                                                             const std::string& actionData)
{
    RegisterPisteAuditActions();
    const foundation::ClassDescriptor* stored = foundation::GetClass(actionClass);
    if (stored == nullptr || !stored->InheritsFrom(TPisteAuditAction::StaticClass()) ||
        !stored->CanCreate()) {
        return nullptr;
    }
    // These classes carry no data, so the text is not even parsed and its content cannot make the
    // reading fail.
    if (stored->InheritsFrom(TPisteAuditActionNoData::StaticClass())) {
        return foundation::CheckedOwnerCast<TPisteAuditAction>(stored->Create());
    }
    auto action = foundation::CheckedOwnerCast<TPisteAuditAction>(ClasseLue(*stored, actionData).Create());
    foundation::TXmlSerializer::ReadFromString(*action, actionData);
    // Must come after the reading, which is what fills `Data`. A row without such lines is left
    // unchanged.
    if (auto* change = dynamic_cast<TPARecordChange*>(action.get())) {
        change->ChargeAncienneForme();
    }
    return action;
}

// Fields without text are passed on as empty strings, so the null case needs no handling of its
// own.
std::unique_ptr<TPisteAuditAction> TPisteAuditAction::CreateActionFromField(const Value& actionClass,
                                                                            const Value& actionData)
{
    return CreateActionFromString(actionClass.ToTextOr(""), actionData.ToTextOr(""));
}

// Expects the audit row under the column names "action" and "data"; only the current row of the
// dataset is read.
std::unique_ptr<TPisteAuditAction> TPisteAuditAction::CreateActionFromField(const TQDCustomDataSet& d)
{
    return CreateActionFromField(d.FieldValue("action"), d.FieldValue("data"));
}

// Finds the latest end date among the period closings. Every record is examined, so their order
// does not matter; without a closing the answer is a default `TDateTime`, which the caller must
// recognise as no date.
foundation::TDateTime
TPACloturePeriode::GetLastDateFin(const std::vector<std::unique_ptr<TPisteAuditRecord>>& records)
{
    foundation::TDateTime last;
    for (const auto& record : records) {
        const auto* cloture = dynamic_cast<const TPACloturePeriode*>(record->Action());
        // The cast gives null both for another kind of action and for a record without one, so the
        // test covers the two cases.
        if (cloture != nullptr && cloture->DateFin > last) {
            last = cloture->DateFin;
        }
    }
    return last;
}

// The data of each action; the classes without a line here carry none of their own.

ARDELA_DEFINE_PERSISTENT(TPisteAuditAction) {}
// `CreateActionFromString` skips the parsing for this class and those derived from it, so a member
// added to one of them would not be read back.
ARDELA_DEFINE_PERSISTENT(TPisteAuditActionNoData) {}
ARDELA_DEFINE_PERSISTENT(TPAFonctionEditeur) {}
ARDELA_DEFINE_PERSISTENT(TPAMessage) {}
ARDELA_DEFINE_PERSISTENT(TPAAccesPisteAudit) {}
ARDELA_DEFINE_PERSISTENT(TPAClotureExercice) {}
ARDELA_DEFINE_PERSISTENT(TPARestaure) {}
ARDELA_DEFINE_PERSISTENT(TPAInitBase) {}
ARDELA_DEFINE_PERSISTENT(TPAFinFonctionSpeciale) {}
ARDELA_DEFINE_PERSISTENT(TPADataExport) {}
ARDELA_DEFINE_PERSISTENT(TPADataImport) {}
ARDELA_DEFINE_PERSISTENT(TPAPointerChange) {}
ARDELA_DEFINE_PERSISTENT(TPAArchivageChange) {}
ARDELA_DEFINE_PERSISTENT(TPADesarchivageChange) {}

// The quoted names are those by which the serialiser knows the members in stored data. Renaming a
// C++ member is harmless if its quoted name stays; changing the quoted name cuts it off from the
// rows already written.
ARDELA_DEFINE_PERSISTENT(TPisteAuditAction_Serveur)
{
    using C = TPisteAuditAction_Serveur;
    c.Add("LogicielNom", &C::LogicielNom);
    c.Add("LogicielVersion", &C::LogicielVersion);
    c.Add("Executable", &C::Executable);
    c.Add("OrdinateurNom", &C::OrdinateurNom);
    c.Add("OrdinateurIP", &C::OrdinateurIP);
}

ARDELA_DEFINE_PERSISTENT(TPACloturePeriode)
{
    c.Add("DateDebut", &TPACloturePeriode::DateDebut).AsDate();
    c.Add("DateFin", &TPACloturePeriode::DateFin).AsDate();
}

ARDELA_DEFINE_PERSISTENT(TPAUserLogin)
{
    c.Add("ClientType", &TPAUserLogin::ClientType);
}

ARDELA_DEFINE_PERSISTENT(TPAEntreEcran)
{
    c.Add("NomEcran", &TPAEntreEcran::NomEcran);
}

ARDELA_DEFINE_PERSISTENT(TPAEntreEcranNonAutorise)
{
    c.Add("NomEcran", &TPAEntreEcranNonAutorise::NomEcran);
}

ARDELA_DEFINE_PERSISTENT(TPAUserLogout)
{
    using C = TPAUserLogout;
    c.Add("ClientType", &C::ClientType);
    c.Add("Version", &C::Version);
    c.Add("IdJetConnexion", &C::IdJetConnexion);
    c.Add("TimeOut", &C::TimeOut);
}

ARDELA_DEFINE_PERSISTENT(TPAUserServeur)
{
    using C = TPAUserServeur;
    c.Add("ClientType", &C::ClientType);
    c.Add("Version", &C::Version);
    c.Add("UserSUID", &C::UserSUID);
    c.Add("UserName", &C::UserName);
    c.Add("AncienneInfo", &C::AncienneInfo);
    c.Add("NouvelleInfo", &C::NouvelleInfo);
}

ARDELA_DEFINE_PERSISTENT(TPADebutFonctionSpeciale)
{
    c.Add("Information", &TPADebutFonctionSpeciale::Information);
}

ARDELA_DEFINE_PERSISTENT(TPAChangeDureeExercice)
{
    using C = TPAChangeDureeExercice;
    c.Add("AncienDebutExercice", &C::AncienDebutExercice).AsDate();
    c.Add("AncienFinExercice", &C::AncienFinExercice).AsDate();
    c.Add("NouveauDebutExercice", &C::NouveauDebutExercice).AsDate();
    c.Add("NouveauFinExercice", &C::NouveauFinExercice).AsDate();
}

ARDELA_DEFINE_PERSISTENT(TPASauvegarde)
{
    c.Add("TexteErreur", &TPASauvegarde::TexteErreur);
}

ARDELA_DEFINE_PERSISTENT(TPAExportFiscal)
{
    c.Add("TexteErreur", &TPAExportFiscal::TexteErreur);
}

ARDELA_DEFINE_PERSISTENT(TPADataExportCompta)
{
    c.Add("Exercice", &TPADataExportCompta::Exercice);
}

ARDELA_DEFINE_PERSISTENT(TPADataDefautIntegrite)
{
    using C = TPADataDefautIntegrite;
    c.Add("NomTable", &C::NomTable);
    c.Add("IDTable", &C::IDTable);
    c.Add("Demandeur", &C::Demandeur);
}

ARDELA_DEFINE_PERSISTENT(TPADataDefautSequence)
{
    using C = TPADataDefautSequence;
    c.Add("NomTable", &C::NomTable);
    c.Add("IDTable", &C::IDTable);
    c.Add("Demandeur", &C::Demandeur);
}

ARDELA_DEFINE_PERSISTENT(TPADataImportExport)
{
    c.Add("Origine", &TPADataImportExport::Origine);
    c.Add("ExportInfo", &TPADataImportExport::ExportInfo);
}

ARDELA_DEFINE_PERSISTENT(TPAUpgrade)
{
    c.Add("FromVersion", &TPAUpgrade::FromVersion);
    c.Add("ToVersion", &TPAUpgrade::ToVersion);
}

ARDELA_DEFINE_PERSISTENT(TValue)
{
    c.XmlRoot("TValue");
    c.Add("FieldName", &TValue::FieldName);
    c.Add("OldValue", &TValue::OldValue);
    c.Add("NewValue", &TValue::NewValue);
}

ARDELA_DEFINE_PERSISTENT(TPARecordChange)
{
    using C = TPARecordChange;
    c.Add("Id", &C::Id);
    c.Add("TableName", &C::TableName);
    c.Add("State", &C::State);
    c.Add("Data", &C::Data);
    // `Data` and `Values` are both declared so that rows holding either form can be read;
    // `ChargeAncienneForme` then brings the first into the second.
    c.Add("Values", &C::Values);
}

ARDELA_DEFINE_PERSISTENT(TPASynRecordChange)
{
    // This class is not registered, so its rows are stored under the name `TPARecordChange`. It
    // must write that root element too, or the class re-created from the name would not recognise
    // its data.
    c.XmlRoot("TPARecordChange");
}

ARDELA_DEFINE_PERSISTENT(TPAVarRecordChange)
{
    // Same need as for `TPASynRecordChange`: what came from a JSON document is read back as a
    // plain `TPARecordChange`, with the values already computed.
    c.XmlRoot("TPARecordChange");
}

ARDELA_DEFINE_PERSISTENT(TPACompteChange)
{
    c.Add("CptSrc", &TPACompteChange::CptSrc);
    c.Add("CptDst", &TPACompteChange::CptDst);
}

ARDELA_DEFINE_PERSISTENT(TPAPlanChange)
{
    using C = TPAPlanChange;
    c.Add("TableName", &C::TableName);
    c.Add("TableID", &C::TableID);
    c.Add("Compte", &C::Compte);
    c.Add("CompteDst", &C::CompteDst);
    // The kind of change is stored with the accounts because `GetDescription` relies on it once
    // the row is read back.
    c.Add("Action", &C::Action);
}

ARDELA_DEFINE_PERSISTENT(TPASendMail)
{
    c.Add("email", &TPASendMail::email);
    c.Add("WithBase", &TPASendMail::WithBase);
}

ARDELA_DEFINE_PERSISTENT(TPAResigne)
{
    c.Add("NomTable", &TPAResigne::NomTable);
}

ARDELA_DEFINE_PERSISTENT(TPASendSQL)
{
    using C = TPASendSQL;
    c.Add("SQLText", &C::SQLText);
    c.Add("NomBase", &C::NomBase);
    c.Add("InjectionReussi", &C::InjectionReussi);
}

ARDELA_DEFINE_PERSISTENT(TPABatch)
{
    c.Add("isStart", &TPABatch::isStart);
    c.Add("Origine", &TPABatch::Origine);
}

} // namespace ardela::data
