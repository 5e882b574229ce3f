// The login road against the stand-in, whose directory services are scripted by each test: the
// attempt count, the account checks and their exact texts, the user's bases, the mount.
#include "session/login/base_manager.h"

#include "data/connection/qd_session.h"
#include "data/model/model_ardela.h"
#include "data/model/records_member_base.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "server/dispatch/service_registry.h"
#include "server/registration.h"
#include "session/base/base.h"
#include "session/login/reglages_connexion.h"
#include "testing/data/directory_standin.h"
#include "testing/data/process_state.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/session_builders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>

namespace ardela::session {
namespace {

using foundation::EncodeDate;
using foundation::EncodeDateTime;
using foundation::TDateTime;
using ::testing::ElementsAre;
using testing::ScriptedInteraction;

// What the end of the program does in a test: it unwinds instead.
struct FinProgramme {
    int code;
};

// The name "Interface Web" inside the text is the NomInterfaceWeb the fixture sets, so the two
// must change together. The four account refusals below end with this text.
const std::string kReinitialisation =
    "Vous allez être redirigé sur l'interface Interface Web,\r sur l'écran de connection cliquez sur le lien "
    "en "
    "rouge \"Cliquez ici pour créer, modifier ou réinitialiser votre mot de passe\"\ret suivez les étapes de "
    "réinitialisation.";

class BaseManagerTest : public ::testing::Test {
protected:
    BaseManagerTest()
    {
        TReglagesConnexion reglages;
        reglages.NomSiteWeb = "Site Web";
        reglages.NomInterfaceWeb = "Interface Web";
        reglages.AdresseInterfaceWeb = "https://web.test";
        SetReglagesConnexion(reglages);
        // Throwing lets a test observe the exit code: the exception crosses the manager's code and
        // is caught in Teste.
        SetFinDuProgramme([](int code) { throw FinProgramme{code}; });
        // Opening a base only leaves a trace such as "abbaye|Abbaye|serveur" and yields a null
        // pointer, so the mount tests need no real member base.
        SetCreeBase([this](const std::string& DBName, data::TQDSession& session, const std::string& Titre) {
            opened_.push_back(DBName + "|" + Titre + "|" + session.Nom);
            return std::shared_ptr<TBase>();
        });
        session_.Nom = "serveur";
        session_.Protocol = data::TProtocol::SynopseHTTP;
        session_.HostName = "127.0.0.1";
        session_.Port = directory_.standin.port;
        session_.User = "alice";
        session_.Password = "secret";
    }

    // The creation hook captures this, so it must be gone before the fixture is; the empty values
    // also keep one test's settings from reaching the next.
    ~BaseManagerTest() override
    {
        SetReglagesConnexion({});
        SetFinDuProgramme({});
        SetCreeBase({});
    }

    // The messages and the addresses the road showed and opened, then how it ended.
    struct Resultat {
        std::vector<std::string> shown;
        // Stays empty when the check returned normally, which is how an accepted logon is told
        // from a refused one.
        std::optional<int> exitCode;
    };
    // Runs one complete check with a new interaction and a new manager, so a loop over cases never
    // sees the texts of an earlier case.
    Resultat Teste(const std::string& logon = "alice")
    {
        ScriptedInteraction interaction;
        Resultat resultat;
        TBaseManager manager(session_, "ardela");
        try {
            // A refusal leaves through FinProgramme before the expectation is evaluated; a call
            // that does return must return true.
            EXPECT_TRUE(manager.TestValiditeConnexion(directory_.Uri(), logon));
        } catch (const FinProgramme& fin) {
            resultat.exitCode = fin.code;
        }
        // Opened addresses are recorded in the same sequence as the messages, so a refusal's list
        // ends with the login page.
        for (const auto& asked : interaction.asked()) {
            resultat.shown.push_back(asked.text);
        }
        return resultat;
    }

    // Gives a date the wanted number of whole days back: Ancien(730) lies 730 days and one hour
    // ago and still counts as 730, the last accepted age, while Ancien(731) is refused.
    static std::string Ancien(int jours)
    {
        // an hour inside the day, so that the whole days do not depend on the minute of the run
        return foundation::DateTimeToISO8601(foundation::Now() - jours - 1.0 / 24);
    }

    data::testing::DirectoryStandin directory_;
    data::TQDSession session_;
    std::vector<std::string> opened_;
};

TEST_F(BaseManagerTest, TheAttemptIsCountedWithTheLogonTheClientAndItsVersion)
{
    // No Utilisateur row exists for this logon, so it is accepted without account checks and only
    // the counting call matters here.
    Teste("bob@asso.fr");
    const auto tentatives_ = directory_.Tentatives();
    ASSERT_EQ(tentatives_.size(), 1U);
    ASSERT_EQ(tentatives_[0].size(), 3U);
    EXPECT_EQ(tentatives_[0][0], (std::pair<std::string, std::string>("LogonName", "bob@asso.fr")));
    EXPECT_EQ(tentatives_[0][1], (std::pair<std::string, std::string>("Client", "ArDeLa WEB")));
    // Only the name of the third parameter is fixed; its value is left free so that a new client
    // version does not break the test.
    EXPECT_EQ(tentatives_[0][2].first, "VersionClient");
}

TEST_F(BaseManagerTest, EachRefusalShowsItsTextOpensTheLoginPageAndEndsTheProgram)
{
    // Expected from a count of 6. A count of 5 passes this step, as the inactive account case
    // shows by getting its own text instead.
    const std::string plusDe5 =
        "Vous avez fait plus de 5 tentatives de connexion infructueuses.\r Pour des raisons "
        "de sécurité, vous devez réinitialiser votre mot de passe.\r" +
        kReinitialisation;
    const std::string injoignable =
        "Le logiciel n'a pas réussi à se connecter aux serveurs\r Vous allez être "
        "redirigé sur le site Site Web, réesayez un peu plus tard.";
    // Builds the message for an unusable count around the raw body; an empty body leaves just the
    // two quotes.
    const auto reponse = [](const std::string& body) {
        return "Impossible de contacter le serveur 127.0.0.1\r(Réponse obtenue \"" + body +
               "\")\rReessayez plus tard ou cantactez l'assistance";
    };
    struct Case {
        const char* what;
        standin::ServiceAnswer count;
        bool actif;
        bool archive;
        // Used for both the password change date and the modification date of the row, so the age
        // is the same whichever one is read.
        int jours;
        std::vector<std::string> shown;
    };
    // The account cases use counts of 5 or less so that they get past the attempt check. An
    // unusable count shows two messages before the page is opened: the answer received, then the
    // unreachable server text. The last case has a valid number as its body, but status 500 is
    // enough to refuse it.
    const std::vector<Case> cases = {
        {"6th attempt",
         standin::ServiceAnswer::Text("6"),
         true,
         false,
         10,
         {plusDe5, "https://web.test/login"}},
        {"inactive account",
         standin::ServiceAnswer::Text("5"),
         false,
         false,
         10,
         {"Votre compte n'est pas activé sur notre plateforme\r" + kReinitialisation,
          "https://web.test/login"}},
        {"archived account",
         standin::ServiceAnswer::Text("0"),
         true,
         true,
         10,
         {"Votre compte est archivé sur notre plateforme\r" + kReinitialisation, "https://web.test/login"}},
        {"password of 731 days",
         standin::ServiceAnswer::Text("2"),
         true,
         false,
         731,
         {"Votre mot de passe a plus de 2 ans.\r Pour des raisons de sécurité, vous devez réinitialiser "
          "votre mot "
          "de passe.\r" +
              kReinitialisation,
          "https://web.test/login"}},
        {"count that is no number",
         standin::ServiceAnswer::Text("OK"),
         true,
         false,
         10,
         {reponse("OK"), injoignable, "https://web.test/login"}},
        {"empty count",
         standin::ServiceAnswer::Text(""),
         true,
         false,
         10,
         {reponse(""), injoignable, "https://web.test/login"}},
        {"refused count",
         standin::ServiceAnswer::Text("3", 500),
         true,
         false,
         10,
         {reponse("3"), injoignable, "https://web.test/login"}},
    };
    for (const auto& c : cases) {
        // Only one row for alice may exist at a time, otherwise a former case's flags could decide
        // the result.
        directory_.Sql("DELETE FROM Utilisateur");
        directory_.Utilisateur("alice", c.actif, c.archive, Ancien(c.jours), Ancien(c.jours));
        directory_.SetTentative(c.count);
        const auto resultat = Teste();
        EXPECT_EQ(resultat.shown, c.shown) << c.what;
        // A refusal ends the program with code 0, not with an error code.
        EXPECT_EQ(resultat.exitCode, std::optional<int>(0)) << c.what;
    }
}

TEST_F(BaseManagerTest, AnAccountWithinTheLimitsIsAccepted)
{
    struct Case {
        const char* what;
        const char* count;
        std::string changement;
        std::string modif;
    };
    // Both limits are inclusive: 5 attempts and 730 days pass. In the other two cases the change
    // date is unusable, being before 2000 or absent, and the three day old row date is what keeps
    // the account within the limit.
    const std::vector<Case> cases = {
        {"5 attempts, password of 730 days", "5", Ancien(730), Ancien(730)},
        {"change before 2000, recent row", "1", "1999-12-31T12:00:00", Ancien(3)},
        {"no change date, recent row", "1", "", Ancien(3)},
    };
    for (const auto& c : cases) {
        directory_.Sql("DELETE FROM Utilisateur");
        directory_.Utilisateur("alice", true, false, c.changement, c.modif);
        directory_.SetTentative(standin::ServiceAnswer::Text(c.count));
        const auto resultat = Teste();
        // An accepted logon shows no message, opens no page and never calls the end of program
        // hook.
        EXPECT_TRUE(resultat.shown.empty()) << c.what;
        EXPECT_FALSE(resultat.exitCode) << c.what;
    }
}

TEST_F(BaseManagerTest, TheChecksAreMadeOnlyOnTheRowOfThatLogonTakenLiterally)
{
    // "a_ice" as a pattern would match "alice", whose row is archived
    directory_.Utilisateur("alice", true, true, Ancien(1), Ancien(1));
    // No text shown means that the archived row was not matched: the underscore stands for itself
    // and not for any letter.
    EXPECT_TRUE(Teste("a_ice").shown.empty());
    // a logon without a row is accepted without the checks; the case of letters does not count
    directory_.Sql("DELETE FROM Utilisateur");
    directory_.Utilisateur("ALICE", false, false, Ancien(1), Ancien(1));
    // The stored row is inactive, so the exit code proves that "alice" found "ALICE"; without a
    // match the logon would have been accepted.
    EXPECT_EQ(Teste("alice").exitCode, std::optional<int>(0));
}

TEST_F(BaseManagerTest, ACountThatStartsWithADigitButIsNoNumberRaisesTheConversionError)
{
    // The leading digit is what separates this answer from "OK", which is reported in a message
    // and ends the program; here the conversion error reaches the caller.
    directory_.SetTentative(standin::ServiceAnswer::Text("4x"));
    ScriptedInteraction interaction;
    TBaseManager manager(session_, "ardela");
    EXPECT_THROW(manager.incNombreTentativeConnexion(directory_.Uri(), "alice"), foundation::EConvertError);
}

TEST_F(BaseManagerTest, AServerThatDoesNotAnswerEndsTheProgram)
{
    ScriptedInteraction interaction;
    TBaseManager manager(session_, "ardela");
    // Stopped after the manager is built, so the failure arises in the counting call itself.
    directory_.standin.server.Stop();
    // Both calls must return -1 normally: the end of program hook would throw here and fail the
    // test.
    EXPECT_EQ(manager.incNombreTentativeConnexion(directory_.Uri(), "alice"), -1);
    EXPECT_EQ(manager.incNombreTentativeConnexion("ftp://nowhere", "alice"), -1);
    // One message per call, for the stopped server and for the address with an unusable scheme
    // alike.
    ASSERT_EQ(interaction.asked().size(), 2U);
    EXPECT_EQ(interaction.asked()[0].text, "Impossible de communiquer avec le serveur");
}

TEST(MotDePasseRecent, CountsWholeDaysFromTheChangeOrBefore2000FromTheRow)
{
    // A fixed present keeps the day counts exact and independent of the clock.
    const TDateTime maintenant = EncodeDateTime(2024, 6, 1, 10, 0, 0, 0);
    const TDateTime jour730 = maintenant - 730;
    const TDateTime jour731 = maintenant - 731;
    // The two dates are set on opposite sides of the limit, so the result tells which one was
    // used: the change at 730 days passes although the row is 731 days old, and the next line
    // swaps them and fails.
    EXPECT_TRUE(TBaseManager::MotDePasseRecent(jour730, jour731, maintenant));
    EXPECT_FALSE(TBaseManager::MotDePasseRecent(jour731, jour730, maintenant));
    // A change date before 2000 gives way to the row's date, here 730 days old and accepted; an
    // empty date does the same below, with 731 days and a refusal.
    EXPECT_TRUE(TBaseManager::MotDePasseRecent(EncodeDate(1999, 12, 31), jour730, maintenant));
    EXPECT_FALSE(TBaseManager::MotDePasseRecent(TDateTime(), jour731, maintenant));
    // The first day of 2000 to the first day of 2001 is 366 days, well inside the limit.
    EXPECT_TRUE(
        TBaseManager::MotDePasseRecent(EncodeDate(2000, 1, 1) + 0, maintenant - 1, EncodeDate(2001, 1, 1)));
}

std::vector<std::string> Titres(const TListeBases& list)
{
    std::vector<std::string> titres;
    for (const auto& line : list) {
        titres.push_back(line.Texte);
    }
    return titres;
}

TEST_F(BaseManagerTest, TheBasesAreThoseOfTheServersClauseNarrowedByTheBoundFilter)
{
    directory_.Base("Abbaye", "abbaye", 7);
    directory_.Base("Club", "club", 7, true);
    directory_.Base("GRAB", "grab", 7);
    directory_.Base("Cabane", "cabane", 8);
    // The server's clause keeps structure 7 only, which leaves out Cabane in structure 8 whatever
    // the filter says.
    directory_.SetClause("IDStructure=:(7):");
    TBaseManager manager(session_, "ardela");
    TListeBases list;
    EXPECT_EQ(manager.ListeBase(list, true, ""), 3);
    EXPECT_THAT(Titres(list), ElementsAre("Abbaye", "Club", "GRAB"));
    const auto& club = *list[1].Base;
    EXPECT_EQ(club.DBName, "club");
    EXPECT_TRUE(club.Locked);
    EXPECT_EQ(club.MsgLocked, "fermée");
    EXPECT_EQ(club.DebutExercice, EncodeDate(2024, 1, 1));
    EXPECT_EQ(club.FinExercice, EncodeDate(2024, 12, 31));
    // An entry keeps a plain pointer to the manager that listed it, and opening the base through
    // the entry goes back to that manager; the manager must therefore outlive such use.
    EXPECT_EQ(club.FBaseManager, &manager);

    // The filter looks for the text anywhere in the title, without regard to case. Cabane contains
    // "ab" too, but the clause has already excluded it, so the two conditions are combined and not
    // alternatives.
    EXPECT_EQ(manager.ListeBase(list, true, "ab"), 2);
    EXPECT_THAT(Titres(list), ElementsAre("Abbaye", "GRAB"));
    // the filter is a value, never SQL
    EXPECT_EQ(manager.ListeBase(list, true, "x' OR '1'='1"), 0);
    // without AutoClear the lines add up
    EXPECT_EQ(manager.ListeBase(list, false, "Club"), 1);
    EXPECT_EQ(manager.ListeBase(list, false, "Club"), 2);
}

TEST_F(BaseManagerTest, AClauseThatIsNotOneConditionIsRefusedAndTheListKept)
{
    directory_.Base("Abbaye", "abbaye", 7);
    TBaseManager manager(session_, "ardela");
    TListeBases list;
    directory_.SetClause("1=1");
    // Loads one line with a valid clause, so that the loop can show it survives each refusal.
    ASSERT_EQ(manager.ListeBase(list, true, ""), 1);
    // The first clause has as many opening as closing parentheses, but closes one it did not open:
    // placed between parentheses it would read (1=0) OR (1=1) and cancel the filter. The others
    // cut off the rest of the statement or start a second one.
    for (const char* clause : {"1=0) OR (1=1", "1=0 --", "1=0; DELETE FROM Base"}) {
        directory_.SetClause(clause);
        EXPECT_THROW(manager.ListeBase(list, false, "b"), EBaseManager) << clause;
        EXPECT_THAT(Titres(list), ElementsAre("Abbaye")) << clause;
    }
}

TEST(VerifieClauseServeur, AcceptsOneConditionWithInlineValuesOnly)
{
    // Semicolons, question marks and parentheses inside quotes are data and do not count, and
    // :(7): is a complete inline value.
    for (const char* clause :
         {"ID>:(0):", "(IDStructure=:(7):) and (Titre='a;b?')", "Titre=\"x)\" OR ID in (1,2)"}) {
        EXPECT_NO_THROW(TBaseManager::VerifieClauseServeur(clause)) << clause;
    }
    // Refused are empty or blank clauses, second statements, SQL comments, unbalanced parentheses,
    // bound parameters, and quotes or inline values left open. In Titre='a'' the doubled quote is
    // an escaped one, so the string never ends.
    for (const char* clause : {"", "  ", "1=1; DROP TABLE Base", "1=1 -- x", "/* */1=1", "1=0) OR (1=1",
                               "(1=1", "ID=?", "ID=:id", "Titre='a", "Titre='a''", "ID=:(3"}) {
        EXPECT_THROW(TBaseManager::VerifieClauseServeur(clause), EBaseManager) << clause;
    }
}

// The lock and the title of an entry, on a manager whose directory holds "Abbaye" (abbaye, unlocked).
void VerifieVerrouEtRenommage(TBaseManager& manager)
{
    // Run against both the remote and the local directory, so the two must behave alike. It leaves
    // the entry unlocked but renamed, and callers can no longer find it under "Abbaye".
    const auto abbaye = manager.InfoBase("Abbaye");
    ASSERT_NE(abbaye, nullptr);
    EXPECT_EQ(abbaye->DBName, "abbaye");
    EXPECT_EQ(abbaye->FBaseManager, &manager);
    // A lookup answers an unknown name with null, whereas Lock below throws for it.
    EXPECT_EQ(manager.InfoBaseParDBName("inconnue"), nullptr);

    EXPECT_TRUE(manager.Lock("abbaye", "Travaux"));
    // A base already locked gives false and keeps its first message, as the entry read next
    // confirms with "Travaux".
    EXPECT_FALSE(manager.Lock("abbaye", "Autre message"));
    // The entry is fetched again after each change, because the assertions concern what the
    // directory holds and not an object obtained earlier.
    auto locked = manager.InfoBaseParDBName("abbaye");
    EXPECT_TRUE(locked->Locked);
    EXPECT_EQ(locked->MsgLocked, "Travaux");
    manager.UnLock("abbaye");
    locked = manager.InfoBaseParDBName("abbaye");
    EXPECT_FALSE(locked->Locked);
    EXPECT_EQ(locked->MsgLocked, "");
    EXPECT_THROW(manager.Lock("inconnue"), EBaseManager);

    manager.RenommerBase("Abbaye", "Abbaye de Cîteaux");
    // Renaming changes the title only: the old title finds nothing, while the DBName still leads
    // to the entry.
    EXPECT_EQ(manager.InfoBase("Abbaye"), nullptr);
    EXPECT_EQ(manager.InfoBaseParDBName("abbaye")->Titre, "Abbaye de Cîteaux");
}

TEST_F(BaseManagerTest, AnEntryIsFoundLockedAndRenamedInTheDirectory)
{
    directory_.Base("Abbaye", "abbaye", 7);
    directory_.Base("Club", "club", 7);
    TBaseManager manager(session_, "ardela");
    VerifieVerrouEtRenommage(manager);
    // The second entry must come through untouched, which shows that the rename was limited to one
    // row.
    EXPECT_EQ(manager.InfoBaseParDBName("club")->Titre, "Club");
}

TEST_F(BaseManagerTest, TheMountIsTriedThreeTimesThenTheBaseIsOpened)
{
    directory_.SetMontages(
        {standin::ServiceAnswer::Result("autre"), standin::ServiceAnswer::Error(500, "occupé")});
    TBaseManager manager(session_, "ardela");
    TSQLDbList base;
    base.DBName = "abbaye";
    base.Titre = "Abbaye";
    base.FBaseManager = &manager;
    base.ConnexionToBase();
    EXPECT_THAT(directory_.Montages(), ElementsAre("abbaye", "abbaye", "abbaye"));
    // Opened once, after the third mount, with the title and the session's name passed along.
    EXPECT_THAT(opened_, ElementsAre("abbaye|Abbaye|serveur"));
}

TEST_F(BaseManagerTest, ThreeFailedMountsRaiseTheirTextAndOpenNothing)
{
    struct Case {
        standin::ServiceAnswer answer;
        std::string text;
        int code;
    };
    // Code 501 has a fixed text of its own, and any message sent with it is dropped. The other
    // cases put the code and the server's message in the text; a wrong base name counts as 200
    // with no message, hence the trailing space.
    const std::vector<Case> cases = {
        {standin::ServiceAnswer::Error(501, "montage"),
         "La base est en cours de montage : réessayez dans quelques instants", 501},
        {standin::ServiceAnswer::Error(500, "disque plein"),
         "Impossible de se connecter à la base (ERR:500) disque plein", 500},
        {standin::ServiceAnswer::Result("autre"), "Impossible de se connecter à la base (ERR:200) ", 200},
    };
    TBaseManager manager(session_, "ardela");
    TSQLDbList base;
    base.DBName = "abbaye";
    for (const auto& c : cases) {
        // Forgets the mounts of the former case, so that the count of 3 below is per case.
        directory_.Oublie();
        directory_.SetMontages({c.answer, c.answer, c.answer});
        try {
            manager.ConnexionToBase(base);
            ADD_FAILURE() << c.text;
        } catch (const EBaseManager& e) {
            EXPECT_EQ(e.what(), c.text);
            EXPECT_EQ(e.code(), c.code);
        }
        EXPECT_EQ(directory_.Montages().size(), 3U) << c.text;
    }
    EXPECT_TRUE(opened_.empty());
}

TEST_F(BaseManagerTest, TheMultiManagerFollowsTheSessionsOfItsVersion)
{
    directory_.Base("Abbaye", "abbaye", 7);
    directory_.Base("Club", "club", 7);
    data::TQDSessionManager sessions;
    // Keeps following sessions after construction: the count goes from 0 to 1 when a session is
    // added below, with no call on multi in between.
    TMultiBaseManager multi(sessions, "ardela", 0);
    EXPECT_EQ(multi.Count(), 0U);
    auto session = std::make_unique<data::TQDSession>();
    session->Nom = "serveur";
    session_.AssignTo(*session);
    sessions.Add(std::move(session));
    ASSERT_EQ(multi.Count(), 1U);
    EXPECT_EQ(multi.findBySessionName("serveur"), &multi.GetBaseManager(0));
    EXPECT_EQ(multi.findBySessionName("autre"), nullptr);
    TListeBases list;
    // Unlike the single manager's list, the result is the number of lines this call added: 2, then
    // 1, while the list itself grows to 3.
    EXPECT_EQ(multi.ListeBase(list, ""), 2);
    EXPECT_EQ(multi.ListeBase(list, "Club"), 1);
    EXPECT_EQ(list.size(), 3U);
    // Changing the version selects again among the same sessions: the only one is left out for 2
    // and comes back for -1.
    multi.SetVersion(2);
    EXPECT_EQ(multi.Count(), 0U);
    multi.SetVersion(-1);
    EXPECT_EQ(multi.Count(), 1U);
}

TEST(BaseManagerLocal, ALocalDirectoryListsItsDbListRowsAndMountsNothing)
{
    ardela::testing::TempFolder folder;
    data::TQDSession session;
    session.Protocol = data::TProtocol::SynopseLocal;
    session.SetCheminBase(folder.path().string());
    TBaseManager manager(session, "ardela");
    // The rows go in through the manager's own connection, so the list below reads the very store
    // they were added to.
    auto& rest = *manager.Connection().RestClient();
    for (const auto& [titre, dbName] : {std::pair{"Abbaye", "abbaye"}, {"Club", "club"}, {"Grab", "grab"}}) {
        TSQLDbList row;
        row.Titre = titre;
        row.DBName = dbName;
        rest.Add(row);
    }
    TListeBases list;
    // The local directory follows the same filter rule as the server: "AB" is found in Abbaye and
    // in Grab, but not in Club.
    EXPECT_EQ(manager.ListeBase(list, true, "AB"), 2);
    EXPECT_THAT(Titres(list), ElementsAre("Abbaye", "Grab"));
    EXPECT_EQ(list[1].Base->DBName, "grab");
    // With a local session there is nothing to mount and the call returns null without raising;
    // asking for the version, on the other hand, throws.
    EXPECT_EQ(manager.ConnexionToBase(*list[0].Base), nullptr);
    EXPECT_THROW(manager.Version(), EBaseManager);
    VerifieVerrouEtRenommage(manager);
}

// The forms that take the open base reach its directory entry: by its title, by its name.
TEST(BaseManagerLocal, AnOpenBaseIsDescribedLockedAndRenamedThroughItsEntry)
{
    server::RegisterServerLayer();
    ardela::testing::TempFolder folder;
    data::TQDSession session;
    session.Protocol = data::TProtocol::SynopseLocal;
    session.SetCheminBase(folder.path().string());
    session.User = "rose@asso.org";
    // The member base is created with the session's user in it before TBase opens it under that
    // same logon.
    ardela::testing::AddUser(*ardela::testing::CreateMemberBase(session.RealBaseName("abbaye"), "abbaye"),
                             session.User);
    TBaseManager manager(session, "ardela");
    // Club is added first, so code that merely took the first row of the directory would be caught
    // by the checks on both entries.
    for (const auto& [titre, dbName] : {std::pair{"Club", "club"}, {"Abbaye", "abbaye"}}) {
        TSQLDbList row;
        row.Titre = titre;
        row.DBName = dbName;
        manager.Connection().RestClient()->Add(row);
    }
    {
        // the open base's title is not its name: each form must take the right one
        TBase base("abbaye", "Abbaye", session);
        EXPECT_EQ(manager.InfoBase(base)->DBName, "abbaye");
        EXPECT_TRUE(manager.Lock(base));
        EXPECT_FALSE(manager.Lock(base));
        EXPECT_TRUE(manager.InfoBaseParDBName("abbaye")->Locked);
        EXPECT_FALSE(manager.InfoBaseParDBName("club")->Locked);
        manager.UnLock(base);
        EXPECT_FALSE(manager.InfoBaseParDBName("abbaye")->Locked);

        manager.RenommerBase(base, "Abbaye de Cîteaux");
        // The rename reaches the open object as well as the directory. The lookup by title at the
        // end of the block needs this: with the old title still in base, it would find no entry.
        EXPECT_EQ(base.NomBase(), "Abbaye de Cîteaux");
        EXPECT_EQ(manager.InfoBaseParDBName("abbaye")->Titre, "Abbaye de Cîteaux");
        EXPECT_EQ(manager.InfoBaseParDBName("club")->Titre, "Club");
        EXPECT_EQ(manager.InfoBase(base)->DBName, "abbaye");
    }
    // Placed after the inner block, so that the open base is destroyed before the process state it
    // may use is reset.
    data::testing::ResetProcessState();
}

} // namespace
} // namespace ardela::session
