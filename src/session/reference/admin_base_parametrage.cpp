/*
 * Runs the maintenance operations that support staff perform on the parameter base, and edits the
 * messages kept there for the home screen. An operation first opens its trace and checks
 * membership, then asks for what it needs through Interaction(), and only then reaches the store;
 * a cancelled dialog ends it quietly. Writing operations get their client from RestEcriture, which
 * also identifies the operator on the connection, while export and copy use Rest because they only
 * read the base. The message list works on its own REST client and shares the IDs gathered by
 * Charge, so Charge has to run before Lit can find a message by its position.
 */
#include "session/reference/admin_base_parametrage.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_synopse_statement_http.h"
#include "data/datasets/qd_field.h"
#include "data/model/records_member_base.h"
#include "data/orm/scoped_transaction.h"
#include "data/orm/sql_batch.h"
#include "data/orm/sql_rest.h"
#include "data/sql/sql_like.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/core/number_text.h"
#include "foundation/files/crc32.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/text_case.h"
#include "foundation/work/progress.h"
#include "session/reference/model_base_parametrage.h"
#include "session/reference/records_reference.h"
#include "session/reference/table_format.h"
#include "session/reference/table_transfer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <utility>

namespace ardela::session {

namespace {

using data::TID;
using foundation::Interaction;
using foundation::Value;

// Line break used inside the dialog texts.
const char* const kCR = "\r";
const char* const kQ = "\"";

// True only for the Ok button; Cancel and whatever else the dialog may answer count as a refusal,
// so callers can return at once on false.
bool Confirme(const std::string& texte)
{
    const foundation::ButtonSet boutons{foundation::Button::Ok, foundation::Button::Cancel};
    return Interaction().MessageDialog({texte, foundation::DialogType::Confirmation, boutons}) ==
           foundation::Answer::Ok;
}

// An empty result means that no folder was chosen; callers then stop before touching the base.
std::optional<std::string> ChoisitDossier(const std::string& titre)
{
    foundation::FileChoiceRequest demande;
    demande.mode = foundation::FileChoiceRequest::Mode::Folder;
    demande.title = titre;
    return Interaction().ChooseFile(demande);
}

std::optional<std::string> ChoisitFichier()
{
    foundation::FileChoiceRequest demande;
    demande.mode = foundation::FileChoiceRequest::Mode::Open;
    return Interaction().ChooseFile(demande);
}

// The scope lasts as long as the returned object, so callers keep it in a named local; a discarded
// result would end the trace at once instead of at the end of the operation.
foundation::TLogScope Trace(const std::string& operation)
{
    return foundation::TLogScope(foundation::TArdelaLogManager::Instance(), operation);
}

// Copies the bytes as they are, with no change of encoding, so the text read back by Lit is the
// same as the one saved.
foundation::Bytes VersOctets(const std::string& texte)
{
    return {texte.begin(), texte.end()};
}

} // namespace

// A missing test refuses access just as a negative one does, and it is looked at first so that an
// empty test is not called. The test runs again at each operation, so a change of membership
// counts from the next call. fonction only serves the error text.
void VerifieMembreAssistance(const TTestMembreAssistance& estMembre, const std::string& fonction)
{
    if (!estMembre || !estMembre()) {
        throw EAdminBaseParametrage("Fonction réservée aux membres de l'assistance : " + fonction);
    }
}

// The connection may still be closed here: it is looked at by Rest, when an operation needs it.
AdminBaseParametrage::AdminBaseParametrage(data::TQDConnection& connectionBP, TTestMembreAssistance estMembre,
                                           TReglagesAdminBaseParametrage reglages)
    : connectionBP_(connectionBP), estMembre_(std::move(estMembre)), reglages_(std::move(reglages))
{}

// The client is asked of the connection at each call and not kept, so an operation works with the
// one the connection has at that moment. Raises instead of returning when there is none.
data::TSQLRest& AdminBaseParametrage::Rest() const
{
    data::TSQLRest* rest = connectionBP_.RestClient();
    if (rest == nullptr) {
        throw EAdminBaseParametrage("La base de paramétrage n'est pas connectée");
    }
    return *rest;
}

// To be called before the first write of an operation, since it names the operator to the
// connection. Rest comes first so that a base that is not connected raises its own message before
// any identification is tried.
data::TSQLRest& AdminBaseParametrage::RestEcriture() const
{
    data::TSQLRest& rest = Rest();
    data::IdentifieOperateur(connectionBP_);
    return rest;
}

void AdminBaseParametrage::ChangeDateOuvertureTessora(foundation::TDateTime aujourdhui)
{
    const auto trace = Trace("TGestionBaseParam.ChangeDateOuvertureTessora");
    VerifieMembreAssistance(estMembre_, "Change la date d'ouverture de Tessora");
    if (!Confirme(std::string("ATTENTION : Cet utilitaire change la date d'ouverture de la publication sur "
                              "Tessora") +
                  kCR + "Voulez-vous continuer?")) {
        return;
    }
    const auto& reglages = foundation::FrenchFormatSettings();
    // The proposed date is 15 February of the current year: called on a day of 2024, the box opens
    // with 15/02/2024.
    const auto propose = foundation::EncodeDate(foundation::DecodeDate(aujourdhui).Year, 2, 15);
    const auto saisie =
        Interaction().InputBox({"Saisie de la date de publication", "Saisir au format 15/02/2022",
                                foundation::DateToStr(propose, reglages)});
    if (!saisie) {
        return;
    }
    // the value is read back as a date when the publication opens: a typed text must be one
    const std::string date = foundation::DateToStr(foundation::StrToDate(*saisie, reglages), reglages);
    data::TSQLRest& rest = RestEcriture();
    // The name is escaped and gets no wildcard, so the pattern stands for the whole of Constante
    // and not for a part of it. If several rows match, each receives the date; if none does,
    // nothing is written and the closing message still shows.
    for (auto& ligne : rest.RetrieveList(TSQLConstante::StaticClass(),
                                         std::string("Constante like ?") + data::kLikeEscapeClause,
                                         {Value(data::EscapeLikePattern("Tessora"))})) {
        auto& constante = static_cast<TSQLConstante&>(*ligne);
        constante.Valeurst = date;
        // Only Valeurst is sent, so the other columns of the row keep what the store holds.
        rest.Update(constante, {"Valeurst"});
    }
    Interaction().ShowMessage("Fait");
}

// dossierImport goes both ways: it is handed to the file chooser, then replaced by the folder of
// the first chosen file, so the caller can offer it next time. It stays unchanged when no file is
// chosen.
void AdminBaseParametrage::AjouteFichiersTexte(std::string& dossierImport, const TChoixFichiers& choix)
{
    const auto trace = Trace("TGestionBaseParam.AjouteFichiersTexte");
    VerifieMembreAssistance(estMembre_, "Ajouter Fichier dans la table \"FichierTexte\"");
    const std::vector<std::string> fichiers = choix(dossierImport);
    if (fichiers.empty()) {
        return;
    }
    dossierImport = std::filesystem::path(fichiers.front()).parent_path().string();
    data::TSQLRest& rest = RestEcriture();
    // Kept across the loop so that the type typed for one file is proposed for the next.
    std::string reponse;
    for (const auto& fichier : fichiers) {
        const auto saisie = Interaction().InputBox(
            {std::string("Ajout du fichier ") + kQ + std::filesystem::path(fichier).filename().string() + kQ,
             "Indiquez le n° de type de base (Tous=vide)", reponse});
        // Cancelling stops the remaining files only; those before it have already been handed to
        // LoadFromDD and are not undone here.
        if (!saisie) {
            return;
        }
        reponse = *saisie;
        // An empty answer becomes type 0, which stands for all types; "3" becomes 3.
        TSQLFichierTexteBP::LoadFromDD(rest, fichier, reponse.empty() ? 0 : foundation::StrToInt64(reponse));
    }
}

void AdminBaseParametrage::MetAJourGeographie(foundation::TProgress* progress)
{
    const auto trace = Trace("TGestionBaseParam.MetAJourGeographie");
    VerifieMembreAssistance(estMembre_, "Mise à jour des tables Villes, Département et Région");
    if (!Confirme("ATTENTION : Cet utilitaire va mettre à jour dans la base de paramétrage de l'" +
                  reglages_.NomServeur + kCR + "les tables " + kQ + "Communes" + kQ + ", " + kQ +
                  "Departement" + kQ + " & " + kQ + "Region" + kQ + kCR + "a partir du site " + kQ +
                  reglages_.ApiGeo.AdresseBase + kQ + kCR + "Voulez-vous continuer?")) {
        return;
    }
    data::TSQLRest& rest = RestEcriture();
    {
        const auto etapes = foundation::TProgress::CreateSubProgress(
            progress, 3, "Chargement en cours, veuillez patienter ...");
        // One weight for each of the three reloads, in the order of the calls below: out of 100,
        // regions take 5, departments 10 and communes 85, so the bar moves in step with the
        // expected work. The enclosing block ends the sub-progress before the closing message is
        // shown.
        etapes->SetWeight({5, 10, 85});
        TSQLRegion::ReChargeTable(etapes.get(), rest, reglages_.ApiGeo);
        TSQLDepartement::ReChargeTable(etapes.get(), rest, reglages_.ApiGeo);
        TSQLCommune::ReChargeTable(etapes.get(), rest, reglages_.ApiGeo);
    }
    Interaction().ShowMessage("Fait");
}

void AdminBaseParametrage::ExporteTablesJSON(foundation::TProgress* progress)
{
    const auto trace = Trace("TGestionBaseParam.ExporteTablesJSON");
    VerifieMembreAssistance(estMembre_, "Export des tables de la base \"Parametrage\" (format JSON)");
    const auto dossier = ChoisitDossier("Export des tables de la base \"Parametrage\"");
    if (!dossier) {
        return;
    }
    // The tables go into a BaseParametrage subfolder of the chosen folder, not directly beside its
    // other files.
    ExportTablesVersJSON(Rest(), (std::filesystem::path(*dossier) / "BaseParametrage").string(), progress);
}

void AdminBaseParametrage::ImporteRepertoire(foundation::TProgress* progress)
{
    const auto trace = Trace("TGestionBaseParam.ImporteRepertoire");
    VerifieMembreAssistance(estMembre_, "Import des fichiers d'un répertoire pour charger la base "
                                        "\"Paramétrage\"");
    if (!Confirme(
            std::string("ATTENTION : Cet utilitaire lit un répertoire et cherche tous les fichiers CSV ou "
                        "JSON") +
            kCR + "les fichiers doivent avoir le nom des tables " + kCR +
            "puis il efface les tables de la base de paramétrage courante concernées et y importe les "
            "nouvelles données" +
            kCR + "Voulez-vous continuer?")) {
        return;
    }
    const auto dossier = ChoisitDossier("Import des fichiers d'un répertoire");
    if (!dossier) {
        return;
    }
    // Called for its effects, not for its result: it checks that the base is connected and
    // identifies the operator before the import, which receives the connection itself, starts
    // writing.
    RestEcriture();
    ImportTablesDepuisRepertoire(connectionBP_, *dossier, false, progress);
    Interaction().ShowMessage("Fait");
}

// Rebuilds the local copy from nothing at each call instead of updating it. The path must be set,
// and this is checked before the removal below.
void AdminBaseParametrage::RecopieBaseParam(foundation::TProgress* progress)
{
    const auto trace = Trace("TGestionBaseParam.RecopieBaseParam");
    VerifieMembreAssistance(estMembre_, "Recopie Baseparam");
    if (reglages_.FichierCopie.empty()) {
        throw EAdminBaseParametrage("Aucun fichier de copie de la base de paramétrage n'est réglé");
    }
    // Removing a file that does not exist is not an error, so the first copy works too. Without
    // this step, rows of the former copy would still be there when the tables are copied.
    std::filesystem::remove(reglages_.FichierCopie);
    data::TSQLRestLocal copie(reglages_.FichierCopie, CreateModelBaseParametrage("BPServeur"));
    // The new file holds no tables yet, and CopieTables needs somewhere to write.
    copie.CreateMissingTables();
    CopieTables(Rest(), copie, progress);
}

// Brings TableFormat in line with the model: a column already described gets a new Modified stamp,
// an unknown one gets a new row with its data type. Rows whose table or field is no longer in the
// model are not deleted.
void AdminBaseParametrage::MetAJourTableFormat(const data::TSQLModel& model)
{
    const auto trace = Trace("TGestionBaseParam.MetAJourTableFormat");
    VerifieMembreAssistance(estMembre_, "Met à jour BPTableFormat en fonction du model de ArDeLa");
    data::TSQLRest& rest = RestEcriture();
    // Both names are put in lower case in the store before the rows are read, because the lookup
    // below uses lower-case keys. A row left as "Constante" would not be found under "constante",
    // and a second row would be added for the same column.
    rest.Execute("UPDATE TableFormat Set NomTable=lower(Nomtable)");
    rest.Execute("UPDATE TableFormat Set FieldName=lower(FieldName)");
    // the rows there are, by their lower-case table and field: one read instead of one per field
    std::map<std::pair<std::string, std::string>, std::unique_ptr<data::TSQLRecord>> existantes;
    for (auto& ligne : rest.RetrieveList(data::TSQLTableFormat::StaticClass(), {}, {})) {
        const auto& format = static_cast<const data::TSQLTableFormat&>(*ligne);
        auto cle = std::make_pair(format.NomTable, format.FieldName);
        // The key was copied from the record before the record moves into the map. When two rows
        // share a table and field, the first one read is kept and the later one is left out, so it
        // is not stamped.
        existantes.try_emplace(std::move(cle), std::move(ligne));
    }
    data::TSQLBatch batch(rest, data::TSQLTableFormat::StaticClass(), 65536);
    for (std::size_t t = 0; t < model.TablesCount(); ++t) {
        const auto& props = model.Props(t);
        const std::string table = foundation::Minuscule(props.SQLTableName());
        for (const auto& colonne : props.Columns()) {
            const std::string champ = foundation::Minuscule(colonne.Name());
            const auto trouvee = existantes.find({table, champ});
            // For a table named Constante with a column Valeurst, the key is (constante,
            // valeurst). The record found is still owned by the map, which therefore has to
            // outlive the loop.
            if (trouvee != existantes.end()) {
                auto& format = static_cast<data::TSQLTableFormat&>(*trouvee->second);
                // the store stamps the row with the time of the write
                batch.Update(format, {"Modified"});
                continue;
            }
            data::TSQLTableFormat format;
            format.NomTable = table;
            format.FieldName = champ;
            format.DataType = static_cast<std::int32_t>(data::FieldDefOfColumn(colonne).DataType);
            batch.Add(format);
        }
    }
    rest.BatchSend(batch);
    Interaction().ShowMessage("Fait");
}

// Gives each column of the model a row in RGPDDonneeBP, under the category of its table, and
// refreshes the label and purpose of the rows already there. Rows that match no column are left
// alone. Reading, category lookup and writing share one transaction.
void AdminBaseParametrage::MetAJourRGPDDonneeBP(const data::TSQLModel& model)
{
    const auto trace = Trace("TSQLRGPDDonneeBP.UpdateBP_DepuisModel");
    VerifieMembreAssistance(estMembre_, "Met à jour RGPDDonneeBP en fonction du model de ArDeLa");
    data::TSQLRest& rest = RestEcriture();
    data::TScopedTransaction transaction(rest);
    std::map<std::pair<data::TID, std::string>, TSQLRGPDDonneeBP> existants;
    // Rows are keyed by category and field name with the letter case kept, unlike in
    // MetAJourTableFormat: "Nom" and "nom" are two fields here. The first of two rows with the
    // same key wins.
    for (auto& donnee : rest.RetrieveRows<TSQLRGPDDonneeBP>("", {})) {
        auto cle = std::make_pair(donnee.IDRGPDCategorieDonnee, donnee.NomChamp);
        existants.try_emplace(std::move(cle), std::move(donnee));
    }
    data::TSQLBatch batch(rest, TSQLRGPDDonneeBP::StaticClass());
    for (std::size_t t = 0; t < model.TablesCount(); ++t) {
        const std::string table = model.Props(t).SQLTableName();
        // Looked up once per table, outside the column loop, since all the columns of a table
        // share its category.
        const data::TID categorie = GetIdCategorieByName(rest, table, true);
        for (const auto& colonne : model.Props(t).Columns()) {
            const std::string& champ = colonne.Name();
            const std::string libelle = GetDisplayLabel(rest, table, champ, -1);
            const std::string commentaire = GetCommentaire(rest, table, champ, -1);
            const auto trouve = existants.find({categorie, champ});
            if (trouve == existants.end()) {
                TSQLRGPDDonneeBP donnee;
                donnee.IDRGPDCategorieDonnee = categorie;
                donnee.NomChamp = champ;
                donnee.NomChampAffichage = libelle;
                donnee.Finalite = commentaire;
                batch.Add(donnee);
                continue;
            }
            auto& donnee = trouve->second;
            bool change = false;
            // The pairs hold pointers so that the assignment reaches the row in the map and not a
            // copy. Texts that SameText finds equal are not rewritten and do not count as a
            // change.
            for (auto [valeur, nouvelle] : {std::pair{&donnee.NomChampAffichage, &libelle},
                                            std::pair{&donnee.Finalite, &commentaire}}) {
                if (!foundation::SameText(*valeur, *nouvelle)) {
                    *valeur = *nouvelle;
                    change = true;
                }
            }
            // Only a classification still at 0 is set to 1; another value, such as 4, was already
            // chosen and survives each run.
            for (std::int64_t* classification : {&donnee.IdRGPDCategorieR90, &donnee.IdRGPDCategorieCnil}) {
                if (*classification == 0) {
                    *classification = 1;
                    change = true;
                }
            }
            // A row where nothing changed is not sent, so running the update twice on the same
            // model does not rewrite such rows.
            if (change) {
                batch.Update(donnee);
            }
        }
    }
    rest.BatchSend(batch);
    // Comes after BatchSend so that the writes of the batch are part of what is committed.
    transaction.Commit();
    Interaction().ShowMessage("Fait");
}

void AdminBaseParametrage::CalculCRC32()
{
    const auto trace = Trace("TGestionBaseParam.CalculCRC32");
    VerifieMembreAssistance(estMembre_, "Calcul du CRC32 d'un fichier");
    const auto fichier = ChoisitFichier();
    if (!fichier) {
        return;
    }
    char hexa[16];
    // At most "0x", eight digits and the final zero, 11 characters, so the buffer of 16 is large
    // enough. The digits are lower-case and not padded: a CRC of 255 shows as 0xff.
    std::snprintf(hexa, sizeof hexa, "0x%x", foundation::CRC32Fichier(*fichier));
    Interaction().ShowMessage("LE CRC de " + *fichier + " est " + kCR + hexa);
}

// The list is built at the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<std::string>& TypesPublicationTextes()
{
    static const std::vector<std::string> textes = {"InfoVersion: Informations sur la nouvelle version",
                                                    "InfoGeneral: Informations générale", "Lettre ArDeLa   ",
                                                    "Aide aux utilisateurs"};
    return textes;
}

const std::vector<std::string>& TextesLienInternet()
{
    static const std::vector<std::string> textes = {"", "Pour en savoir plus", "Télécharger la lettre",
                                                    "Aller sur le site"};
    return textes;
}

TListeMessagesAccueil::TListeMessagesAccueil(data::TSQLRest& rest, TTestMembreAssistance estMembre)
    : rest_(rest), estMembre_(std::move(estMembre))
{}

// Reads the IDs afresh, in ascending order; the position in this list is the number that Lit
// takes. The content of the messages is not loaded here. Call it again when rows were added or
// removed elsewhere.
void TListeMessagesAccueil::Charge()
{
    VerifieMembreAssistance(estMembre_, "Gestion des messages de l'écran acceuil");
    ids_.clear();
    // The condition that is always true is there to carry the ORDER BY, as the sort is passed in
    // the same text as the filter.
    for (const auto& ligne :
         rest_.RetrieveList(TSQLFichierMessage::StaticClass(), "1=1 ORDER BY ID", {}, "ID")) {
        ids_.push_back(ligne->ID);
    }
}

// numero counts from 1: with three messages, 1 to 3 are accepted while 0 and 4 raise, and before
// Charge every number does. The fields are read from the store at each call, so the result is
// current even when the list is older.
TMessageAccueil TListeMessagesAccueil::Lit(std::size_t numero) const
{
    if (numero < 1 || numero > ids_.size()) {
        throw EAdminBaseParametrage("Message " + std::to_string(numero) + " hors de la liste");
    }
    TMessageAccueil message;
    message.ID = ids_[numero - 1];
    TSQLFichierMessage ligne;
    if (!rest_.Retrieve(message.ID, ligne)) {
        // Reached when the row was deleted after Charge listed its ID.
        throw EAdminBaseParametrage("Message " + std::to_string(message.ID) + " introuvable");
    }
    message.TypePublication = ligne.TypePublication;
    message.Build = ligne.Build;
    message.DatePublication = ligne.DatePublication;
    message.TexteLienInternet = ligne.TexteLienInternet;
    message.AdresseLienInternet = ligne.AdresseLienInternet;
    message.FondamentalCompta = ligne.FondamentalCompta;
    message.FondamentalFichier = ligne.FondamentalFichier;
    message.IdTypeBase = ligne.IdTypeBase;
    // The body is fetched by a call of its own and not taken from ligne, matching the separate
    // UpdateBlob in Sauve.
    const auto octets = rest_.RetrieveBlob(TSQLFichierMessage::StaticClass(), message.ID, "memo");
    message.Html.assign(octets.begin(), octets.end());
    return message;
}

// Updates the row when it exists, else adds it, then writes the body under the resulting ID. ids_
// is not refreshed, so a message added here can be reached by Lit only after a new Charge.
void TListeMessagesAccueil::Sauve(const TMessageAccueil& message)
{
    VerifieMembreAssistance(estMembre_, "Gestion des messages de l'écran acceuil");
    TSQLFichierMessage ligne;
    // ID 0 marks a new message and skips the read. For an existing one, the read fills ligne
    // first, so fields that are not assigned below keep their stored values in the update.
    const bool existe = message.ID != 0 && rest_.Retrieve(message.ID, ligne);
    ligne.TypePublication = message.TypePublication;
    ligne.IdTypeBase = message.IdTypeBase;
    ligne.Build = message.Build;
    ligne.DatePublication = message.DatePublication;
    ligne.TexteLienInternet = message.TexteLienInternet;
    ligne.AdresseLienInternet = message.AdresseLienInternet;
    ligne.FondamentalCompta = message.FondamentalCompta;
    ligne.FondamentalFichier = message.FondamentalFichier;
    ligne.vformat = data::TVFormat::tvRichEdit;
    ligne.memo = VersOctets(message.Html);
    // Counts bytes, not letters: an "é" held in UTF-8 counts for two.
    ligne.size = static_cast<std::int64_t>(ligne.memo.size());
    TID id = message.ID;
    if (existe) {
        rest_.Update(ligne);
    } else {
        ligne.ID = message.ID;
        // A message with ID 12 whose row has gone is added again with 12 asked for as its ID; with
        // ID 0 the store chooses. The returned ID is kept because the body is written under it,
        // and a new message has no other source for it.
        id = rest_.Add(ligne, true, message.ID != 0);
    }
    rest_.UpdateBlob(TSQLFichierMessage::StaticClass(), id, "memo", ligne.memo);
}

// Adds a blank message, to be filled in later through Sauve, and returns its ID. The list is
// reloaded before returning, so the new message already has a position for Lit.
TID TListeMessagesAccueil::Ajoute()
{
    VerifieMembreAssistance(estMembre_, "Ajoute Message");
    TSQLFichierMessage ligne;
    const TID id = rest_.Add(ligne);
    Charge();
    return id;
}

// Gives name and ID pairs in the order of the IDs. Only these two columns are requested, so the
// other fields of the records must not be relied on here.
TListeObjets TListeMessagesAccueil::TypesBase() const
{
    TListeObjets types;
    for (const auto& ligne :
         rest_.RetrieveList(TSQLTypeBase::StaticClass(), "1=1 ORDER BY ID", {}, "ID,Nom")) {
        types.emplace_back(static_cast<const TSQLTypeBase&>(*ligne).Nom, ligne->ID);
    }
    return types;
}

} // namespace ardela::session
