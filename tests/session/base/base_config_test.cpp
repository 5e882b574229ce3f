// What the open base takes from its configuration and its file store, on both kinds: the base
// type, the legal names, the backup identity, the consent correction, the cached documents, the
// user's folders, and the named queries of the reference base.
#include "data/connection/qd_file_provider.h"
#include "data/connection/qd_memory_table.h"
#include "data/connection/qd_session.h"
#include "data/connection/qd_vue.h"
#include "data/errors/qd_exceptions.h"
#include "data/files/db_file_provider.h"
#include "data/model/model_ardela.h"
#include "data/model/records_config.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_piste_audit.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/files/disk_file_provider.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/platform/program_folders.h"
#include "foundation/serialisation/bloque_file.h"
#include "server/dispatch/service_registry.h"
#include "server/registration.h"
#include "session/base/base.h"
#include "session/base/base_parts.h"
#include "session/base/correctifs.h"
#include "session/config/info_config.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/reference/model_base_parametrage.h"
#include "session/reference/reference_tables.h"
#include "session/reference/requette_sql.h"
#include "session/reference/setting_base.h"
#include "standin_users.h"
#include "testing/data/process_state.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/scoped_env.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/member_base_session.h"
#include "testing/session/session_builders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace ardela::session {
namespace {

using foundation::EncodeDate;
using foundation::TDateTime;
using foundation::Value;

// Http makes PrepareSessionMembre fill standin_ with a test server, while Local leaves it null, so
// code shared by both kinds must test standin_ before using it.
enum class Kind { Local, Http };

// One key serves the process signature settings, the prepared session and the signer in Config.
// They have to agree, or the configuration rows written by a test would not carry the signature
// the opened base checks.
constexpr const char* kCle = "clé de test";
constexpr const char* kBase = "membres";
constexpr const char* kSuid = "2C0FFEE000000001";

// Passed to SetClock so that the backup date and the retention ends can be compared exactly
// instead of depending on the day of the run.
TDateTime Le10Mars2024()
{
    return foundation::EncodeDateTime(2024, 3, 10, 9, 0, 0, 0);
}

// A member base of either kind with its user, a sector and the fiscal years 2024 and 2025.
class BaseConfig : public ::testing::TestWithParam<Kind> {
protected:
    // The server layer and the signature key are process-wide and are set before the session is
    // prepared. The seed store then opens the prepared path directly. On the new tables the fiscal
    // years 2024 and 2025 get the IDs 1 and 2, and the tests pass those IDs, not the years, as the
    // context.
    BaseConfig()
    {
        server::RegisterServerLayer();
        data::SetSignatureSettings({kCle});
        chemin_ =
            testing::PrepareSessionMembre(GetParam() == Kind::Http, kBase, kCle, folder_, standin_, session_);
        seed_ = std::make_unique<data::TSQLRestLocal>(chemin_, data::CreateModelArdela(kBase));
        seed_->CreateMissingTables();
        ardela::testing::AddUser(*seed_, session_.User);
        ardela::testing::AddSector(*seed_);
        for (int annee : {2024, 2025}) {
            ardela::testing::AddFiscalYear(*seed_, annee);
        }
    }
    // The base goes first because it may still talk to the server through its session. The
    // process-wide settings are reset last, once neither the base nor the server can use them.
    ~BaseConfig() override
    {
        base_.reset();
        standin_.reset();
        data::testing::ResetProcessState();
    }

    // Writes a signed row through the seed store, not through the open base. It therefore has to
    // run before the base reads its configuration, usually before Ouvre. The defaults, exercise 0
    // and an empty user, tie the value to no particular year or user.
    void Config(const std::string& cle, const Value& valeur, std::int64_t exercice = 0,
                const std::string& user = {})
    {
        data::THmacSignatureService signer(kCle);
        data::TSQLConfig::SetValeur(*seed_, signer, cle, 0, exercice, user, "", valeur);
    }
    // Sets the clock and the context (year ID 1, sector ID 1) before the opening. The assignment
    // builds the new base before it destroys a former one, so a test that needs the old one gone
    // first resets base_ itself. The returned reference dies with base_.
    TBase& Ouvre()
    {
        base_ = std::make_unique<TBase>(kBase, "Paroisse du Lys", session_);
        base_->SetClock(Le10Mars2024);
        base_->ContexteUtilisateur().SetMembreAssistance({});
        base_->MetAJourContexteAndCo(1, 1, false, nullptr);
        base_->OuvreBase();
        return *base_;
    }
    // Counts the audit rows in the store itself, so the answer does not depend on what the base
    // under test reports.
    std::size_t Evenements(const std::string& action)
    {
        return seed_->RetrieveList(data::TSQLPisteAudit::StaticClass(), "Action=?", {Value(action)}).size();
    }

    // Declared first and so destroyed last, after the session and the stores prepared with it have
    // let go of their files.
    ardela::testing::TempFolder folder_;
    std::unique_ptr<data::testing::StandinFixture> standin_;
    data::TQDSession session_;
    std::string chemin_;
    // A second, direct access to the data of the base under test: rows are prepared and results
    // checked here without passing through TBase.
    std::unique_ptr<data::TSQLRestLocal> seed_;
    std::unique_ptr<TBase> base_;
};

INSTANTIATE_TEST_SUITE_P(Kinds, BaseConfig, ::testing::Values(Kind::Local, Kind::Http),
                         [](const auto& caseInfo) {
                             return caseInfo.param == Kind::Local ? "Local" : "Http";
                         });

TEST_P(BaseConfig, TheTypeAndTheLegalNamesComeFromTheConfiguration)
{
    Config("Base.TypeBase", Value(7));
    TBase& autre = Ouvre();
    EXPECT_EQ(autre.TypeBaseNum(), 7);
    std::string paroisse, consistoire, region, numero;
    // A try block rather than EXPECT_THROW, because the text of the message is checked too.
    // ADD_FAILURE reports the case where the call returns normally.
    try {
        autre.GetInfoLegal(paroisse, consistoire, region, numero);
        ADD_FAILURE() << "a base of type 7 has no legal names";
    } catch (const EBase& e) {
        EXPECT_STREQ(e.what(),
                     "\"GetInfoLegal\" : La fonction \"NomsLegaux\" n'est utilisable que sur les bases "
                     "de type \"Kelvra\"");
    }
    // Unlike GetInfoLegal, the single getters do not throw on a base of another type: they answer
    // with fixed placeholder texts.
    EXPECT_EQ(autre.NomParoisse(), "Erreur nom inconnu");
    EXPECT_EQ(autre.NumeroParoisse(), "ERR");

    Config("Base.TypeBase", Value(13));
    Config("Structure.Nom", Value("Paroisse du Lys"));
    Config("Structure.Kelvra_Consistoire", Value("Consistoire du Nord"));
    // Stored under exercise 2024 while the context works with the ID 1, so the lookup misses this
    // row and NumeroParoisse falls back to "ERR". The fiscal year test stores its row under the ID
    // 2 and finds it.
    Config("Base.Kelvra_IdNavBase", Value("P-042"), 2024, kSuid);
    base_.reset();
    TBase& kelvra = Ouvre();
    EXPECT_EQ(kelvra.TypeBaseNum(), 13);
    EXPECT_EQ(&kelvra.InfoConfig(), &kelvra.InfoConfig()) << "made once and kept";
    kelvra.GetInfoLegal(paroisse, consistoire, region, numero);
    EXPECT_EQ(paroisse, "Paroisse du Lys");
    EXPECT_EQ(consistoire, "Consistoire du Nord");
    // No region was configured, so this name alone falls back to its placeholder while the two
    // configured names are returned.
    EXPECT_EQ(region, "Region inconnu");
    EXPECT_EQ(numero, "ERR") << "the identifier is kept per fiscal year: 1 is no year of it";

    // The result is an ordered list of pairs, not a map. The keys are compared in order first
    // because the checks after them read the values by position, such as 3 for the date given by
    // the fixed clock.
    const auto information = kelvra.InformationSauvegarde("");
    std::vector<std::string> cles;
    for (const auto& [cle, valeur] : information) {
        cles.push_back(cle);
    }
    EXPECT_THAT(cles,
                ::testing::ElementsAre("Base", "SUID", "IdParoisse", "Date", "VersionSauvegarde", "Type"));
    EXPECT_EQ(information[0].second, "Paroisse du Lys");
    EXPECT_EQ(information[1].second, kBase);
    EXPECT_EQ(information[3].second, "10/03/2024 09:00:00.000");
    // A name passed by the caller takes the place of the base's own in the first pair; the empty
    // one above leaves the base's name there.
    EXPECT_EQ(kelvra.InformationSauvegarde("Copie").front().second, "Copie");
}

TEST_P(BaseConfig, TheClosingLineNamesTheBaseOfTheConfiguration)
{
    // The log manager is created before the base is opened, so that the lines of both the opening
    // and the closing land in this test's own folder.
    foundation::TLogConfig config;
    config.LogPath = (folder_.path() / "Log/").string();
    config.LogArchivePath = (folder_.path() / "Log/archive/").string();
    config.LogLevel = foundation::kServerDefaultLevels;
    foundation::TLogOptions options;
    options.autoFlush = false;
    foundation::TArdelaLogManager::CreateAvecConfig(config, options);
    Config("Base.Titre", Value("Lys"));
    Config("Base.SUID", Value("BASE-SUID-1"));
    Ouvre().FermeBase();
    auto* log = foundation::TArdelaLogManager::Instance();
    // autoFlush is off, so the closing line may still be in memory; without this flush the file
    // could be read too early.
    log->Flush();
    const std::string content = ardela::testing::TempFolder::Read(log->CheminFichierLog());
    // Released once the file is read, so that a later test does not go on logging into this
    // folder. The checks work on the copied text.
    foundation::TArdelaLogManager::Libere();
    EXPECT_THAT(content,
                ::testing::HasSubstr("DEConnexion à la base ArDeLa : Lys (BASE-SUID-1) de type  par " +
                                     session_.User));
    EXPECT_THAT(content, ::testing::HasSubstr("TContexteUtilisateur.Create UserId="));
}

TEST_P(BaseConfig, TheConfigurationFollowsTheFiscalYearOfTheContext)
{
    Config("Base.Kelvra_IdNavBase", Value("P-2025"), 2, kSuid);
    TBase& base = Ouvre();
    // Asking for both values under year 1 first makes sure a configuration is already loaded when
    // the year changes. Otherwise the checks under year 2 could pass even if a loaded one were
    // never renewed.
    EXPECT_EQ(base.InfoConfig().Exercice(), 1);
    EXPECT_EQ(base.NumeroParoisse(), "ERR");
    base.MetAJourContexteAndCo(2, 1, false, nullptr);
    EXPECT_EQ(base.InfoConfig().Exercice(), 2);
    EXPECT_EQ(base.NumeroParoisse(), "P-2025") << "a configuration of the former year would not see it";
}

TEST_P(BaseConfig, TheReferenceCacheIsThatOfTheBaseTypeAndTheFiscalYear)
{
    Config("Base.TypeBase", Value(13));
    // as the main window does: the context before the opening that reads the type
    base_ = std::make_unique<TBase>(kBase, "Paroisse du Lys", session_);
    base_->SetClock(Le10Mars2024);
    base_->ContexteUtilisateur().SetMembreAssistance({});
    base_->MetAJourContexteAndCo(1, 1, false, nullptr);
    base_->OuvreBase();
    auto* reference = base_->BaseParametrageServeur();
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->IdTypeBase(), 13);
    // The expected value is the fiscal year ID given to MetAJourContexteAndCo, not the calendar
    // year 2024.
    EXPECT_EQ(reference->AnneeExerciceComptable(), 1);
    EXPECT_EQ(reference->RacineVirementInterne(), "5899");
    base_->MetAJourContexteAndCo(2, 1, false, nullptr);
    EXPECT_EQ(base_->BaseParametrageServeur()->AnneeExerciceComptable(), 2);

    // the information loaded first, while no fiscal year is chosen
    base_ = std::make_unique<TBase>(kBase, "Paroisse du Lys", session_);
    // The reverse order of the first half: the type is read before any context exists. Both orders
    // must lead to the same reference cache, year 1 and type 13.
    base_->ChargeInfo();
    base_->MetAJourContexteAndCo(1, 1, false, nullptr);
    EXPECT_EQ(base_->BaseParametrageServeur()->AnneeExerciceComptable(), 1);
    EXPECT_EQ(base_->BaseParametrageServeur()->IdTypeBase(), 13);
}

TEST_P(BaseConfig, ABackupRequestNamesTheBaseOfTheConfiguration)
{
    Config("Base.SUID", Value("BASE-SUID-1"));
    TBase& base = Ouvre();
    if (GetParam() == Kind::Local) {
        // the local server mails no backup: the request fails and nothing is recorded
        EXPECT_ANY_THROW(base.SendSauvegarde());
        EXPECT_EQ(Evenements("TPASauvegarde"), 0u);
        return;
    }
    // The service has to be registered before the call, since the test server answers the request
    // with this handler and records its parameters.
    standin_->server.RegisterService("SendSauvegarde", [](const standin::ServiceCall&, data::TSQLRestLocal&) {
        return standin::ServiceAnswer::Result(kBase);
    });
    base.SendSauvegarde();
    const auto calls = standin_->CallsTo("SendSauvegarde");
    ASSERT_EQ(calls.size(), 1u);
    // A parameter that was not sent comes back as an empty string, so a missing name shows up as a
    // failed comparison below.
    const auto param = [&](const std::string& nom) {
        for (const auto& [cle, valeur] : calls[0].Params) {
            if (cle == nom) {
                return valeur;
            }
        }
        return std::string();
    };
    EXPECT_EQ(param("SUIDBase"), "BASE-SUID-1");
    EXPECT_EQ(param("SUIDUser"), kSuid);
    EXPECT_EQ(param("EmailDestinataire"), session_.User);
    // The audit row is written for a request that succeeded; the local branch above expects none
    // after its failure.
    EXPECT_EQ(Evenements("TPASauvegarde"), 1u);
}

TEST_P(BaseConfig, RetentionEndsAreGivenFromTheLastChangeAndTheConsentDuration)
{
    // A duration in months: the change of 15/03/2023 plus 36 gives 15/03/2026. The change of
    // 31/12/1999 would end in 2002, already past, so the end becomes the current time of the
    // clock.
    Config("RGPD.DureeConsentement", Value(36), 2015);
    data::TSQLPersonne changee;
    changee.Nom = "Martin";
    changee.Datemodification = EncodeDate(2023, 3, 15);
    const TID idChangee = seed_->Add(changee);
    data::TSQLPersonne ancienne;
    ancienne.Nom = "Durand";
    ancienne.Datemodification = EncodeDate(1999, 12, 31);
    const TID idAncienne = seed_->Add(ancienne);
    data::TSQLPersonne gardee;
    // Has a retention end already, which the correction must leave as it is.
    gardee.Nom = "Petit";
    gardee.DateFinConservation = EncodeDate(2030, 1, 1);
    const TID idGardee = seed_->Add(gardee);
    data::TSQLFamille famille;
    famille.Intitule = "Famille Martin";
    const TID idFamille = seed_->Add(famille);
    // the correction reads and changes the files of persons and families
    ardela::testing::AddRights(
        *seed_, 1, {.Fichier = {data::TDroitFichier::dfLecture, data::TDroitFichier::dfEdition}}, kSuid);

    TBase& base = Ouvre();
    PassageCorrectifs::PasseCorrectif(base, 4, false);
    // Reads the row again from the store after the correction. A missing row or one of another
    // type throws here, so neither can pass for a wrong date.
    const auto fin = [&](const data::ClassDescriptor& table, TID id) {
        auto row = seed_->RetrieveList(table, "ID=?", {Value(id)});
        return dynamic_cast<const data::TSQLTableWithPerso&>(*row.at(0)).DateFinConservation;
    };
    EXPECT_EQ(fin(data::TSQLPersonne::StaticClass(), idChangee), EncodeDate(2026, 3, 15));
    EXPECT_EQ(fin(data::TSQLPersonne::StaticClass(), idAncienne), Le10Mars2024());
    EXPECT_EQ(fin(data::TSQLPersonne::StaticClass(), idGardee), EncodeDate(2030, 1, 1));
    EXPECT_EQ(fin(data::TSQLFamille::StaticClass(), idFamille), Le10Mars2024()) << "never changed: now";
    // The correction also leaves its own row, whose ID is the correction number, marked as
    // finished.
    data::TSQLCorrectif quatre;
    ASSERT_TRUE(seed_->Retrieve(4, quatre));
    EXPECT_EQ(quatre.Statut, data::TSQLCorrectifEtat::Corr_Finalise);
}

TEST_P(BaseConfig, TheUserCopyIsLaidOverOnlyWhereItIsAskedFor)
{
    TBase& base = Ouvre();
    auto& fichiers = base.Connection().FileProvider();
    // The common document and the user's copy share a name but live in different stores, and each
    // has a section the other lacks, which shows below what a loaded document was made from.
    fichiers.FileFromString("/Grille.txt", "[Base]\rcolonnes=3\r[END]\r[ENDFILE]\r");
    base.UserFile().FileFromString("Grille.txt", "[Perso]\rlargeur=5\r[END]\r[ENDFILE]\r");

    // The plain document is asked for first on purpose: if both calls shared a cache entry, the
    // user's call would get this one back without its "Perso" section.
    foundation::TBloqueFile& commun = base.Bloquefile("Grille.txt", false);
    EXPECT_FALSE(commun.SectionExists("Perso"));
    foundation::TBloqueFile& perso = base.UserBloqueFile("Grille.txt");
    EXPECT_NE(&perso, &commun) << "the plain document cached first must not stand for the user's";
    EXPECT_TRUE(perso.SectionExists("Base"));
    EXPECT_TRUE(perso.SectionExists("Perso"));
    EXPECT_EQ(&base.Bloquefile("GRILLE.TXT", false), &commun) << "the case of the name does not matter";
    EXPECT_EQ(&base.UserBloqueFile("grille.txt"), &perso);

    fichiers.FileFromString("/Grille.txt", "[Neuve]\rcolonnes=4\r[END]\r[ENDFILE]\r");
    EXPECT_FALSE(base.Bloquefile("Grille.txt", false).SectionExists("Neuve")) << "read once per opening";
    // After this call the reference commun must not be used again; the next request builds a new
    // document from the rewritten file.
    base.LibereBloquefile(commun);
    EXPECT_TRUE(base.Bloquefile("Grille.txt", false).SectionExists("Neuve")) << "dropped: read again";

    // Starts with a line in it to show that a failed load empties the list instead of leaving old
    // content behind.
    std::vector<std::string> lignes{"reste"};
    EXPECT_FALSE(base.LoadFromFile(lignes, "/Absent.txt"));
    EXPECT_TRUE(lignes.empty());
    EXPECT_TRUE(base.LoadFromFile(lignes, "/Grille.txt"));
    EXPECT_EQ(lignes.front(), "[Neuve]");
}

TEST_P(BaseConfig, TheAdministratorGetsTheBasesDocumentAlone)
{
    // The test server needs an account of its own for this user. On the local kind standin_ is
    // null and the row added to the member base is enough.
    if (standin_) {
        standin::StandinUsers(standin_->folder.path()).Add("administrateur", "secret");
    }
    ardela::testing::AddUser(*seed_, "Administrateur", "2C0FFEE0000000AD");
    // Has to be set before Ouvre, which hands the session to the new base.
    session_.User = "Administrateur";
    TBase& base = Ouvre();
    base.Connection().FileProvider().FileFromString("/Grille.txt", "[Base]\rcolonnes=3\r[END]\r[ENDFILE]\r");
    base.UserFile().FileFromString("Grille.txt", "[Perso]\rlargeur=5\r[END]\r[ENDFILE]\r");
    EXPECT_TRUE(base.UserBloqueFile("Grille.txt").SectionExists("Base"));
    EXPECT_FALSE(base.UserBloqueFile("Grille.txt").SectionExists("Perso"));
}

TEST_P(BaseConfig, DefaultFoldersAreKeptPerUserAndComputer)
{
    // Gives the default folder a known value whatever desktop the machine running the test has.
    const ardela::testing::ScopedEnv bureau("XDG_DESKTOP_DIR", "/home/rose/Bureau");
    // Writes a small file holding a machine identity; pointing the base at another such file plays
    // the part of moving to another computer.
    const auto machine = [&](const std::string& nom, const std::string& id) {
        const auto chemin = folder_.path() / nom;
        std::ofstream(chemin) << id << "\n";
        return chemin.string();
    };
    const std::string premier = machine("premier", "0123456789abcdef0123456789abcdef");
    const std::string second = machine("second", "fedcba9876543210fedcba9876543210");
    TBase& base = Ouvre();
    base.SetFichierIdentifiantMachine(premier);
    EXPECT_EQ(base.CheminExportDefault(), "/home/rose/Bureau/");
    base.SetCheminExportDefault("/home/rose/Exports");
    base.SetCheminImportDefault("/home/rose/Imports");
    // A chosen folder comes back exactly as it was set, without the trailing slash that the
    // default carries.
    EXPECT_EQ(base.CheminExportDefault(), "/home/rose/Exports");
    EXPECT_EQ(base.CheminImportDefault(), "/home/rose/Imports");
    // Each kind of folder is stored apart: setting export and import leaves the one for queries at
    // its default.
    EXPECT_EQ(base.CheminRequeteSQLDefault(), "/home/rose/Bureau/");
    base.SetFichierIdentifiantMachine(second);
    EXPECT_EQ(base.CheminExportDefault(), "/home/rose/Bureau/") << "another computer keeps its own folders";
    base.SetFichierIdentifiantMachine(machine("abime", "../../autre"));
    EXPECT_ANY_THROW(base.CheminExportDefault()) << "an identity that is not one never becomes a path";
}

TEST(BaseFichiers, AServerGivenBaseNameNeverLeavesTheUserDataFolder)
{
    // An empty name or "." would give the "Etats" folder itself and ".." its parent; the others
    // hold a separator of either style or are absolute.
    for (const char* refuse : {"../evil", "..", ".", "", "a/b", "a\\b", "/etc"}) {
        EXPECT_THROW(TBase::DossierEtatsUtilisateur(refuse), EBase) << refuse;
    }
    const std::string dossier = TBase::DossierEtatsUtilisateur("membres");
    EXPECT_EQ(dossier,
              (std::filesystem::path(foundation::DossierUserData()) / "Etats" / "membres").string() + "/");
}

// The reference base of the local server is a base of the session's folder.
class BaseRequetesBP : public BaseConfig {
protected:
    // The store is local to this function, so the reference base is closed again before the base
    // under test opens it.
    void Requette(const std::string& nom, const std::string& texte)
    {
        data::TSQLRestLocal bp(session_.RealBaseName("BP"), CreateModelBaseParametrage("BP"));
        bp.CreateMissingTables();
        TSQLRequetteSQL requette;
        requette.Nom = nom;
        requette.Requette = texte;
        bp.Add(requette);
    }
};

// A suite of its own: the tests of BaseConfig are not run again for this class. It is Local only
// because the queries are written to a file that the session's local server reads.
INSTANTIATE_TEST_SUITE_P(Kinds, BaseRequetesBP, ::testing::Values(Kind::Local),
                         [](const auto&) { return "Local"; });

TEST_P(BaseRequetesBP, NamedQueriesOfTheReferenceBaseRunOnTheBaseWithBoundValues)
{
    // The "%s" is filled with the table name and ":ID" is bound. The comment line matters: if the
    // lines were joined before it was removed, the WHERE clause would vanish into the comment and
    // the filter with it.
    Requette("NomSecteur", "SELECT Nom FROM %s\n-- the sector\nWHERE ID=:ID");
    TBase& base = Ouvre();
    const std::vector<TArgumentSQL> table{TArgumentSQL::Programme("Secteur")};
    EXPECT_EQ(base.ValueFromSQLBP("NomSecteur", table, {Value(1)}, Value("aucun")).ToText(), "Unique");
    EXPECT_EQ(base.ValueFromSQLBP("NomSecteur", table, {Value(9)}, Value("aucun")).ToText(), "aucun");
    // Pasted into the text this would read "WHERE ID=1 OR 1=1" and find "Unique". Bound, it is one
    // value equal to no ID, so the default comes back.
    const std::string piege = "1 OR 1=1";
    EXPECT_EQ(base.ValueFromSQLBP("NomSecteur", table, {Value(piege)}, Value("aucun")).ToText(), "aucun")
        << "a value is bound, never part of the text";
    const auto memoire = base.CreateMemoryBP("NomSecteur", table, {Value(1)});
    EXPECT_EQ(memoire->RecordCount(), 1);
    const auto vue = base.CreateViewBP("NomSecteur", table, {Value(piege)});
    EXPECT_EQ(vue->RecordCount(), 0) << "a value is bound in a view too";
    EXPECT_THROW(base.ValueFromSQLBP("Absente", {}, {}, Value()), data::EQDConnection);
    base.FermeBase();
    EXPECT_THROW(base.ValueFromSQLBP("NomSecteur", table, {Value(1)}, Value()), EBase)
        << "a closed base reaches no reference base";
}

TEST_P(BaseRequetesBP, TextsOfTheReferenceBaseFollowTheBaseType)
{
    Config("Base.TypeBase", Value(13));
    {
        data::TSQLRestLocal bp(session_.RealBaseName("BP"), CreateModelBaseParametrage("BP"));
        bp.CreateMissingTables();
        // Two texts share the name "Accueil", one for type 0 and one for type 13. On a base of
        // type 13 the text of its own type wins over that of type 0.
        for (const auto& [type, texte] :
             {std::pair{0, "Bienvenue"}, std::pair{13, "Bienvenue à la paroisse"}}) {
            TSQLFichierTexteBP::LoadFromString(bp, texte, data::TVFormat::tvInconnu0, "Accueil", type);
        }
    }
    TBase& base = Ouvre();
    EXPECT_EQ(base.GetTextBP("Accueil"), "Bienvenue à la paroisse");
    // Must exist before the failing call, because it receives the error that would otherwise be
    // shown to a user; asked() then proves it was shown once.
    ardela::testing::ScriptedInteraction interaction;
    base.FermeBase();
    EXPECT_EQ(base.GetTextBP("Accueil"), "") << "an error is shown, never raised";
    ASSERT_EQ(interaction.asked().size(), 1u);
}

} // namespace
} // namespace ardela::session
