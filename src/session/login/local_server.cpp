/*
 * Creates a self-contained server in one folder, and later reads it back: a settings file with the
 * salt and the signature key, a directory database, a demo base and a credential store. Create
 * checks its input, refuses a folder where one of the files is already there, and leaves the
 * writing to Fill, whose partial work it removes on an exception. The settings go into
 * process-wide state through Install, which Fill and the password recovery both run before they
 * touch credentials. Database paths are resolved by a session on the folder, so that each name
 * leads to one file.
 */
#include "session/login/local_server.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_session.h"
#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "data/model/records_config.h"
#include "data/model/records_directory.h"
#include "data/model/sql_droits_secteur.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/scope_guard.h"
#include "foundation/files/file_util.h"
#include "foundation/platform/build_version.h"
#include "foundation/platform/program_folders.h"
#include "foundation/text/random_text.h"
#include "foundation/text/text_codec.h"
#include "session/reference/records_reference.h"
#include "session/reference/table_transfer.h"
#include "session/services/service_local.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace ardela::session {

namespace {

namespace fs = std::filesystem;
using foundation::Value;

// The directory's name on the session, as the multi-base manager asks for it.
constexpr const char* kAnnuaire = "ardela";
// Creation and password recovery both build the directory model with this one root, so they work
// on the same model.
constexpr const char* kRacineAnnuaire = "root";
// Used for the file of the base and for its entry in the directory; the two must agree for the
// entry to lead to the file.
constexpr const char* kDemoDBName = "demo";
constexpr const char* kDemoTitre = "Demo";
// An association with no type of its own.
constexpr int kDemoTypeBase = 1;
// Fill generates strings of these two lengths and ReadSettings accepts no others, so changing
// either number makes the settings files already written unreadable.
constexpr int kLongueurSalt = 33;
constexpr int kLongueurCle = 48;
// Counted in bytes, so an accented letter in UTF-8 takes two of them.
constexpr std::size_t kLongueurLogon = 254;

} // namespace

// A logon is an e-mail address as typed: no blank at its ends, no control character; it is
// only ever bound as a value.
void LocalServer::VerifieLogon(const std::string& logon)
{
    // Where char is signed, a UTF-8 byte above 0x7F is negative; without the cast it would count
    // as below 0x20 and an accented logon would be refused.
    const bool controle = std::any_of(
        logon.begin(), logon.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
    if (logon.empty() || logon.size() > kLongueurLogon || controle || logon.front() == ' ' ||
        logon.back() == ' ') {
        // A logon with a control character is left out of the message, and a long one is cut: of
        // 300 bytes, 60 are shown.
        throw ELocalServer("L'identifiant \"" + (controle ? std::string() : logon.substr(0, 60)) +
                           "\" n'est pas valide");
    }
}

namespace {

// A file that cannot be opened gives an empty string, not an error; ReadSettings then refuses it,
// as empty text is not JSON.
std::string LitFichier(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// What an account of the official chart and one of the internal chart both take from the reference
// row they copy: its place in the tree of the year.
template <typename Source, typename Compte>
void CopiePlace(const Source& source, data::TID exercice, Compte& compte)
{
    compte.Exercice.value = exercice;
    compte.Numero = source.Numero;
    compte.ComptePere = source.ComptePere;
    compte.CompteTerminal = source.CompteTerminal;
    compte.Niveau = source.Niveau;
    compte.Ordre = source.Ordre;
    compte.Intitule = source.Intitule;
}

// The official chart of a base's fiscal year, and its internal chart when the folder of the
// reference chart holds one ("PlanInterne.json" beside it), from the reference rows of every base
// type and of the base's, read into a base of their own beside it.
void CopiePlans(data::TSQLRestLocal& base, data::TID exercice, std::int64_t typeBase,
                const std::string& referenceChart, const std::string& dossier)
{
    const std::string fichier = dossier + "reference.S3DB";
    // Deletes the scratch database on success and on failure alike. The guard is declared before
    // the connection, so it is destroyed after it, when the connection object is gone. The error
    // code keeps the removal from throwing while another exception is on its way.
    const foundation::ScopeGuard efface([&] {
        std::error_code ignore;
        fs::remove(fichier, ignore);
    });
    auto reference = data::TQDConnection::CreateLocal(fichier);
    reference->Model = std::make_shared<const data::TSQLModel>(
        std::vector<const foundation::ClassDescriptor*>{&TSQLPlanOfficielComplet::StaticClass(),
                                                        &TSQLPlanInterne::StaticClass()},
        "BP");
    reference->Connect();
    ImportTableFichier(*reference, referenceChart, true, true, nullptr);
    const std::string planInterne = (fs::path(referenceChart).parent_path() / "PlanInterne.json").string();
    if (fs::is_regular_file(planInterne)) {
        ImportTableFichier(*reference, planInterne, true, true, nullptr);
    }
    // The official chart takes the rows of type 0 alone, while the internal chart adds those of
    // the base's own type: for the demo base, types 0 and 1.
    const auto comptes = reference->RestClient()->RetrieveList(TSQLPlanOfficielComplet::StaticClass(),
                                                               "IdTypeBase=? ORDER BY Ordre", {Value(0)});
    const auto internes = reference->RestClient()->RetrieveList(
        TSQLPlanInterne::StaticClass(), "IdTypeBase IN (0, ?) ORDER BY Ordre", {Value(typeBase)});
    reference->Disconnect();
    // An empty internal chart is accepted, since its file is optional, but a base cannot do
    // without the official one. The test comes before the first account is written.
    if (comptes.empty()) {
        throw ELocalServer("Le plan comptable de référence \"" + referenceChart + "\" est vide");
    }
    data::SqliteTransaction transaction(base.DB());
    for (const auto& ligne : comptes) {
        // The list holds records through their base class; the cast relies on the class given to
        // RetrieveList above.
        const auto& source = static_cast<const TSQLPlanOfficielComplet&>(*ligne);
        data::TSQLPlanComptableOfficiel compte;
        CopiePlace(source, exercice, compte);
        // Not copied from the reference row: every account starts visible, here and in the
        // internal chart.
        compte.Visible = true;
        compte.Credit = source.credit;
        compte.Emprunt = source.Emprunt;
        compte.Engagement = source.Engagement;
        compte.Immo = source.Immo;
        compte.Journal = source.Journal;
        compte.Mutualisation = source.Mutualisation;
        compte.Nominatif = source.Nominatif;
        compte.Cerfa = source.Cerfa;
        compte.CerfaRegulier = source.CerfaRegulier;
        compte.Paiement = source.Paiement;
        compte.Salaire = source.Salaire;
        compte.IdSoldeCreditPlus = source.IdSoldeCreditPlus;
        compte.IdSoldeCreditMoins = source.IdSoldeCreditMoins;
        compte.IdSoldeDebitPlus = source.IdSoldeDebitPlus;
        compte.IdSoldeDebitMoins = source.IdSoldeDebitMoins;
        base.Add(compte);
    }
    for (const auto& ligne : internes) {
        const auto& source = static_cast<const TSQLPlanInterne&>(*ligne);
        data::TSQLPlanComptableInterne compte;
        CopiePlace(source, exercice, compte);
        compte.Credit = source.Credit;
        compte.Comptable = source.Comptable;
        compte.Visible = true;
        base.Add(compte);
    }
    transaction.Commit();
}

} // namespace

// The final separator lets file names be appended to the folder directly.
LocalServer::LocalServer(std::string folder) : folder_(foundation::AvecSeparateurFinal(folder)) {}

std::string LocalServer::DefaultFolder()
{
    return foundation::DossierParentUserData() + "Bases/";
}

std::string LocalServer::SaltFile() const
{
    return folder_ + "ServeurLocal.json";
}

// The session is built only to resolve the name, so its own name and credentials stay empty.
std::string LocalServer::DirectoryFile() const
{
    return Session({}, {}, {})->RealBaseName(kAnnuaire);
}

// The directory file alone decides. A server whose settings file is missing still exists here, and
// fails later in Install.
bool LocalServer::Exists() const
{
    return fs::is_regular_file(DirectoryFile());
}

std::unique_ptr<data::TQDSession> LocalServer::Session(const std::string& name, const std::string& logon,
                                                       const std::string& password) const
{
    auto session = std::make_unique<data::TQDSession>();
    session->Nom = name;
    session->Protocol = data::TProtocol::SynopseLocal;
    session->SetCheminBase(folder_);
    session->User = logon;
    session->Password = password;
    // Replaces the whole property list, so this mark is the only property the new session carries.
    session->Properties = {kProprieteServeurLocal};
    return session;
}

LocalServerSettings LocalServer::ReadSettings(const std::string& text)
{
    // Parsing does not throw. Invalid JSON, a value that is not an object, a missing member and a
    // member that is not a string all give an empty text, which the length test below turns into
    // one and the same error.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    const auto texte = [&](const char* member) {
        return json.is_object() && json.contains(member) && json[member].is_string()
                   ? json[member].get<std::string>()
                   : std::string();
    };
    LocalServerSettings settings{texte("PasswordSalt"), texte("SignatureKey")};
    if (settings.PasswordSalt.size() != std::size_t{kLongueurSalt} ||
        settings.SignatureKey.size() != std::size_t{kLongueurCle}) {
        throw ELocalServer("Le fichier des réglages du serveur local est illisible");
    }
    return settings;
}

// ReadSettings throws before either setter runs, so a bad file changes neither the salt nor the
// key. The setters act on the process and not on this object: with two servers, the last one
// installed sets the values for both.
void LocalServer::Install() const
{
    const auto settings = ReadSettings(LitFichier(SaltFile()));
    data::TSQLUtilisateurBase::SetPasswordSalt(settings.PasswordSalt);
    data::SetSignatureSettings({settings.SignatureKey});
}

std::string LocalServer::BaseFile(const std::string& dbName) const
{
    return Session({}, {}, {})->RealBaseName(dbName);
}

// Gives a base its tables, sectors, first user and that user's full rights on sector 1. The suid
// links the user row to the rights row, and Fill passes the one of the directory's user so that
// all three agree. No transaction is begun here; Fill holds one around the call.
void LocalServer::PrepareBase(data::TSQLRestLocal& base, const std::string& logon, const std::string& suid)
{
    base.CreateMissingTables();
    data::TSQLSecteur::InitializeTable(base);
    data::TSQLUtilisateurBase utilisateurBase;
    utilisateurBase.LogonName = logon;
    utilisateurBase.DisplayName = logon;
    utilisateurBase.SUID = suid;
    base.Add(utilisateurBase);
    data::TSQLDroitsSecteur droits;
    droits.SUIDUtilisateurBase = suid;
    droits.Secteur.value = 1;
    droits.InitToutDroit();
    base.Add(droits);
    // the version that made the base, which the signed export files name
    data::TSQLConfig::SetValeur(base, *data::SignatureServiceLocale(), "Base.Version", 0, 0, "", "",
                                Value(std::string(foundation::build::kFileVersion)));
}

void LocalServer::VerifieMotDePasse(const std::string& password)
{
    // Counts characters, not bytes: "é" is one, although UTF-8 stores it in two.
    if (foundation::Utf8Length(password) < kLongueurMotDePasse) {
        throw ELocalServer("Le mot de passe doit compter au moins " + std::to_string(kLongueurMotDePasse) +
                           " caractères");
    }
}

std::string LocalServer::Create(const std::string& logon, const std::string& password,
                                const std::string& referenceChart) const
{
    // Both checks come before any access to the disk, so a refused logon or password leaves
    // nothing behind.
    VerifieLogon(logon);
    VerifieMotDePasse(password);
    const auto session = Session({}, {}, {});
    const std::vector<std::string> fichiers{session->RealBaseName(kAnnuaire),
                                            session->RealBaseName(kDemoDBName), SaltFile()};
    // One file out of the three is enough to refuse. This also protects existing data from the
    // cleanup below, which deletes these same paths.
    for (const auto& fichier : fichiers) {
        if (fs::exists(fichier)) {
            throw ELocalServer("Le serveur local existe déjà dans \"" + folder_ + "\"");
        }
    }
    // the server's own store, where the credentials are kept
    const auto store = fs::path(folder_) / "Serveur";
    // Must be read before Fill, which may create the store. A store that was there already can
    // hold other credentials, and the cleanup has to leave it alone.
    const bool storeNouveau = !fs::exists(store);
    fs::create_directories(folder_);
    // Replaces the folder's rights, leaving access to its owner alone, before the settings and the
    // databases are written into it.
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::replace);
    {
        // When Fill throws, its database objects are destroyed before this runs. Removal errors
        // are ignored so that the first exception reaches the caller. The folder itself stays.
        foundation::ScopeGuard annule([&] {
            std::error_code ignore;
            for (const auto& fichier : fichiers) {
                fs::remove(fichier, ignore);
            }
            if (storeNouveau) {
                fs::remove_all(store, ignore);
            }
        });
        std::string code = Fill(logon, password, referenceChart);
        // Without the cleanup, a half-made server would stay on the disk and make the next Create
        // refuse the folder.
        annule.Dismiss();
        return code;
    }
}

// Sets a new password in exchange for the recovery code and answers a new code. The password's
// length is checked first, so one that is too short fails before the code is tried.
std::string LocalServer::RecupereMotDePasse(const std::string& logon, const std::string& code,
                                            const std::string& password) const
{
    VerifieMotDePasse(password);
    Install();
    const auto& secours = CodeSecoursLocal();
    if (!secours.Recupere(folder_, logon, code, password)) {
        throw ELocalServer("Ce code de secours n'est pas celui de \"" + logon.substr(0, 60) + "\"");
    }
    // the new password is today's: the login no longer asks for another one
    data::TSQLRestLocal annuaire(DirectoryFile(), data::CreateDirectoryModel(kRacineAnnuaire), true);
    // SQLite's NOCASE ignores the case of ASCII letters only: "LEA" finds "lea", but "LÉA" does
    // not find "léa". With no matching row the loop does nothing and the new code is still
    // returned.
    for (auto utilisateur :
         annuaire.RetrieveRows<data::TSQLUtilisateur>("LogonName=? COLLATE NOCASE", {Value(logon)})) {
        utilisateur.DateDernierChangementMdp = foundation::Now();
        // Names the one field to write, so the rest of the user's row is left as it is.
        annuaire.Update(utilisateur, {"DateDernierChangementMdp"});
    }
    return secours.Nouveau(folder_, logon);
}

// Writes the settings, the credentials, the directory and the demo base, in that order, because
// each step uses what the earlier ones made. It neither checks for existing files nor undoes its
// work: both are left to Create.
std::string LocalServer::Fill(const std::string& logon, const std::string& password,
                              const std::string& referenceChart) const
{
    const auto session = Session({}, {}, {});
    foundation::EcritFichierSur(SaltFile(),
                                nlohmann::json{{"PasswordSalt", foundation::ChaineAleatoire(kLongueurSalt)},
                                               {"SignatureKey", foundation::ChaineAleatoire(kLongueurCle)}}
                                    .dump(),
                                0600);
    // Reads back the file just written, so creation passes the same checks as a later start. The
    // salt and the key are then in place for the password and the configuration values below.
    Install();
    // the rows hold no credential: the server's store keeps the verifier of the first user's
    MotDePasseLocal()(folder_, logon, password);
    std::string code = CodeSecoursLocal().Nouveau(folder_, logon);
    const auto maintenant = foundation::Now();
    // A server created in March 2025 gets a period from 1 January to 31 December 2025, with 2025
    // as both its first and last year.
    const int annee = foundation::DecodeDate(maintenant).Year;
    const auto debut = foundation::EncodeDate(annee, 1, 1);
    const auto fin = foundation::EncodeDate(annee, 12, 31);

    data::TSQLRestLocal annuaire(session->RealBaseName(kAnnuaire),
                                 data::CreateDirectoryModel(kRacineAnnuaire));
    // each base is filled in one transaction: one wait for the disk, not one per row
    data::SqliteTransaction remplissageAnnuaire(annuaire.DB());
    annuaire.CreateMissingTables();
    data::TSQLStructure structure;
    structure.Nom = "Association de démonstration";
    // Added first, because the group and the base entry below take this row's ID.
    annuaire.Add(structure);
    data::TSQLGroupe groupe;
    groupe.IDStructure.value = structure.ID;
    groupe.Nom = "Utilisateurs";
    annuaire.Add(groupe);
    auto utilisateur = data::TSQLUtilisateur::Actif(logon, maintenant);
    annuaire.Add(utilisateur);
    std::string ajout;
    data::TSQLUtilisateur_groupe::AddUpdateIfNew(annuaire, utilisateur.ID, groupe.ID, ajout);
    data::TSQLBase entree;
    entree.IDStructure.value = structure.ID;
    entree.Titre = kDemoTitre;
    entree.DBName = kDemoDBName;
    entree.DebutExercice = debut;
    entree.FinExercice = fin;
    entree.PremierExercice = annee;
    entree.DernierExercice = annee;
    annuaire.Add(entree);
    // The directory and the base are two databases with a transaction each. If the base fails
    // after this commit, the cleanup in Create still deletes both files.
    remplissageAnnuaire.Commit();

    data::TSQLRestLocal base(session->RealBaseName(kDemoDBName), data::CreateModelArdela(kDemoDBName));
    data::SqliteTransaction remplissageBase(base.DB());
    PrepareBase(base, logon, utilisateur.SUID);
    // a fiscal year's ID is the year in which it ends
    data::TSQLExercices exercice;
    exercice.InitDefaut(debut, fin);
    // The period stays within one calendar year, so its starting year is also its ending year.
    // CopiePlans writes this ID into each account it copies.
    exercice.ID = annee;
    base.Add(exercice, true, true);
    CopiePlans(base, exercice.ID, kDemoTypeBase, referenceChart, folder_);
    // a base without a type is not configured: the program refuses to open it
    data::TSQLConfig::SetValeur(base, *data::SignatureServiceLocale(), "Base.TypeBase", 0, 0, "", "",
                                Value(std::int64_t{kDemoTypeBase}));
    // the organisation's name heads the documents the base prints
    data::TSQLConfig::SetValeur(base, *data::SignatureServiceLocale(), "Structure.Nom", 0, 0, "", "",
                                Value(structure.Nom));
    // The recovery code is handed over only after this commit; an exception at any earlier step
    // gives the caller no code.
    remplissageBase.Commit();
    return code;
}

} // namespace ardela::session
