/*
 * Checks the nested timing log kept by TArdelaAnalyse, and its ping reports, by reading back the
 * lines written to a real log file. Debut or Init opens a procedure, AddEtape marks a step and Fin
 * closes, with durations taken from the log manager's clock. The fixture replaces that clock with
 * now_, so time moves only when a test adds to it, and a fake probe answers instead of the
 * network.
 */
#include "foundation/log/ardela_analyse.h"

#include "foundation/log/ardela_log_manager.h"
#include "foundation/platform/program_folders.h"
#include "testing/foundation/process_state.h"
#include "testing/foundation/scoped_env.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

namespace ardela::foundation {
namespace {

using namespace std::chrono_literals;

// Answers pings from a fixed list, starting again at its end. The list must not be empty, because
// its size is the divisor of the modulo. Each host pinged is recorded.
class FakeProbe : public INetworkProbe {
public:
    explicit FakeProbe(std::vector<int> times) : times_(std::move(times)) {}
    int Ping(const std::string& host) override
    {
        hosts.push_back(host);
        const int time = times_[next_ % times_.size()];
        ++next_;
        return time;
    }
    std::string TraceRoute(const std::string&) override { return "1 10.0.0.1"; }
    std::vector<std::string> hosts;

private:
    std::vector<int> times_;
    std::size_t next_ = 0;
};

class Analyse : public ::testing::Test {
protected:
    Analyse()
    {
        // The members are built before this body runs, so ARDELA_HOME already points to the
        // temporary folder here.
        InitialiseDossiersProgramme();
        TLogConfig config;
        config.LogPath = temp_.str() + "/Log/";
        config.LogArchivePath = temp_.str() + "/Log/archive/";
        config.LogLevel = kClientDefaultLevels;
        TLogOptions options;
        options.clock = [this] { return now_; };
        options.autoFlush = false;
        TArdelaLogManager::CreateAvecConfig(config, options);
        // Empty host names keep Init from pinging in the tests that do not set their own.
        analyse().SetHotesPing("", "");
    }
    ~Analyse() override { testing::ResetProcessState(); }

    static TArdelaAnalyse& analyse() { return TArdelaAnalyse::Instance(); }
    static TArdelaLogManager& log() { return *TArdelaLogManager::Instance(); }

    // The analysis lines written so far, without their time stamp and thread tag.
    static std::vector<std::string> Lines()
    {
        // autoFlush is off, so pending lines must be written out before the file is read.
        log().Flush();
        const std::string content = testing::TempFolder::Read(log().CheminFichierLog());
        std::vector<std::string> lines;
        for (std::size_t start = 0, end; (end = content.find("\r\n", start)) != std::string::npos;
             start = end + 2) {
            const std::string line = content.substr(start, end - start);
            const std::size_t tag = line.find(" cust1 ");
            if (tag != std::string::npos) {
                // The tag and its two blanks are 7 characters; the indentation after them is kept
                // because it shows the nesting.
                lines.push_back(line.substr(tag + 7));
            }
        }
        return lines;
    }

    testing::TempFolder temp_;
    testing::ScopedEnv home_{"ARDELA_HOME", temp_.str()};
    std::chrono::system_clock::time_point now_ = std::chrono::system_clock::now();
};

TEST_F(Analyse, WritesNothingOutsideAdvancedDebugMode)
{
    analyse().Debut("TBase.Ouvre");
    analyse().AddEtape("lecture");
    analyse().Fin("TBase.Ouvre");
    EXPECT_FALSE(analyse().EnCours());
    EXPECT_TRUE(Lines().empty());
}

TEST_F(Analyse, NestsItsProceduresWithTheirDurations)
{
    log().SetModeDebugAvance(true);
    analyse().Init("Ouverture");
    now_ += 5ms;
    analyse().Debut("Lecture");
    now_ += 20ms;
    analyse().AddEtape("tables");
    now_ += 7ms;
    analyse().Fin("lecture");
    analyse().Fin("Ouverture");
    EXPECT_FALSE(analyse().EnCours());
    // The step lasts 20 ms, Lecture 20+7=27 and Ouverture 5+27=32. The name passed to Fin is
    // matched without regard to case and is the one written, hence the lower-case lecture.
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "Debut de la procédure Ouverture",
                           "   Debut de la procédure Lecture",
                           "      Lecture - Fin de l'étape 0  \"tables\"  Durée=20ms",
                           "   Fin de la procédure lecture  \"  Durée=27ms",
                           "Fin de la procédure Ouverture  \"  Durée=32ms",
                       }));
}

TEST_F(Analyse, ReportsMisuseWithoutRaising)
{
    log().SetModeDebugAvance(true);
    analyse().AddEtape("seule");
    analyse().Init("A");
    analyse().Debut("B");
    analyse().Fin("C");
    analyse().Debut("B2");
    analyse().Init("D"); // two procedures still open
    const std::vector<std::string> lines = Lines();
    // Entries 1, 2 and 5 are the openings of A, B and B2. Fin with the wrong name reports the
    // mismatch, then still closes B, the innermost procedure.
    EXPECT_EQ(lines[0], "Erreur de logique : appel de \"AddEtape sur bloc non initialisé seule");
    EXPECT_EQ(lines[3], "ERREUR dans la gestion TArdelaAnalyse.Exit procedure courante B appel avec C");
    EXPECT_EQ(lines[4], "   Fin de la procédure C  \"  Durée=0ms");
    EXPECT_EQ(
        lines[6],
        "ERREUR : Appel de TArdelaAnalyse.Init alors qu'une analyse est dejà en cours (ancienne analyse "
        "interrompue)");
    // Init abandoned A and B2, and only D is open.
    EXPECT_EQ(analyse().Profondeur(), 1);
}

TEST_F(Analyse, StopsNestingAt101Procedures)
{
    for (int i = 0; i < 102; ++i) {
        // The second argument opens a procedure even though advanced debug mode is still off; the
        // 102nd call is refused.
        analyse().Debut("P" + std::to_string(i), true);
    }
    EXPECT_EQ(analyse().Profondeur(), 101);
    log().SetModeDebugAvance(true);
    analyse().Debut("P102");
    EXPECT_EQ(Lines().back(), "ERREUR dans la gestion TArdelaAnalyse.Enter : Trop appels imbriqués");
}

TEST_F(Analyse, TestPingSumsUpTheTries)
{
    log().SetModeDebugAvance(true);
    // -1 is a failed ping: it counts as an error and stays out of the other figures, so the mean
    // is (10+30+20)/3=20.
    auto probe = std::make_shared<FakeProbe>(std::vector<int>{10, -1, 30, 20});
    analyse().SetSonde(probe);
    analyse().TestPing("srv.example.org", 4);
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "TRACEROUTE : vers le serveur \"srv.example.org\" : 1 10.0.0.1",
                           "PING : vers le serveur \"srv.example.org\"",
                           "   Min : 10ms",
                           "   Max : 30ms",
                           "   Moy : 20ms",
                           "   Nombre erreurs : 1",
                       }));
    EXPECT_EQ(probe->hosts.size(), 4u);
}

TEST_F(Analyse, InitPingsTheConfiguredHostsButNeverAnOption)
{
    log().SetModeDebugAvance(true);
    auto probe = std::make_shared<FakeProbe>(std::vector<int>{-1});
    analyse().SetSonde(probe);
    analyse().SetHotesPing("-f", "ref.example.org");
    analyse().Init("Analyse");
    // The name starting with a dash never reaches the probe; the valid host is pinged 100 times.
    EXPECT_EQ(probe->hosts, std::vector<std::string>(100, "ref.example.org"));
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ(lines[0], "PING : nom de serveur refusé \"-f\"");
    // With no successful try there is no count to divide by, and the mean is shown as -1.
    EXPECT_EQ(lines[5], "   Moy : -1ms");
}

TEST(EstNomHoteValide, AcceptsNamesAndAddressesOnly)
{
    for (const char* good : {"localhost", "srv-1.example.org", "192.0.2.1", "::1"}) {
        EXPECT_TRUE(EstNomHoteValide(good)) << good;
    }
    // An empty name, a leading dash, blanks and shell characters are refused.
    for (const char* bad : {"", "-c", "a b", "a;reboot", "$(id)"}) {
        EXPECT_FALSE(EstNomHoteValide(bad)) << bad;
    }
}

} // namespace
} // namespace ardela::foundation
