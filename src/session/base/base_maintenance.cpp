// The operations of the open base on the base as a whole: its identity, the header of its
// backups, the rewrite of tables, the checks on names and emptiness, the clean-up of imported
// rows.
#include "data/connection/qd_connection_custom.h"
#include "data/connection/qd_connection_datasets.h"
#include "data/connection/qd_memory_table.h"
#include "data/connection/sauvegarde_sql.h"
#include "data/datasets/edit_guard.h"
#include "data/datasets/qd_custom_dataset.h"
#include "data/files/db_file_provider.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/core/scope_guard.h"
#include "foundation/core/value.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/interaction.h"
#include "foundation/platform/program_folders.h"
#include "foundation/text/random_text.h"
#include "foundation/text/text_case.h"
#include "foundation/text/version.h"
#include "session/base/base.h"
#include "session/base/base_parts.h"
#include "session/reference/table_transfer.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace ardela::session {

namespace {

using foundation::Value;

// ResetGUID writes the identity under this path in the base's files and GUID reads it back.
// GUIDFromBackup looks for it in an archive as "GUID", without the slash.
constexpr char kFichierGUID[] = "/GUID";

// The standard text form of a GUID, upper-cased; none when the text is not one.
std::optional<std::string> TexteEnGUID(std::string texte)
{
    // Blanks and line ends around the text go first because the length test below is exact: 38
    // characters followed by a newline would count 39 and be refused.
    const auto debut = texte.find_first_not_of(" \t\r\n");
    const auto fin = texte.find_last_not_of(" \t\r\n");
    // An empty or blank text has no first character to keep. When debut is found, fin is found
    // too, so one test covers both.
    if (debut == std::string::npos) {
        return std::nullopt;
    }
    texte = texte.substr(debut, fin - debut + 1);
    // The 38 characters are 32 hexadecimal digits, 4 dashes and 2 braces. Refusing any other
    // length here lets the loop read positions 1 to 36 without a bounds test.
    if (texte.size() != 38 || texte.front() != '{' || texte.back() != '}') {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < 37; ++i) {
        // With the opening brace at 0, the groups of 8, 4, 4, 4 and 12 digits start at 1, 10, 15,
        // 20 and 25, which leaves the dashes at 9, 14, 19 and 24.
        const bool tiret = i == 9 || i == 14 || i == 19 || i == 24;
        // The cast is required: isxdigit is undefined for a negative value, which a byte above 127
        // gives where char is signed.
        if (tiret ? texte[i] != '-' : std::isxdigit(static_cast<unsigned char>(texte[i])) == 0) {
            return std::nullopt;
        }
    }
    return foundation::Majuscule(texte);
}

// Deletes every row of the table through the ORM, so that their cascades follow, then starts
// its numbering again.
void VideTable(data::TQDConnection& connexion, data::TSQLRest& rest, const data::ClassDescriptor& table)
{
    // Only the ID is asked for, as the deletion needs nothing else of the row.
    for (const auto& row : rest.RetrieveList(table, {}, {}, "ID")) {
        rest.Delete(table, row->ID);
    }
    // SQLite keeps the counters only once a table numbers its rows with AUTOINCREMENT
    const Value compteurs = connexion.ValueFromSQL("SELECT count(*) FROM sqlite_master WHERE name=:Nom",
                                                   {Value("sqlite_sequence")}, Value(std::int64_t{0}));
    // An UPDATE on a table that does not exist is an SQL error, so a base without counters must
    // skip it.
    if (compteurs.ToInt64() > 0) {
        connexion.ExecSQL("UPDATE sqlite_sequence SET seq=:Seq WHERE name like :Nom",
                          {Value(std::int64_t{1}), Value(data::TSQLRecord::SQLTableNameOf(table))});
    }
}

// Fills the field only when it is null: a value already entered, even false or an empty text,
// stays. An empty column name means that the caller has no such column, and nothing is read. The
// row must already be in edition.
void SiNull(data::TQDCustomDataSet& dataSet, const std::string& champ, const Value& valeur)
{
    if (!champ.empty() && dataSet.FieldValue(champ).IsNull()) {
        dataSet.SetFieldValue(champ, valeur);
    }
}

// Follows the same convention as SiNull for an empty column name. A null stays null, since
// converting it would turn it into a text.
void EnMajusculesSansAccent(data::TQDCustomDataSet& dataSet, const std::string& champ)
{
    if (!champ.empty()) {
        const Value valeur = dataSet.FieldValue(champ);
        if (!valeur.IsNull()) {
            dataSet.SetFieldValue(champ, Value(foundation::MajusculeSansAccent(valeur.ToText())));
        }
    }
}

} // namespace

// Reads the identity once and keeps it in FGuid for later calls. A file that holds no well-formed
// GUID raises EBase; it is not replaced, since a new identity would make the base look like
// another one.
std::string TBase::GUID()
{
    // A base that is not valid gets FGuid as it stands, possibly empty, and its files are neither
    // read nor written.
    if (!d_->FGuid.empty() || !d_->FValide) {
        return d_->FGuid;
    }
    auto& fichiers = d_->FConnexion->FileProvider();
    // A base without an identity gets one here. The file is then read back like an existing one,
    // so that what is returned has passed the same format check as what is stored.
    if (!fichiers.FileExists(kFichierGUID)) {
        ResetGUID();
    }
    const auto guid = TexteEnGUID(fichiers.FileToString(kFichierGUID));
    if (!guid) {
        throw EBase("L'identifiant de la base " + d_->FNomBase + " est illisible");
    }
    d_->FGuid = *guid;
    return d_->FGuid;
}

// Replaces the stored identity with a newly drawn one. Whatever standard exception the file
// provider raises leaves as EBase, with the cause in its text.
void TBase::ResetGUID()
{
    auto& fichiers = d_->FConnexion->FileProvider();
    try {
        fichiers.DeleteFile(kFichierGUID);
        fichiers.FileFromString(kFichierGUID, foundation::NouveauGUID());
    } catch (const std::exception& e) {
        throw EBase(std::string("Erreur lors de la création du GUID : ") + e.what());
    }
}

// Decides on the header alone; the other overloads end here. VersionFichier and NomBase are filled
// before the decision, so the caller gets them even when the answer is false. A missing key gives
// an empty text.
bool TBase::CheckSauvegardeType(const TEnteteSauvegarde& Entete, const std::string& aType,
                                std::string& VersionFichier, std::string& NomBase)
{
    const auto valeur = [](const std::map<std::string, std::string>& section, const std::string& cle) {
        const auto trouve = section.find(cle);
        return trouve == section.end() ? std::string() : trouve->second;
    };
    NomBase = valeur(Entete.Information, "Base");
    VersionFichier = valeur(Entete.Logiciel, "VersionFichier");
    const std::string type = valeur(Entete.Information, "Type");
    if (aType == "Sauvegarde") {
        return valeur(Entete.Logiciel, "VersionProduit") == "4.0.0.0" || type == "ArDeLaCsv" ||
               type.empty() || type == "Sauvegarde";
    }
    return type == aType;
}

bool TBase::CheckSauvegardeType(const TEnteteSauvegarde& Entete, const std::string& aType)
{
    std::string version;
    std::string nom;
    return CheckSauvegardeType(Entete, aType, version, nom);
}

// Copies the two sections of the archive's header that the decision needs into plain maps, then
// hands them to the overload on TEnteteSauvegarde.
bool TBase::CheckSauvegardeType(const std::string& Fichier, const std::string& aType,
                                std::string& VersionFichier, std::string& NomBase)
{
    // Older archives are not marked as SQL backups and still count as backups: any readable
    // archive is looked at.
    foundation::TVortanSauvegarde archive;
    archive.SetFichierCompresse(Fichier);
    // On a file that is not a valid archive the two output texts are left as the caller passed
    // them.
    if (!archive.isValideFile()) {
        return false;
    }
    const auto* entete = &archive.BFEntete();
    TEnteteSauvegarde valeurs;
    // Each section name is paired with the map that receives it, so one loop fills both maps.
    for (const auto& [section, cible] :
         {std::pair{"INFORMATION", &valeurs.Information}, std::pair{"LOGICIEL", &valeurs.Logiciel}}) {
        for (const auto& cle : entete->ReadSection(section)) {
            (*cible)[cle] = entete->ReadString(section, cle, "");
        }
    }
    return CheckSauvegardeType(valeurs, aType, VersionFichier, NomBase);
}

bool TBase::CheckSauvegardeType(const std::string& Fichier, const std::string& aType,
                                std::string& VersionFichier)
{
    std::string nom;
    return CheckSauvegardeType(Fichier, aType, VersionFichier, nom);
}

bool TBase::CheckSauvegardeType(const std::string& Fichier, const std::string& aType)
{
    std::string version;
    std::string nom;
    return CheckSauvegardeType(Fichier, aType, version, nom);
}

// Extracts the identity of the base that was backed up, without opening that base. The result is
// empty when the archive has no such entry, when the extraction fails or when the text is not a
// GUID, so the caller must test for it.
std::string TBase::GUIDFromBackup(const std::string& FileName)
{
    const std::string dossier = foundation::CreeRepertoireTemporaire();
    // Declared before the archive and the stream, the guard is destroyed after them: the folder
    // goes once they have let go of its files, on the early return and on an exception too.
    const foundation::ScopeGuard efface([&] {
        std::error_code ignore;
        std::filesystem::remove_all(dossier, ignore);
    });
    foundation::TVortanSauvegarde archive;
    archive.SetDirectorie(dossier);
    archive.SetFichierCompresse(FileName);
    archive.ChargeEntete();
    if (archive.VortanListeFichiers().Find("GUID") == nullptr || !archive.ExtraireFichier("GUID", 0)) {
        return {};
    }
    std::ifstream fichier(archive.Directorie() + "GUID");
    std::string ligne;
    // If the file could not be opened the line stays empty, which TexteEnGUID refuses, so no
    // separate test is needed.
    std::getline(fichier, ligne);
    return TexteEnGUID(ligne).value_or("");
}

// Only prepares the backup; running it is left to the caller, who owns the object returned.
std::unique_ptr<data::TSauvegardeSQL> TBase::CreateSauvegardeObj(const std::string& Fichier,
                                                                 const std::string& VPassword,
                                                                 const std::string& NomBase,
                                                                 foundation::TProgressEvent ProgressEvent)
{
    auto sauvegarde = std::make_unique<data::TSauvegardeSQL>();
    // The backup receives a bare pointer, so the base's connection must stay alive as long as the
    // object uses it.
    sauvegarde->SetConnection(d_->FConnexion.get());
    sauvegarde->SetFichierCompresse(Fichier);
    sauvegarde->Password = VPassword;
    sauvegarde->NiveauDeCompression = 3;
    for (const auto& [cle, valeur] : InformationSauvegarde(NomBase)) {
        sauvegarde->AddInformation(cle, Value(valeur));
    }
    // The password comes as a parameter, so the object has no need to ask for one.
    sauvegarde->DemandePassword = false;
    sauvegarde->SetOnAvancementGlobal(std::move(ProgressEvent));
    return sauvegarde;
}

// Here VideTable is the flag received as a parameter; it hides the function of the same name used
// by EffaceTable and RefreshTable.
void TBase::ImportTable(const std::string& NomFichier, bool VideTable, bool ForceID, data::TSQLBatch* aBatch)
{
    ImportTableFichier(*d_->FConnexion, NomFichier, VideTable, ForceID, aBatch, nullptr, d_->signer_.get());
}

void TBase::ExportJsonTable(const std::string& NomTable, const std::string& NomFichier)
{
    ExportTableJSON(RestClient(), NomTable, NomFichier);
}

// A failure is shown to the user and returned as false, so the caller must test the result and not
// wait for an exception.
bool TBase::EffaceTable(const data::ClassDescriptor& TableClass)
{
    try {
        VideTable(*d_->FConnexion, RestClient(), TableClass);
        return true;
    } catch (const std::exception& e) {
        foundation::Interaction().ShowMessage(e.what());
        return false;
    }
}

// Rewrites a table through its record class: copy in memory, emptying, then one insertion for each
// row. The result is true whenever the method returns; a failure leaves as an exception before the
// Commit.
bool TBase::RefreshTable(const data::ClassDescriptor& TableClass, foundation::TProgress* p)
{
    auto& rest = RestClient();
    const std::string nomTable = data::TSQLRecord::SQLTableNameOf(TableClass);
    // the rows are deleted before they are written back: a failure on the way must give them back
    data::ConnectionTransaction transaction(*d_->FConnexion);
    // This copy must be complete before VideTable runs, as it is then the only source of the rows.
    const auto lignes =
        d_->FConnexion->CreateMemory("SELECT * FROM " + d_->FConnexion->QuoteTableName(nomTable), {});
    std::unique_ptr<foundation::TProgress> sub;
    if (p != nullptr) {
        sub = foundation::TProgress::CreateSubProgress(p, static_cast<std::uint32_t>(lignes->RecordCount()),
                                                       {});
    }
    VideTable(*d_->FConnexion, rest, TableClass);
    for (lignes->First(); !lignes->Eof(); lignes->Next()) {
        auto record = data::TSQLRecord::CreateOf(TableClass);
        // Columns are matched by name, not by position. A column that the class does not know, or
        // that it cannot write, is not carried into the new row.
        for (int champ = 0; champ < lignes->FieldCount(); ++champ) {
            const std::string& nom = lignes->FieldDefs()[static_cast<std::size_t>(champ)].Name;
            // The ID is set on the record itself, so that the row can go back under its former
            // number and what refers to it still finds it.
            if (foundation::SameText(nom, "ID")) {
                record->ID = lignes->Cell(champ).ToInt64();
            } else if (const auto* colonne = TableClass.FindProperty(nom);
                       colonne != nullptr && colonne->IsWritable()) {
                colonne->SetValue(*record, lignes->Cell(champ));
            }
        }
        rest.Add(*record, true, true);
        if (sub) {
            sub->Next();
        }
    }
    // Without this call the deletion and the insertions would be undone when the transaction is
    // destroyed.
    transaction.Commit();
    return true;
}

// Rewrites the model's tables whose name starts with PLAN, in either case. RefreshTable commits
// each one by itself and no transaction is opened around the loop, so after a failure the tables
// already done stay rewritten.
void TBase::ResetBase(foundation::TProgress* p)
{
    const auto& model = RestClient().Model();
    std::unique_ptr<foundation::TProgress> sub;
    if (p != nullptr) {
        sub = foundation::TProgress::CreateSubProgress(
            p, static_cast<std::uint32_t>(model.TablesCount()),
            "Chargement en cours, veuillez patienter ... (\"ResetBase\")");
    }
    for (std::size_t t = 0; t < model.TablesCount(); ++t) {
        const auto& table = model.Props(t).Table();
        const std::string nom = data::TSQLRecord::SQLTableNameOf(table);
        if (foundation::Majuscule(nom).starts_with("PLAN") && !foundation::SameText(nom, "UtilisateurBase")) {
            RefreshTable(table, sub.get());
        }
        // The bar was sized on all the tables of the model, so the skipped ones must advance it
        // too.
        if (sub) {
            sub->Next();
        }
    }
}

// A base counts as empty when these five tables have no rows. Other tables are not looked at, so a
// base that already holds its settings can still be empty. The search stops at the first table
// with a row.
bool TBase::IsBaseVide() const
{
    for (const char* table : {"personne", "famille", "groupes", "saisie", "multiligne"}) {
        if (d_->FConnexion->TableRecordCount(table, {}) > 0) {
            return false;
        }
    }
    return true;
}

// Tests a name in two steps: refused characters first, then a real attempt to create a folder with
// that name, which catches what only the file system knows, such as a name that is too long.
bool TBase::IsValidBaseName(const std::string& aName)
{
    // This must come before the attempt: a name such as "a/b" would create two nested folders and
    // pass. The dot is refused as well, so "2024.1" is not a valid name.
    if (aName.empty() || aName.find_first_of("\\/:*?\"<>|.") != std::string::npos) {
        return false;
    }
    std::error_code erreur;
    const auto dossier = std::filesystem::path(foundation::CreeRepertoireTemporaire());
    const auto essai = dossier / aName;
    const bool cree =
        std::filesystem::create_directories(essai, erreur) && std::filesystem::is_directory(essai);
    // The trial folder goes whatever the outcome; cree was computed before, so an error here does
    // not change the answer.
    std::filesystem::remove_all(dossier, erreur);
    return cree;
}

// The comparison is case-sensitive and looks at the beginning only: "Demo2" is a demonstration
// base, "demo" is not.
bool TBase::isDemoBase() const
{
    return d_->FNomBase.starts_with("Demo");
}

bool TBase::IsValideV9(const std::string& Version)
{
    return foundation::CompareVersionStr(Version, "9") >= 0;
}

bool TBase::IsValideMajToV9(const std::string& Version)
{
    return foundation::CompareVersionStr(Version, "8.6.0.0") >= 0;
}

// The time comes from the caller, who reads it once before its loop, so all the rows of one pass
// get the same date.
void TBase::NettoieDates(data::TQDCustomDataSet& DataSet, const std::string& CDateCreation,
                         const std::string& CDateCreationFiche, const std::string& CDateModification,
                         foundation::TDateTime Quand) const
{
    for (const auto* champ : {&CDateCreation, &CDateCreationFiche, &CDateModification}) {
        SiNull(DataSet, *champ, Value(Quand));
    }
}

// Walks the dataset from its first row and leaves it at the end, so the caller loses its position.
// Any column name may be empty; the helpers then skip that column.
void TBase::NettoieFamille(data::TQDCustomDataSet& Famille, const std::string&,
                           const std::string& CASupprimer, const std::string& CClasserSous,
                           const std::string& CDateCreation, const std::string& CDateCreationFiche,
                           const std::string& CDateModification) const
{
    const auto quand = Maintenant();
    for (Famille.First(); !Famille.Eof(); Famille.Next()) {
        data::EditGuard edition(Famille);
        SiNull(Famille, CASupprimer, Value(false));
        EnMajusculesSansAccent(Famille, CClasserSous);
        NettoieDates(Famille, CDateCreation, CDateCreationFiche, CDateModification, quand);
        edition.Post();
    }
}

// Works like NettoieFamille, with more flags to fill.
void TBase::NettoiePersonne(data::TQDCustomDataSet& Personne, const std::string&, const std::string&,
                            const std::string& Cnom, const std::string& CAdresseFamille,
                            const std::string& CMembreAC, const std::string& CCerfafamille,
                            const std::string& CASupprimer, const std::string& CDateCreation,
                            const std::string& CDateCreationFiche, const std::string& CDateModification,
                            const std::string& CPasRecuFiscaux) const
{
    const auto quand = Maintenant();
    for (Personne.First(); !Personne.Eof(); Personne.Next()) {
        data::EditGuard edition(Personne);
        SiNull(Personne, CASupprimer, Value(false));
        // A missing value counts as true for this column and the next one, and as false for the
        // other flags. Changing a default changes the meaning of every imported row that left it
        // blank.
        SiNull(Personne, CAdresseFamille, Value(true));
        SiNull(Personne, CCerfafamille, Value(true));
        SiNull(Personne, CMembreAC, Value(false));
        SiNull(Personne, CPasRecuFiscaux, Value(false));
        EnMajusculesSansAccent(Personne, Cnom);
        NettoieDates(Personne, CDateCreation, CDateCreationFiche, CDateModification, quand);
        edition.Post();
    }
}

// Copies the family's contact details onto the persons who have AdresseFamille set. What the
// person had in those columns is overwritten, and the others keep their own. One transaction
// covers the whole pass, so a failure leaves no person half updated.
void TBase::ReinitInfoPersFromFam(foundation::TProgress* Progress)
{
    const auto trace =
        foundation::TLogScope(foundation::TArdelaLogManager::Instance(), "TBase.ReinitInfoPersFromFam");
    // the person's columns, each with the family's column it takes
    static const std::pair<const char*, const char*> kColonnes[] = {
        {"Adresse1", "Adresse1"}, {"Adresse2", "Adresse2"},     {"Adresse3", "Adresse3"},
        {"Lieudit", "Lieudit"},   {"CodePostal", "CodePostal"}, {"Ville", "Ville"},
        {"Pays", "Pays"},         {"Telperso", "TelPerso"},     {"Faxperso", "FaxPerso"},
        {"Secteur", "Secteur"},   {"CodeRue", "CodeRue"},       {"Routage", "Routage"}};
    data::ConnectionTransaction transaction(*d_->FConnexion);
    auto personnes =
        data::CreateTable(*d_->FConnexion, "personne", "AdresseFamille=:AdresseFamille", {Value(true)});
    personnes->Open();
    std::unique_ptr<foundation::TProgress> sub;
    if (Progress != nullptr) {
        sub = foundation::TProgress::CreateSubProgress(
            Progress, static_cast<std::uint32_t>(personnes->RecordCount()), "Recopie en cours");
    }
    for (personnes->First(); !personnes->Eof(); personnes->Next()) {
        const auto famille = d_->FConnexion->CreateMemory("SELECT * FROM famille WHERE Numero=:Numero",
                                                          {personnes->FieldValue("Famille")});
        // A person whose family is not found keeps the present values; the edition is not even
        // opened.
        if (!famille->IsEmpty()) {
            data::EditGuard edition(*personnes);
            for (const auto& [colonnePersonne, colonneFamille] : kColonnes) {
                // A null of the family is written as an empty text, so an old value of the person
                // does not survive where the family has none.
                const Value valeur = famille->FieldValue(colonneFamille);
                personnes->SetFieldValue(colonnePersonne, Value(valeur.ToTextOr("")));
            }
            edition.Post();
        }
        if (sub) {
            sub->Next();
        }
    }
    transaction.Commit();
}

} // namespace ardela::session
