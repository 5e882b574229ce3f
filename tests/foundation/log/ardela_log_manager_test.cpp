#include "foundation/log/ardela_log_manager.h"

#include "foundation/platform/program_folders.h"
#include "foundation/text/regex.h"
#include "testing/foundation/process_state.h"
#include "testing/foundation/scoped_env.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace ardela::foundation {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class LogManager : public ::testing::Test {
protected:
    LogManager() { InitialiseDossiersProgramme(); }
    ~LogManager() override { testing::ResetProcessState(); }

    TLogOptions Options() const
    {
        TLogOptions options;
        options.clock = [this] { return now_; };
        options.computerName = "POSTE-7";
        options.autoFlush = false;
        return options;
    }

    TLogConfig Config(TSynLogInfos levels = kServerDefaultLevels) const
    {
        TLogConfig config;
        config.LogPath = UserData("Log/");
        config.LogArchivePath = UserData("Log/archive/");
        config.LogLevel = levels;
        return config;
    }

    std::string UserData(const std::string& relative) const
    {
        return temp_.str() + "/ArDeLaUserData/" + relative;
    }

    static TArdelaLogManager& Log() { return *TArdelaLogManager::Instance(); }

    static std::string Content()
    {
        Log().Flush();
        return testing::TempFolder::Read(Log().CheminFichierLog());
    }

    testing::TempFolder temp_;
    testing::ScopedEnv home_{"ARDELA_HOME", temp_.str()};
    std::chrono::system_clock::time_point now_ = std::chrono::system_clock::now();
};

TEST_F(LogManager, FirstStartWritesTheClientConfiguration)
{
    TArdelaLogManager::CreateAuto(true, DossierUserData(), Options());
    ASSERT_NE(TArdelaLogManager::Instance(), nullptr);
    const nlohmann::json config = nlohmann::json::parse(testing::TempFolder::Read(UserData("config.json")));
    EXPECT_EQ(config["LogPath"], UserData("Log/"));
    EXPECT_EQ(config["LogArchivePath"], UserData("Log/archive/"));
    EXPECT_EQ(config["LogLevel"], 1984);
    EXPECT_EQ(config["EchoToConsole"], 0);
    EXPECT_TRUE(fs::is_directory(UserData("Log/archive/")));
    EXPECT_EQ(DossierLog(), UserData("Log/"));
    EXPECT_EQ(fs::path(Log().CheminFichierLog()).parent_path().string() + "/", UserData("Log/"));
    EXPECT_NE(Log().CheminFichierLog().find("POSTE-7"), std::string::npos)
        << "the computer name is in the file name";

    Log().Log(TSynLogInfo::sllInfo, "information");
    Log().Log(TSynLogInfo::sllException, "exception");
    const std::string content = Content();
    EXPECT_EQ(content.find("information"), std::string::npos) << "the client does not log at info level";
    EXPECT_NE(content.find("exception\r\n"), std::string::npos) << "lines end with CR LF";
    EXPECT_TRUE(Regex(R"(\d{8} \d{9} T\d\d   EXC exception\r\n)").Search(content)) << content;
}

TEST_F(LogManager, AConfigurationWithoutLogPathUsesTheUserDataLogFolder)
{
    temp_.Write(
        "ArDeLaUserData/config.json",
        "// written by hand\n{ \"LogPath\": \"\", \"LogLevel\": -1, \"Inconnu\": [1, 2] /* ignored */ }");
    TArdelaLogManager::CreateAuto(true, DossierUserData(), Options());
    ASSERT_NE(TArdelaLogManager::Instance(), nullptr);
    EXPECT_EQ(Log().DestinationPath(), temp_.str() + "/ArDeLaUserData/Log/");
    EXPECT_EQ(Log().Level(), kServerDefaultLevels);
}

TEST_F(LogManager, AnUnreadableConfigurationDoesNotStopTheProgram)
{
    temp_.Write("ArDeLaUserData/config.json", "{ \"LogPath\": 12 }");
    TArdelaLogManager::CreateAuto(true, DossierUserData(), Options());
    EXPECT_EQ(TArdelaLogManager::Instance(), nullptr);
}

TEST_F(LogManager, ASecondCreationIsLoggedAndIgnored)
{
    TArdelaLogManager::CreateAvecConfig(Config(), Options());
    TArdelaLogManager* first = TArdelaLogManager::Instance();
    TLogConfig other = Config();
    other.LogPath = UserData("Autre/");
    TArdelaLogManager::CreateAvecConfig(other, Options());
    EXPECT_EQ(TArdelaLogManager::Instance(), first);
    EXPECT_NE(Content().find("TArdelaLogManager.CreateAvecConfig : Appelé plusieurs fois"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(UserData("Autre/")));
}

TEST_F(LogManager, LinesCarryTheirThreadAndNeverASecret)
{
    TArdelaLogManager::CreateAvecConfig(Config(), Options());
    Log().Log(TSynLogInfo::sllInfo, "principal");
    std::thread([] { Log().Log(TSynLogInfo::sllInfo, "secondaire"); }).join();
    Log().Log(TSynLogInfo::sllDebug, "Connexion de % avec Password=%", {"jean", "s3cret"});
    Log().Log(TSynLogInfo::sllInfo, R"({"login":"jean","hash":"abcdef"} cle: XYZ token=t0k)");
    const std::string content = Content();
    const auto tagOf = [&content](const std::string& text) {
        const std::size_t at = content.find(text);
        const std::size_t lineStart = content.rfind('\n', at) + 1;
        return content.substr(content.find(" T", lineStart), 4);
    };
    EXPECT_NE(tagOf("principal"), tagOf("secondaire"));
    EXPECT_NE(content.find("Connexion de jean avec Password=***"), std::string::npos);
    for (const char* secret : {"s3cret", "abcdef", "XYZ", "t0k"}) {
        EXPECT_EQ(content.find(secret), std::string::npos) << secret;
    }
}

TEST_F(LogManager, TracesEnterLeaveAndUnitLines)
{
    TArdelaLogManager::CreateAvecConfig(Config(kClientDefaultLevels), Options());
    {
        const TLogScope scope = Log().Enter("TBase.OuvreBase");
    }
    LogInitialisationUnite("GestionErreur");
    LogDebug("non écrit % fois", {std::int64_t{2}});
    const std::string content = Content();
    EXPECT_NE(content.find("  + TBase.OuvreBase\r\n"), std::string::npos);
    EXPECT_NE(content.find("  - TBase.OuvreBase ("), std::string::npos);
    EXPECT_NE(content.find("  + Initialisation de l'unité \"GestionErreur\"\r\n"), std::string::npos);
    EXPECT_NE(content.find("  - Initialisation de l'unité \"GestionErreur\""), std::string::npos);
    EXPECT_EQ(content.find("non écrit"), std::string::npos);
}

TEST_F(LogManager, FixedLines)
{
    TArdelaLogManager::CreateAvecConfig(Config(), Options());
    testing::ScriptedInteraction scripted;
    Log().LogActionErreur("TCadre.Valider", "disque plein");
    LogDeconnexionServeur("SynopseHTTP", "srv.example", "jean", 443);
    const auto start = now_;
    now_ += 1500ms;
    Log().LogDuree(start, "Chargement en %ms");
    const std::string content = Content();
    ASSERT_EQ(scripted.asked().size(), 1u);
    EXPECT_EQ(scripted.asked()[0].text,
              "Erreur :\"disque plein\" (TCadre.Valider)\rSi besoin contactez l'assistance "
              "en indiquant ce message\rMerci");
    EXPECT_NE(content.find("Erreur :\"disque plein\" (TCadre.Valider)\r\n"), std::string::npos);
    EXPECT_NE(content.find("DEConnexion au serveur : srv.example (SynopseHTTP,443) par jean"),
              std::string::npos);
    EXPECT_NE(content.find("Chargement en 1500ms"), std::string::npos);
}

TEST_F(LogManager, InfoDebugListsTheLevelsTenALine)
{
    TArdelaLogManager::CreateAvecConfig(Config(kClientDefaultLevels), Options());
    const std::string info = Log().InfoDebug();
    EXPECT_EQ(info.rfind("**** INFO LOG *****\r  Chemin du fichier log : " + UserData("Log/") + "\r", 0), 0u);
    EXPECT_NE(
        info.find("  Level : \r          sllEnter, sllLeave, sllLastError, sllException, sllExceptionOS\r\r"),
        std::string::npos);
}

TEST_F(LogManager, AdvancedDebugModeAlsoSendsTheLog)
{
    TArdelaLogManager::CreateAvecConfig(Config(kClientDefaultLevels), Options());
    EXPECT_FALSE(Log().EnvoiLog()) << "nothing asked, nothing sent";
    Log().SetModeDebugAvance(true);
    EXPECT_TRUE(Log().EnvoiLogByEmail());
    Log().SetModeDebugAvance(false);
    EXPECT_TRUE(Log().EnvoiLogByEmail()) << "switching the mode off leaves the sending on";
}

TEST_F(LogManager, TheSenderIsRefusedWithItsReasonWithoutASignatureCheck)
{
    TArdelaLogManager::CreateAvecConfig(Config(kClientDefaultLevels), Options());
    Log().SetEnvoiLogByEmail(true);
    EXPECT_FALSE(Log().EnvoiLog());
    EXPECT_NE(Content().find(
                  "Envoi du journal refusé : la signature du programme d'envoi ne peut pas être vérifiée"),
              std::string::npos);

    bool checked = false;
    TArdelaLogManager::SetVerificationSignature([&checked](const std::string&) { return checked = true; });
    EXPECT_FALSE(Log().EnvoiLog());
    TArdelaLogManager::SetVerificationSignature({});
    EXPECT_FALSE(checked) << "a missing program is never checked nor started";
    EXPECT_NE(Content().find("Envoi du journal refusé : programme d'envoi absent"), std::string::npos);
}

TEST_F(LogManager, TheUnitEndPairStandsOnBothSidesOfTheSending)
{
    TArdelaLogManager::CreateAvecConfig(Config(kClientDefaultLevels), Options());
    Log().SetEnvoiLogByEmail(true); // refused without a signature check: its line marks the sending
    const std::string fileName = Log().CheminFichierLog();
    TArdelaLogManager::Libere();
    const std::string content = testing::TempFolder::Read(fileName);
    std::size_t from = 0;
    for (const char* line : {"+ Finalisation de l'unité \"Debug\"", "- Finalisation de l'unité \"Debug\"",
                             "Envoi du journal refusé", "+ Finalisation de l'unité \"Debug\"",
                             "- Finalisation de l'unité \"Debug\""}) {
        from = content.find(line, from);
        ASSERT_NE(from, std::string::npos) << line << " after the line before it";
        from += std::string_view(line).size();
    }
    EXPECT_EQ(content.find("Finalisation", from), std::string::npos) << "one pair on each side";
}

TEST_F(LogManager, RotatesIntoFiveFiles)
{
    TLogOptions options = Options();
    options.rotateFileSize = 400;
    TArdelaLogManager::CreateAvecConfig(Config(), options);
    for (int i = 0; i < 100; ++i) {
        Log().Log(TSynLogInfo::sllInfo, "ligne numéro " + std::to_string(i));
    }
    Log().Flush();
    const std::string current = Log().CheminFichierLog();
    const std::string stem = current.substr(0, current.size() - 4);
    for (int index = 1; index <= 5; ++index) {
        EXPECT_TRUE(fs::exists(stem + "." + std::to_string(index) + ".log")) << index;
    }
    EXPECT_FALSE(fs::exists(stem + ".6.log"));
    EXPECT_LE(fs::file_size(stem + ".1.log"), 400u + 80u);
    const std::string newest =
        testing::TempFolder::Read(current) + testing::TempFolder::Read(stem + ".1.log");
    EXPECT_NE(newest.find("ligne numéro 99"), std::string::npos);
}

std::string Gunzip(const std::string& file)
{
    gzFile in = ::gzopen(file.c_str(), "rb");
    std::string content;
    char buffer[4096];
    for (int got; (got = ::gzread(in, buffer, sizeof buffer)) > 0;) {
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::gzclose(in);
    return content;
}

TEST_F(LogManager, ArchivesFilesOlderThanFourDaysThatNobodyHolds)
{
    temp_.Write("ArDeLaUserData/Log/old.log", "ancien\r\n");
    temp_.Write("ArDeLaUserData/Log/recent.log", "récent\r\n");
    temp_.Write("ArDeLaUserData/Log/held.log", "tenu\r\n");
    temp_.Write("ArDeLaUserData/Log/notes.txt", "autre\r\n");
    const auto fileTime = fs::last_write_time(UserData("Log/old.log"));
    fs::last_write_time(UserData("Log/recent.log"), fileTime + 48h);
    const int held = ::open(UserData("Log/held.log").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    now_ += 5 * 24h; // old and held are 5 days old, recent 3 days

    TArdelaLogManager::CreateAvecConfig(Config(), Options());

    EXPECT_FALSE(fs::exists(UserData("Log/old.log")));
    EXPECT_EQ(Gunzip(UserData("Log/archive/old.log.gz")), "ancien\r\n");
    EXPECT_TRUE(fs::exists(UserData("Log/recent.log")));
    EXPECT_TRUE(fs::exists(UserData("Log/held.log"))) << "the log of a running process is never archived";
    EXPECT_TRUE(fs::exists(UserData("Log/notes.txt")));
    EXPECT_FALSE(fs::exists(UserData("Log/archive/recent.log.gz")));
    ::close(held);
}

TEST(MasqueSecrets, MasksTheValuesOfSecretsOnly)
{
    struct Case {
        const char* text;
        const char* masked;
    } cases[] = {
        {"user=jean password=abc", "user=jean password=***"},
        {"\"Password\":\"a b\",\"x\":1", "\"Password\":\"***\",\"x\":1"},
        {"Mot de passe : 1234", "Mot de passe : ***"},
        {"ConnectionKey=K&user=u", "ConnectionKey=***&user=u"},
        {"HashPassword: 9f86d0", "HashPassword: ***"},
        {"Ouverture de la base Compta", "Ouverture de la base Compta"},
        {"password\" : \"a b\"", "password\" : \"***\""},
        {"motdepasse=a;secret:b&c", "motdepasse=***;secret:***&c"},
        {"mot depasse=1 bypass = x y", "mot depasse=*** bypass = *** y"},
        {"hash2x:1,a", "hash2x:***,a"},
        {"key=pass=\"x\"", "key=***\"***\""},          // quoted values are masked first, then bare ones
        {"pass=\"akey\"=\"z\"", "pass=\"***\"=\"z\""}, // a masked value names nothing
        {"Authorization: Bearer eyJhbGci.abc", "Authorization: Bearer ***"},
        {"Authorization: Bearer a b\r\nHost: h", "Authorization: Bearer ***\r\nHost: h"},
        {"{\"result\":{\"Session\":\"41+a1b2\",\"Timeout\":600}}",
         "{\"result\":{\"Session\":\"***\",\"Timeout\":600}}"},
        {"Ouverture de session: Compta", "Ouverture de session: Compta"}, // a session only as a member
        {"SynopseHTTP://jean:s3cret@serveur:8080/", "SynopseHTTP://jean:***@serveur:8080/"},
        {"connexion jean:p@ss@serveur", "connexion jean:***@serveur"},
        {"SynopseHTTP://jean:@serveur:8080/", "SynopseHTTP://jean:@serveur:8080/"},
        {"envoi à jean@exemple.fr à 12:30", "envoi à jean@exemple.fr à 12:30"},
        {"PasswordHashed = 'abc def'", "PasswordHashed = '***'"},
        {"pwd='l''été x' ok", "pwd='***' ok"},
        {"\"Password\":\"a\\\"b c\",\"x\":1", "\"Password\":\"***\",\"x\":1"},
        {"password=\"abc def", "password=\"***"}, // never closed: masked to the end
    };
    for (const Case& one : cases) {
        EXPECT_EQ(MasqueSecrets(one.text), one.masked) << one.text;
    }
}

} // namespace
} // namespace ardela::foundation
